// Reads arbitrary bytes as a packfile's directory, in both byte orders. Whatever the checks
// accept must be safe to use: every accepted entry's name ends inside the name table and its
// bytes lie inside the file.
#include "cfile/packfile_directory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool swap : {false, true})
    {
        packfile_header header;
        if (packfile_check_header(data, size, size, swap, &header) != nullptr)
        {
            continue;
        }
        if (packfile_directory_size(header) > size)
        {
            std::abort(); // the header check promised the directory is inside the file
        }
        for (uint32_t i = 0; i < header.entry_count; ++i)
        {
            packfile_disk_entry entry;
            const char* name = nullptr;
            if (packfile_check_entry(data, header, i, size, swap, &entry, &name) != nullptr)
            {
                break;
            }
            uint64_t end =
                uint64_t{entry.sector} * PACKFILE_SECTOR_SIZE + packfile_stored_size(header, entry);
            if (end > size || std::strlen(name) >= header.names_size)
            {
                std::abort();
            }
        }
    }
    return 0;
}
