// Writing packfiles (format: cfile/packfile_format.h) for the ypack tool.
#pragma once

#include <string>
#include <vector>

struct pack_input
{
    std::string name; // the entry's name in the pack
    std::string path; // where the file is read from
};

struct pack_options
{
    bool compress;   // every entry stored as one zlib stream
    bool big_endian; // numbers in big-endian order, for the big-endian platforms ("ps3", "xbox2")
};

// Writes a pack of the given files in the listed order, whole or not at all: the old pack stays
// until the new one is complete. In a compressed pack, an entry that deflate does not make
// smaller is kept as it is (compressed size 0). False, with a message naming the file
// and what is wrong, when a file cannot be read (or is not a regular file), a name cannot be
// extracted safely or collides with another (pack_names.h), a figure does not fit 32 bits or the
// pack cannot be written.
bool pack_write(const char* out_path, const std::vector<pack_input>& inputs, const pack_options& options,
                std::string* error);
