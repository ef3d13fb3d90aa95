/*
 * Checks zlib_stream against its own output and against plain zlib. deflate_all compresses in one
 * flushing call, and inflate_in_steps reads back through an output window of chosen size, going on
 * while the stream answers YLIB_DECOMPRESS_MORE. The remaining tests call the stream directly to
 * pin its answers: refused types, an output that is too small, a null output, and truncated or
 * damaged input.
 */
#include "compress_test_data.h"
#include "support/error_capture.h"
#include "util/zlib_stream.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace
{

std::vector<uint8_t> deflate_all(uint32_t type, const std::vector<uint8_t>& input)
{
    zlib_stream stream("test");
    EXPECT_TRUE(stream.begin_compress(type, 0, 0));
    // Everything must fit in one call, since a flush that runs out of room answers false.
    // compressBound gives zlib's worst case for the input size, and 64 bytes are added on top.
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(input.size())) + 64);
    uint32_t produced = 0;
    uint32_t consumed = 0;
    EXPECT_TRUE(stream.compress(out.data(), static_cast<uint32_t>(out.size()), &produced, input.data(),
                                static_cast<uint32_t>(input.size()), &consumed, true));
    EXPECT_EQ(consumed, input.size());
    stream.end_compress();
    out.resize(produced);
    return out;
}

// Inflates in steps into an output window of the given size; answers what came out and the
// last answer of decompress.
std::vector<uint8_t> inflate_in_steps(const std::vector<uint8_t>& packed, uint32_t window, int* last)
{
    zlib_stream stream("test");
    EXPECT_TRUE(stream.begin_decompress(0, 0));
    std::vector<uint8_t> out;
    std::vector<uint8_t> chunk(window);
    size_t offset = 0;
    // Starting at MORE lets the loop run its first round. If the bound of the loop is reached, the
    // caller receives MORE and its check for DONE fails.
    int answer = YLIB_DECOMPRESS_MORE;
    for (int guard = 0; guard < 100000 && answer == YLIB_DECOMPRESS_MORE; ++guard)
    {
        uint32_t produced = 0;
        uint32_t consumed = 0;
        // All remaining input is offered each time; only the output is limited, so the window
        // alone decides how many calls are needed.
        answer = stream.decompress(chunk.data(), window, &produced, packed.data() + offset,
                                   static_cast<uint32_t>(packed.size() - offset), &consumed);
        offset += consumed;
        out.insert(out.end(), chunk.begin(), chunk.begin() + produced);
    }
    stream.end_decompress();
    *last = answer;
    return out;
}

} // namespace

TEST(ZlibStream, ZlibFormatLevelsRoundTripThroughSmallOutputWindows)
{
    const std::vector<uint8_t> text = sample_text(100000);
    for (uint32_t type : {ZLIB_STREAM_FAST, ZLIB_STREAM_BEST})
    {
        std::vector<uint8_t> packed = deflate_all(type, text);
        ASSERT_LT(packed.size(), text.size() / 2) << type;
        // The low four bits of the first byte of a zlib header name the compression method.
        EXPECT_EQ(packed[0] & 0x0F, Z_DEFLATED) << "zlib header expected, type " << type;
        // For 100000 bytes, a window of 1000 needs at least 100 calls, 65536 needs two or more,
        // and 200000 has room for everything at once.
        for (uint32_t window : {1000u, 65536u, 200000u})
        {
            int last = -1;
            EXPECT_EQ(inflate_in_steps(packed, window, &last), text) << type << " " << window;
            EXPECT_EQ(last, YLIB_DECOMPRESS_DONE);
        }
    }
}

TEST(ZlibStream, RawDeflateIsValidRawDataThatTheStreamItselfRejects)
{
    const std::vector<uint8_t> text = sample_text(5000);
    std::vector<uint8_t> raw = deflate_all(ZLIB_STREAM_RAW, text);

    // A plain raw inflater reads it back...
    z_stream check{};
    // Negative window bits tell zlib to expect raw deflate data without header or checksum; 15
    // allows the full 32 KiB window. The zeroed z_stream selects zlib's default allocators.
    ASSERT_EQ(inflateInit2(&check, -15), Z_OK);
    std::vector<uint8_t> back(text.size());
    check.next_in = raw.data();
    check.avail_in = static_cast<uInt>(raw.size());
    check.next_out = back.data();
    check.avail_out = static_cast<uInt>(back.size());
    inflate(&check, Z_SYNC_FLUSH);
    // The result of inflate is not looked at; the byte count and the comparison below decide.
    EXPECT_EQ(check.total_out, text.size());
    inflateEnd(&check);
    EXPECT_EQ(back, text);

    // ...but the stream wants a zlib header.
    zlib_stream stream("test");
    ASSERT_TRUE(stream.begin_decompress(0, 0));
    std::vector<uint8_t> out(text.size());
    uint32_t produced = 0;
    uint32_t consumed = 0;
    EXPECT_EQ(stream.decompress(out.data(), static_cast<uint32_t>(out.size()), &produced, raw.data(),
                                static_cast<uint32_t>(raw.size()), &consumed),
              YLIB_DECOMPRESS_ERROR);
    stream.end_decompress();
}

TEST(ZlibStream, UnknownCompressionTypeIsRefused)
{
    zlib_stream stream("test");
    error_capture errors;
    for (uint32_t type : {0u, 2u, 8u, 11u})
    {
        EXPECT_FALSE(stream.begin_compress(type, 0, 0)) << type;
        // Clearing the capture at the end of each round keeps the expected count at 1 for every
        // type.
        ASSERT_EQ(errors.count(), 1u);
        EXPECT_EQ(errors.last(), "Unknown compression type!");
        // The expected file and line are fixed values, and the file is not named after
        // util/zlib_stream. A change that alters the reported place fails here.
        EXPECT_EQ(errors.reports()[0].file, "util/zlib_ylib");
        EXPECT_EQ(errors.reports()[0].line, 464);
        errors.clear();
    }
}

TEST(ZlibStream, FlushIntoAFullOutputAnswersFalse)
{
    const std::vector<uint8_t> noise = sample_noise(4096);
    zlib_stream stream("test");
    ASSERT_TRUE(stream.begin_compress(ZLIB_STREAM_BEST, 0, 0));
    uint8_t out[64];
    uint32_t produced = 0;
    uint32_t consumed = 0;
    // 4096 bytes of noise do not fit in 64. The output is filled to its end and the answer false
    // tells the caller that the flush is incomplete.
    EXPECT_FALSE(stream.compress(out, sizeof(out), &produced, noise.data(), 4096, &consumed, true));
    EXPECT_EQ(produced, sizeof(out));
    stream.end_compress();
}

TEST(ZlibStream, NullOutputSkipsTheDataAndReportsTheInputConsumed)
{
    const std::vector<uint8_t> text = sample_text(300000);
    std::vector<uint8_t> packed = deflate_all(ZLIB_STREAM_BEST, text);
    zlib_stream stream("test");
    ASSERT_TRUE(stream.begin_decompress(0, 0));
    uint32_t produced = 0;
    uint32_t consumed = 0;
    // One call without an output buffer runs through the whole stream; produced still counts the
    // 300000 bytes that were skipped.
    EXPECT_EQ(stream.decompress(nullptr, 0, &produced, packed.data(), static_cast<uint32_t>(packed.size()),
                                &consumed),
              YLIB_DECOMPRESS_DONE);
    EXPECT_EQ(consumed, packed.size());
    EXPECT_EQ(produced, text.size());
    stream.end_decompress();
}

TEST(ZlibStream, AnswersFollowWhatInflateSays)
{
    const std::vector<uint8_t> text = sample_text(50000);
    const std::vector<uint8_t> packed = deflate_all(ZLIB_STREAM_BEST, text);
    std::vector<uint8_t> bad_check = packed;
    // The last byte belongs to the Adler-32 checksum that ends a zlib stream, so the compressed
    // data itself stays valid.
    bad_check.back() ^= 0xFF;
    std::vector<uint8_t> bad_block = packed;
    // Index 2 is the first byte behind the two-byte zlib header. Deflate reads bits from the
    // lowest up: 0x07 is final bit 1, then type bits 11.
    bad_block[2] = 0x07; // final block of the reserved type 3
    std::vector<uint8_t> bad_header = packed;
    // The low four bits become 2 instead of the deflate method 8.
    bad_header[0] = 0x12;

    struct case_t
    {
        const char* what;
        std::vector<uint8_t> input;
        uint32_t output_size;
        int answer;
    };
    // The text has 50000 bytes, so 60000 leaves room and 1000 does not. MORE means that output is
    // waiting for space; an input cut after 100 bytes answers DONE, so DONE does not prove that
    // the stream reached its end.
    const case_t cases[] = {
        {"whole stream, room to spare", packed, 60000, YLIB_DECOMPRESS_DONE},
        {"output too small", packed, 1000, YLIB_DECOMPRESS_MORE},
        {"truncated: more input needed", std::vector<uint8_t>(packed.begin(), packed.begin() + 100), 60000,
         YLIB_DECOMPRESS_DONE},
        {"bad header", bad_header, 60000, YLIB_DECOMPRESS_ERROR},
        {"reserved block type", bad_block, 60000, YLIB_DECOMPRESS_ERROR},
        {"wrong checksum", bad_check, 60000, YLIB_DECOMPRESS_ERROR},
    };
    for (const case_t& c : cases)
    {
        // A new stream for each case keeps an earlier error from affecting the next answer.
        zlib_stream stream("test");
        ASSERT_TRUE(stream.begin_decompress(0, 0));
        std::vector<uint8_t> out(c.output_size);
        uint32_t produced = 0;
        uint32_t consumed = 0;
        EXPECT_EQ(stream.decompress(out.data(), c.output_size, &produced, c.input.data(),
                                    static_cast<uint32_t>(c.input.size()), &consumed),
                  c.answer)
            << c.what;
        stream.end_decompress();
    }
}
