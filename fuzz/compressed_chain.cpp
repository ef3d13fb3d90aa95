// Decompresses arbitrary bytes, and compressed forms of arbitrary bytes, into chains of buffers.
//
// Input layout:
//   byte 0       bit 0: LZX (kind 10) instead of zlib (kind 9); bit 1: round trip (below);
//                bits 2-3: the chain has 1 to 4 destinations
//   next bytes   one per destination: its size is the byte times 67; 255 makes a null
//                destination (its bytes are skipped) of 255 x 67 bytes
//   the rest     the payload
//
// Plain mode hands the payload to cf_read_compressed_chain as compressed data: the answer must
// be -1 or the chain's size, and no destination may be written past its end (each is a heap
// block of exactly its size, which ASan watches). Round-trip mode compresses the payload with a
// stream of the same kind first and sizes the chain to the payload (the last destination takes
// what the others leave): the read must then answer the payload's size and every destination
// must hold its part of it.
#include "base/y_error.h"
#include "cfile/compress.h"
#include "util/lzx_stream.h"
#include "util/zlib_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

constexpr uint32_t SIZE_STEP = 67;
constexpr uint8_t NULL_DESTINATION = 255;

bool never_ask(const char*, const char*, int, uint32_t)
{
    return false;
}

[[maybe_unused]] const bool Set_up = []
{
    y_error_remove_handler(y_error_dialog, 0);
    return y_error_add_handler(never_ask, 0);
}();

// The payload compressed in one flushed step by a fresh stream of the kind.
std::vector<uint8_t> compressed_form(bool lzx, const uint8_t* payload, uint32_t size)
{
    std::unique_ptr<ylib_compress> stream;
    if (lzx)
    {
        stream = std::make_unique<lzx_stream>("fuzz compress");
    }
    else
    {
        stream = std::make_unique<zlib_stream>("fuzz compress");
    }
    if (!stream->begin_compress(lzx ? 0 : ZLIB_STREAM_BEST, 0, 0))
    {
        std::abort();
    }
    // Room for stored blocks and their headers, whatever the payload.
    std::vector<uint8_t> output(size_t{size} + size / 8 + 1024);
    uint32_t produced = 0;
    uint32_t consumed = 0;
    bool flushed = stream->compress(output.data(), static_cast<uint32_t>(output.size()), &produced, payload,
                                    size, &consumed, true);
    stream->end_compress();
    if (!flushed || consumed != size || produced > output.size())
    {
        std::abort();
    }
    output.resize(produced);
    return output;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    bool lzx = (data[0] & 1) != 0;
    bool round_trip = (data[0] & 2) != 0;
    uint32_t count = ((data[0] >> 2) & 3u) + 1;
    if (size < 1 + size_t{count})
    {
        return 0;
    }
    const uint8_t* payload = data + 1 + count;
    uint32_t payload_size = static_cast<uint32_t>(size - 1 - count);

    std::vector<uint32_t> sizes(count);
    std::vector<bool> skipped(count);
    uint32_t assigned = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t b = data[1 + i];
        skipped[i] = b == NULL_DESTINATION;
        sizes[i] = b * SIZE_STEP;
        if (round_trip)
        {
            sizes[i] = i + 1 == count ? payload_size - assigned : std::min(sizes[i], payload_size - assigned);
            assigned += sizes[i];
        }
    }
    std::vector<std::unique_ptr<uint8_t[]>> blocks(count);
    std::vector<void*> destinations(count);
    uint64_t expected = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        blocks[i] = std::make_unique<uint8_t[]>(sizes[i]);
        destinations[i] = skipped[i] ? nullptr : blocks[i].get();
        expected += sizes[i];
    }

    std::vector<uint8_t> input;
    if (round_trip)
    {
        input = compressed_form(lzx, payload, payload_size);
    }
    else
    {
        input.assign(payload, payload + payload_size);
    }
    uint32_t kind = lzx ? CF_DECOMPRESS_LZX : CF_DECOMPRESS_ZLIB;
    int32_t answer = cf_read_compressed_chain(static_cast<uint32_t>(input.size()), destinations.data(),
                                              sizes.data(), count, input.data(), kind);
    if (answer != -1 && static_cast<uint64_t>(answer) != expected)
    {
        std::abort();
    }
    if (!round_trip || expected == 0)
    {
        return 0;
    }
    if (static_cast<uint64_t>(answer) != expected)
    {
        std::abort(); // the stream's own output must read back whole
    }
    uint32_t offset = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!skipped[i] && std::memcmp(blocks[i].get(), payload + offset, sizes[i]) != 0)
        {
            std::abort();
        }
        offset += sizes[i];
    }
    return 0;
}
