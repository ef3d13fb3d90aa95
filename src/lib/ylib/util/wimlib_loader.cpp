// The entry points of the LZX codec library that lzx_stream calls, taking the library in on the
// first call instead of at program start.
//
// The codec library brings a dozen further shared libraries with it (XML, NTFS, Unicode tables);
// loading them costs a short-lived tool more than its whole work, and a tool that never opens a
// compressed packfile never needs them. So the library is not linked: these functions open it
// when one of them is first called and forward to it. Without it, creating a compressor or a
// decompressor fails with WIMLIB_ERR_UNSUPPORTED, and lzx_stream reports that as it reports any
// codec failure.
#ifdef YLIB_HAVE_WIMLIB

#include "platform/shared_library.h"

#include <wimlib.h>

namespace
{

struct codec_library
{
    int (*create_compressor)(wimlib_compression_type, size_t, unsigned int, wimlib_compressor**) = nullptr;
    size_t (*compress)(const void*, size_t, void*, size_t, wimlib_compressor*) = nullptr;
    void (*free_compressor)(wimlib_compressor*) = nullptr;
    int (*create_decompressor)(wimlib_compression_type, size_t, wimlib_decompressor**) = nullptr;
    int (*decompress)(const void*, size_t, void*, size_t, wimlib_decompressor*) = nullptr;
    void (*free_decompressor)(wimlib_decompressor*) = nullptr;

    bool complete() const
    {
        return create_compressor && compress && free_compressor && create_decompressor && decompress &&
               free_decompressor;
    }
};

template <typename Function>
void find(void* library, const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(platform::shared_library_symbol(library, name));
}

// Opened once, by whichever thread asks first (a function-local static is built exactly once).
const codec_library& library()
{
    static const codec_library loaded = []
    {
        codec_library functions;
        void* handle = platform::shared_library_open("libwim.so.15");
        if (handle == nullptr)
        {
            handle = platform::shared_library_open("libwim.so");
        }
        find(handle, "wimlib_create_compressor", &functions.create_compressor);
        find(handle, "wimlib_compress", &functions.compress);
        find(handle, "wimlib_free_compressor", &functions.free_compressor);
        find(handle, "wimlib_create_decompressor", &functions.create_decompressor);
        find(handle, "wimlib_decompress", &functions.decompress);
        find(handle, "wimlib_free_decompressor", &functions.free_decompressor);
        return functions.complete() ? functions : codec_library{};
    }();
    return loaded;
}

} // namespace

extern "C"
{

    int wimlib_create_compressor(wimlib_compression_type ctype, size_t max_block_size,
                                 unsigned int compression_level, wimlib_compressor** compressor_ret)
    {
        const codec_library& codec = library();
        return codec.create_compressor != nullptr
                   ? codec.create_compressor(ctype, max_block_size, compression_level, compressor_ret)
                   : WIMLIB_ERR_UNSUPPORTED;
    }

    size_t wimlib_compress(const void* uncompressed_data, size_t uncompressed_size, void* compressed_data,
                           size_t compressed_size_avail, wimlib_compressor* compressor)
    {
        const codec_library& codec = library();
        return codec.compress != nullptr ? codec.compress(uncompressed_data, uncompressed_size,
                                                          compressed_data, compressed_size_avail, compressor)
                                         : 0;
    }

    void wimlib_free_compressor(wimlib_compressor* compressor)
    {
        const codec_library& codec = library();
        if (codec.free_compressor != nullptr)
        {
            codec.free_compressor(compressor);
        }
    }

    int wimlib_create_decompressor(wimlib_compression_type ctype, size_t max_block_size,
                                   wimlib_decompressor** decompressor_ret)
    {
        const codec_library& codec = library();
        return codec.create_decompressor != nullptr
                   ? codec.create_decompressor(ctype, max_block_size, decompressor_ret)
                   : WIMLIB_ERR_UNSUPPORTED;
    }

    int wimlib_decompress(const void* compressed_data, size_t compressed_size, void* uncompressed_data,
                          size_t uncompressed_size, wimlib_decompressor* decompressor)
    {
        const codec_library& codec = library();
        return codec.decompress != nullptr
                   ? codec.decompress(compressed_data, compressed_size, uncompressed_data, uncompressed_size,
                                      decompressor)
                   : WIMLIB_ERR_UNSUPPORTED;
    }

    void wimlib_free_decompressor(wimlib_decompressor* decompressor)
    {
        const codec_library& codec = library();
        if (codec.free_decompressor != nullptr)
        {
            codec.free_decompressor(decompressor);
        }
    }

} // extern "C"

#endif
