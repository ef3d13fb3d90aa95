#include "cfile/compressed_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

// Skipped bytes are decompressed into this much scratch at a time (on the stack).
constexpr uint32_t SKIP_CHUNK = 16384;

} // namespace

compressed_stream::~compressed_stream()
{
    finish();
    delete[] stage_;
}

void compressed_stream::finish()
{
    if (running_)
    {
        stream_.end_decompress();
        running_ = false;
    }
}

bool compressed_stream::restart(compressed_source& source)
{
    finish();
    produced_ = 0;
    input_ = nullptr;
    input_left_ = 0;
    stopped_ = !source.rewind() || !stream_.begin_decompress(0, 0);
    running_ = !stopped_;
    return running_;
}

// Decompresses up to count bytes into out, taking further pieces from the source as the stream
// asks for them.
uint32_t compressed_stream::produce(compressed_source& source, uint8_t* out, uint32_t count)
{
    uint32_t placed = 0;
    while (placed < count && !stopped_)
    {
        if (input_left_ == 0 && (!source.next(&input_, &input_left_) || input_left_ == 0))
        {
            stopped_ = true; // a failed read, or the data ended before the stream did
            break;
        }
        uint32_t made = 0;
        uint32_t used = 0;
        int answer = stream_.decompress(out + placed, count - placed, &made, input_, input_left_, &used);
        input_ += used;
        input_left_ -= used;
        placed += made;
        produced_ += made;
        bool ended = answer == YLIB_DECOMPRESS_DONE && input_left_ != 0; // the end of the stream
        if (answer == YLIB_DECOMPRESS_ERROR || ended || (made == 0 && used == 0 && input_left_ != 0))
        {
            stopped_ = true;
        }
    }
    return placed;
}

bool compressed_stream::skip_to(compressed_source& source, uint32_t position)
{
    uint8_t scratch[SKIP_CHUNK];
    while (produced_ < position)
    {
        uint32_t want = std::min(position - produced_, SKIP_CHUNK);
        if (produce(source, scratch, want) != want)
        {
            return false;
        }
    }
    return true;
}

// Brings the stream to the position: on from where it stands, or again from the start.
bool compressed_stream::move_to(compressed_source& source, uint32_t position)
{
    if ((!running_ || position < produced_) && !restart(source))
    {
        return false;
    }
    return skip_to(source, position);
}

uint32_t compressed_stream::copy_staged(uint8_t* out, uint32_t count, uint32_t position) const
{
    if (position < staged_start_ || position - staged_start_ >= staged_size_)
    {
        return 0;
    }
    uint32_t take = std::min(count, staged_size_ - (position - staged_start_));
    std::memcpy(out, stage_ + (position - staged_start_), take);
    return take;
}

uint32_t compressed_stream::read(compressed_source& source, void* destination, uint32_t count,
                                 uint32_t position)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t placed = copy_staged(out, count, position);
    if (placed == count || !move_to(source, position + placed))
    {
        return placed;
    }
    uint32_t rest = count - placed;
    if (rest >= COMPRESSED_STAGE_SIZE ||
        (stage_ == nullptr && (stage_ = new (std::nothrow) uint8_t[COMPRESSED_STAGE_SIZE]) == nullptr))
    {
        return placed + produce(source, out + placed, rest);
    }
    staged_start_ = produced_;
    staged_size_ = produce(source, stage_, COMPRESSED_STAGE_SIZE);
    return placed + copy_staged(out + placed, rest, position + placed);
}
