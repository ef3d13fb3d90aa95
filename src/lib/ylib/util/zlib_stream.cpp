/*
 * Runs zlib's deflate and inflate over one z_stream that both directions share, so one must be
 * ended before the other begins. A begin call sets the stream up, each step points it at the
 * caller's buffers, runs the codec and reports how far it got, and the end call frees what zlib
 * allocated. The buffers are given anew at each step, so input that was not consumed must be
 * passed again.
 */
#include "util/zlib_stream.h"

#include "base/y_error.h"
#include "os/timers.h"

#include <cstring>

namespace
{

// Line of the unknown-type report, kept stable for whoever matches reports by their source.
constexpr int UNKNOWN_TYPE_LINE = 464;
constexpr uint32_t SKIP_SCRATCH_SIZE = 2048;

void point_at(z_stream& stream, void* output, uint32_t output_size, const void* input, uint32_t input_size)
{
    // zlib's interface predates const input; it never writes through next_in.
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(input));
    stream.avail_in = input_size;
    stream.next_out = static_cast<Bytef*>(output);
    stream.avail_out = output_size;
    // Starting both totals at zero makes report_totals tell what this step read and wrote, not the
    // sum since begin.
    stream.total_in = 0;
    stream.total_out = 0;
}

void report_totals(const z_stream& stream, uint32_t* produced, uint32_t* consumed)
{
    if (produced != nullptr)
    {
        *produced = static_cast<uint32_t>(stream.total_out);
    }
    if (consumed != nullptr)
    {
        *consumed = static_cast<uint32_t>(stream.total_in);
    }
}

// An output filled to its last byte answers MORE even if nothing is pending; the next call, given
// no input, makes no progress, gets Z_BUF_ERROR and answers DONE.
int inflate_answer(int code, const z_stream& stream)
{
    switch (code)
    {
    case Z_STREAM_END:
        return YLIB_DECOMPRESS_DONE;
    case Z_BUF_ERROR:
        return stream.avail_in == 0 ? YLIB_DECOMPRESS_DONE : YLIB_DECOMPRESS_ERROR;
    case Z_OK:
        return stream.avail_out == 0 ? YLIB_DECOMPRESS_MORE : YLIB_DECOMPRESS_DONE;
    default:
        return YLIB_DECOMPRESS_ERROR;
    }
}

// Inflates into scratch space and throws the bytes away, for as long as that keeps going.
int inflate_discarding(z_stream& stream)
{
    Bytef scratch[SKIP_SCRATCH_SIZE];
    int code = Z_OK;
    // Input that unpacks to 5000 bytes takes rounds of 2048, 2048 and 904; the last leaves scratch
    // partly empty and ends the loop.
    do
    {
        stream.next_out = scratch;
        stream.avail_out = SKIP_SCRATCH_SIZE;
        code = inflate(&stream, Z_SYNC_FLUSH);
    } while (code == Z_OK && stream.avail_out == 0 && stream.avail_in != 0);
    return code;
}

} // namespace

bool zlib_stream::begin_compress(uint32_t type, uint32_t, uint32_t)
{
    // zlib reads its allocator hooks from the struct during init; zeros select its own allocator.
    std::memset(&stream_, 0, sizeof(stream_));
    int code = Z_STREAM_ERROR;
    if (type == ZLIB_STREAM_FAST || type == ZLIB_STREAM_BEST)
    {
        code = deflateInit(&stream_, static_cast<int>(type));
    }
    else if (type == ZLIB_STREAM_RAW)
    {
        // Negative window bits are how zlib is told to write raw deflate.
        code = deflateInit2(&stream_, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    }
    else
    {
        if (y_error_report("util/zlib_ylib", UNKNOWN_TYPE_LINE, "Unknown compression type!"))
        {
            y_error_break();
        }
        return false;
    }
    return code == Z_OK;
}

bool zlib_stream::compress(void* output, uint32_t output_size, uint32_t* produced, const void* input,
                           uint32_t input_size, uint32_t* consumed, bool flush)
{
    point_at(stream_, output, output_size, input, input_size);
    int code = deflate(&stream_, flush ? Z_SYNC_FLUSH : Z_NO_FLUSH);
    report_totals(stream_, produced, consumed);
    // The totals are already reported, so the caller can still use the bytes of a full output.
    if (flush && stream_.avail_out == 0)
    {
        return false; // deflate may hold more output than fitted
    }
    return code == Z_OK;
}

void zlib_stream::end_compress()
{
    // Drops what deflate still holds, so a caller who wants it must flush first.
    deflateEnd(&stream_);
}

bool zlib_stream::begin_decompress(uint32_t, uint32_t)
{
    std::memset(&stream_, 0, sizeof(stream_));
    return inflateInit(&stream_) == Z_OK;
}

int zlib_stream::decompress(void* output, uint32_t output_size, uint32_t* produced, const void* input,
                            uint32_t input_size, uint32_t* consumed)
{
    profile_marker marker("zlib decompress", 0);
    point_at(stream_, output, output_size, input, input_size);
    int code = output != nullptr ? inflate(&stream_, Z_SYNC_FLUSH) : inflate_discarding(stream_);
    report_totals(stream_, produced, consumed);
    return inflate_answer(code, stream_);
}

void zlib_stream::end_decompress()
{
    inflateEnd(&stream_);
}
