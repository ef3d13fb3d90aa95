// What the file layer asks of the packfile layer. Until packfiles are mounted, every lookup
// finds nothing, so no entry is ever opened through here.
#pragma once

#include <cstdint>

struct packfile_entry;  // one entry of a mounted packfile
struct packfile_reader; // an open entry, read as a region of its packfile's disk file
struct packfile_pool_settings;

// Type masks of the lookup, chosen by the search location.
constexpr uint32_t PACKFILE_TYPE_NONE = 0;

// Finds an entry by name among the mounted packfiles whose type matches the mask; fills the
// entry and its size. False when none matches.
bool packfile_find_entry(const char* name, uint32_t type_mask, const packfile_entry** entry, uint32_t* size);

// The entry's bytes in packfile data already in memory: the data at the entry's offset, its
// size, the packfile's compressed flag and the entry's compressed size. False when the packfile
// is not held in memory.
bool packfile_entry_memory(const packfile_entry* entry, uint8_t** data, uint32_t* size, bool* compressed,
                           uint32_t* compressed_size);

// The entry reader: open at the entry's start, read at the reader's position, seek to a
// position, close. Each answers null, 0 or false on failure.
packfile_reader* packfile_reader_open(const packfile_entry* entry);
uint32_t packfile_reader_read(packfile_reader* reader, void* destination, uint32_t count);
bool packfile_reader_seek(packfile_reader* reader, uint32_t position);
bool packfile_reader_close(packfile_reader* reader);

// Decompresses a compressed memory file's block; answers the bytes produced.
uint32_t packfile_memory_decompress(const uint8_t* data, uint32_t compressed_size, uint32_t position,
                                    void* destination, uint32_t count);

// Sets up the packfile pools from the start-up settings; empties them at shutdown.
void packfile_setup_pools(const packfile_pool_settings* settings);
void packfile_shutdown();
