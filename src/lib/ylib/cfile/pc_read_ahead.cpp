#include "cfile/pc_read_ahead.h"

#include "os/timers.h"

#include <algorithm>
#include <new>

namespace
{

// Direct transfers want page-aligned buffers on every file system we meet.
constexpr std::align_val_t BUFFER_ALIGNMENT{4096};

uint32_t round_up(uint32_t value, uint32_t unit)
{
    return (value + unit - 1) / unit * unit;
}

} // namespace

pc_read_ahead::~pc_read_ahead()
{
    wait_all();
    if (memory_ != nullptr)
    {
        ::operator delete[](memory_, BUFFER_ALIGNMENT);
    }
}

bool pc_read_ahead::buffers_ready()
{
    if (memory_ == nullptr)
    {
        memory_ = static_cast<uint8_t*>(
            ::operator new[](size_t{PC_READ_AHEAD} * PC_ASYNC_BLOCK_SIZE, BUFFER_ALIGNMENT, std::nothrow));
        for (uint32_t i = 0; memory_ != nullptr && i < PC_READ_AHEAD; ++i)
        {
            slots_[i].bytes = memory_ + size_t{i} * PC_ASYNC_BLOCK_SIZE;
        }
    }
    return memory_ != nullptr;
}

// Starts the read of the region's next block into the slot; false when it cannot start.
bool pc_read_ahead::start_block(slot& into)
{
    into.size = std::min(size_ - issued_, PC_ASYNC_BLOCK_SIZE);
    if (into.size == 0)
    {
        return true;
    }
    uint32_t unit = Sector_size != 0 ? Sector_size : 512;
    bool started = platform::async_read_start(&file_->async, &into.request, into.bytes,
                                              round_up(into.size, unit), uint64_t{start_} + issued_);
    issued_ += into.size;
    return started;
}

void pc_read_ahead::wait_all()
{
    profile_marker marker("last wait", 0);
    for (slot& s : slots_)
    {
        size_t moved = 0;
        platform::async_read_finish(&s.request, &moved);
    }
}

bool pc_read_ahead::rewind()
{
    wait_all();
    issued_ = 0;
    next_slot_ = 0;
    in_hand_ = nullptr;
    failed_ = !buffers_ready();
    for (uint32_t i = 0; i < PC_READ_AHEAD && !failed_; ++i)
    {
        failed_ = !start_block(slots_[i]);
    }
    return !failed_;
}

bool pc_read_ahead::next(const uint8_t** bytes, uint32_t* size)
{
    *bytes = nullptr;
    *size = 0;
    if (failed_ || memory_ == nullptr)
    {
        return false;
    }
    // The block the caller is done with reads ahead again: the one after the last started.
    if (in_hand_ != nullptr && !start_block(*in_hand_))
    {
        failed_ = true;
        return false;
    }
    slot& ready = slots_[next_slot_];
    in_hand_ = &ready;
    next_slot_ = (next_slot_ + 1) % PC_READ_AHEAD;
    if (ready.size == 0)
    {
        return true; // past the end of the region
    }
    size_t moved = 0;
    {
        profile_marker marker("last large read wait", 0);
        failed_ = !platform::async_read_finish(&ready.request, &moved) || moved < ready.size;
    }
    if (failed_)
    {
        file_->state |= PC_STATE_FAILED;
        return false;
    }
    *bytes = ready.bytes;
    *size = ready.size;
    return true;
}
