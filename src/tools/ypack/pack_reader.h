// Reading packfiles (format: cfile/packfile_format.h) for the ypack tool: the directory of
// either byte order, checked whole before anything trusts it, and each entry's bytes streamed
// from the pack (decompressed in a compressed pack) without holding the pack in memory.
#pragma once

#include "cfile/packfile_format.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct pack_entry
{
    std::string name;
    packfile_disk_entry disk; // numbers in the host's order
};

class pack_reader
{
public:
    pack_reader() = default;
    ~pack_reader();
    pack_reader(const pack_reader&) = delete;
    pack_reader& operator=(const pack_reader&) = delete;

    // Opens the pack (a regular file) and reads and checks its header and every entry. False,
    // with a message naming the file and the problem, when it is not a sound packfile.
    bool open(const char* path, std::string* error);

    const packfile_header& header() const { return header_; }
    bool compressed() const { return (header_.flags & PACKFILE_FLAG_COMPRESSED) != 0; }
    bool big_endian() const { return big_endian_; }
    const std::vector<pack_entry>& entries() const { return entries_; }

    // Hands the entry's file bytes to sink in pieces, in order. False, with a message naming
    // the pack and the entry, when the pack cannot be read, a compressed entry does not
    // decompress to exactly its size, or sink answers false (its own message then stands).
    using byte_sink = std::function<bool(const void* bytes, size_t count)>;
    bool read_entry(const pack_entry& entry, const byte_sink& sink, std::string* error) const;

private:
    bool read_at(uint64_t offset, void* destination, size_t count) const;
    bool read_directory(std::string* error);
    bool inflate_entry(const pack_entry& entry, const byte_sink& sink, std::string* error) const;

    std::string path_;
    int fd_ = -1;
    uint64_t file_size_ = 0;
    bool big_endian_ = false;
    packfile_header header_{};
    std::vector<pack_entry> entries_;
};

// Prints one line per entry, "<size> <stored size> <sector> <name>", after a line saying whether
// the pack is compressed (and, for a big-endian pack, that it is). False with a message when the
// file is not a readable packfile.
bool pack_list(const char* path, std::FILE* out, std::string* error);
