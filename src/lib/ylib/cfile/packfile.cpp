// No packfile is mounted: the lookup finds nothing, so none of the entry operations is reached.
#include "cfile/packfile.h"

bool packfile_find_entry(const char*, uint32_t, const packfile_entry**, uint32_t*)
{
    return false;
}

bool packfile_entry_memory(const packfile_entry*, uint8_t**, uint32_t*, bool*, uint32_t*)
{
    return false;
}

packfile_reader* packfile_reader_open(const packfile_entry*)
{
    return nullptr;
}

uint32_t packfile_reader_read(packfile_reader*, void*, uint32_t)
{
    return 0;
}

bool packfile_reader_seek(packfile_reader*, uint32_t)
{
    return false;
}

bool packfile_reader_close(packfile_reader*)
{
    return false;
}

uint32_t packfile_memory_decompress(const uint8_t*, uint32_t, uint32_t, void*, uint32_t)
{
    return 0;
}

void packfile_setup_pools(const packfile_pool_settings*) {}

void packfile_shutdown() {}
