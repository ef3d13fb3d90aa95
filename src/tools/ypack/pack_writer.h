// Writing and listing packfiles (format: cfile/packfile_format.h) for the ypack tool.
#pragma once

#include <cstdio>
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

// Writes a pack of the given files in the listed order. False, with a message naming the file
// and what is wrong, when a file cannot be read, a name repeats, a figure does not fit 32 bits
// or the pack cannot be written.
bool pack_write(const char* out_path, const std::vector<pack_input>& inputs, const pack_options& options,
                std::string* error);

// Prints one line per entry, "<size> <stored size> <sector> <name>", after a line saying whether
// the pack is compressed (and, for a big-endian pack, that it is). False with a message when the file is not
// a readable packfile.
bool pack_list(const char* path, std::FILE* out, std::string* error);
