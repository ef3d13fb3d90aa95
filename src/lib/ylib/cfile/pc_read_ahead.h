// A read-ahead over a region of an asynchronous disk file (cfile/pc_cfile.h): the region's
// bytes come in blocks of PC_ASYNC_BLOCK_SIZE, and while the caller works on one block the
// reads of the next PC_READ_AHEAD - 1 are under way, so the caller waits for the disk only when
// the disk falls behind by more than that.
//
// It is the compressed_source of a large compressed packfile entry: the blocks are handed out
// in order, each valid until the next one is asked for. Its reads go through the page cache: a
// pack is read again by every run of a tool, and a direct transfer would fetch it from the
// device every time. Waiting for a block is marked
// "last large read wait", waiting for what is left outstanding at the end "last wait".
#pragma once

#include "cfile/compressed_stream.h"
#include "cfile/pc_cfile.h"

constexpr uint32_t PC_READ_AHEAD = 4;

class pc_read_ahead : public compressed_source
{
public:
    // The region of size bytes at start of file (which must stay open while this lives).
    pc_read_ahead(pc_file* file, uint32_t start, uint32_t size) : file_(file), start_(start), size_(size) {}
    ~pc_read_ahead() override;
    pc_read_ahead(const pc_read_ahead&) = delete;
    pc_read_ahead& operator=(const pc_read_ahead&) = delete;

    bool rewind() override;
    bool next(const uint8_t** bytes, uint32_t* size) override;

private:
    struct slot
    {
        uint8_t* bytes;
        uint32_t size; // region bytes it holds (or will): 0 when past the end
        platform::async_request request;
    };

    bool buffers_ready();
    bool start_block(slot& into);
    void wait_all();

    pc_file* file_;
    uint32_t start_;
    uint32_t size_;
    uint32_t issued_ = 0;     // region bytes whose reads have been started
    uint32_t next_slot_ = 0;  // the slot next() waits for
    slot* in_hand_ = nullptr; // the block the caller holds, read again into once it asks on
    bool failed_ = false;
    uint8_t* memory_ = nullptr; // the slots' buffers, one aligned block
    slot slots_[PC_READ_AHEAD] = {};
};
