// The records of a mounted pack and its entries, shared by the packfile layer's own files
// (packfile.cpp, packfile_index.cpp); callers see them only as opaque pointers.
#pragma once

#include <cstdint>

struct packfile_entry;

struct packfile
{
    char path[260];
    uint32_t type;
    bool compressed;
    uint32_t entry_count;
    packfile_entry* entries;
    uint8_t* data; // the entry data from the first data sector on, for packs held in memory
};

struct packfile_entry
{
    const char* name; // inside the pack's directory bytes, kept in the directory pool
    const packfile* pack;
    uint32_t size;
    uint32_t compressed_size; // 0: the bytes are stored as they are (see packfile_format.h)
    uint32_t offset;          // from the first data sector
    uint32_t sector;          // where the entry starts in the pack's file
    // The next entry of the same name, mounted later (or later in the same pack): the index
    // holds the earliest, and a lookup walks on from there to the first whose type matches.
    packfile_entry* same_name_next;
};
