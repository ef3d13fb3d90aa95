// Writing through a handle: the raw write and the typed writes built on it.
#include "base/str.h"
#include "cfile/cf_internal.h"
#include "cfile/pc_cfile.h"

#include <cstdarg>
#include <cstring>

namespace
{

// The formatting buffer of cf_printf.
constexpr size_t PRINTF_BUFFER_SIZE = 16000;

// Shifts the bytes out of the value, so the result does not depend on the host's byte order:
// 0x01020304 is written as 01 02 03 04 with the most significant first, otherwise as 04 03 02 01.
uint32_t write_u32_ordered(uint32_t value, bool most_significant_first, cf_handle* handle)
{
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i)
    {
        int shift = most_significant_first ? 24 - 8 * i : 8 * i;
        bytes[i] = static_cast<unsigned char>(value >> shift);
    }
    return cf_write(bytes, 4, handle);
}

// Both backends write at handle->position and leave it unchanged; cf_write moves it afterwards.
uint32_t backend_write(cf_handle* handle, const void* source, uint32_t count)
{
    if (handle->backend == CF_BACKEND_MEMORY)
    {
        return cf_memory_write(handle, source, count);
    }
    return pc_write(source, count, static_cast<pc_file*>(handle->backend_data), handle->position);
}

} // namespace

// An error sticks: once one is set, every later write returns 0 without reaching the backend.
// Callers can therefore make several writes and check handle->error once at the end.
uint32_t cf_write(const void* source, uint32_t count, cf_handle* handle)
{
    if (count == 0 || source == nullptr || handle == nullptr || handle->error != CF_ERROR_NONE)
    {
        return 0;
    }
    if (handle->mode != CF_MODE_WRITE)
    {
        handle->error = CF_ERROR_WRITE;
        return 0;
    }
    uint32_t written = backend_write(handle, source, count);
    if (written < count)
    {
        handle->error = CF_ERROR_WRITE;
    }
    // After a short write the bytes that did get out still count, so the position matches the
    // data.
    handle->position += written;
    // Rewriting earlier bytes leaves the size alone; only writing past the end raises it.
    if (handle->position > handle->size)
    {
        handle->size = handle->position;
    }
    return written;
}

// Takes the byte order from the current target platform, whatever the handle was opened for.
uint32_t cf_write_u32(uint32_t value, cf_handle* handle)
{
    return write_u32_ordered(value, cf_target_swaps(), handle);
}

bool cf_write_u32_file_order(uint32_t value, cf_handle* handle)
{
    // Here the handle's own flag decides, not the target platform. A null handle passes through
    // cf_write harmlessly and answers false.
    bool swap = handle != nullptr && (handle->flags & CF_FLAG_SWAP) != 0;
    write_u32_ordered(value, swap, handle);
    return handle != nullptr && handle->error == CF_ERROR_NONE;
}

bool cf_write_string(const char* text, cf_handle* handle)
{
    if (text == nullptr || handle == nullptr)
    {
        return false;
    }
    // The terminator is written too: "ab" takes 3 bytes. cf_write_text leaves it out.
    cf_write(text, static_cast<uint32_t>(std::strlen(text) + 1), handle);
    return handle->error == CF_ERROR_NONE;
}

bool cf_write_text(const char* text, cf_handle* handle)
{
    if (text == nullptr || handle == nullptr)
    {
        return false;
    }
    cf_write(text, static_cast<uint32_t>(std::strlen(text)), handle);
    return handle->error == CF_ERROR_NONE;
}

bool cf_printf(cf_handle* handle, const char* format, ...)
{
    if (handle == nullptr)
    {
        return false;
    }
    // One buffer per thread: it keeps 16000 bytes off the stack, and threads cannot overwrite each
    // other's text.
    static thread_local char buffer[PRINTF_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    str_vformat(buffer, sizeof(buffer), format, args);
    va_end(args);
    cf_write(buffer, static_cast<uint32_t>(std::strlen(buffer)), handle);
    return handle->error == CF_ERROR_NONE;
}

// Writes zeros up to the next multiple of alignment and answers how many were needed: position 10
// with alignment 4 leaves remainder 2, so 2 bytes. A failed write shows only in handle->error, not
// in the answer.
uint32_t cf_align(uint32_t alignment, cf_handle* handle)
{
    if (alignment == 0)
    {
        return 0;
    }
    uint32_t position = handle != nullptr ? handle->position : 0;
    uint32_t remainder = position % alignment;
    if (remainder == 0)
    {
        return 0;
    }
    uint32_t pad = alignment - remainder;
    static constexpr unsigned char zero = 0;
    for (uint32_t i = 0; i < pad; ++i)
    {
        cf_write(&zero, 1, handle);
    }
    return pad;
}
