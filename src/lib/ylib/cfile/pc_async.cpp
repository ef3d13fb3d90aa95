// Overlapped, unbuffered reads of the disk backend, and compressed streaming over them.
//
// A record carries at most one transfer. Starting a transfer first completes the one before
// (a failure there marks the record failed, after which nothing more is transferred), so a
// caller that starts one read and then works on the previous buffer overlaps the two.
#include "cfile/pc_async.h"

#include "base/y_error.h"
#include "cfile/compress.h"
#include "memory/virtual_mempool.h"
#include "os/timers.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

constexpr uint32_t COMPRESSED_READ_ROOM = 104857600;
constexpr int NO_DECOMPRESSOR_LINE = 584; // kept stable for whoever matches reports by source
constexpr uint32_t SKIP_CHUNK = 65536;
// Blocks of a compressed stream loaded or being loaded at once.
constexpr uint32_t PC_READ_AHEAD = 4;

uint32_t round_up(uint32_t value, uint32_t unit)
{
    return (value + unit - 1) / unit * unit;
}

void complete(pc_file* file)
{
    if ((file->state & PC_STATE_PENDING) == 0)
    {
        return;
    }
    size_t moved = 0;
    if (!platform::async_read_finish(&file->request, &moved))
    {
        file->state |= PC_STATE_FAILED;
    }
    file->state &= ~PC_STATE_PENDING;
}

// One overlapped transfer of size bytes at offset into destination.
void transfer(pc_file* file, void* destination, uint32_t size, uint32_t offset)
{
    complete(file);
    if ((file->state & PC_STATE_FAILED) != 0)
    {
        return;
    }
    file->transfer_offset = offset;
    file->transfer_size = size;
    if (platform::async_read_start(&file->async, &file->request, destination, size, offset))
    {
        file->state |= PC_STATE_PENDING;
    }
    else
    {
        file->state |= PC_STATE_FAILED;
    }
}

bool failed(const pc_file* file)
{
    return (file->state & PC_STATE_FAILED) != 0;
}

// Reads the last part of a read, which is not a whole transfer, through a sector-aligned bounce
// buffer and copies it out.
bool read_rest(pc_file* file, uint8_t* destination, uint32_t rest, uint32_t offset)
{
    virtual_mempool pool(nullptr, "cf trail read", PC_ASYNC_BLOCK_SIZE, 0, 16, false);
    uint32_t whole = round_up(rest, Sector_size);
    uint8_t* bounce = whole <= PC_ASYNC_BLOCK_SIZE
                          ? static_cast<uint8_t*>(pool.private_alloc(whole, Sector_size))
                          : nullptr;
    if (bounce == nullptr)
    {
        return false;
    }
    transfer(file, bounce, whole, offset);
    {
        profile_marker marker("single read wait", 0);
        complete(file);
    }
    if (failed(file))
    {
        return false;
    }
    std::memcpy(destination, bounce, rest);
    return true;
}

} // namespace

int pc_async_open(pc_file* file, const char* path)
{
    if (!platform::async_file_open(path, &file->async))
    {
        return -1;
    }
    return file->async.buffered_fd;
}

bool pc_async_close(pc_file* file)
{
    complete(file);
    return platform::async_file_close(&file->async);
}

void pc_wait(pc_file* file)
{
    if (file != nullptr)
    {
        complete(file);
    }
}

uint32_t pc_async_read(pc_file* file, void* destination, uint32_t count, uint32_t position, bool wait)
{
    if (Sector_size == 0 || position % Sector_size != 0 || reinterpret_cast<uintptr_t>(destination) % 4 != 0)
    {
        return 0;
    }
    uint8_t* at = static_cast<uint8_t*>(destination);
    uint32_t unit = wait ? PC_ASYNC_BLOCK_SIZE : Sector_size;
    uint32_t whole = count / unit * unit;
    if (wait)
    {
        for (uint32_t done = 0; done < whole && !failed(file); done += PC_ASYNC_BLOCK_SIZE)
        {
            transfer(file, at + done, PC_ASYNC_BLOCK_SIZE, position + done);
        }
        complete(file);
    }
    else if (whole != 0)
    {
        transfer(file, at, whole, position);
    }
    if (failed(file))
    {
        return 0;
    }
    if (count > whole && !read_rest(file, at + whole, count - whole, position + whole))
    {
        return 0;
    }
    return count;
}

namespace
{

// Where decompressed bytes go: first skip bytes into scratch space (dropped), then room bytes
// into the destination.
struct compressed_output
{
    uint8_t* destination;
    uint32_t room;
    uint32_t produced;
    uint32_t skip;
    uint8_t* scratch;

    bool full() const { return produced == room; }
};

enum class block_result
{
    more_input, // the block is used up; the stream wants the next one
    stop,       // output full, end of data, corrupt data, or no progress
};

// Runs the stream over one loaded block of compressed data.
block_result decompress_block(ylib_compress& stream, const uint8_t* input, uint32_t size,
                              compressed_output& out)
{
    for (;;)
    {
        if (out.full())
        {
            return block_result::stop;
        }
        bool skipping = out.skip != 0;
        uint8_t* target = skipping ? out.scratch : out.destination + out.produced;
        uint32_t space = skipping ? std::min(out.skip, SKIP_CHUNK) : out.room - out.produced;
        uint32_t produced = 0;
        uint32_t consumed = 0;
        int answer = stream.decompress(target, space, &produced, input, size, &consumed);
        input += consumed;
        size -= consumed;
        if (skipping)
        {
            out.skip -= produced;
        }
        else
        {
            out.produced += produced;
        }
        if (answer == YLIB_DECOMPRESS_ERROR || (produced == 0 && consumed == 0 && size != 0))
        {
            return block_result::stop;
        }
        if (answer == YLIB_DECOMPRESS_DONE)
        {
            return size == 0 ? block_result::more_input : block_result::stop;
        }
    }
}

// One block buffer of the compressed stream and the read that fills it.
struct block_slot
{
    uint8_t* bytes;
    uint32_t size; // compressed bytes it holds (or will): 0 when past the end
    platform::async_request request;
};

// Starts the read of the next block of the stream into the slot; false when it cannot start.
bool start_block(pc_file* file, block_slot& slot, uint32_t compressed_size, uint32_t position,
                 uint32_t* issued)
{
    slot.size = std::min(compressed_size - *issued, PC_ASYNC_BLOCK_SIZE);
    if (slot.size == 0)
    {
        return true;
    }
    bool started = platform::async_read_start(&file->async, &slot.request, slot.bytes,
                                              round_up(slot.size, Sector_size), position + *issued);
    *issued += slot.size;
    return started;
}

// Streams the compressed data through the slots in turn: while one block is decompressed, the
// reads of the next ones are under way, so the decompression never waits for the disk unless
// the disk falls behind by more than the slots ahead.
void stream_blocks(ylib_compress& stream, pc_file* file, uint32_t compressed_size, uint32_t position,
                   block_slot* slots, compressed_output& out)
{
    uint32_t issued = 0;
    bool sound = true;
    for (uint32_t i = 0; i < PC_READ_AHEAD && sound; ++i)
    {
        sound = start_block(file, slots[i], compressed_size, position, &issued);
    }
    for (uint32_t k = 0; sound && slots[k].size != 0; k = (k + 1) % PC_READ_AHEAD)
    {
        size_t moved = 0;
        {
            profile_marker marker("last large read wait", 0);
            sound = platform::async_read_finish(&slots[k].request, &moved) && moved >= slots[k].size;
        }
        if (!sound || decompress_block(stream, slots[k].bytes, slots[k].size, out) == block_result::stop)
        {
            break;
        }
        sound = start_block(file, slots[k], compressed_size, position, &issued);
    }
    profile_marker marker("last wait", 0);
    for (uint32_t i = 0; i < PC_READ_AHEAD; ++i)
    {
        size_t moved = 0;
        platform::async_read_finish(&slots[i].request, &moved);
    }
    if (!sound)
    {
        file->state |= PC_STATE_FAILED;
    }
}

} // namespace

uint32_t pc_read_compressed(void* destination, uint32_t compressed_size, pc_file* file, uint32_t position,
                            uint32_t room, uint32_t skip)
{
    if (file == nullptr || destination == nullptr || (file->state & PC_STATE_ASYNC) == 0)
    {
        return 0;
    }
    ylib_compress* stream = cf_get_decompressor(CF_DECOMPRESS_ZLIB);
    if (stream == nullptr)
    {
        if (y_error_report(
                "cfile/pc_cfile", NO_DECOMPRESSOR_LINE,
                "Unable to allocate a free decompressor, we are attempting to decompress from too many "
                "threads at once."))
        {
            y_error_break();
        }
        return 0;
    }
    // The block buffers, used in turn, and scratch space for skipped output.
    virtual_mempool pool(nullptr, "pc_read_compressed blocks",
                         PC_READ_AHEAD * PC_ASYNC_BLOCK_SIZE + SKIP_CHUNK, 0, 16, false);
    block_slot slots[PC_READ_AHEAD];
    bool ready = true;
    for (block_slot& slot : slots)
    {
        slot.bytes = static_cast<uint8_t*>(pool.private_alloc(PC_ASYNC_BLOCK_SIZE, 4096));
        slot.size = 0;
        slot.request.pending = false;
        ready = ready && slot.bytes != nullptr;
    }
    compressed_output out{static_cast<uint8_t*>(destination), std::min(room, COMPRESSED_READ_ROOM), 0, skip,
                          skip != 0 ? static_cast<uint8_t*>(pool.private_alloc(SKIP_CHUNK, 16)) : nullptr};
    if (ready && (skip == 0 || out.scratch != nullptr) && stream->begin_decompress(0, 0))
    {
        complete(file); // the record's own transfer, if one is outstanding, is not needed here
        stream_blocks(*stream, file, compressed_size, position, slots, out);
        stream->end_decompress();
    }
    complete(file);
    cf_release_decompressor(stream);
    return out.produced;
}
