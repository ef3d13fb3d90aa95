// One decompression kept across the reads of a compressed entry, so that reading the entry in
// pieces costs what reading it whole costs.
//
// The stream remembers how far into the uncompressed bytes it stands. A read at that position
// simply goes on; a read further on decompresses the bytes in between into scratch space and
// drops them; a read before it starts the decompression again from the entry's first
// compressed byte (the source rewinds). So sequential pieces of any size inflate every byte
// once, and any order of reads is still answered correctly.
//
// Pieces smaller than COMPRESSED_STAGE_SIZE are decompressed a stage at a time into the
// stream's own buffer and copied out from there: the decompressor slows down near the end of
// every output buffer it is given, which a caller reading 4 KiB at a time would otherwise pay
// on every read. The stage also answers a read that goes back a little without a restart.
//
// Its compressed bytes come from a source, in order, a piece at a time: a block of memory
// handed out whole, or the blocks of a disk read-ahead. A stream belongs to one handle, and
// is used by one thread at a time.
#pragma once

#include "util/zlib_stream.h"

#include <cstdint>

class compressed_source
{
public:
    virtual ~compressed_source() = default;
    // Back to the first compressed byte; false when that cannot be done.
    virtual bool rewind() = 0;
    // The next piece of compressed bytes, which stays valid until the next call; size 0 when
    // there are no more. False when the bytes cannot be had (a failed read).
    virtual bool next(const uint8_t** bytes, uint32_t* size) = 0;
};

constexpr uint32_t COMPRESSED_STAGE_SIZE = 65536;

class compressed_stream
{
public:
    compressed_stream() = default;
    ~compressed_stream();
    compressed_stream(const compressed_stream&) = delete;
    compressed_stream& operator=(const compressed_stream&) = delete;

    // Places count uncompressed bytes from position on into destination; answers the bytes
    // placed, fewer when the data ends early, is corrupt, or the source fails.
    uint32_t read(compressed_source& source, void* destination, uint32_t count, uint32_t position);

    // The uncompressed position the stream stands at (the next byte it would produce).
    uint32_t position() const { return produced_; }

private:
    bool restart(compressed_source& source);
    bool move_to(compressed_source& source, uint32_t position);
    uint32_t produce(compressed_source& source, uint8_t* out, uint32_t count);
    bool skip_to(compressed_source& source, uint32_t position);
    uint32_t copy_staged(uint8_t* out, uint32_t count, uint32_t position) const;
    void finish();

    zlib_stream stream_{"Cfile decompress"};
    bool running_ = false;
    bool stopped_ = false; // end of data, corrupt data or a failed source: nothing more comes
    uint32_t produced_ = 0;
    const uint8_t* input_ = nullptr;
    uint32_t input_left_ = 0;
    uint8_t* stage_ = nullptr;  // COMPRESSED_STAGE_SIZE bytes, from the first small read on
    uint32_t staged_start_ = 0; // the uncompressed position of stage_[0]
    uint32_t staged_size_ = 0;
};

// The source of a compressed block already in memory: the whole block is one piece.
class memory_compressed_source : public compressed_source
{
public:
    memory_compressed_source(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}
    bool rewind() override
    {
        handed_out_ = false;
        return true;
    }
    bool next(const uint8_t** bytes, uint32_t* size) override
    {
        *bytes = data_;
        *size = handed_out_ ? 0 : size_;
        handed_out_ = true;
        return true;
    }

private:
    const uint8_t* data_;
    uint32_t size_;
    bool handed_out_ = false;
};
