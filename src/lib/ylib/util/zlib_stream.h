// The zlib compression stream.
//
// Compression types of begin_compress:
//   type | output
//   1    | zlib format (header and checksum), fastest level
//   9    | zlib format, best level
//   10   | raw deflate, best level, window 2^15, memory level 9: no header, no checksum. This
//        | stream cannot decompress it (begin_decompress expects the zlib header).
// Any other type is reported as "Unknown compression type!" and refused.
#pragma once

#include "util/ylib_compress.h"

#include <zlib.h>

constexpr uint32_t ZLIB_STREAM_FAST = 1;
constexpr uint32_t ZLIB_STREAM_BEST = 9;
constexpr uint32_t ZLIB_STREAM_RAW = 10;

class zlib_stream : public ylib_compress
{
public:
    explicit zlib_stream(const char* name) : ylib_compress(name), stream_{} {}
    ~zlib_stream() override = default;

    bool begin_compress(uint32_t type, uint32_t unused_a, uint32_t unused_b) override;
    // Runs deflate once (Z_SYNC_FLUSH with flush, Z_NO_FLUSH otherwise).
    bool compress(void* output, uint32_t output_size, uint32_t* produced, const void* input,
                  uint32_t input_size, uint32_t* consumed, bool flush) override;
    void end_compress() override;

    bool begin_decompress(uint32_t unused_a, uint32_t unused_b) override;
    // Runs inflate once with Z_SYNC_FLUSH. A null output inflates into scratch space again and
    // again while that comes back full and input is left, so whole stretches can be skipped.
    //   inflate says                    | answer
    //   Z_STREAM_END                    | DONE
    //   Z_BUF_ERROR, all input consumed | DONE (more input needed)
    //   Z_BUF_ERROR, input left         | ERROR
    //   Z_OK, output full               | MORE
    //   Z_OK, output room left          | DONE
    //   any other code                  | ERROR
    int decompress(void* output, uint32_t output_size, uint32_t* produced, const void* input,
                   uint32_t input_size, uint32_t* consumed) override;
    void end_decompress() override;

private:
    z_stream stream_;
};
