// Memory files: a block of memory read or written through a handle.
#include "base/str.h"
#include "cfile/cf_internal.h"
#include "cfile/compressed_stream.h"

#include <cstdlib>
#include <cstring>
#include <new>

// A compressed memory file keeps one decompression from read to read (cfile/compressed_stream.h).
struct cf_memory_stream
{
    memory_compressed_source source;
    compressed_stream stream;
};

namespace
{

cf_memory_handle* memory_of(cf_handle* handle)
{
    return static_cast<cf_memory_handle*>(handle->backend_data);
}

// The next capacity that holds needed bytes: doubling from the current one. A file opened with
// no room at all starts from one byte, so doubling cannot stall at zero.
bool grown_capacity(uint32_t capacity, uint64_t needed, uint32_t* grown)
{
    uint64_t next = capacity == 0 ? 1 : capacity;
    while (next <= needed)
    {
        next *= 2;
    }
    if (next > 0xFFFFFFFFull)
    {
        return false;
    }
    *grown = static_cast<uint32_t>(next);
    return true;
}

} // namespace

cf_handle* cf_open_memory(void* data, uint32_t size, const char* mode, int32_t platform, const char* name)
{
    if (!cf_tables_built() || mode == nullptr)
    {
        return nullptr;
    }
    cf_handle* handle = cf_take_handle();
    if (handle == nullptr)
    {
        return nullptr;
    }
    handle->backend = CF_BACKEND_MEMORY;
    handle->location = CF_MEMORY_LOCATION;
    handle->find_kind = CF_KIND_NONE;
    uint8_t* block = static_cast<uint8_t*>(data);
    if (block != nullptr)
    {
        handle->flags |= CF_FLAG_CALLER_BLOCK;
    }
    else
    {
        // A block to read is zeroed, so a read of a block nobody filled never shows stale heap
        // bytes. A block to write is not: every byte up to its size is written or, where a seek
        // went past the end, zeroed by the write after the gap (zeroing the whole room up front
        // would touch every page of it, most of which a target image never reaches).
        const size_t bytes = size > 0 ? size : 1;
        block = static_cast<uint8_t*>(std::strchr(mode, 'r') != nullptr ? std::calloc(bytes, 1)
                                                                        : std::malloc(bytes));
        if (block == nullptr)
        {
            cf_give_back_handle(handle);
            return nullptr;
        }
    }
    cf_memory_handle* memory = cf_take_memory_handle();
    if (memory == nullptr)
    {
        if ((handle->flags & CF_FLAG_CALLER_BLOCK) == 0)
        {
            std::free(block);
        }
        cf_give_back_handle(handle);
        return nullptr;
    }
    memory->data = block;
    memory->size = size;
    handle->backend_data = memory;
    if (std::strchr(mode, 'r') != nullptr)
    {
        handle->mode = CF_MODE_READ;
        handle->size = size;
    }
    else
    {
        handle->mode = CF_MODE_WRITE;
        handle->size = 0;
        handle->capacity = size;
    }
    if (cf_platform_swaps(platform))
    {
        handle->flags |= CF_FLAG_SWAP;
    }
    str_copy(handle->name, name != nullptr ? name : "mem mapped file", sizeof(handle->name));
    str_copy(handle->path, handle->name, sizeof(handle->path));
    return handle;
}

const uint8_t* cf_memory_data(const cf_handle* handle)
{
    if (handle == nullptr || handle->backend != CF_BACKEND_MEMORY)
    {
        return nullptr;
    }
    return static_cast<const cf_memory_handle*>(handle->backend_data)->data;
}

uint32_t cf_memory_read(cf_handle* handle, void* destination, uint32_t count)
{
    cf_memory_handle* memory = memory_of(handle);
    if (memory->compressed)
    {
        if (memory->stream == nullptr)
        {
            memory->stream = new (std::nothrow) cf_memory_stream{{memory->data, memory->compressed_size}, {}};
        }
        return memory->stream != nullptr
                   ? memory->stream->stream.read(memory->stream->source, destination, count, handle->position)
                   : 0;
    }
    std::memcpy(destination, memory->data + handle->position, count);
    return count;
}

uint32_t cf_memory_write(cf_handle* handle, const void* source, uint32_t count)
{
    cf_memory_handle* memory = memory_of(handle);
    if (memory->compressed)
    {
        return 0;
    }
    uint64_t end = static_cast<uint64_t>(handle->position) + count;
    if (end > handle->capacity)
    {
        uint32_t capacity = 0;
        if ((handle->flags & CF_FLAG_CALLER_BLOCK) != 0 || !grown_capacity(handle->capacity, end, &capacity))
        {
            handle->error = CF_ERROR_WRITE;
            return 0;
        }
        void* grown = std::realloc(memory->data, capacity);
        if (grown == nullptr)
        {
            handle->error = CF_ERROR_WRITE;
            return 0;
        }
        memory->data = static_cast<uint8_t*>(grown);
        memory->size = capacity;
        handle->capacity = capacity;
    }
    // A seek past the end leaves a gap; in the library's own block it reads as zeros, as on disk,
    // not as whatever the heap held there. The caller's block keeps the caller's bytes.
    if (handle->position > handle->size && (handle->flags & CF_FLAG_CALLER_BLOCK) == 0)
    {
        std::memset(memory->data + handle->size, 0, handle->position - handle->size);
    }
    std::memcpy(memory->data + handle->position, source, count);
    return count;
}

void cf_memory_close(cf_handle* handle)
{
    cf_memory_handle* memory = memory_of(handle);
    // The library's own block goes back whatever the mode: a block allocated for a read-only
    // memory file would otherwise never be freed.
    if ((handle->flags & CF_FLAG_CALLER_BLOCK) == 0)
    {
        std::free(memory->data);
    }
    cf_give_back_memory_handle(memory);
}

void cf_memory_end_stream(cf_memory_handle* memory)
{
    delete memory->stream;
    memory->stream = nullptr;
}
