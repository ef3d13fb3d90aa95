// Compression streams: one interface, one implementation over zlib (util/zlib_stream.h) and one
// over LZX (util/lzx_stream.h). The file layer reads compressed packfile data through them.
//
// A stream serves one direction at a time: begin, any number of steps, end. Then it may begin
// again, in either direction. A stream must not be used by two threads at once.
//
// The virtual operations keep this slot order (0 is the destructor):
//   1 begin_compress    2 compress    3 end_compress
//   4 begin_decompress  5 decompress  6 end_decompress
#pragma once

#include <cstdint>

// Answers of decompress.
constexpr int YLIB_DECOMPRESS_DONE = 0;  // everything available was handled; more input may follow
constexpr int YLIB_DECOMPRESS_ERROR = 1; // the data is corrupt; the stream is of no further use
constexpr int YLIB_DECOMPRESS_MORE = 2;  // the output is full and more is pending: call again

class ylib_compress
{
public:
    explicit ylib_compress(const char* name) : name_(name) {}
    virtual ~ylib_compress() = default;
    ylib_compress(const ylib_compress&) = delete;
    ylib_compress& operator=(const ylib_compress&) = delete;

    // Starts compressing with the given type; the two further words are not read.
    //   answer | when
    //   true   | the codec is ready for compress steps
    //   false  | the type is unknown to this stream, or the codec refused to start
    virtual bool begin_compress(uint32_t type, uint32_t unused_a, uint32_t unused_b) = 0;

    // One compression step from input into output. produced and consumed receive the bytes
    // written and read by this step. With flush, everything taken in so far is pushed out.
    //   answer | when
    //   true   | the step went well
    //   false  | the codec failed, or (zlib_stream, with flush) output is still pending for lack
    //          | of room; lzx_stream always answers true (see util/lzx_stream.h)
    virtual bool compress(void* output, uint32_t output_size, uint32_t* produced, const void* input,
                          uint32_t input_size, uint32_t* consumed, bool flush) = 0;

    virtual void end_compress() = 0;

    // Starts decompressing; the two words are not read. False when the codec refused to start.
    virtual bool begin_decompress(uint32_t unused_a, uint32_t unused_b) = 0;

    // One decompression step from input into output (a null output discards what is
    // decompressed, still counting it as produced).
    //   answer                 | when
    //   YLIB_DECOMPRESS_DONE   | input used up or end of data reached, output not full
    //   YLIB_DECOMPRESS_ERROR  | corrupt data
    //   YLIB_DECOMPRESS_MORE   | the output is full and more is pending
    virtual int decompress(void* output, uint32_t output_size, uint32_t* produced, const void* input,
                           uint32_t input_size, uint32_t* consumed) = 0;

    virtual void end_decompress() = 0;

    const char* name() const { return name_; }

private:
    const char* name_;
};
