// Writes ydir files for tests: the texts and entries of a small data tree, in the byte order of
// a chosen platform, with a chosen header form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ydir_test_file
{
    std::string directory; // "" for none
    std::string base;      // "" writes the unusable marker
    std::string extension; // "" for none
    uint32_t size;
    uint32_t time;
};

struct ydir_test_header
{
    uint32_t version = 4;
    uint32_t header_size = 32;
    uint32_t compatible_version = 4;
};

// Writes the file at path; false when it cannot be written.
bool write_ydir_file(const std::string& path, const std::vector<ydir_test_file>& files, bool big_endian,
                     const ydir_test_header& header = {});
