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
// packfile_shutdown (cf_shutdown), which empties both pools. Mounting and lookups are locked;
// an open entry reader belongs to one thread at a time.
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
// whose type matches the mask, the earliest mounted first; fills the entry and its size. False
// when none matches.
bool packfile_find_entry(const char* name, uint32_t type_mask, const packfile_entry** entry, uint32_t* size);

// The entry's bytes in packfile data already in memory: the data at the entry's offset, its
// size, the packfile's compressed flag and the entry's compressed size. False when the packfile
// is not held in memory.
bool packfile_entry_memory(const packfile_entry* entry, uint8_t** data, uint32_t* size, bool* compressed,
                           uint32_t* compressed_size);

// What the lookup tells about an entry: its offset in the pack's data, size, the pack's
// compressed flag and the entry's compressed size (0 in a plain pack).
struct packfile_entry_info
{
    uint32_t offset;
    uint32_t size;
    bool compressed;
    uint32_t compressed_size;
};
packfile_entry_info packfile_entry_describe(const packfile_entry* entry);

// The entry reader: a region of the pack's disk file, open at the entry's start; reads at the
// reader's position and moves it; seek sets it (refused in a compressed pack, whose entries are
// read from their start onwards). Each answers null, 0 or false on failure. At most 348 readers
// are open at once.
packfile_reader* packfile_reader_open(const packfile_entry* entry);
uint32_t packfile_reader_read(packfile_reader* reader, void* destination, uint32_t count);
bool packfile_reader_seek(packfile_reader* reader, uint32_t position);
bool packfile_reader_close(packfile_reader* reader);

// Reads count bytes from position on of a compressed memory file's block; answers the bytes
// produced, 0 when the data is corrupt or ends early.
uint32_t packfile_memory_decompress(const uint8_t* data, uint32_t compressed_size, uint32_t position,
                                    void* destination, uint32_t count);
