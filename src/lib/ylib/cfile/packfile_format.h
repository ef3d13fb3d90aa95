// The packfile file format: many files in one, each entry starting on a 2048-byte sector so
// that it can be streamed with unbuffered, sector-aligned reads.
//
//   offset                 | size                 | contents
//   0                      | 24                   | packfile_header
//   24                     | 16 x entry_count     | packfile_disk_entry, one per entry
//   24 + 16 x entry_count  | names_size           | entry names, each ending in a zero byte
//   ...                    | up to data_sector    | zero bytes
//   data_sector x 2048     | the rest             | entry data, each entry at its sector and
//                          |                      | padded with zeros to the next sector
//
// Every number is a 32-bit unsigned integer in the byte order of the platform the pack is
// made for (little-endian for "pc"; the reader swaps while the target platform's order
// differs). An entry stores its bytes as they are, or, in a compressed pack (flags bit 0),
// as one zlib stream (zlib format, with header and checksum) of compressed_size bytes.
//
//   pack       | compressed_size | the entry's bytes at its sector
//   plain      | 0               | size bytes as they are
//   plain      | anything else   | (refused: the pack is damaged)
//   compressed | 0               | size bytes as they are: a writer stores so what compression
//              |                 | would not shrink (also an empty file)
//   compressed | above 0         | one zlib stream of compressed_size bytes, size bytes inflated
//
// An entry stored as it is reads like an entry of a plain pack, seeks included.
//
// Names are paths with either separator; lookups ignore ASCII case and treat "/" and "\" as
// the same. Two entries of one pack never share a name.
#pragma once

#include <cstdint>

constexpr char PACKFILE_MAGIC[4] = {'Y', 'P', 'A', 'K'};
constexpr uint32_t PACKFILE_VERSION = 1;
constexpr uint32_t PACKFILE_SECTOR_SIZE = 2048;
constexpr uint32_t PACKFILE_FLAG_COMPRESSED = 1;
// The decompressor kind the file layer reads compressed packs with (zlib format).
constexpr uint32_t PACKFILE_COMPRESSION_TYPE = 9;

struct packfile_header
{
    char magic[4];
    uint32_t version;
    uint32_t flags;
    uint32_t entry_count;
    uint32_t names_size;
    uint32_t data_sector; // first sector of the entry data
};
static_assert(sizeof(packfile_header) == 24);

struct packfile_disk_entry
{
    uint32_t name_offset;     // into the name table
    uint32_t size;            // bytes of the file
    uint32_t compressed_size; // bytes of the zlib stream; 0 when stored as they are
    uint32_t sector;          // where the entry starts: sector x 2048 from the start of the file
};
static_assert(sizeof(packfile_disk_entry) == 16);
