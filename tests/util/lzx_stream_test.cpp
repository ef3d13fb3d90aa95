/*
 * Tests lzx_stream by packing sample data and unpacking it again, and by feeding it damaged,
 * oversized and split frames. The two helpers drive a stream as a caller would: they offer input
 * in steps, advance by what was consumed and collect what was produced, so one set of data can be
 * run with many buffer sizes. Tests that need the codec first probe for it and skip themselves
 * without it. The last test hides the codec and checks the refusal, so it runs in every build.
 */
#include "compress_test_data.h"
#include "support/error_capture.h"
#include "util/lzx_stream.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// The codec is linked in wherever its archive is packaged: not for the Windows builds, where
// every stream refuses with its one message (the last test below).
bool codec_linked()
{
    // Catches the report that a refused start makes, so that probing stays silent.
    error_capture quiet;
    lzx_stream probe("probe");
    bool started = probe.begin_compress(0, 0, 0);
    if (started)
    {
        probe.end_compress();
    }
    return started;
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body;
// inside a helper it would leave only the helper.
#define SKIP_WITHOUT_CODEC()                                                                                 \
    if (!codec_linked())                                                                                     \
    GTEST_SKIP() << "this build has no LZX codec"

// Compresses in input steps of in_step bytes into output steps of out_step bytes, then flushes
// until nothing more comes.
std::vector<uint8_t> lzx_pack(const std::vector<uint8_t>& input, uint32_t in_step, uint32_t out_step)
{
    lzx_stream stream("test");
    EXPECT_TRUE(stream.begin_compress(0, 0, 0));
    // Zeros passed to begin_compress select the defaults: a window of 32768 bytes and a partition
    // of 524288, which is 16 windows.
    EXPECT_EQ(stream.parameters().window_size, 32768u);
    EXPECT_EQ(stream.parameters().partition_size, 524288u);
    std::vector<uint8_t> out;
    std::vector<uint8_t> chunk(out_step);
    size_t offset = 0;
    // The counter bounds the loop, so a stream that stops making progress ends in a failed
    // comparison instead of a hang.
    for (int guard = 0; guard < 1000000; ++guard)
    {
        // Flushing starts only in the round after the last byte was consumed, with no input left
        // to give. One input byte thus takes a plain call first and flushing calls after it.
        bool flush = offset == input.size();
        uint32_t give = static_cast<uint32_t>(std::min<size_t>(in_step, input.size() - offset));
        uint32_t produced = 0;
        uint32_t consumed = 0;
        EXPECT_TRUE(stream.compress(chunk.data(), out_step, &produced, input.data() + offset, give, &consumed,
                                    flush));
        // The stream may take less than it was offered, so the offset moves by consumed and the
        // rest is offered again.
        offset += consumed;
        out.insert(out.end(), chunk.begin(), chunk.begin() + produced);
        // With a small out_step the flushed data comes out over many calls, so only a flushing
        // call that produces nothing marks the end.
        if (flush && produced == 0)
        {
            break;
        }
    }
    stream.end_compress();
    return out;
}

struct unpack_result
{
    std::vector<uint8_t> data;
    // The status of the last decompress call; after an error, data holds what came out up to then.
    int last;
};

unpack_result lzx_unpack(const std::vector<uint8_t>& packed, uint32_t in_step, uint32_t out_step)
{
    lzx_stream stream("test");
    EXPECT_TRUE(stream.begin_decompress(0, 0));
    // Unlike compression, decompression has no partition size, and the stream reports it as 0.
    EXPECT_EQ(stream.parameters().partition_size, 0u);
    unpack_result result{{}, YLIB_DECOMPRESS_DONE};
    std::vector<uint8_t> chunk(out_step);
    size_t offset = 0;
    for (int guard = 0; guard < 1000000; ++guard)
    {
        uint32_t give = static_cast<uint32_t>(std::min<size_t>(in_step, packed.size() - offset));
        uint32_t produced = 0;
        uint32_t consumed = 0;
        result.last =
            stream.decompress(chunk.data(), out_step, &produced, packed.data() + offset, give, &consumed);
        EXPECT_LE(produced, out_step);
        offset += consumed;
        result.data.insert(result.data.end(), chunk.begin(), chunk.begin() + produced);
        // Used up input is not enough to stop, because output can still be waiting: a full frame
        // of 32768 bytes read in steps of 3000 needs 11 calls. An error ends the loop at once, as
        // the stream would not recover.
        if (result.last == YLIB_DECOMPRESS_ERROR || (offset == packed.size() && produced == 0))
        {
            break;
        }
    }
    stream.end_decompress();
    return result;
}

} // namespace

TEST(LzxStream, TextAndBinaryRoundTripAtSizesAroundTheWindow)
{
    SKIP_WITHOUT_CODEC();
    struct step_t
    {
        uint32_t pack_in, pack_out, unpack_in, unpack_out;
    };
    const step_t steps[] = {
        {1u << 30, 1u << 20, 1u << 30, 1u << 20}, // one call each way
        {777, 1000, 333, 4097},                   // frames cut across every call
        {32768, 5, 3, 32768},
    };
    // The sizes lie one below, at and one above the window of 32768. 200000 is six full windows
    // and 3392 bytes more, which ends on a partial one.
    for (size_t size : {size_t{1}, size_t{100}, size_t{32767}, size_t{32768}, size_t{32769}, size_t{200000}})
    {
        for (bool text : {true, false})
        {
            const std::vector<uint8_t> data = text ? sample_text(size) : sample_noise(size);
            for (const step_t& s : steps)
            {
                std::vector<uint8_t> packed = lzx_pack(data, s.pack_in, s.pack_out);
                // Only text of at least one window has to shrink, at 32768 bytes to below 16384.
                // Noise and short inputs just have to survive the round trip.
                if (text && size >= 32768)
                {
                    EXPECT_LT(packed.size(), data.size() / 2) << "text should shrink, size " << size;
                }
                unpack_result back = lzx_unpack(packed, s.unpack_in, s.unpack_out);
                EXPECT_EQ(back.last, YLIB_DECOMPRESS_DONE);
                EXPECT_TRUE(back.data == data)
                    << "size " << size << " text " << text << " steps " << s.pack_in;
            }
        }
    }
}

TEST(LzxStream, NullOutputSkipsWholeFrames)
{
    SKIP_WITHOUT_CODEC();
    const std::vector<uint8_t> data = sample_text(100000);
    std::vector<uint8_t> packed = lzx_pack(data, 1u << 30, 1u << 20);
    lzx_stream stream("test");
    ASSERT_TRUE(stream.begin_decompress(0, 0));
    uint32_t produced = 0;
    uint32_t consumed = 0;
    // A null output with size 0 asks the stream to pass over the data. It still counts the raw
    // bytes in produced, here 100000, which is more than three windows, so several frames are
    // skipped in one call.
    EXPECT_EQ(stream.decompress(nullptr, 0, &produced, packed.data(), static_cast<uint32_t>(packed.size()),
                                &consumed),
              YLIB_DECOMPRESS_DONE);
    EXPECT_EQ(produced, data.size());
    EXPECT_EQ(consumed, packed.size());
}

TEST(LzxStream, CorruptFramesFailAndStayFailed)
{
    SKIP_WITHOUT_CODEC();
    const std::vector<uint8_t> data = sample_text(70000);
    const std::vector<uint8_t> packed = lzx_pack(data, 1u << 30, 1u << 20);

    std::vector<uint8_t> oversized = packed; // packed size above the raw size
    // Only the leading size field is lowered. The other field and the payload stay as packed, so
    // the two sizes contradict each other.
    oversized[0] = 0x0F;
    oversized[1] = 0x00;
    unpack_result result = lzx_unpack(oversized, 1u << 30, 1u << 20);
    EXPECT_EQ(result.last, YLIB_DECOMPRESS_ERROR);
    EXPECT_TRUE(result.data.empty());

    // The helper makes a new stream for each call, so one stream is driven by hand here to see
    // what it does after an error.
    lzx_stream stream("test");
    ASSERT_TRUE(stream.begin_decompress(0, 0));
    std::vector<uint8_t> out(100000);
    uint32_t produced = 0;
    uint32_t consumed = 0;
    ASSERT_EQ(stream.decompress(out.data(), 100000, &produced, oversized.data(),
                                static_cast<uint32_t>(oversized.size()), &consumed),
              YLIB_DECOMPRESS_ERROR);
    // This input is intact and would unpack on a new stream. It is refused because the earlier
    // error sticks until the stream is started again.
    EXPECT_EQ(stream.decompress(out.data(), 100000, &produced, packed.data(),
                                static_cast<uint32_t>(packed.size()), &consumed),
              YLIB_DECOMPRESS_ERROR);
    EXPECT_EQ(produced, 0u);
}

// The size fields hold up to 65536, twice the window: such a frame is corrupt, whether it lies
// whole in the input or is gathered piece by piece, and nothing is copied for it.
TEST(LzxStream, FramesLargerThanTheWindowAreCorrupt)
{
    SKIP_WITHOUT_CODEC();
    std::vector<uint8_t> frame = {0xFF, 0xFF, 0xFF, 0xFF}; // raw and packed size 65536: stored
    // The whole payload is present, so the refusal comes from the sizes and not from missing
    // bytes.
    frame.resize(LZX_FRAME_HEADER_SIZE + 65536, 'x');
    for (uint32_t in_step : {1u << 30, 1000u})
    {
        // The larger output could hold the whole frame and the smaller could not; both must give
        // the same error with no data.
        for (uint32_t out_step : {1u << 20, 100u})
        {
            unpack_result result = lzx_unpack(frame, in_step, out_step);
            EXPECT_EQ(result.last, YLIB_DECOMPRESS_ERROR) << in_step << " " << out_step;
            EXPECT_TRUE(result.data.empty());
        }
    }
}

TEST(LzxStream, MangledInputNeverOverrunsTheOutputNorSpins)
{
    SKIP_WITHOUT_CODEC();
    const std::vector<uint8_t> data = sample_text(40000);
    const std::vector<uint8_t> packed = lzx_pack(data, 1u << 30, 1u << 20);
    // A fixed seed makes each run damage the same bytes, so a failure can be repeated.
    uint32_t seed = 1;
    int failures = 0;
    for (int round = 0; round < 200; ++round)
    {
        std::vector<uint8_t> mangled = packed;
        for (int flips = 0; flips < 4; ++flips)
        {
            seed = seed * 1103515245u + 12345u;
            // The offset starts behind the first frame header, so that header stays intact, while
            // 40000 bytes need a second frame whose header can be hit. The "| 1" keeps the mask
            // from being zero, so each step really changes its byte: the first seed, 1103527590,
            // gives the mask 65.
            mangled[LZX_FRAME_HEADER_SIZE + (seed >> 8) % (mangled.size() - LZX_FRAME_HEADER_SIZE)] ^=
                static_cast<uint8_t>(seed >> 24 | 1);
        }
        unpack_result result = lzx_unpack(mangled, 1000, 3000);
        // Damage may make the output longer than the original, but by no more than one window:
        // 40000 + 32768 = 72768 bytes.
        EXPECT_LE(result.data.size(), data.size() + LZX_WINDOW_SIZE);
        // A round counts as noticed if the stream reports an error or the data differs. Both
        // conditions together add at most 1.
        failures += result.last == YLIB_DECOMPRESS_ERROR || result.data != data;
    }
    EXPECT_GT(failures, 0) << "damage went unnoticed every time";
}

TEST(LzxStream, AFrameCutShortIsCompletedByTheNextInput)
{
    SKIP_WITHOUT_CODEC();
    const std::vector<uint8_t> data = sample_text(20000);
    const std::vector<uint8_t> packed = lzx_pack(data, 1u << 30, 1u << 20);
    lzx_stream stream("test");
    ASSERT_TRUE(stream.begin_decompress(0, 0));
    std::vector<uint8_t> out(data.size());
    uint32_t produced = 0;
    uint32_t consumed = 0;
    // 20000 bytes fit into one window and so into one frame, which means that half of the packed
    // data cannot hold a complete frame.
    uint32_t half = static_cast<uint32_t>(packed.size() / 2);
    EXPECT_EQ(stream.decompress(out.data(), 20000, &produced, packed.data(), half, &consumed),
              YLIB_DECOMPRESS_DONE);
    // The stream takes the partial frame in and keeps it, so the caller need not offer those bytes
    // again. DONE here means no error, not that the data is complete.
    EXPECT_EQ(produced, 0u);
    EXPECT_EQ(consumed, half);
    EXPECT_EQ(stream.decompress(out.data(), 20000, &produced, packed.data() + half,
                                static_cast<uint32_t>(packed.size()) - half, &consumed),
              YLIB_DECOMPRESS_DONE);
    EXPECT_EQ(produced, data.size());
    EXPECT_TRUE(out == data);
}

TEST(LzxStream, WithoutTheCodecNeitherDirectionStartsAndTheReportSaysWhy)
{
    // Asked before the codec is hidden, as the probe would otherwise say no in every build.
    bool linked = codec_linked();
    error_capture reports;
    lzx_codec_hide_for_tests(true);
    lzx_stream stream("test");
    EXPECT_FALSE(stream.begin_compress(0, 0, 0));
    EXPECT_FALSE(stream.begin_decompress(0, 0));
    // Nothing comes out of a stream that did not start, so nothing unreadable is ever written.
    uint8_t input[64] = {};
    uint8_t output[128];
    // Starting from 99 shows that the calls themselves set the count to 0.
    uint32_t produced = 99;
    uint32_t consumed = 99;
    stream.compress(output, sizeof(output), &produced, input, sizeof(input), &consumed, true);
    EXPECT_EQ(produced, 0u);
    EXPECT_EQ(stream.decompress(output, sizeof(output), &produced, input, sizeof(input), &consumed),
              YLIB_DECOMPRESS_ERROR);
    // Brought back before the first ASSERT, which leaves the test when it fails and would
    // otherwise keep the codec hidden from later tests.
    lzx_codec_hide_for_tests(false);
    // One report for each refused begin call; the compress and decompress calls after them add
    // none.
    ASSERT_EQ(reports.count(), 2u);
    for (const error_capture::report& report : reports.reports())
    {
        EXPECT_EQ(report.message, LZX_CODEC_MISSING_TEXT);
        EXPECT_EQ(report.file, "util/lzx_stream");
    }
    if (linked)
    {
        EXPECT_TRUE(stream.begin_compress(0, 0, 0)) << "the codec is back once no longer hidden";
        stream.end_compress();
    }
}
