#include "util/lzx_stream.h"

#include "base/y_error.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef YLIB_HAVE_WIMLIB
#include <wimlib.h>

// The codec comes from its library's static archive, of which only the codec objects are linked
// (CMakeLists.txt). They take their memory through these four functions of the library's general
// part; defining them here, in the object that calls the codec, keeps that part (and the XML and
// NTFS libraries it needs) out of every program.
extern "C"
{
    void* wimlib_malloc(size_t size)
    {
        return std::malloc(size != 0 ? size : 1);
    }

    void wimlib_free_memory(void* block)
    {
        std::free(block);
    }

    void* wimlib_aligned_malloc(size_t size, size_t alignment)
    {
        void* block = nullptr;
        alignment = std::max(alignment, sizeof(void*));
        return ::posix_memalign(&block, alignment, size != 0 ? size : 1) == 0 ? block : nullptr;
    }

    void wimlib_aligned_free(void* block)
    {
        std::free(block);
    }
}
#endif

// One direction's state: the codec and the frame being gathered or handed out. Both live on the
// process heap from begin to end of their direction.
struct lzx_compress_context
{
#ifdef YLIB_HAVE_WIMLIB
    wimlib_compressor* codec = nullptr;
#endif
    uint8_t block[LZX_WINDOW_SIZE];
    uint32_t block_fill = 0;
    uint8_t frame[LZX_FRAME_HEADER_SIZE + LZX_WINDOW_SIZE];
    uint32_t frame_size = 0;
    uint32_t frame_sent = 0;
};

struct lzx_decompress_context
{
#ifdef YLIB_HAVE_WIMLIB
    wimlib_decompressor* codec = nullptr;
#endif
    uint8_t frame[LZX_FRAME_HEADER_SIZE + LZX_WINDOW_SIZE];
    uint32_t frame_fill = 0;
    uint8_t block[LZX_WINDOW_SIZE];
    uint32_t block_size = 0;
    uint32_t block_sent = 0;
    bool failed = false;
};

namespace
{

constexpr int CODEC_MISSING_LINE = 300; // kept stable for whoever matches reports by source
bool Codec_hidden = false;

// Whether the codec is there; says so through the error report when it is not.
bool codec_ready()
{
#ifdef YLIB_HAVE_WIMLIB
    if (!Codec_hidden)
    {
        return true;
    }
#endif
    if (y_error_report("util/lzx_stream", CODEC_MISSING_LINE, "%s", LZX_CODEC_MISSING_TEXT))
    {
        y_error_break();
    }
    return false;
}

void put_u16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

uint32_t get_u16(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8);
}

struct frame_header
{
    uint32_t raw_size;
    uint32_t packed_size;
};

frame_header read_header(const uint8_t* at)
{
    return {get_u16(at) + 1, get_u16(at + 2) + 1};
}

// The 16-bit fields can say up to 65536 bytes, but a block never holds more than the window: a
// larger one would overrun the frame and block buffers, so it is corrupt like a packed size
// above the raw size.
bool sound(frame_header header)
{
    return header.packed_size <= header.raw_size && header.raw_size <= LZX_WINDOW_SIZE;
}

struct step_io
{
    uint8_t* output;
    uint32_t output_size;
    uint32_t produced;
    const uint8_t* input;
    uint32_t input_size;
    uint32_t consumed;

    uint32_t room() const { return output_size - produced; }
    uint32_t left() const { return input_size - consumed; }

    // Copies into the output, or only counts when there is none (the bytes are skipped).
    void emit(const uint8_t* bytes, uint32_t count)
    {
        if (output != nullptr)
        {
            std::memcpy(output + produced, bytes, count);
        }
        produced += count;
    }

    uint32_t output_room() const { return output != nullptr ? room() : UINT32_MAX; }
};

// Packs the gathered block into the outgoing frame; stored when LZX does not shrink it.
void seal_frame(lzx_compress_context& context)
{
    uint32_t raw = context.block_fill;
    uint32_t packed = 0;
#ifdef YLIB_HAVE_WIMLIB
    // 0 when LZX cannot shrink the block to less than it is: it is then stored.
    packed = static_cast<uint32_t>(
        wimlib_compress(context.block, raw, context.frame + LZX_FRAME_HEADER_SIZE, raw - 1, context.codec));
#endif
    if (packed == 0)
    {
        std::memcpy(context.frame + LZX_FRAME_HEADER_SIZE, context.block, raw);
        packed = raw;
    }
    put_u16(context.frame, raw - 1);
    put_u16(context.frame + 2, packed - 1);
    context.frame_size = LZX_FRAME_HEADER_SIZE + packed;
    context.frame_sent = 0;
    context.block_fill = 0;
}

void drain_frame(lzx_compress_context& context, step_io& io)
{
    uint32_t count = std::min(context.frame_size - context.frame_sent, io.room());
    io.emit(context.frame + context.frame_sent, count);
    context.frame_sent += count;
    if (context.frame_sent == context.frame_size)
    {
        context.frame_size = 0;
        context.frame_sent = 0;
    }
}

void compress_step(lzx_compress_context& context, step_io& io, bool flush)
{
    for (;;)
    {
        if (context.frame_size != 0)
        {
            drain_frame(context, io);
            if (context.frame_size != 0)
            {
                return; // the output is full
            }
        }
        if (context.block_fill == LZX_WINDOW_SIZE || (flush && io.left() == 0 && context.block_fill != 0))
        {
            seal_frame(context);
            continue;
        }
        if (io.left() == 0)
        {
            return;
        }
        uint32_t take = std::min(LZX_WINDOW_SIZE - context.block_fill, io.left());
        std::memcpy(context.block + context.block_fill, io.input + io.consumed, take);
        context.block_fill += take;
        io.consumed += take;
    }
}

bool decode_block(lzx_decompress_context& context, const uint8_t* payload, frame_header header, uint8_t* into)
{
    if (header.packed_size == header.raw_size)
    {
        std::memcpy(into, payload, header.raw_size);
        return true;
    }
#ifdef YLIB_HAVE_WIMLIB
    return wimlib_decompress(payload, header.packed_size, into, header.raw_size, context.codec) == 0;
#else
    (void)context;
    return false;
#endif
}

void hand_out_block(lzx_decompress_context& context, step_io& io)
{
    uint32_t count = std::min(context.block_size - context.block_sent, io.output_room());
    io.emit(context.block + context.block_sent, count);
    context.block_sent += count;
    if (context.block_sent == context.block_size)
    {
        context.block_size = 0;
        context.block_sent = 0;
    }
}

// Decodes one whole frame from payload, straight into the output when it has room for the
// block, into the context's block otherwise.
bool decode_frame(lzx_decompress_context& context, step_io& io, const uint8_t* payload, frame_header header)
{
    if (io.output != nullptr && io.room() >= header.raw_size)
    {
        if (!decode_block(context, payload, header, io.output + io.produced))
        {
            return false;
        }
        io.produced += header.raw_size;
        return true;
    }
    if (!decode_block(context, payload, header, context.block))
    {
        return false;
    }
    context.block_size = header.raw_size;
    context.block_sent = 0;
    hand_out_block(context, io);
    return true;
}

// Moves input into the gathered frame until it holds want bytes; false while input is missing.
bool take_into_frame(lzx_decompress_context& context, step_io& io, uint32_t want)
{
    if (context.frame_fill < want)
    {
        uint32_t take = std::min(want - context.frame_fill, io.left());
        std::memcpy(context.frame + context.frame_fill, io.input + io.consumed, take);
        context.frame_fill += take;
        io.consumed += take;
    }
    return context.frame_fill >= want;
}

// Gathers the next frame; answers the frame's payload when it is complete, null while input is
// missing. A frame wholly inside the input is used where it stands.
const uint8_t* gather_frame(lzx_decompress_context& context, step_io& io, frame_header* header, bool* corrupt)
{
    if (context.frame_fill == 0 && io.left() >= LZX_FRAME_HEADER_SIZE)
    {
        frame_header direct = read_header(io.input + io.consumed);
        if (sound(direct) && io.left() >= LZX_FRAME_HEADER_SIZE + direct.packed_size)
        {
            *header = direct;
            const uint8_t* payload = io.input + io.consumed + LZX_FRAME_HEADER_SIZE;
            io.consumed += LZX_FRAME_HEADER_SIZE + direct.packed_size;
            return payload;
        }
    }
    if (!take_into_frame(context, io, LZX_FRAME_HEADER_SIZE))
    {
        return nullptr;
    }
    *header = read_header(context.frame);
    if (!sound(*header))
    {
        *corrupt = true;
        return nullptr;
    }
    if (!take_into_frame(context, io, LZX_FRAME_HEADER_SIZE + header->packed_size))
    {
        return nullptr;
    }
    context.frame_fill = 0;
    return context.frame + LZX_FRAME_HEADER_SIZE;
}

int decompress_step(lzx_decompress_context& context, step_io& io)
{
    for (;;)
    {
        if (context.block_size != 0)
        {
            hand_out_block(context, io);
            if (context.block_size != 0)
            {
                return YLIB_DECOMPRESS_MORE;
            }
        }
        if (io.left() == 0)
        {
            return YLIB_DECOMPRESS_DONE;
        }
        if (io.output != nullptr && io.room() == 0)
        {
            return YLIB_DECOMPRESS_MORE;
        }
        frame_header header{};
        bool corrupt = false;
        const uint8_t* payload = gather_frame(context, io, &header, &corrupt);
        if (corrupt || (payload != nullptr && !decode_frame(context, io, payload, header)))
        {
            context.failed = true;
            return YLIB_DECOMPRESS_ERROR;
        }
        if (payload == nullptr)
        {
            return YLIB_DECOMPRESS_DONE; // the input ends inside a frame
        }
    }
}

void report(const step_io& io, uint32_t* produced, uint32_t* consumed)
{
    if (produced != nullptr)
    {
        *produced = io.produced;
    }
    if (consumed != nullptr)
    {
        *consumed = io.consumed;
    }
}

} // namespace

lzx_stream::~lzx_stream()
{
    end_compress();
    end_decompress();
}

bool lzx_stream::begin_compress(uint32_t, uint32_t, uint32_t)
{
    end_compress();
    parameters_ = {0, LZX_WINDOW_SIZE, LZX_COMPRESS_PARTITION_SIZE};
    if (!codec_ready())
    {
        return false;
    }
    compressor_ = new (std::nothrow) lzx_compress_context;
    if (compressor_ == nullptr)
    {
        return false;
    }
#ifdef YLIB_HAVE_WIMLIB
    if (wimlib_create_compressor(WIMLIB_COMPRESSION_TYPE_LZX, LZX_WINDOW_SIZE, 0, &compressor_->codec) != 0)
    {
        end_compress();
        return false;
    }
#endif
    return true;
}

bool lzx_stream::compress(void* output, uint32_t output_size, uint32_t* produced, const void* input,
                          uint32_t input_size, uint32_t* consumed, bool flush)
{
    step_io io{static_cast<uint8_t*>(output),      output != nullptr ? output_size : 0, 0,
               static_cast<const uint8_t*>(input), input != nullptr ? input_size : 0,   0};
    if (compressor_ != nullptr)
    {
        compress_step(*compressor_, io, flush);
    }
    report(io, produced, consumed);
    return true;
}

void lzx_stream::end_compress()
{
    if (compressor_ == nullptr)
    {
        return;
    }
#ifdef YLIB_HAVE_WIMLIB
    wimlib_free_compressor(compressor_->codec);
#endif
    delete compressor_;
    compressor_ = nullptr;
}

bool lzx_stream::begin_decompress(uint32_t, uint32_t)
{
    end_decompress();
    parameters_ = {0, LZX_WINDOW_SIZE, 0};
    if (!codec_ready())
    {
        return false;
    }
    decompressor_ = new (std::nothrow) lzx_decompress_context;
    if (decompressor_ == nullptr)
    {
        return false;
    }
#ifdef YLIB_HAVE_WIMLIB
    if (wimlib_create_decompressor(WIMLIB_COMPRESSION_TYPE_LZX, LZX_WINDOW_SIZE, &decompressor_->codec) != 0)
    {
        end_decompress();
        return false;
    }
#endif
    return true;
}

int lzx_stream::decompress(void* output, uint32_t output_size, uint32_t* produced, const void* input,
                           uint32_t input_size, uint32_t* consumed)
{
    step_io io{static_cast<uint8_t*>(output),
               output_size,
               0,
               static_cast<const uint8_t*>(input),
               input != nullptr ? input_size : 0,
               0};
    int answer = YLIB_DECOMPRESS_ERROR;
    if (decompressor_ != nullptr && !decompressor_->failed)
    {
        answer = decompress_step(*decompressor_, io);
    }
    report(io, produced, consumed);
    return answer;
}

void lzx_stream::end_decompress()
{
    if (decompressor_ == nullptr)
    {
        return;
    }
#ifdef YLIB_HAVE_WIMLIB
    wimlib_free_decompressor(decompressor_->codec);
#endif
    delete decompressor_;
    decompressor_ = nullptr;
}

void lzx_codec_hide_for_tests(bool hidden)
{
    Codec_hidden = hidden;
}
