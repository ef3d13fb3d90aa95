// The LZX compression stream: LZX with a 32 KiB window, framed for streaming.
//
// The codec underneath compresses and decompresses whole blocks of at most 32768 bytes and
// must be told a block's exact size to decode it. To stream over it, the data is cut into
// frames, each one block:
//
//   offset | size        | field
//   0      | 2           | raw size - 1   (little-endian; the block holds 1..32768 bytes)
//   2      | 2           | packed size - 1 (little-endian; 1..32768)
//   4      | packed size | the block: LZX data, or the raw bytes themselves when packed size
//          |             | equals raw size (data that LZX cannot shrink is stored)
//
// A packed size above the raw size is corrupt. Frames follow one another with nothing between;
// every frame is decoded on its own (no history crosses a frame), so a reader may stop after any
// frame. The compressor gathers input until a block is full (or a flush comes), so a compress
// step may produce nothing; frames that do not fit the output wait for the next step.
//
// Answers: compress answers true (check produced against the room given to learn whether
// output is still pending after a flush); decompress answers MORE while input is left or
// decoded bytes wait for room, DONE when the input is used up, ERROR on a corrupt frame (and
// from then on). A frame cut short by the end of the input is kept and completed by the next
// step's input.
//
// The codec is linked in with the library. A build without it has no LZX at all: both
// begin_compress and begin_decompress report LZX_CODEC_MISSING_TEXT through y_error_report
// (source util/lzx_stream) and answer false, so nothing is ever written that could not be read
// back.
#pragma once

#include "util/ylib_compress.h"

constexpr const char* LZX_CODEC_MISSING_TEXT =
    "The LZX codec is not part of this build: LZX data can be neither written nor read.";

// Test-only: behave as a build without the codec while hidden is true.
void lzx_codec_hide_for_tests(bool hidden);

struct lzx_codec_parameters
{
    uint32_t flags;
    uint32_t window_size;
    uint32_t partition_size;
};

constexpr uint32_t LZX_WINDOW_SIZE = 32768;
constexpr uint32_t LZX_FRAME_HEADER_SIZE = 4;
constexpr uint32_t LZX_COMPRESS_PARTITION_SIZE = 524288;

struct lzx_compress_context;
struct lzx_decompress_context;

class lzx_stream : public ylib_compress
{
public:
    explicit lzx_stream(const char* name) : ylib_compress(name) {}
    ~lzx_stream() override;

    bool begin_compress(uint32_t type, uint32_t unused_a, uint32_t unused_b) override;
    bool compress(void* output, uint32_t output_size, uint32_t* produced, const void* input,
                  uint32_t input_size, uint32_t* consumed, bool flush) override;
    void end_compress() override;

    bool begin_decompress(uint32_t unused_a, uint32_t unused_b) override;
    int decompress(void* output, uint32_t output_size, uint32_t* produced, const void* input,
                   uint32_t input_size, uint32_t* consumed) override;
    void end_decompress() override;

    const lzx_codec_parameters& parameters() const { return parameters_; }

private:
    lzx_codec_parameters parameters_{};
    lzx_compress_context* compressor_ = nullptr;
    lzx_decompress_context* decompressor_ = nullptr;
};
