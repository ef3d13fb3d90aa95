/*
 * Lends decompressors from a fixed pool and unpacks one compressed input into a chain of separate
 * destination blocks. cf_read_compressed_chain borrows a stream, and run_chain decompresses piece
 * by piece into a work buffer, from which chain_cursor copies the bytes on to the destinations.
 * The pool is shared by all callers under one lock, which covers the in-use flags only; a borrowed
 * stream is used outside it. Each stream obtained has to be released, or its slot stays taken.
 */
#include "cfile/compress.h"

#include "memory/virtual_mempool.h"
#include "os/cs_wrapper.h"
#include "util/lzx_stream.h"
#include "util/zlib_stream.h"

#include <algorithm>
#include <cstring>

namespace
{

// Size of the work buffer and so the most that one decompress call may produce.
constexpr uint32_t CHAIN_WORK_SIZE = 262144;

// A flag belongs to the stream with the same index. The initializers name three streams per kind,
// so they have to be kept in step with CF_DECOMPRESSORS_PER_KIND.
struct decompressor_pool
{
    zlib_stream zlib[CF_DECOMPRESSORS_PER_KIND] = {
        zlib_stream("Cfile decompress"), zlib_stream("Cfile decompress"), zlib_stream("Cfile decompress")};
    lzx_stream lzx[CF_DECOMPRESSORS_PER_KIND] = {
        lzx_stream("Cfile decompress"), lzx_stream("Cfile decompress"), lzx_stream("Cfile decompress")};
    bool zlib_in_use[CF_DECOMPRESSORS_PER_KIND] = {};
    bool lzx_in_use[CF_DECOMPRESSORS_PER_KIND] = {};
};

decompressor_pool Decompressors;
cs_wrapper Decompressor_lock(0);

bool is_lzx(uint32_t kind)
{
    return kind == CF_DECOMPRESS_LZX || kind == CF_DECOMPRESS_LZX_ALT;
}

// Hands out the first free stream, or null when all are lent; it does not wait. The caller holds
// Decompressor_lock, since the test and the marking must not be split.
template <typename stream_t>
ylib_compress* lend(stream_t* streams, bool* in_use)
{
    for (uint32_t i = 0; i < CF_DECOMPRESSORS_PER_KIND; ++i)
    {
        if (!in_use[i])
        {
            in_use[i] = true;
            return &streams[i];
        }
    }
    return nullptr;
}

// Recognizes a stream by its address. False means it is not from this array, which lets the
// release try one kind after the other.
template <typename stream_t>
bool take_back(ylib_compress* stream, stream_t* streams, bool* in_use)
{
    for (uint32_t i = 0; i < CF_DECOMPRESSORS_PER_KIND; ++i)
    {
        if (stream == &streams[i])
        {
            in_use[i] = false;
            return true;
        }
    }
    return false;
}

// Where the next decompressed byte goes: a place in the chain of destinations.
struct chain_cursor
{
    void* const* destinations;
    const uint32_t* sizes;
    uint32_t count;
    uint32_t index = 0;
    uint32_t filled = 0; // bytes already in destinations[index]

    // Spreads bytes over the chain; bytes past its end are dropped.
    void spread(const uint8_t* bytes, uint32_t size)
    {
        while (size != 0 && index < count)
        {
            // Takes what fits in the current block. With blocks of 10 and 20 bytes and 25 bytes to
            // place, 10 go to the first and 15 to the second, which keeps room for 5 more.
            uint32_t take = std::min(size, sizes[index] - filled);
            // A null destination skips its share of the data: the bytes are counted but not
            // copied.
            if (destinations[index] != nullptr)
            {
                std::memcpy(static_cast<uint8_t*>(destinations[index]) + filled, bytes, take);
            }
            bytes += take;
            size -= take;
            filled += take;
            if (filled == sizes[index])
            {
                ++index;
                filled = 0;
            }
        }
    }
};

// Decompresses until the chain is full. A pass that fails or produces nothing (the data ended
// early) ends the read: without that, corrupt input would keep the loop from ever finishing.
int32_t run_chain(ylib_compress& stream, uint8_t* work, const uint8_t* input, uint32_t compressed_size,
                  chain_cursor& cursor, uint64_t expected)
{
    uint64_t total = 0;
    uint32_t offered = compressed_size; // the compressed size is handed on in the first pass only
    while (total < expected)
    {
        uint32_t pass = 0;
        int answer;
        do
        {
            // Never asks for more than the chain still lacks. For 300000 expected bytes the first
            // call gets room for 262144 and, if it fills that, the next for 37856.
            uint32_t room =
                static_cast<uint32_t>(std::min<uint64_t>(CHAIN_WORK_SIZE, expected - total - pass));
            uint32_t produced = 0;
            uint32_t consumed = 0;
            answer = stream.decompress(work, room, &produced, input, offered, &consumed);
            if (answer == YLIB_DECOMPRESS_ERROR)
            {
                // Blocks filled before the error keep their bytes, so after -1 the destinations
                // may be partly written.
                return -1;
            }
            input += consumed;
            offered -= consumed;
            cursor.spread(work, produced);
            pass += produced;
        } while (answer == YLIB_DECOMPRESS_MORE && total + pass < expected);
        if (pass == 0)
        {
            return -1;
        }
        total += pass;
        offered = 0;
    }
    return static_cast<int32_t>(total);
}

} // namespace

ylib_compress* cf_get_decompressor(uint32_t kind)
{
    cs_scope guard(Decompressor_lock);
    // Every kind other than the two LZX ones gets a zlib stream.
    return is_lzx(kind) ? lend(Decompressors.lzx, Decompressors.lzx_in_use)
                        : lend(Decompressors.zlib, Decompressors.zlib_in_use);
}

void cf_release_decompressor(ylib_compress* stream)
{
    cs_scope guard(Decompressor_lock);
    if (!take_back(stream, Decompressors.zlib, Decompressors.zlib_in_use))
    {
        take_back(stream, Decompressors.lzx, Decompressors.lzx_in_use);
    }
}

int32_t cf_read_compressed_chain(uint32_t compressed_size, void* const* destinations, const uint32_t* sizes,
                                 uint32_t count, const void* input, uint32_t kind)
{
    uint64_t expected = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        expected += sizes[i];
    }
    // The answer is a signed 32-bit byte count, so a larger total is refused before a stream is
    // borrowed.
    if (expected > INT32_MAX)
    {
        return -1;
    }
    ylib_compress* stream = cf_get_decompressor(kind);
    if (stream == nullptr)
    {
        return -1;
    }
    virtual_mempool pool(nullptr, "cf_read_compressed_chain_memory_pool", CHAIN_WORK_SIZE, 0, 16, false);
    uint8_t* work = static_cast<uint8_t*>(pool.private_alloc(CHAIN_WORK_SIZE, 0, nullptr, 0));
    int32_t answer = -1;
    if (work != nullptr && stream->begin_decompress(0, 0))
    {
        chain_cursor cursor{destinations, sizes, count};
        answer =
            run_chain(*stream, work, static_cast<const uint8_t*>(input), compressed_size, cursor, expected);
        stream->end_decompress();
    }
    // Reached whether or not the work buffer and the start of decompression succeeded, so the
    // stream goes back in each case.
    cf_release_decompressor(stream);
    return answer;
}
