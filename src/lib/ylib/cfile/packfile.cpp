#include "cfile/packfile.h"

#include "base/str.h"
#include "cfile/cf_internal.h"
#include "cfile/compress.h"
#include "cfile/packfile_directory.h"
#include "cfile/pc_cfile.h"
#include "memory/mempool.h"
#include "memory/ylib_allocators.h"
#include "os/cs_wrapper.h"
#include "platform/file.h"

struct packfile
{
    char path[260];
    uint32_t type;
    bool compressed;
    uint32_t entry_count;
    packfile_entry* entries;
    uint8_t* data; // the entry data from the first data sector on, for packs held in memory
    packfile* next;
};

struct packfile_entry
{
    const char* name; // inside the pack's directory bytes, kept in the directory pool
    const packfile* pack;
    uint32_t size;
    uint32_t compressed_size;
    uint32_t offset; // from the first data sector
    uint32_t sector; // where the entry starts in the pack's file
};

struct packfile_reader
{
    pc_file* file;
    const packfile_entry* entry;
    uint32_t position;
    bool in_use;
};

namespace
{

mempool Directory_pool("packfile pool");
mempool Data_pool("packfile data pool");
bool Pools_ready = false;
packfile* Mounted = nullptr; // in mount order
cs_wrapper Packfile_lock(0);

packfile_reader Regions[PC_MAX_FILES];
cs_wrapper Region_lock(0);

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
        int64_t got = platform::file_read(fd, at, size);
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
    if (!read_at(fd, 0, first, sizeof(first)) ||
        packfile_check_header(first, sizeof(first), file_size, swap, &header) != nullptr)
    {
        return nullptr;
    }
    uint64_t directory_size = packfile_directory_size(header);
    auto* directory = static_cast<uint8_t*>(Directory_pool.private_alloc(directory_size, 1));
    auto* pack = static_cast<packfile*>(Directory_pool.private_alloc(sizeof(packfile), alignof(packfile)));
    auto* entries = static_cast<packfile_entry*>(
        Directory_pool.private_alloc(sizeof(packfile_entry) * header.entry_count, alignof(packfile_entry)));
    if (directory == nullptr || pack == nullptr || (entries == nullptr && header.entry_count != 0) ||
        !read_at(fd, 0, directory, directory_size))
    {
        return nullptr;
    }
    *pack =
        packfile{{},      type,   (header.flags & PACKFILE_FLAG_COMPRESSED) != 0, header.entry_count, entries,
                 nullptr, nullptr};
    str_copy(pack->path, path, sizeof(pack->path));
    for (uint32_t i = 0; i < header.entry_count; ++i)
    {
        packfile_disk_entry disk;
        const char* name = nullptr;
        if (packfile_check_entry(directory, header, i, file_size, swap, &disk, &name) != nullptr)
        {
            return nullptr;
        }
        entries[i] = {name,
                      pack,
                      disk.size,
                      disk.compressed_size,
                      (disk.sector - header.data_sector) * PACKFILE_SECTOR_SIZE,
                      disk.sector};
    }
    if (type == PACKFILE_TYPE_MEMORY && header.entry_count != 0)
    {
        uint64_t data_start = uint64_t{header.data_sector} * PACKFILE_SECTOR_SIZE;
        pack->data = static_cast<uint8_t*>(Data_pool.private_alloc(file_size - data_start, 16));
        if (pack->data == nullptr || !read_at(fd, data_start, pack->data, file_size - data_start))
        {
            return nullptr;
        }
    }
    return pack;
}

bool valid_type(uint32_t type)
{
    return type == PACKFILE_TYPE_AUX || type == PACKFILE_TYPE_DISK || type == PACKFILE_TYPE_ALT ||
           type == PACKFILE_TYPE_MEMORY;
}

packfile_reader* take_region()
{
    cs_scope guard(Region_lock);
    for (packfile_reader& region : Regions)
    {
        if (!region.in_use)
        {
            region.in_use = true;
            return &region;
        }
    }
    return nullptr;
}

void give_back_region(packfile_reader* reader)
{
    cs_scope guard(Region_lock);
    *reader = packfile_reader{};
}

uint32_t entry_start(const packfile_entry* entry)
{
    return entry->sector * PACKFILE_SECTOR_SIZE;
}

} // namespace

bool packfile_setup_pools(const packfile_pool_settings* settings)
{
    cs_scope guard(Packfile_lock);
    if (settings == nullptr || Ylib_default_allocator == nullptr || Mounted != nullptr)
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
    cs_scope guard(Packfile_lock);
    Mounted = nullptr;
    if (Pools_ready)
    {
        Directory_pool.private_clear();
        Data_pool.private_clear();
    }
}

packfile* packfile_mount(const char* path, uint32_t type)
{
    cs_scope guard(Packfile_lock);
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
    if (pack == nullptr)
    {
        Directory_pool.private_restore_to_mark(directory_mark);
        Data_pool.private_restore_to_mark(data_mark);
        return nullptr;
    }
    packfile** tail = &Mounted;
    while (*tail != nullptr)
    {
        tail = &(*tail)->next;
    }
    *tail = pack;
    return pack;
}

bool packfile_find_entry(const char* name, uint32_t type_mask, const packfile_entry** entry, uint32_t* size)
{
    cs_scope guard(Packfile_lock);
    for (const packfile* pack = Mounted; pack != nullptr && name != nullptr; pack = pack->next)
    {
        if ((pack->type & type_mask) == 0)
        {
            continue;
        }
        for (uint32_t i = 0; i < pack->entry_count; ++i)
        {
            if (packfile_names_equal(pack->entries[i].name, name))
            {
                *entry = &pack->entries[i];
                *size = pack->entries[i].size;
                return true;
            }
        }
    }
    return false;
}

packfile_entry_info packfile_entry_describe(const packfile_entry* entry)
{
    return {entry->offset, entry->size, entry->pack->compressed, entry->compressed_size};
}

bool packfile_entry_memory(const packfile_entry* entry, uint8_t** data, uint32_t* size, bool* compressed,
                           uint32_t* compressed_size)
{
    if (entry == nullptr || entry->pack->data == nullptr)
    {
        return false;
    }
    *data = entry->pack->data + entry->offset;
    *size = entry->size;
    *compressed = entry->pack->compressed;
    *compressed_size = entry->compressed_size;
    return true;
}

packfile_reader* packfile_reader_open(const packfile_entry* entry)
{
    if (entry == nullptr)
    {
        return nullptr;
    }
    packfile_reader* reader = take_region();
    if (reader == nullptr)
    {
        return nullptr;
    }
    // A compressed entry streams through overlapped reads; a plain one is read at the pointer.
    bool compressed = entry->pack->compressed;
    reader->file = pc_open(entry->pack->path, "rb", 0, compressed);
    if (reader->file == nullptr || (!compressed && !pc_seek(reader->file, entry_start(entry), 0, 0)))
    {
        if (reader->file != nullptr)
        {
            pc_close(reader->file, 0);
        }
        give_back_region(reader);
        return nullptr;
    }
    reader->entry = entry;
    reader->position = 0;
    return reader;
}

uint32_t packfile_reader_read(packfile_reader* reader, void* destination, uint32_t count)
{
    if (reader == nullptr || destination == nullptr || reader->position >= reader->entry->size)
    {
        return 0;
    }
    if (count > reader->entry->size - reader->position)
    {
        count = reader->entry->size - reader->position;
    }
    uint32_t got = 0;
    if (reader->entry->pack->compressed)
    {
        got = pc_read_compressed(destination, reader->entry->compressed_size, reader->file,
                                 entry_start(reader->entry), count, reader->position);
    }
    else
    {
        got = pc_read(reader->file, destination, count, entry_start(reader->entry) + reader->position, true);
    }
    reader->position += got;
    return got;
}

bool packfile_reader_seek(packfile_reader* reader, uint32_t position)
{
    if (reader == nullptr || reader->entry->pack->compressed || position > reader->entry->size ||
        !pc_seek(reader->file, int64_t{entry_start(reader->entry)} + position, 0, 0))
    {
        return false;
    }
    reader->position = position;
    return true;
}

bool packfile_reader_close(packfile_reader* reader)
{
    if (reader == nullptr)
    {
        return false;
    }
    bool closed = pc_close(reader->file, 0);
    give_back_region(reader);
    return closed;
}

uint32_t packfile_memory_decompress(const uint8_t* data, uint32_t compressed_size, uint32_t position,
                                    void* destination, uint32_t count)
{
    // The bytes before the position are decompressed into nothing: a null link of the chain.
    void* const destinations[2] = {nullptr, destination};
    const uint32_t sizes[2] = {position, count};
    int32_t got = cf_read_compressed_chain(compressed_size, destinations, sizes, 2, data, CF_DECOMPRESS_ZLIB);
    return got < 0 ? 0 : static_cast<uint32_t>(got) - position;
}
