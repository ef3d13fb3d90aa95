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

// Zero bytes for the pads of cf_align that go in one write.
constexpr unsigned char Zeros[64] = {};

// Spelt out byte by byte, whatever the order in memory here: the compiler makes each one store.
void store_u32_low_first(unsigned char* bytes, uint32_t value)
{
    bytes[0] = static_cast<unsigned char>(value);
    bytes[1] = static_cast<unsigned char>(value >> 8);
    bytes[2] = static_cast<unsigned char>(value >> 16);
    bytes[3] = static_cast<unsigned char>(value >> 24);
}

void store_u32_high_first(unsigned char* bytes, uint32_t value)
{
    bytes[0] = static_cast<unsigned char>(value >> 24);
    bytes[1] = static_cast<unsigned char>(value >> 16);
    bytes[2] = static_cast<unsigned char>(value >> 8);
    bytes[3] = static_cast<unsigned char>(value);
}

void store_u32_ordered(unsigned char* bytes, uint32_t value, bool most_significant_first)
{
    if (most_significant_first)
    {
        store_u32_high_first(bytes, value);
    }
    else
    {
        store_u32_low_first(bytes, value);
    }
}

uint32_t write_u32_ordered(uint32_t value, bool most_significant_first, cf_handle* handle)
{
    unsigned char bytes[4];
    store_u32_ordered(bytes, value, most_significant_first);
    return cf_write(bytes, 4, handle);
}

// Where count more bytes go in a memory file that is being written, has no error and has room
// for them all, at or before its end: what writing a target image does thousands of times, so
// those writes copy there at once. Null for every other handle or state (a write after a seek
// past the end among them, which fills the gap first); they go the whole way, whose answers and
// errors are the same for them. Inlined: a call costs what the check does.
[[gnu::always_inline]] inline uint8_t* memory_room(cf_handle* handle, uint64_t count)
{
    if (handle == nullptr || handle->backend != CF_BACKEND_MEMORY || handle->mode != CF_MODE_WRITE ||
        handle->error != CF_ERROR_NONE || handle->position > handle->size ||
        handle->position + count > handle->capacity)
    {
        return nullptr;
    }
    cf_memory_handle* memory = static_cast<cf_memory_handle*>(handle->backend_data);
    return memory->compressed ? nullptr : memory->data + handle->position;
}

// After count bytes went to memory_room: the position and size as cf_write leaves them.
[[gnu::always_inline]] inline uint32_t advance(cf_handle* handle, uint32_t count)
{
    handle->position += count;
    if (handle->position > handle->size)
    {
        handle->size = handle->position;
    }
    return count;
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

uint32_t cf_write(const void* source, uint32_t count, cf_handle* handle)
{
    if (count == 0 || source == nullptr || handle == nullptr || handle->error != CF_ERROR_NONE)
    {
        return 0;
    }
    if (uint8_t* room = memory_room(handle, count))
    {
        std::memcpy(room, source, count);
        return advance(handle, count);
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
    handle->position += written;
    if (handle->position > handle->size)
    {
        handle->size = handle->position;
    }
    return written;
}

uint32_t cf_write_u32(uint32_t value, cf_handle* handle)
{
    const bool swap = cf_target_swaps();
    if (uint8_t* room = memory_room(handle, 4))
    {
        store_u32_ordered(room, value, swap);
        return advance(handle, 4);
    }
    return write_u32_ordered(value, swap, handle);
}

uint32_t cf_write_u32_array(const uint32_t* values, uint32_t count, cf_handle* handle)
{
    if (values == nullptr)
    {
        return 0;
    }
    const bool swap = cf_target_swaps();
    if (uint8_t* room = memory_room(handle, uint64_t{4} * count))
    {
        for (uint32_t i = 0; swap && i < count; ++i)
        {
            store_u32_high_first(room + 4 * i, values[i]);
        }
        for (uint32_t i = 0; !swap && i < count; ++i)
        {
            store_u32_low_first(room + 4 * i, values[i]);
        }
        return advance(handle, 4 * count);
    }
    uint32_t written = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        written += write_u32_ordered(values[i], swap, handle);
    }
    return written;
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
    if (uint8_t* room = memory_room(handle, pad); room != nullptr && pad <= sizeof Zeros)
    {
        std::memcpy(room, Zeros, pad);
        return advance(handle, pad);
    }
    // A byte at a time, so a file that fills up on the way keeps the zeros that fitted.
    for (uint32_t i = 0; i < pad; ++i)
    {
        cf_write(Zeros, 1, handle);
    }
    return pad;
}
