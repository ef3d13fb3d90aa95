/*
 * Checks a packfile's header and entries against the size of the file, and compares and hashes
 * entry names. packfile_check_header must come first: it leaves the header's numbers in native
 * byte order, and the entry check and the size functions count on that. Comparison and hash both
 * pass each character through name_char, so a change to the folding reaches both and equal names
 * keep sharing a bucket.
 */
#include "cfile/packfile_directory.h"

#include <cstring>

namespace
{

uint32_t swapped(uint32_t value, bool swap)
{
    return swap ? __builtin_bswap32(value) : value;
}

char name_char(char c)
{
    if (c == '/')
    {
        return '\\';
    }
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// The sum is worked in 64 bits so that a huge entry_count from a damaged file cannot wrap. Two
// entries and 20 bytes of names give 24 + 32 + 20 = 76.
uint64_t packfile_directory_size(const packfile_header& header)
{
    return sizeof(packfile_header) + uint64_t{sizeof(packfile_disk_entry)} * header.entry_count +
           header.names_size;
}

const char* packfile_check_header(const void* bytes, size_t size, uint64_t file_size, bool swap,
                                  packfile_header* header)
{
    if (size < sizeof(packfile_header) || file_size < sizeof(packfile_header))
    {
        return "too short for a packfile header";
    }
    std::memcpy(header, bytes, sizeof(*header));
    if (std::memcmp(header->magic, PACKFILE_MAGIC, sizeof(PACKFILE_MAGIC)) != 0)
    {
        return "not a packfile (bad magic)";
    }
    header->version = swapped(header->version, swap);
    header->flags = swapped(header->flags, swap);
    header->entry_count = swapped(header->entry_count, swap);
    header->names_size = swapped(header->names_size, swap);
    header->data_sector = swapped(header->data_sector, swap);
    if (header->version != PACKFILE_VERSION)
    {
        return "unknown packfile version";
    }
    uint64_t data_start = uint64_t{header->data_sector} * PACKFILE_SECTOR_SIZE;
    uint64_t directory = packfile_directory_size(*header);
    // A data_sector of 0 fails here, as the directory takes at least 24 bytes. Only a pack with no
    // entries may name a data sector past the end of the file.
    if (directory > data_start || directory > file_size ||
        (header->entry_count != 0 && data_start > file_size))
    {
        return "directory does not fit before the entry data";
    }
    return nullptr;
}

uint32_t packfile_stored_size(const packfile_header& header, const packfile_disk_entry& entry)
{
    bool packed = (header.flags & PACKFILE_FLAG_COMPRESSED) != 0 && entry.compressed_size != 0;
    return packed ? entry.compressed_size : entry.size;
}

const char* packfile_check_entry(const void* directory, const packfile_header& header, uint32_t index,
                                 uint64_t file_size, bool swap, packfile_disk_entry* entry, const char** name)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(directory);
    std::memcpy(entry, bytes + sizeof(packfile_header) + uint64_t{sizeof(packfile_disk_entry)} * index,
                sizeof(*entry));
    entry->name_offset = swapped(entry->name_offset, swap);
    entry->size = swapped(entry->size, swap);
    entry->compressed_size = swapped(entry->compressed_size, swap);
    entry->sector = swapped(entry->sector, swap);

    const char* names =
        reinterpret_cast<const char*>(bytes + packfile_directory_size(header) - header.names_size);
    // The offset is tested first so that memchr gets a length of at least 1: with names_size 10
    // and offset 7, a zero byte must be among the last 3.
    if (entry->name_offset >= header.names_size ||
        std::memchr(names + entry->name_offset, 0, header.names_size - entry->name_offset) == nullptr)
    {
        return "entry name outside the name table";
    }
    *name = names + entry->name_offset;
    // A compressed pack may store an entry as it is (compressed size 0); a plain pack stores
    // every entry so.
    if ((header.flags & PACKFILE_FLAG_COMPRESSED) == 0 && entry->compressed_size != 0)
    {
        return "entry compressed size does not match the pack";
    }
    // In 32 bits, sector 0x200000 times 2048 would wrap to 0 and look like a position inside the
    // file.
    uint64_t start = uint64_t{entry->sector} * PACKFILE_SECTOR_SIZE;
    if (entry->sector < header.data_sector || start + packfile_stored_size(header, *entry) > file_size)
    {
        return "entry data outside the file";
    }
    return nullptr;
}

bool packfile_names_equal(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        if (name_char(*a) != name_char(*b))
        {
            return false;
        }
        // The characters matched, and name_char turns nothing but zero into zero, so both names
        // end here.
        if (*a == '\0')
        {
            return true;
        }
    }
}

uint32_t packfile_name_hash(const char* name, uint32_t m)
{
    uint32_t h = 0;
    for (const char* c = name; c != nullptr && *c != '\0'; ++c)
    {
        // The cast keeps bytes above 127 from being sign-extended. Before the modulo, "A/" and
        // "a\" both give 97, then 97 x 33 ^ 92 = 3293.
        h = (h * 33u) ^ static_cast<uint8_t>(name_char(*c));
    }
    return h % m;
}
