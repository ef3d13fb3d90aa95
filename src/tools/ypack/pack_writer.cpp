#include "pack_writer.h"

#include "cfile/packfile_directory.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <zlib.h>

namespace
{

struct file_closer
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

bool read_whole(const std::string& path, std::vector<unsigned char>* bytes)
{
    file_ptr file(std::fopen(path.c_str(), "rb"));
    if (!file)
    {
        return false;
    }
    unsigned char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file.get())) > 0)
    {
        bytes->insert(bytes->end(), chunk, chunk + got);
    }
    return std::ferror(file.get()) == 0;
}

bool deflate_whole(const std::vector<unsigned char>& raw, std::vector<unsigned char>* packed)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    packed->resize(size);
    if (compress2(packed->data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    {
        return false;
    }
    packed->resize(size);
    return true;
}

struct pending_entry
{
    std::vector<unsigned char> stored;
    packfile_disk_entry entry;
};

uint32_t sectors_for(uint64_t bytes)
{
    return static_cast<uint32_t>((bytes + PACKFILE_SECTOR_SIZE - 1) / PACKFILE_SECTOR_SIZE);
}

bool load_entry(const pack_input& input, bool compress, pending_entry* out, std::string* error)
{
    std::vector<unsigned char> raw;
    if (!read_whole(input.path, &raw))
    {
        *error = input.path + ": cannot be read";
        return false;
    }
    if (raw.size() > std::numeric_limits<uint32_t>::max())
    {
        *error = input.path + ": 4 GiB or larger, too big for a pack entry";
        return false;
    }
    out->entry.size = static_cast<uint32_t>(raw.size());
    out->entry.compressed_size = 0;
    if (compress)
    {
        if (!deflate_whole(raw, &out->stored))
        {
            *error = input.path + ": compression failed";
            return false;
        }
        out->entry.compressed_size = static_cast<uint32_t>(out->stored.size());
    }
    else
    {
        out->stored = std::move(raw);
    }
    return true;
}

bool write_padded(std::FILE* file, const void* bytes, size_t size)
{
    static const unsigned char zeros[PACKFILE_SECTOR_SIZE] = {};
    size_t pad = (PACKFILE_SECTOR_SIZE - size % PACKFILE_SECTOR_SIZE) % PACKFILE_SECTOR_SIZE;
    return (size == 0 || std::fwrite(bytes, 1, size, file) == size) &&
           (pad == 0 || std::fwrite(zeros, 1, pad, file) == pad);
}

// Numbers go out in the pack's byte order; the host is little-endian.
uint32_t ordered(uint32_t value, bool big_endian)
{
    return big_endian ? __builtin_bswap32(value) : value;
}

void put_header(unsigned char* at, packfile_header header, bool big_endian)
{
    for (uint32_t* field :
         {&header.version, &header.flags, &header.entry_count, &header.names_size, &header.data_sector})
    {
        *field = ordered(*field, big_endian);
    }
    std::memcpy(at, &header, sizeof(header));
}

void put_entry(unsigned char* at, packfile_disk_entry entry, bool big_endian)
{
    for (uint32_t* field : {&entry.name_offset, &entry.size, &entry.compressed_size, &entry.sector})
    {
        *field = ordered(*field, big_endian);
    }
    std::memcpy(at, &entry, sizeof(entry));
}

} // namespace

bool pack_write(const char* out_path, const std::vector<pack_input>& inputs, const pack_options& options,
                std::string* error)
{
    const bool compress = options.compress;
    std::vector<pending_entry> entries(inputs.size());
    std::string names;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        for (size_t j = 0; j < i; ++j)
        {
            if (packfile_names_equal(inputs[i].name.c_str(), inputs[j].name.c_str()))
            {
                *error = inputs[i].name + ": named twice in the pack";
                return false;
            }
        }
        if (!load_entry(inputs[i], compress, &entries[i], error))
        {
            return false;
        }
        entries[i].entry.name_offset = static_cast<uint32_t>(names.size());
        names.append(inputs[i].name).push_back('\0');
    }

    packfile_header header{};
    std::memcpy(header.magic, PACKFILE_MAGIC, sizeof(header.magic));
    header.version = PACKFILE_VERSION;
    header.flags = compress ? PACKFILE_FLAG_COMPRESSED : 0;
    header.entry_count = static_cast<uint32_t>(entries.size());
    header.names_size = static_cast<uint32_t>(names.size());
    uint64_t directory = packfile_directory_size(header);
    header.data_sector = sectors_for(directory);
    uint64_t sector = header.data_sector;
    for (pending_entry& e : entries)
    {
        if (sector > std::numeric_limits<uint32_t>::max())
        {
            *error = std::string(out_path) + ": pack would pass the last addressable sector";
            return false;
        }
        e.entry.sector = static_cast<uint32_t>(sector);
        sector += sectors_for(e.stored.size());
    }

    std::vector<unsigned char> head(directory);
    put_header(head.data(), header, options.big_endian);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        put_entry(head.data() + sizeof(header) + i * sizeof(packfile_disk_entry), entries[i].entry,
                  options.big_endian);
    }
    std::memcpy(head.data() + directory - names.size(), names.data(), names.size());

    file_ptr file(std::fopen(out_path, "wb"));
    bool written = file && write_padded(file.get(), head.data(), head.size());
    for (size_t i = 0; written && i < entries.size(); ++i)
    {
        written = write_padded(file.get(), entries[i].stored.data(), entries[i].stored.size());
    }
    if (!written || std::fclose(file.release()) != 0)
    {
        *error = std::string(out_path) + ": cannot be written";
        return false;
    }
    return true;
}

bool pack_list(const char* path, std::FILE* out, std::string* error)
{
    std::vector<unsigned char> bytes;
    if (!read_whole(path, &bytes))
    {
        *error = std::string(path) + ": cannot be read";
        return false;
    }
    packfile_header header;
    bool swap = false;
    const char* problem = packfile_check_header(bytes.data(), bytes.size(), bytes.size(), swap, &header);
    if (problem != nullptr)
    {
        swap = true; // perhaps a pack for a big-endian platform
        if (packfile_check_header(bytes.data(), bytes.size(), bytes.size(), swap, &header) == nullptr)
        {
            problem = nullptr;
        }
    }
    if (problem == nullptr)
    {
        std::fprintf(out, "%s%s, %u entries\n",
                     (header.flags & PACKFILE_FLAG_COMPRESSED) ? "compressed" : "plain",
                     swap ? ", big-endian" : "", header.entry_count);
    }
    for (uint32_t i = 0; problem == nullptr && i < header.entry_count; ++i)
    {
        packfile_disk_entry entry;
        const char* name = nullptr;
        problem = packfile_check_entry(bytes.data(), header, i, bytes.size(), swap, &entry, &name);
        if (problem == nullptr)
        {
            std::fprintf(out, "%u %u %u %s\n", entry.size, packfile_stored_size(header, entry), entry.sector,
                         name);
        }
    }
    if (problem != nullptr)
    {
        *error = std::string(path) + ": " + problem;
        return false;
    }
    return true;
}
