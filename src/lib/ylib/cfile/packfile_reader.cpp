// The packfile entry reader: an entry read as a region of its pack's disk file, plain entries
// at the file pointer, compressed ones through a decompression kept from read to read.
#include "cfile/compressed_stream.h"
#include "cfile/packfile.h"
#include "cfile/packfile_format.h"
#include "cfile/packfile_records.h"
#include "cfile/pc_read_ahead.h"
#include "os/cs_wrapper.h"
#include "os/timers.h"

#include <new>

namespace
{

// The compressed bytes of a small entry, read whole with one plain read when first needed and
// kept until the reader closes, so that starting the decompression again reads nothing.
class whole_region_source : public compressed_source
{
public:
    whole_region_source(pc_file* file, uint32_t start, uint32_t size)
        : file_(file), start_(start), size_(size)
    {
    }
    ~whole_region_source() override { delete[] bytes_; }
    whole_region_source(const whole_region_source&) = delete;
    whole_region_source& operator=(const whole_region_source&) = delete;

    bool rewind() override
    {
        handed_out_ = false;
        return load();
    }
    bool next(const uint8_t** bytes, uint32_t* size) override
    {
        *bytes = bytes_;
        *size = handed_out_ || bytes_ == nullptr ? 0 : size_;
        handed_out_ = true;
        return bytes_ != nullptr;
    }

private:
    bool load()
    {
        if (bytes_ != nullptr)
        {
            return true;
        }
        profile_marker marker("single read wait", 0);
        bytes_ = new (std::nothrow) uint8_t[size_];
        uint32_t got = 0;
        if (bytes_ != nullptr && pc_seek(file_, start_, 0, 0))
        {
            for (uint32_t step = 1; got < size_ && step != 0; got += step)
            {
                step = pc_read(file_, bytes_ + got, size_ - got, start_ + got, true);
            }
        }
        if (got != size_)
        {
            delete[] bytes_;
            bytes_ = nullptr;
        }
        return bytes_ != nullptr;
    }

    pc_file* file_;
    uint32_t start_;
    uint32_t size_;
    uint8_t* bytes_ = nullptr;
    bool handed_out_ = false;
};

// What a compressed entry keeps between reads.
struct compressed_reading
{
    compressed_source* source;
    compressed_stream stream;

    ~compressed_reading() { delete source; }
};

} // namespace

struct packfile_reader
{
    pc_file* file;
    const packfile_entry* entry;
    uint32_t position;
    bool in_use;
    compressed_reading* compressed; // from the first read of a compressed entry on
};

namespace
{

packfile_reader Regions[PC_MAX_FILES];
cs_wrapper Region_lock(0);

packfile_reader* take_region()
{
    cs_scope guard(Region_lock);
    for (packfile_reader& region : Regions)
    {
        if (!region.in_use)
        {
            region.in_use = true;
            return &region;
        }
    }
    return nullptr;
}

void give_back_region(packfile_reader* reader)
{
    cs_scope guard(Region_lock);
    *reader = packfile_reader{};
}

uint32_t entry_start(const packfile_entry* entry)
{
    return entry->sector * PACKFILE_SECTOR_SIZE;
}

bool streams_from_disk(const packfile_entry* entry)
{
    return packfile_entry_compressed(entry) && entry->compressed_size > PACKFILE_SMALL_READ;
}

compressed_reading* start_compressed_reading(packfile_reader* reader)
{
    const packfile_entry* entry = reader->entry;
    compressed_reading* reading = new (std::nothrow) compressed_reading{nullptr, {}};
    if (reading == nullptr)
    {
        return nullptr;
    }
    if (streams_from_disk(entry))
    {
        reading->source =
            new (std::nothrow) pc_read_ahead(reader->file, entry_start(entry), entry->compressed_size);
    }
    else
    {
        reading->source =
            new (std::nothrow) whole_region_source(reader->file, entry_start(entry), entry->compressed_size);
    }
    if (reading->source == nullptr)
    {
        delete reading;
        return nullptr;
    }
    return reading;
}

} // namespace

packfile_reader* packfile_reader_open(const packfile_entry* entry)
{
    if (entry == nullptr)
    {
        return nullptr;
    }
    packfile_reader* reader = take_region();
    if (reader == nullptr)
    {
        return nullptr;
    }
    // Only a large compressed entry streams through overlapped reads: for anything smaller the
    // fixed cost of starting them outweighs what they hide. The rest is read at the pointer.
    bool async = streams_from_disk(entry);
    reader->file = pc_open(entry->pack->path, "rb", 0, async);
    if (reader->file == nullptr || (!async && !pc_seek(reader->file, entry_start(entry), 0, 0)))
    {
        if (reader->file != nullptr)
        {
            pc_close(reader->file, 0);
        }
        give_back_region(reader);
        return nullptr;
    }
    reader->entry = entry;
    reader->position = 0;
    reader->compressed = nullptr;
    return reader;
}

uint32_t packfile_reader_read(packfile_reader* reader, void* destination, uint32_t count)
{
    if (reader == nullptr || destination == nullptr || reader->position >= reader->entry->size)
    {
        return 0;
    }
    if (count > reader->entry->size - reader->position)
    {
        count = reader->entry->size - reader->position;
    }
    uint32_t got = 0;
    if (packfile_entry_compressed(reader->entry))
    {
        if (reader->compressed == nullptr)
        {
            reader->compressed = start_compressed_reading(reader);
        }
        if (reader->compressed != nullptr)
        {
            got = reader->compressed->stream.read(*reader->compressed->source, destination, count,
                                                  reader->position);
        }
    }
    else
    {
        got = pc_read(reader->file, destination, count, entry_start(reader->entry) + reader->position, true);
    }
    reader->position += got;
    return got;
}

bool packfile_reader_seek(packfile_reader* reader, uint32_t position)
{
    if (reader == nullptr || position > reader->entry->size)
    {
        return false;
    }
    // A compressed entry moves only its position: the next read catches the stream up.
    if (!packfile_entry_compressed(reader->entry) &&
        !pc_seek(reader->file, int64_t{entry_start(reader->entry)} + position, 0, 0))
    {
        return false;
    }
    reader->position = position;
    return true;
}

bool packfile_reader_close(packfile_reader* reader)
{
    if (reader == nullptr)
    {
        return false;
    }
    // The stream's reads still under way finish before their file closes.
    delete reader->compressed;
    bool closed = pc_close(reader->file, 0);
    give_back_region(reader);
    return closed;
}
