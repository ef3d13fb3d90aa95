/*
 * Opens a pack, checks its header and directory, and hands out the contents of entries piece by
 * piece. open must succeed first: it fills the header, the byte order and the entry list that the
 * later reads depend on. read_entry then copies stored bytes or inflates a zlib stream, passing
 * each piece to the caller's sink. Every read goes through read_at, which seeks first, so entries
 * can be read in any order. pack_list uses the same open but prints only the directory.
 */
#include "pack_reader.h"

#include "base/printable.h"
#include "cfile/packfile_directory.h"
#include "platform/file.h"
#include "platform/input_file.h"

#include <algorithm>
#include <zlib.h>

namespace
{

// The farthest byte a pack can address: the last sector and an entry of 4 GiB after it.
constexpr uint64_t MAX_PACK_SIZE = (uint64_t{UINT32_MAX} + 1) * PACKFILE_SECTOR_SIZE + UINT32_MAX;

// The directory is read whole; a header may claim up to 68 GiB of it (2^32 entries and names),
// which a pack of sane size never has: a million entries with long names take 100 MiB.
constexpr uint64_t MAX_DIRECTORY_SIZE = 256u << 20;

// Bounds the memory one entry takes: it passes through buffers of this size and is never held
// whole.
constexpr size_t CHUNK_SIZE = 65536;

} // namespace

pack_reader::~pack_reader()
{
    // A negative descriptor, as a failed open leaves it, has nothing to close.
    if (fd_ >= 0)
    {
        platform::file_close(fd_);
    }
}

bool pack_reader::read_at(uint64_t offset, void* destination, size_t count) const
{
    // A short read counts as a failure, so callers never see a partly filled buffer. Although
    // const, this moves the file position all reads share, so two reads must not overlap.
    return platform::file_seek(fd_, static_cast<int64_t>(offset), platform::seek_origin::begin, nullptr) &&
           platform::file_read(fd_, destination, count) == static_cast<int64_t>(count);
}

bool pack_reader::open(const char* path, std::string* error)
{
    path_ = path;
    platform::input_problem problem = platform::input_problem::none;
    fd_ = platform::input_file_open(path, MAX_PACK_SIZE, &file_size_, &problem);
    if (fd_ < 0)
    {
        *error = path_ + ": " +
                 (problem == platform::input_problem::too_large ? "larger than any packfile can be"
                                                                : platform::input_problem_text(problem));
        return false;
    }
    return read_directory(error);
}

bool pack_reader::read_directory(std::string* error)
{
    unsigned char first[sizeof(packfile_header)] = {};
    // A file shorter than the header is read only as far as it goes; the rest of the buffer stays
    // zero, and got tells the header check how much is real.
    const size_t got = file_size_ < sizeof(first) ? static_cast<size_t>(file_size_) : sizeof(first);
    if (!read_at(0, first, got))
    {
        *error = path_ + ": cannot be read";
        return false;
    }
    // A pack for a big-endian platform has its numbers swapped; the version tells which.
    const char* problem = packfile_check_header(first, got, file_size_, false, &header_);
    // The swapped reading is tried only after the plain one failed. When both fail, the message of
    // the plain one is kept.
    big_endian_ =
        problem != nullptr && packfile_check_header(first, got, file_size_, true, &header_) == nullptr;
    if (big_endian_)
    {
        problem = nullptr;
    }
    std::vector<unsigned char> directory;
    // Has to come before the resize below, so that a header's claim alone cannot cause a huge
    // allocation.
    if (problem == nullptr && packfile_directory_size(header_) > MAX_DIRECTORY_SIZE)
    {
        problem = "directory larger than ypack reads (256 MiB)";
    }
    if (problem == nullptr)
    {
        directory.resize(static_cast<size_t>(packfile_directory_size(header_)));
        // Starts at offset 0 again, so the buffer includes the header bytes already read.
        if (!read_at(0, directory.data(), directory.size()))
        {
            problem = "directory cannot be read";
        }
    }
    // The first bad entry ends the loop and fails the open; entries_ may then hold the ones before
    // it.
    for (uint32_t i = 0; problem == nullptr && i < header_.entry_count; ++i)
    {
        pack_entry entry;
        const char* name = nullptr;
        problem =
            packfile_check_entry(directory.data(), header_, i, file_size_, big_endian_, &entry.disk, &name);
        if (problem == nullptr)
        {
            // Copied into the entry, which outlives the local directory buffer.
            entry.name = name;
            entries_.push_back(std::move(entry));
        }
    }
    if (problem != nullptr)
    {
        *error = path_ + ": " + problem;
        return false;
    }
    return true;
}

bool pack_reader::read_entry(const pack_entry& entry, const byte_sink& sink, std::string* error) const
{
    // An entry of a compressed pack with compressed size 0 is kept as it is (where the
    // directory checks allow that), like every entry of a plain pack.
    if (compressed() && entry.disk.compressed_size != 0)
    {
        return inflate_entry(entry, sink, error);
    }
    std::vector<unsigned char> chunk(CHUNK_SIZE);
    // Widened before the multiplication, because the offset may not fit in 32 bits.
    uint64_t at = uint64_t{entry.disk.sector} * PACKFILE_SECTOR_SIZE;
    for (uint32_t left = entry.disk.size; left > 0;)
    {
        // An entry of 150000 bytes goes out as 65536, 65536 and 18928; an empty one never calls
        // the sink.
        const size_t count = std::min<size_t>(left, chunk.size());
        if (!read_at(at, chunk.data(), count))
        {
            *error = path_ + ": entry '" + printable_text(entry.name) + "' cannot be read";
            return false;
        }
        // The chunk is overwritten on the next turn, so the sink must be done with the bytes when
        // it returns.
        if (!sink(chunk.data(), count))
        {
            // error is left unset when the sink refuses; the caller, who owns the sink, has to
            // tell this case apart and report it, as stage_entry does with sink_failed.
            return false;
        }
        at += count;
        left -= static_cast<uint32_t>(count);
    }
    return true;
}

// One zlib stream of compressed_size bytes that must give exactly size bytes.
bool pack_reader::inflate_entry(const pack_entry& entry, const byte_sink& sink, std::string* error) const
{
    // Zeroed fields make zlib use its default allocator and start without input.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
    {
        *error = path_ + ": out of memory for decompression";
        return false;
    }
    std::vector<unsigned char> in(CHUNK_SIZE), out(CHUNK_SIZE);
    uint64_t at = uint64_t{entry.disk.sector} * PACKFILE_SECTOR_SIZE;
    uint32_t left = entry.disk.compressed_size;
    uint64_t produced = 0;
    int status = Z_OK;
    const char* problem = nullptr;
    while (status == Z_OK && problem == nullptr)
    {
        // Refilled only when zlib has used up the previous chunk, since next_in still points into
        // the same buffer until then.
        if (stream.avail_in == 0 && left > 0)
        {
            const size_t count = std::min<size_t>(left, in.size());
            if (!read_at(at, in.data(), count))
            {
                problem = "cannot be read";
                break;
            }
            at += count;
            left -= static_cast<uint32_t>(count);
            stream.next_in = in.data();
            stream.avail_in = static_cast<uInt>(count);
        }
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        status = inflate(&stream, Z_NO_FLUSH);
        const size_t made = out.size() - stream.avail_out;
        // Kept in 64 bits, so output past 4 GiB cannot wrap round to a matching size.
        produced += made;
        // A stream cut short ends here: once all input is used and a call makes nothing, further
        // turns could not finish it.
        if ((status != Z_OK && status != Z_STREAM_END) ||
            (status == Z_OK && made == 0 && left == 0 && stream.avail_in == 0))
        {
            problem = "is not a sound zlib stream";
        }
        else if (produced > entry.disk.size)
        {
            // Tested before the sink sees the piece. With a size of 100000, a second full buffer
            // brings produced to 131072, so the sink has received only the first 65536 bytes and
            // the loop stops.
            problem = "decompresses to more than its size";
        }
        else if (made > 0 && !sink(out.data(), made))
        {
            // This return skips the shared inflateEnd below, so zlib's state is released here.
            inflateEnd(&stream);
            return false;
        }
    }
    inflateEnd(&stream);
    // Too little output shows only once the stream has ended; an earlier problem keeps its own
    // message.
    if (problem == nullptr && produced != entry.disk.size)
    {
        problem = "decompresses to less than its size";
    }
    if (problem != nullptr)
    {
        *error = path_ + ": entry '" + printable_text(entry.name) + "' " + problem;
        return false;
    }
    return true;
}

bool pack_list(const char* path, std::FILE* out, std::string* error)
{
    pack_reader pack;
    if (!pack.open(path, error))
    {
        return false;
    }
    std::fprintf(out, "%s%s, %u entries\n", pack.compressed() ? "compressed" : "plain",
                 pack.big_endian() ? ", big-endian" : "", pack.header().entry_count);
    // The names check that extracting makes is not run here, so a pack whose names collide can
    // still be listed.
    for (const pack_entry& entry : pack.entries())
    {
        std::fprintf(out, "%u %u %u %s\n", entry.disk.size, packfile_stored_size(pack.header(), entry.disk),
                     entry.disk.sector, printable_text(entry.name).c_str());
    }
    return true;
}
