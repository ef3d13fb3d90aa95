/*
 * Tests chained decompression and the pool of decompressors behind it. Generated sample data is
 * packed with zlib or an lzx_stream, then unpacked through read_chain, which turns a list of
 * buffers into the pointer and size arrays the chain reader takes, and returns its byte total or
 * -1. The pool is state shared by the whole process: a chain read needs a free stream of its kind,
 * so a test that borrows streams has to give them back before the next one runs.
 */
#include "cfile/compress.h"
#include "util/lzx_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>
#include <zlib.h>

namespace
{

// Repeatable data that packs well but not to almost nothing: about 3 bytes in 16 come from the
// generator, when its top four bits are 0, 1 or 2, and the rest repeat a 12-character text by
// position.
std::vector<uint8_t> sample(size_t size)
{
    std::vector<uint8_t> data(size);
    uint32_t seed = 11;
    for (size_t i = 0; i < size; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        data[i] = (seed >> 28) < 3 ? static_cast<uint8_t>(seed >> 16)
                                   : static_cast<uint8_t>("rims decals "[i % 12]);
    }
    return data;
}

std::vector<uint8_t> zlib_pack(const std::vector<uint8_t>& raw)
{
    // compress2 reads size as the room in packed and overwrites it with the length written, so the
    // worst case is allocated first and the vector trimmed afterwards.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    EXPECT_EQ(compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    packed.resize(size);
    return packed;
}

std::vector<uint8_t> lzx_pack(const std::vector<uint8_t>& raw)
{
    lzx_stream stream("test");
    EXPECT_TRUE(stream.begin_compress(0, 0, 0));
    // Leaves room for data that grows when packed: for 301030 raw bytes this is 301030 + 37628 +
    // 64 = 338722.
    std::vector<uint8_t> packed(raw.size() + raw.size() / 8 + 64);
    uint32_t produced = 0;
    uint32_t consumed = 0;
    stream.compress(packed.data(), static_cast<uint32_t>(packed.size()), &produced, raw.data(),
                    static_cast<uint32_t>(raw.size()), &consumed, true);
    EXPECT_EQ(consumed, raw.size());
    stream.end_compress();
    packed.resize(produced);
    return packed;
}

int32_t read_chain(const std::vector<uint8_t>& packed, std::vector<std::vector<uint8_t>>& buffers,
                   const std::vector<bool>& present, uint32_t kind)
{
    std::vector<void*> destinations;
    std::vector<uint32_t> sizes;
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        // A missing link passes null but keeps its size, so the reader still has to count and skip
        // that much output.
        destinations.push_back(present[i] ? buffers[i].data() : nullptr);
        sizes.push_back(static_cast<uint32_t>(buffers[i].size()));
    }
    return cf_read_compressed_chain(static_cast<uint32_t>(packed.size()), destinations.data(), sizes.data(),
                                    static_cast<uint32_t>(buffers.size()), packed.data(), kind);
}

} // namespace

TEST(CompressedChain, SplitsTheOutputOverTheChainWhateverThePassesAre)
{
    struct case_t
    {
        const char* what;
        std::vector<uint32_t> sizes;
        std::vector<bool> present;
    };
    const case_t cases[] = {
        {"10 then 20", {10, 20}, {true, true}},
        {"across the work buffer", {10, 300000, 20}, {true, true, true}},
        {"a null link skips its share", {100, 262144 + 5, 1000}, {true, false, true}},
        {"only part of the data", {1000}, {true}},
    };
    // A thousand bytes more than the largest chain, 10 + 300000 + 20 = 300030, so every case stops
    // before the data ends.
    const std::vector<uint8_t> raw = sample(301030);
    for (uint32_t kind : {CF_DECOMPRESS_ZLIB, CF_DECOMPRESS_LZX})
    {
        const std::vector<uint8_t> packed = kind == CF_DECOMPRESS_LZX ? lzx_pack(raw) : zlib_pack(raw);
        for (const case_t& c : cases)
        {
            std::vector<std::vector<uint8_t>> buffers;
            uint32_t total = 0;
            for (uint32_t size : c.sizes)
            {
                buffers.emplace_back(size, 0xEE);
                total += size;
            }
            // The total counts null links too: the third case expects 100 + 262149 + 1000 = 263249
            // though its middle part is written nowhere.
            ASSERT_EQ(read_chain(packed, buffers, c.present, kind), static_cast<int32_t>(total)) << c.what;
            size_t offset = 0;
            for (size_t i = 0; i < buffers.size(); ++i)
            {
                if (c.present[i])
                {
                    EXPECT_EQ(0, std::memcmp(buffers[i].data(), raw.data() + offset, buffers[i].size()))
                        << c.what << " link " << i << " kind " << kind;
                }
                // Moves past a null link as well, so the link after it is compared with the right
                // part of raw, offset 262249 in the third case.
                offset += buffers[i].size();
            }
        }
    }
}

TEST(CompressedChain, CorruptOrShortDataFailsInsteadOfLooping)
{
    const std::vector<uint8_t> raw = sample(100000);
    const std::vector<uint8_t> packed = zlib_pack(raw);
    // Bytes 0 and 1 are the zlib header, so byte 2 starts the first deflate block; 0x07 sets its
    // final bit and both type bits.
    std::vector<uint8_t> bad_block = packed;
    bad_block[2] = 0x07; // final block of the reserved type
    std::vector<uint8_t> bad_frame = lzx_pack(raw);
    bad_frame[0] = 0x00; // raw size 1, below the packed size
    struct case_t
    {
        const char* what;
        std::vector<uint8_t> input;
        uint32_t wanted;
        uint32_t kind;
    };
    // The 100001 case misses by a single byte: the stream itself is intact and ends after 100000,
    // yet a short total has to count as a failure.
    const case_t cases[] = {
        {"corrupt zlib", bad_block, 100000, CF_DECOMPRESS_ZLIB},
        {"data cut short", std::vector<uint8_t>(packed.begin(), packed.begin() + packed.size() / 2), 100000,
         CF_DECOMPRESS_ZLIB},
        {"more asked than the data holds", packed, 100001, CF_DECOMPRESS_ZLIB},
        {"raw deflate given to the zlib reader", {0x4B, 0x4C, 0x4A, 0x06, 0x00}, 3, CF_DECOMPRESS_ZLIB},
        {"corrupt lzx frame", bad_frame, 100000, CF_DECOMPRESS_LZX},
    };
    for (const case_t& c : cases)
    {
        std::vector<std::vector<uint8_t>> buffers = {std::vector<uint8_t>(c.wanted)};
        EXPECT_EQ(read_chain(c.input, buffers, {true}, c.kind), -1) << c.what;
    }
}

TEST(DecompressorPool, LendsThreeOfEachKindAndRefusesTheFourth)
{
    ylib_compress* zlib[3];
    for (ylib_compress*& stream : zlib)
    {
        stream = cf_get_decompressor(9);
        ASSERT_NE(stream, nullptr);
        EXPECT_STREQ(stream->name(), "Cfile decompress");
    }
    EXPECT_NE(zlib[0], zlib[1]);
    EXPECT_NE(zlib[1], zlib[2]);
    EXPECT_EQ(cf_get_decompressor(9), nullptr);
    EXPECT_EQ(cf_get_decompressor(1), nullptr) << "every kind but 10 and 11 is zlib";

    // The LZX group is apart; kinds 10 and 11 share it.
    ylib_compress* lzx[3] = {cf_get_decompressor(10), cf_get_decompressor(11), cf_get_decompressor(10)};
    for (ylib_compress* stream : lzx)
    {
        EXPECT_NE(dynamic_cast<lzx_stream*>(stream), nullptr);
    }
    EXPECT_EQ(cf_get_decompressor(11), nullptr);

    // A full pool fails the chain read rather than decompressing without a stream.
    const std::vector<uint8_t> packed = zlib_pack(sample(50));
    std::vector<std::vector<uint8_t>> buffers = {std::vector<uint8_t>(50)};
    EXPECT_EQ(read_chain(packed, buffers, {true}, 9), -1);

    lzx_stream stranger("stranger");
    cf_release_decompressor(&stranger);
    cf_release_decompressor(nullptr);
    EXPECT_EQ(cf_get_decompressor(9), nullptr) << "a stream from elsewhere frees no slot";

    // With zlib[0] and zlib[2] still lent, the one free stream must be zlib[1]. Taking it fills
    // the group again, so the chain read fails until zlib[2] is released.
    cf_release_decompressor(zlib[1]);
    EXPECT_EQ(cf_get_decompressor(9), zlib[1]);
    EXPECT_EQ(read_chain(packed, buffers, {true}, 9), -1);
    cf_release_decompressor(zlib[2]);
    EXPECT_EQ(read_chain(packed, buffers, {true}, 9), 50);

    // The pool outlives this test, and the next one needs up to three streams at once.
    for (ylib_compress* stream : zlib)
    {
        cf_release_decompressor(stream);
    }
    for (ylib_compress* stream : lzx)
    {
        cf_release_decompressor(stream);
    }
}

TEST(DecompressorPool, ThreeThreadsDecompressAtOnceWithoutARefusal)
{
    const std::vector<uint8_t> raw = sample(200000);
    const std::vector<uint8_t> packed[2] = {zlib_pack(raw), lzx_pack(raw)};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
    {
        // t is copied because the loop changes it; the rest is held by reference and outlives the
        // threads, which are joined below.
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < 20; ++round)
                {
                    // In round 0 threads 0 and 2 use zlib and thread 1 LZX; the next round swaps
                    // them. Three threads hold at most three streams of a kind, exactly the pool's
                    // limit, so none should be refused.
                    uint32_t kind = (t + round) % 2 == 0 ? CF_DECOMPRESS_ZLIB : CF_DECOMPRESS_LZX;
                    std::vector<std::vector<uint8_t>> buffers = {std::vector<uint8_t>(raw.size())};
                    if (read_chain(packed[kind == CF_DECOMPRESS_LZX], buffers, {true}, kind) !=
                            static_cast<int32_t>(raw.size()) ||
                        buffers[0] != raw)
                    {
                        ++failures;
                    }
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
}
