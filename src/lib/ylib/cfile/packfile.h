// The packfile layer: packfiles (format in cfile/packfile_format.h) mounted by the application,
// their entries found by name for the file layer's search, and entries read in place.
//
// A pack is mounted with a type, one bit that the search locations select by mask:
//
//   type                    | found through location | read as
//   PACKFILE_TYPE_DISK (8)  | 0 and 2                | a region of the pack's disk file
//   PACKFILE_TYPE_ALT (16)  | 1                      | a region of the pack's disk file
//   PACKFILE_TYPE_AUX (4)   | 3                      | a region of the pack's disk file
//   PACKFILE_TYPE_MEMORY(32)| 6                      | a memory file over the pack's data, which
//                           |                        | the mount loads whole into memory
//
// The packs' records, names and in-memory data live in two pools set up from the start-up
// settings (packfile_setup_pools); until then every mount is refused. Packs stay mounted until
// packfile_shutdown (cf_shutdown), which empties both pools.
//
// Names are found through an index built at mount (cfile/packfile_index.h): a lookup costs the
// same among 20 entries or 200,000, and lookups on several threads run together (mounting
// waits for them, and they for it). At most PACKFILE_INDEX_CAPACITY entries are mounted at
// once, an entry whose name is mounted already counted too; a mount past that is refused. A
// name mounted twice answers with its first entry in mount order (see packfile_index.h). An
// open entry reader belongs to one thread at a time.
#pragma once

#include <cstdint>

struct packfile;        // one mounted pack
struct packfile_entry;  // one entry of a mounted packfile
struct packfile_reader; // an open entry, read as a region of its packfile's disk file

// Type masks of the lookup, chosen by the search location.
constexpr uint32_t PACKFILE_TYPE_NONE = 0;
constexpr uint32_t PACKFILE_TYPE_AUX = 4;
constexpr uint32_t PACKFILE_TYPE_DISK = 8;
constexpr uint32_t PACKFILE_TYPE_ALT = 16;
constexpr uint32_t PACKFILE_TYPE_MEMORY = 32;

// Sizes of the two pools: one for the packs' records, entries and names, one for the data of
// packs held in memory. Their blocks come from the library's default allocator.
struct packfile_pool_settings
{
    uint32_t directory_pool_size;
    uint32_t data_pool_size;
};

// Sets up the packfile pools from the start-up settings (a later call is ignored while packs
// are mounted); empties them, forgetting every pack, at shutdown.
bool packfile_setup_pools(const packfile_pool_settings* settings);
void packfile_shutdown();

// Mounts the pack at path (Windows-style names are fine) with one of the types above. Its
// directory is read and checked in the target platform's byte order. Null when the pools are
// not set up or too small, the file is missing, or it is not a sound packfile.
packfile* packfile_mount(const char* path, uint32_t type);

// Finds an entry by name (ASCII case and the separator ignored) among the mounted packfiles
// whose type matches the mask, the earliest mounted first (and within a pack the first of a
// name); fills the entry and its size. False when none matches.
bool packfile_find_entry(const char* name, uint32_t type_mask, const packfile_entry** entry, uint32_t* size);

// The entry's bytes in packfile data already in memory: the data at the entry's offset, its
// size, whether it is stored compressed and its compressed size. False when the packfile is not
// held in memory.
bool packfile_entry_memory(const packfile_entry* entry, uint8_t** data, uint32_t* size, bool* compressed,
                           uint32_t* compressed_size);

// What the lookup tells about an entry: its offset in the pack's data, size, whether it is
// stored compressed and its compressed size (0 when stored as it is).
struct packfile_entry_info
{
    uint32_t offset;
    uint32_t size;
    bool compressed;
    uint32_t compressed_size;
};
packfile_entry_info packfile_entry_describe(const packfile_entry* entry);

// Whether the entry's bytes are a zlib stream (a compressed pack may also store an entry as it
// is: cfile/packfile_format.h).
bool packfile_entry_compressed(const packfile_entry* entry);

// The entry reader: a region of the pack's disk file, open at the entry's start; reads at the
// reader's position and moves it; seek sets it. Each answers null, 0 or false on failure. At
// most 348 readers are open at once.
//
// A compressed entry keeps one decompression from read to read (cfile/compressed_stream.h):
// pieces read in order inflate every byte once; a seek forwards skips by decompressing, one
// backwards starts again from the entry's start. How its compressed bytes are read:
//
//   compressed size           | read
//   up to PACKFILE_SMALL_READ | whole, with one plain read, at the first read of the entry
//   larger                    | overlapped, unbuffered blocks of 131072 bytes, four of them
//                             | under way while one is decompressed (cfile/pc_read_ahead.h)
//
// Its state (the stream's memory and the read buffers) is taken at the first read and given
// back at close.
constexpr uint32_t PACKFILE_SMALL_READ = 262144;

packfile_reader* packfile_reader_open(const packfile_entry* entry);
uint32_t packfile_reader_read(packfile_reader* reader, void* destination, uint32_t count);
bool packfile_reader_seek(packfile_reader* reader, uint32_t position);
bool packfile_reader_close(packfile_reader* reader);
