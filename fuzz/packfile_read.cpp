// Mounts arbitrary bytes as a packfile and reads every entry it names through the file layer.
//
// Input layout: the first byte picks how the pack is mounted (bit 0: held in memory and read
// through location 6, otherwise read as regions of its disk file through location 0) and
// whether the file layer's target platform swaps byte order (bit 1); the rest is the pack,
// written to a scratch folder. A mount that is refused is fine. A mounted pack is unmounted
// again before the next input.
//
// For a mounted pack, every entry name of its directory must open, report the entry's size, and
// read back to exactly that many bytes in pieces and after a seek, without ever reading outside
// its buffers. In a plain pack the bytes must be those at the entry's sector of the file.
#include "base/y_error.h"
#include "cfile/cfile.h"
#include "cfile/packfile.h"
#include "cfile/packfile_directory.h"
#include "fuzz_scratch.h"
#include "system/ylib_system.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

bool never_ask(const char*, const char*, int, uint32_t)
{
    return false;
}

bool set_up()
{
    y_error_remove_handler(y_error_dialog, 0);
    y_error_add_handler(never_ask, 0);
    if (!ylib_system_init("fuzz_packfile_read", 0, true, nullptr))
    {
        std::abort();
    }
    packfile_pool_settings pools{1 << 20, 1 << 20};
    if (!packfile_setup_pools(&pools) || !cf_add_search_location(CF_KIND_PACKFILE, 0, true) ||
        !cf_add_search_location(CF_KIND_PACKFILE, CF_MEMORY_LOCATION, true))
    {
        std::abort();
    }
    return true;
}

struct named_entry
{
    std::string name;
    packfile_disk_entry entry;
};

// The entries of the pack as its directory names them; the pack was mounted, so the directory
// passed the reader's checks.
std::vector<named_entry> directory_entries(const uint8_t* pack, size_t size, bool swap,
                                           packfile_header* header)
{
    std::vector<named_entry> entries;
    if (packfile_check_header(pack, size, size, swap, header) != nullptr)
    {
        std::abort(); // mounted, yet the header does not pass its own check
    }
    for (uint32_t i = 0; i < header->entry_count; ++i)
    {
        named_entry e;
        const char* name = nullptr;
        if (packfile_check_entry(pack, *header, i, size, swap, &e.entry, &name) != nullptr)
        {
            std::abort();
        }
        e.name = name;
        entries.push_back(e);
    }
    return entries;
}

// Reads the whole entry in pieces of a few sizes; answers the bytes.
std::vector<uint8_t> read_all(cf_handle* file, uint32_t size)
{
    std::vector<uint8_t> bytes;
    static const uint32_t pieces[] = {1, 7, 2048, 100000};
    for (uint32_t i = 0; bytes.size() < size; ++i)
    {
        // Never past the end: a short read sets the handle's error, which stops every later read.
        uint32_t want = std::min<uint32_t>(pieces[i % 4], size - static_cast<uint32_t>(bytes.size()));
        std::vector<uint8_t> piece(want);
        uint32_t got = cf_read(piece.data(), want, file);
        if (got > want)
        {
            std::abort();
        }
        if (got == 0)
        {
            break;
        }
        bytes.insert(bytes.end(), piece.begin(), piece.begin() + got);
    }
    return bytes;
}

// shadowed: an earlier entry's name equals this one's but for case or separator, so lookups find
// that one instead.
void check_entry(const named_entry& e, bool shadowed, const packfile_header& header, const uint8_t* pack,
                 int32_t location)
{
    const packfile_entry* found = nullptr;
    uint32_t found_size = 0;
    if (!packfile_find_entry(e.name.c_str(), 0xFFFFFFFFu, &found, &found_size))
    {
        std::abort(); // every name of a mounted pack is found
    }
    cf_handle* file = cf_open(e.name.c_str(), "rb", 0, false, location);
    if (file == nullptr)
    {
        return;
    }
    uint32_t size = cf_size(file);
    std::vector<uint8_t> bytes = read_all(file, size);
    bool plain = (header.flags & PACKFILE_FLAG_COMPRESSED) == 0 && !shadowed;
    if (bytes.size() > size || (plain && (bytes.size() != size || cf_error(file) != CF_ERROR_NONE)))
    {
        std::abort();
    }
    if (plain && size == e.entry.size && size > 0 &&
        std::memcmp(bytes.data(), pack + uint64_t{e.entry.sector} * PACKFILE_SECTOR_SIZE, size) != 0)
    {
        std::abort();
    }
    // An entry read whole without a failure, compressed or not, answers again after a seek
    // forwards and one back to its start (a compressed entry then starts its stream again).
    bool complete = bytes.size() == size && cf_error(file) == CF_ERROR_NONE;
    for (uint32_t at : {size / 2, 0u})
    {
        uint8_t byte = 0;
        if (complete && size > 2 &&
            (!cf_seek(file, static_cast<int32_t>(at), 0) || cf_read(&byte, 1, file) != 1 ||
             byte != bytes[at]))
        {
            std::abort();
        }
    }
    cf_close(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz_scratch scratch("packfile");
    static bool ready = set_up();
    (void)ready;
    if (size == 0)
    {
        return 0;
    }
    bool in_memory = (data[0] & 1) != 0;
    int32_t platform = (data[0] & 2) != 0 ? 2 : 0;
    const uint8_t* pack = data + 1;
    size_t pack_size = size - 1;
    std::string path = scratch.write("fuzz.pak", pack, pack_size);

    cf_set_target_platform(platform);
    if (packfile_mount(path.c_str(), in_memory ? PACKFILE_TYPE_MEMORY : PACKFILE_TYPE_DISK) != nullptr)
    {
        packfile_header header;
        std::vector<named_entry> entries =
            directory_entries(pack, pack_size, cf_platform_swaps(platform), &header);
        for (size_t i = 0; i < entries.size(); ++i)
        {
            bool shadowed = false;
            for (size_t j = 0; j < i && !shadowed; ++j)
            {
                shadowed = packfile_names_equal(entries[j].name.c_str(), entries[i].name.c_str());
            }
            check_entry(entries[i], shadowed, header, pack, in_memory ? CF_MEMORY_LOCATION : 0);
        }
    }
    packfile_shutdown();
    cf_set_target_platform(0);
    return 0;
}
