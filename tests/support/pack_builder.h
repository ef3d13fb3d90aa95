// Writes packfiles for tests byte by byte as cfile/packfile_format.h lays them out, so a test
// can make what the pack tool never would (a stored entry inside a compressed pack, a name
// twice, thousands of entries) and say exactly what each entry holds.
#pragma once

#include "cfile/packfile_format.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// Entry contents that deflate shrinks, but not to nothing: text broken by stretches of noise.
inline std::string sample_bytes(size_t size, uint32_t seed)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        data[i] = (seed >> 29) == 0 ? static_cast<char>(seed >> 16) : "bumper spoiler hood "[i % 20];
    }
    return data;
}

struct pack_builder
{
    struct entry
    {
        std::string name;
        std::string stored; // the bytes at the entry's sector
        uint32_t size;
        uint32_t compressed_size;
    };

    bool compressed = false;
    std::vector<entry> entries;

    void add_plain(const std::string& name, const std::string& bytes)
    {
        entries.push_back({name, bytes, static_cast<uint32_t>(bytes.size()), 0});
    }

    void add_deflated(const std::string& name, const std::string& bytes)
    {
        uLongf packed_size = compressBound(static_cast<uLong>(bytes.size()));
        std::string packed(packed_size, '\0');
        compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                  reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()), 6);
        packed.resize(packed_size);
        entries.push_back(
            {name, packed, static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(packed.size())});
    }

    void write(const std::string& path) const
    {
        std::string names;
        std::vector<uint32_t> name_offsets;
        for (const entry& e : entries)
        {
            name_offsets.push_back(static_cast<uint32_t>(names.size()));
            names += e.name;
            names += '\0';
        }
        uint64_t directory =
            sizeof(packfile_header) + sizeof(packfile_disk_entry) * entries.size() + names.size();
        uint32_t sector =
            static_cast<uint32_t>((directory + PACKFILE_SECTOR_SIZE - 1) / PACKFILE_SECTOR_SIZE);
        packfile_header header{};
        std::memcpy(header.magic, PACKFILE_MAGIC, 4);
        header.version = PACKFILE_VERSION;
        header.flags = compressed ? PACKFILE_FLAG_COMPRESSED : 0;
        header.entry_count = static_cast<uint32_t>(entries.size());
        header.names_size = static_cast<uint32_t>(names.size());
        header.data_sector = sector;
        std::string head(sector * size_t{PACKFILE_SECTOR_SIZE}, '\0');
        std::memcpy(head.data(), &header, sizeof(header));
        std::string data;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const entry& e = entries[i];
            uint32_t at = sector + static_cast<uint32_t>(data.size() / PACKFILE_SECTOR_SIZE);
            packfile_disk_entry disk{name_offsets[i], e.size, e.compressed_size, at};
            std::memcpy(head.data() + sizeof(header) + i * sizeof(disk), &disk, sizeof(disk));
            data += e.stored;
            data.resize(
                (data.size() + PACKFILE_SECTOR_SIZE - 1) / PACKFILE_SECTOR_SIZE * PACKFILE_SECTOR_SIZE, '\0');
        }
        std::memcpy(head.data() + sizeof(header) + entries.size() * sizeof(packfile_disk_entry), names.data(),
                    names.size());
        std::ofstream(path, std::ios::binary) << head << data;
    }
};
