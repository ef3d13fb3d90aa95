// Virtual directories: prebuilt indexes of a data tree, restored from "ydir_<platform>" files,
// that tell where a file lies, how large and how old it is, by name and without the disk.
//
// A ydir file (numbers in the byte order of the platform it was written for):
//
//   | offset | size | field                                                        |
//   |      0 |    4 | version: 4; larger values are newer writers, smaller refused |
//   |      4 |    4 | header_size (read when version > 4)                          |
//   |      8 |    4 | compatible_version (read when version > 4; must be <= 4)     |
//   |     12 |    4 | not read                                                     |
//   |     16 |   16 | directory_bytes, filename_bytes, extension_bytes, entry_bytes|
//   |     32 |    * | further header bytes up to header_size (skipped)             |
//   |   then |    * | directory texts, base names, extensions (terminated texts)   |
//   |   then |    * | entries of 24 bytes: next, size, time, directory, name,      |
//   |        |      | extension (text offsets; 0xFFFFFFFF = none)                  |
//
// Every entry of every record sits in one name index (YDIR_DEFAULT_INDEX_SIZE chains), hashed by
// "base.extension": h = ((h + byte) * 127) & (index size - 1).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t YDIR_VERSION = 4;
constexpr uint32_t YDIR_HEADER_SIZE = 32;
constexpr uint32_t YDIR_ENTRY_SIZE = 24;
constexpr uint32_t YDIR_MAX_RECORDS = 10;
constexpr uint32_t YDIR_NONE = 0xFFFFFFFFu;
constexpr uint32_t YDIR_DEFAULT_INDEX_SIZE = 32768;
constexpr uint32_t YDIR_TIME_SHIFT = 25; // entry time << 25 is the 64-bit file time

struct ydir_settings
{
    uint32_t unused_a = 524288;
    uint32_t unused_b = 1;
    uint32_t index_size = YDIR_DEFAULT_INDEX_SIZE; // a power of two
};

// Resets the records and the index and creates the first, empty record. cf_init calls it.
bool ydir_start(const ydir_settings* settings);

// Restores "ydir_pc", "ydir_ps2", "ydir_ps3", "ydir_xbox" or "ydir_xbox2" for platforms 0 to 4.
bool ydir_restore_platform(int32_t platform, bool replace, const char* root);

// Restores a ydir file written for the platform, prefixing root to the paths it builds.
//   | file missing                               | prints the not-found line, false    |
//   | short header, version < 4, newer file that | false, silently; the file is closed |
//   | is not compatible, texts or entries that   |                                     |
//   | do not fit their blocks, read error        |                                     |
//   | a record of that name exists               | its entries are replaced            |
//   | ten records exist already                  | false                               |
// The file layer's target platform is the same afterwards as before, on every path.
bool ydir_restore(const char* file_name, int32_t platform, bool replace, const char* root);

// Looks a file up by its file-name part (any folders in name are ignored; case does not matter).
// Fills the size and the 64-bit write time; when path is given, also root + folder + "\" + name
// (just the folder form without root when name_only), unless that does not fit (path unchanged).
bool ydir_find(char* path, size_t path_size, const char* name, uint32_t* size, bool name_only,
               uint64_t* time);

// The index chain of a file name, for an index of index_size heads.
uint32_t ydir_hash(const char* file_name, uint32_t index_size);

// Records restored so far (the empty first record counts once a restore has taken it).
uint32_t ydir_record_count();
