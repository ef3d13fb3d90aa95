#include "cfile/pc_read_ahead.h"

#include "os/cs_wrapper.h"
#include "os/timers.h"

#include <algorithm>
#include <new>
#include <utility>

namespace
{

constexpr std::align_val_t BUFFER_ALIGNMENT{4096};
constexpr size_t BUFFER_BYTES = size_t{PC_READ_AHEAD} * PC_ASYNC_BLOCK_SIZE;
// Buffers of closed readers kept for the next ones: a fresh 512 KiB block costs a page fault per
// page on every open, a few per cent of reading a large entry.
constexpr uint32_t SPARE_BUFFERS = 4;
uint8_t* Spare_buffers[SPARE_BUFFERS] = {};
cs_wrapper Spare_lock(0);

uint8_t* take_buffer()
{
    {
        cs_scope guard(Spare_lock);
        for (uint8_t*& spare : Spare_buffers)
        {
            if (spare != nullptr)
            {
                return std::exchange(spare, nullptr);
            }
        }
    }
    return static_cast<uint8_t*>(::operator new[](BUFFER_BYTES, BUFFER_ALIGNMENT, std::nothrow));
}

void give_back_buffer(uint8_t* buffer)
{
    {
        cs_scope guard(Spare_lock);
        for (uint8_t*& spare : Spare_buffers)
        {
            if (spare == nullptr)
            {
                spare = buffer;
                return;
            }
        }
    }
    ::operator delete[](buffer, BUFFER_ALIGNMENT);
}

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
        give_back_buffer(memory_);
    }
}

bool pc_read_ahead::buffers_ready()
{
    if (memory_ == nullptr)
    {
        memory_ = take_buffer();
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
    bool started =
        platform::async_read_start(&file_->async, &into.request, into.bytes, round_up(into.size, unit),
                                   uint64_t{start_} + issued_, platform::async_cache::use);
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
