// Writes ydir files for tests: the texts and entries of a small data tree, in the byte order of
// a chosen platform, with a chosen header form.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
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

namespace ydir_test_detail
{

// One text table: each distinct text once, terminated; answers offsets.
class text_table
{
public:
    uint32_t add(const std::string& text)
    {
        if (text.empty())
        {
            return 0xFFFFFFFFu;
        }
        auto found = offsets_.find(text);
        if (found != offsets_.end())
        {
            return found->second;
        }
        uint32_t offset = static_cast<uint32_t>(bytes_.size());
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back('\0');
        offsets_[text] = offset;
        return offset;
    }
    const std::vector<char>& bytes() const { return bytes_; }

private:
    std::vector<char> bytes_;
    std::map<std::string, uint32_t> offsets_;
};

inline void put_word(std::vector<char>& out, uint32_t value, bool big_endian)
{
    for (int i = 0; i < 4; ++i)
    {
        int shift = big_endian ? 24 - 8 * i : 8 * i;
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

} // namespace ydir_test_detail

inline bool write_ydir_file(const std::string& path, const std::vector<ydir_test_file>& files,
                            bool big_endian, const ydir_test_header& header = {})
{
    using namespace ydir_test_detail;
    text_table directories, names, extensions;
    std::vector<char> entries;
    for (const ydir_test_file& file : files)
    {
        put_word(entries, 0xFFFFFFFFu, big_endian);
        put_word(entries, file.size, big_endian);
        put_word(entries, file.time, big_endian);
        put_word(entries, directories.add(file.directory), big_endian);
        put_word(entries, names.add(file.base), big_endian);
        put_word(entries, extensions.add(file.extension), big_endian);
    }
    std::vector<char> out;
    put_word(out, header.version, big_endian);
    put_word(out, header.header_size, big_endian);
    put_word(out, header.compatible_version, big_endian);
    put_word(out, 0, big_endian);
    put_word(out, static_cast<uint32_t>(directories.bytes().size()), big_endian);
    put_word(out, static_cast<uint32_t>(names.bytes().size()), big_endian);
    put_word(out, static_cast<uint32_t>(extensions.bytes().size()), big_endian);
    put_word(out, static_cast<uint32_t>(entries.size()), big_endian);
    // Header bytes beyond the known ones, as a newer writer would put them there.
    for (uint32_t i = 32; i < header.header_size; ++i)
    {
        out.push_back(static_cast<char>(0xEE));
    }
    const std::vector<char>* parts[] = {&directories.bytes(), &names.bytes(), &extensions.bytes(), &entries};
    for (const std::vector<char>* part : parts)
    {
        out.insert(out.end(), part->begin(), part->end());
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        return false;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && ok;
}
