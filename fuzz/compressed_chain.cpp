// Decompresses arbitrary bytes into a chain of buffers, with zlib or LZX. The read must end
// (never spin on data that stops producing), stay inside the chain, and answer either the whole
// chain or -1.
//
// Input: byte 0 picks the kind (even: zlib, odd: LZX); bytes 1-3 give three link sizes of up
// to 255 x 1024 bytes (0 makes the link a skipped null one of 1000 bytes); the rest is the
// compressed data.
#include "base/y_error.h"
#include "cfile/compress.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

bool answer_no(const char*, const char*, int, uint32_t)
{
    return false;
}

[[maybe_unused]] const bool Set_up = []
{
    y_error_remove_handler(y_error_dialog, 0);
    y_error_add_handler(answer_no, 0);
    return true;
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
    {
        return 0;
    }
    uint32_t kind = (data[0] & 1) != 0 ? CF_DECOMPRESS_LZX : CF_DECOMPRESS_ZLIB;
    std::vector<std::vector<uint8_t>> links;
    void* destinations[3];
    uint32_t sizes[3];
    int64_t total = 0;
    for (int i = 0; i < 3; ++i)
    {
        sizes[i] = data[1 + i] != 0 ? data[1 + i] * 1024u : 1000u;
        links.emplace_back(sizes[i]);
        destinations[i] = data[1 + i] != 0 ? links.back().data() : nullptr;
        total += sizes[i];
    }
    int32_t got =
        cf_read_compressed_chain(static_cast<uint32_t>(size - 4), destinations, sizes, 3, data + 4, kind);
    if (got != -1 && got != total)
    {
        std::abort();
    }
    return 0;
}
