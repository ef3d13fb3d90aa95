/*
 * Mounts packfiles into two memory pools and answers lookups of their entries. A mount checks the
 * file, builds a record and entry array that point into the directory image kept in the first
 * pool, loads the data of memory packs into the second, and only then enters the names in the
 * index. Setup has to come before the first mount, and nothing is freed singly: a failed mount
 * rolls both pools back, and shutdown empties them. Entry and data pointers handed out therefore
 * hold until shutdown. One lock guards the pools, the count and the index.
 */
#include "cfile/packfile.h"

#include "base/str.h"
#include "cfile/cf_internal.h"
#include "cfile/compress.h"
#include "cfile/packfile_directory.h"
#include "cfile/packfile_index.h"
#include "memory/mempool.h"
#include "memory/ylib_allocators.h"
#include "platform/file.h"

#include <cstdint>
#include <mutex>
#include <shared_mutex>

namespace
{

mempool Directory_pool("packfile pool");
mempool Data_pool("packfile data pool");
bool Pools_ready = false;
// Above zero, it keeps packfile_setup_pools from setting up again pools that mounted packs still
// point into.
uint32_t Mounted_count = 0;
// Mounting and forgetting packs write; lookups only read, so they take the lock together and
// never wait for one another.
std::shared_mutex Packfile_lock;

// Reads exactly size bytes at offset of an open disk file.
bool read_at(int fd, uint64_t offset, void* destination, uint64_t size)
{
    if (!platform::file_seek(fd, static_cast<int64_t>(offset), platform::seek_origin::begin, nullptr))
    {
        return false;
    }
    uint8_t* at = static_cast<uint8_t*>(destination);
    while (size != 0)
    {
        // One read moves at most what the address space can: a 32-bit size_t takes it in parts.
        size_t part = size > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(size);
        int64_t got = platform::file_read(fd, at, part);
        // Zero means the file ended early, which counts as failure just as an error does. A short
        // read goes on: if 4096 of 10000 bytes arrive, the next pass asks for 5904 at 4096 further
        // on.
        if (got <= 0)
        {
            return false;
        }
        at += got;
        size -= static_cast<uint64_t>(got);
    }
    return true;
}

// Reads and checks the directory, then builds the pack's record and entries in the directory
// pool. The caller restores the pools when this fails.
packfile* read_pack(int fd, uint64_t file_size, const char* path, uint32_t type)
{
    bool swap = cf_target_swaps();
    packfile_header header;
    uint8_t first[sizeof(packfile_header)];
    // The header is read on its own first, because the directory's size is known only from its
    // checked figures.
    if (!read_at(fd, 0, first, sizeof(first)) ||
        packfile_check_header(first, sizeof(first), file_size, swap, &header) != nullptr)
    {
        return nullptr;
    }
    uint64_t directory_size = packfile_directory_size(header);
    // A directory or data part beyond the address space (a 32-bit build) is refused here.
    if (directory_size > SIZE_MAX || file_size > SIZE_MAX)
    {
        return nullptr;
    }
    auto* directory =
        static_cast<uint8_t*>(Directory_pool.private_alloc(static_cast<size_t>(directory_size), 1));
    auto* pack = static_cast<packfile*>(Directory_pool.private_alloc(sizeof(packfile), alignof(packfile)));
    auto* entries = static_cast<packfile_entry*>(
        Directory_pool.private_alloc(sizeof(packfile_entry) * header.entry_count, alignof(packfile_entry)));
    // The directory is read from offset 0 again, header included, and stays in the pool because
    // the entries' names point into it. A null entry array is accepted only for a pack without
    // entries.
    if (directory == nullptr || pack == nullptr || (entries == nullptr && header.entry_count != 0) ||
        !read_at(fd, 0, directory, directory_size))
    {
        return nullptr;
    }
    *pack = packfile{{},      type,   (header.flags & PACKFILE_FLAG_COMPRESSED) != 0, header.entry_count,
                     entries, nullptr};
    str_copy(pack->path, path, sizeof(pack->path));
    for (uint32_t i = 0; i < header.entry_count; ++i)
    {
        packfile_disk_entry disk;
        const char* name = nullptr;
        if (packfile_check_entry(directory, header, i, file_size, swap, &disk, &name) != nullptr)
        {
            return nullptr;
        }
        // The offset counts from the start of the data part, the sector from the start of the
        // file. With data_sector 3, an entry at sector 5 gets offset (5 - 3) * 2048 = 4096, which
        // is its place in pack->data, loaded from sector 3 on.
        entries[i] = {name,
                      pack,
                      disk.size,
                      disk.compressed_size,
                      (disk.sector - header.data_sector) * PACKFILE_SECTOR_SIZE,
                      disk.sector,
                      nullptr};
    }
    if (type == PACKFILE_TYPE_MEMORY && header.entry_count != 0)
    {
        uint64_t data_start = uint64_t{header.data_sector} * PACKFILE_SECTOR_SIZE;
        pack->data =
            static_cast<uint8_t*>(Data_pool.private_alloc(static_cast<size_t>(file_size - data_start), 16));
        if (pack->data == nullptr || !read_at(fd, data_start, pack->data, file_size - data_start))
        {
            return nullptr;
        }
    }
    return pack;
}

// Accepts exactly one type, so 0 and combined masks such as 12 are refused.
bool valid_type(uint32_t type)
{
    return type == PACKFILE_TYPE_AUX || type == PACKFILE_TYPE_DISK || type == PACKFILE_TYPE_ALT ||
           type == PACKFILE_TYPE_MEMORY;
}

} // namespace

bool packfile_setup_pools(const packfile_pool_settings* settings)
{
    std::unique_lock guard(Packfile_lock);
    if (settings == nullptr || Ylib_default_allocator == nullptr || Mounted_count != 0)
    {
        return false;
    }
    Directory_pool.init_from_allocator(Ylib_default_allocator, settings->directory_pool_size, "packfile pool",
                                       1, 0);
    Data_pool.init_from_allocator(Ylib_default_allocator, settings->data_pool_size, "packfile data pool", 1,
                                  0);
    Pools_ready = Directory_pool.base != nullptr && Data_pool.base != nullptr;
    return Pools_ready;
}

void packfile_shutdown()
{
    std::unique_lock guard(Packfile_lock);
    Mounted_count = 0;
    // The index goes before the pools are cleared, since it points at entries and names that live
    // in them.
    packfile_index_clear();
    if (Pools_ready)
    {
        Directory_pool.private_clear();
        Data_pool.private_clear();
    }
}

packfile* packfile_mount(const char* path, uint32_t type)
{
    // Held through the disk reads too: the marks below can be restored only if no other mount
    // allocates in between.
    std::unique_lock guard(Packfile_lock);
    platform::file_attributes attributes;
    // Entry positions are 32-bit file offsets, so a pack stays below 4 GiB.
    if (!Pools_ready || path == nullptr || !valid_type(type) ||
        !platform::file_get_attributes(path, &attributes) || attributes.is_directory ||
        attributes.size >= 0x100000000ull)
    {
        return nullptr;
    }
    int fd = platform::file_open(path, platform::file_access::read, platform::file_creation::open_existing);
    if (fd < 0)
    {
        return nullptr;
    }
    size_t directory_mark = Directory_pool.private_mark();
    size_t data_mark = Data_pool.private_mark();
    packfile* pack = read_pack(fd, attributes.size, path, type);
    platform::file_close(fd);
    // Room can be checked only now that the entry count is known. This call also allocates the
    // index when there is none, so it must come before packfile_index_add, which uses the index
    // unchecked.
    if (pack == nullptr || !packfile_index_has_room(pack->entry_count))
    {
        Directory_pool.private_restore_to_mark(directory_mark);
        Data_pool.private_restore_to_mark(data_mark);
        return nullptr;
    }
    packfile_index_add(pack->entries, pack->entry_count);
    ++Mounted_count;
    return pack;
}

// On failure the outputs stay untouched. The entry is not copied, so it must not be used after
// packfile_shutdown.
bool packfile_find_entry(const char* name, uint32_t type_mask, const packfile_entry** entry, uint32_t* size)
{
    std::shared_lock guard(Packfile_lock);
    const packfile_entry* found = packfile_index_find(name, type_mask);
    if (found == nullptr)
    {
        return false;
    }
    *entry = found;
    *size = found->size;
    return true;
}

packfile_entry_info packfile_entry_describe(const packfile_entry* entry)
{
    return {entry->offset, entry->size, packfile_entry_compressed(entry), entry->compressed_size};
}

// Hands out a pointer into the data pool, not a copy; for a compressed entry these are the
// compressed bytes.
bool packfile_entry_memory(const packfile_entry* entry, uint8_t** data, uint32_t* size, bool* compressed,
                           uint32_t* compressed_size)
{
    if (entry == nullptr || entry->pack->data == nullptr)
    {
        return false;
    }
    *data = entry->pack->data + entry->offset;
    *size = entry->size;
    *compressed = packfile_entry_compressed(entry);
    *compressed_size = entry->compressed_size;
    return true;
}

// Both tests count: in a compressed pack, an entry with compressed_size 0 is stored as it is and
// answers false. The entry must not be null.
bool packfile_entry_compressed(const packfile_entry* entry)
{
    return entry->pack->compressed && entry->compressed_size != 0;
}
