/*
 * Builds a packfile in memory and then writes it out in one forward pass. pack_write checks the
 * names, loads and optionally compresses each input into a pending_entry, and only then assigns
 * sectors, because the directory comes first in the file and needs the stored sizes. The directory
 * is serialised in the chosen byte order, and head and entries are written in the order in which
 * their sectors were assigned. The stored bytes of all entries are held until that last step.
 */
#include "pack_writer.h"

#include "pack_names.h"

#include "cfile/packfile_directory.h"
#include "platform/input_file.h"
#include "platform/replacement_file.h"
#include "platform/system_error.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <zlib.h>

namespace
{

// packed is first sized for zlib's worst case, since compress2 needs the room up front; the call
// sets size to the real length, and the second resize cuts the rest off.
bool deflate_whole(const std::vector<unsigned char>& raw, int level, std::vector<unsigned char>* packed)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    packed->resize(size);
    if (compress2(packed->data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK)
    {
        return false;
    }
    packed->resize(size);
    return true;
}

// The bytes a compressed pack keeps for an entry: one zlib stream when deflate makes the entry
// smaller, else the bytes as they are, which the entry marks with compressed size 0 (also an
// empty file, whose stream would be 8 bytes of nothing). raw is moved into stored then.
bool compress_entry(std::vector<unsigned char>& raw, std::vector<unsigned char>* stored,
                    uint32_t* compressed_size)
{
    if (!deflate_whole(raw, Z_BEST_COMPRESSION, stored))
    {
        return false;
    }
    // Only a strictly smaller stream is kept: 100 bytes that deflate to 100 or more stay raw.
    if (stored->size() < raw.size())
    {
        *compressed_size = static_cast<uint32_t>(stored->size());
        return true;
    }
    *stored = std::move(raw);
    *compressed_size = 0;
    return true;
}

// An entry between loading and writing: its bytes as the pack will hold them, and its directory
// record in host order, whose name offset and sector are filled in later by pack_write.
struct pending_entry
{
    std::vector<unsigned char> stored;
    packfile_disk_entry entry;
};

// Rounds up: one byte over a full sector takes two, and 0 bytes take none.
uint32_t sectors_for(uint64_t bytes)
{
    return static_cast<uint32_t>((bytes + PACKFILE_SECTOR_SIZE - 1) / PACKFILE_SECTOR_SIZE);
}

bool load_entry(const pack_input& input, bool compress, pending_entry* out, std::string* error)
{
    std::vector<unsigned char> raw;
    // The limit is the largest 32-bit value, so the casts of sizes to uint32_t below lose nothing.
    platform::input_problem problem = platform::input_problem::none;
    if (!platform::input_file_load(input.path.c_str(), std::numeric_limits<uint32_t>::max(), &raw, &problem))
    {
        *error = input.path + ": " +
                 (problem == platform::input_problem::too_large ? "4 GiB or larger, too big for a pack entry"
                                                                : platform::input_problem_text(problem));
        return false;
    }
    // Taken before raw is moved from, which either branch below may do. size is the file's own
    // length, whether or not the entry gets compressed.
    out->entry.size = static_cast<uint32_t>(raw.size());
    out->entry.compressed_size = 0;
    if (compress)
    {
        if (!compress_entry(raw, &out->stored, &out->entry.compressed_size))
        {
            *error = input.path + ": compression failed";
            return false;
        }
    }
    else
    {
        out->stored = std::move(raw);
    }
    return true;
}

bool write_padded(platform::replacement_file& file, const void* bytes, size_t size)
{
    static const unsigned char zeros[PACKFILE_SECTOR_SIZE] = {};
    // The outer remainder turns a full sector of padding into 0 when size is already a multiple of
    // the sector size.
    size_t pad = (PACKFILE_SECTOR_SIZE - size % PACKFILE_SECTOR_SIZE) % PACKFILE_SECTOR_SIZE;
    // Empty data writes nothing at all, in line with the 0 sectors that sectors_for gives it.
    return (size == 0 || file.write(bytes, size)) && (pad == 0 || file.write(zeros, pad));
}

// Numbers go out in the pack's byte order; the host is little-endian.
uint32_t ordered(uint32_t value, bool big_endian)
{
    return big_endian ? __builtin_bswap32(value) : value;
}

// Takes the header by value, so the swap leaves the caller's copy in host order. The magic is a
// run of bytes and is not swapped.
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
    std::vector<std::string> entry_names;
    for (const pack_input& input : inputs)
    {
        entry_names.push_back(input.name);
    }
    std::string problem;
    // Comes before any input is loaded or the output opened, so a bad name costs no work and
    // leaves the old pack alone.
    if (!pack_names_check(entry_names, &problem))
    {
        *error = std::string(out_path) + ": " + problem;
        return false;
    }
    std::vector<pending_entry> entries(inputs.size());
    std::string names;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        if (!load_entry(inputs[i], compress, &entries[i], error))
        {
            return false;
        }
        // The length so far is where this name will start: "a.x" and "bc" get offsets 0 and 4,
        // counting the terminating null.
        entries[i].entry.name_offset = static_cast<uint32_t>(names.size());
        names.append(inputs[i].name).push_back('\0');
    }

    packfile_header header{};
    std::memcpy(header.magic, PACKFILE_MAGIC, sizeof(header.magic));
    header.version = PACKFILE_VERSION;
    header.flags = compress ? PACKFILE_FLAG_COMPRESSED : 0;
    header.entry_count = static_cast<uint32_t>(entries.size());
    header.names_size = static_cast<uint32_t>(names.size());
    // Reads the counts in header, so entry_count and names_size have to be set before this.
    uint64_t directory = packfile_directory_size(header);
    header.data_sector = sectors_for(directory);
    uint64_t sector = header.data_sector;
    // sector is 64 bits wide so that passing the 32-bit limit is seen instead of wrapping. With
    // data at sector 1 and entries of one full sector, 0 bytes and one sector plus a byte, the
    // entries get sectors 1, 2 and 2, and the next free one is 4.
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
    // The names fill the end of the directory, so their start is counted back from its size.
    std::memcpy(head.data() + directory - names.size(), names.data(), names.size());

    // Written aside and put in place whole: a failed or killed run leaves the old pack.
    platform::replacement_file file;
    // No sector is sought: padding the head to whole sectors ends it at data_sector, and padding
    // each entry ends it where the next was placed. Writing in another order would break the
    // sector numbers.
    bool written = file.open(out_path) && write_padded(file, head.data(), head.size());
    for (size_t i = 0; written && i < entries.size(); ++i)
    {
        written = write_padded(file, entries[i].stored.data(), entries[i].stored.size());
    }
    // commit is reached only when all writes succeeded.
    if (!written || !file.commit())
    {
        *error =
            std::string(out_path) + ": cannot be written (" + platform::system_error_text(file.error()) + ")";
        return false;
    }
    return true;
}
