/*
 * Implements private heaps on top of malloc by recording each block in a map under the heap's
 * mutex, and aligned blocks with posix_memalign and no record. Looking a block up in the map
 * before touching it is what lets resize, free and size calls turn away addresses the heap does
 * not own. Allocations and resizes first ask the refusal switch, so tests can make either kind
 * fail.
 */
#include "platform/heap.h"

#include "platform/common/heap_common.h"
#include "platform/common/refusals.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <map>
#include <mutex>
#include <new>

namespace platform
{

// The live blocks by start address, with their requested sizes. Only the heap's own calls
// touch the map, under its mutex.
struct heap
{
    std::mutex mutex;
    std::map<const void*, size_t> blocks;
};

heap* heap_create()
{
    return new (std::nothrow) heap();
}

bool heap_destroy(heap* h)
{
    if (h == nullptr)
    {
        return false;
    }
    // The mutex is not taken, and it goes away with the heap, so no other thread may still be
    // using h.
    for (auto& entry : h->blocks)
    {
        std::free(const_cast<void*>(entry.first));
    }
    delete h;
    return true;
}

void* heap_alloc(heap* h, size_t bytes)
{
    if (!refusals::allocation_allowed())
    {
        return nullptr;
    }
    // Zero bytes become one because malloc(0) may return null, which callers would take for out of
    // memory.
    void* block = std::malloc(bytes != 0 ? bytes : 1);
    if (block == nullptr)
    {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(h->mutex);
    try
    {
        h->blocks.emplace(block, bytes);
    }
    catch (const std::bad_alloc&)
    {
        // Without a record no later call could free this block, so it is given back at once.
        std::free(block);
        return nullptr;
    }
    return block;
}

void* heap_realloc(heap* h, void* block, size_t bytes)
{
    // The lock spans both the realloc and the re-keying. Once realloc moves the block, another
    // thread's malloc can receive the old address, and its emplace must wait until that key is
    // gone.
    std::lock_guard<std::mutex> guard(h->mutex);
    auto found = h->blocks.find(block);
    // The look-up comes first, so an unknown block does not use up one of the successes a test has
    // granted.
    if (found == h->blocks.end() || !refusals::allocation_allowed())
    {
        return nullptr;
    }
    // A size of 0 could make realloc free the block while the map still lists it, hence at least
    // 1.
    void* moved = std::realloc(block, bytes != 0 ? bytes : 1);
    if (moved == nullptr)
    {
        return nullptr;
    }
    // Re-keying the node needs no allocation, so this cannot fail half-way.
    auto node = h->blocks.extract(found);
    node.key() = moved;
    node.mapped() = bytes;
    h->blocks.insert(std::move(node));
    return moved;
}

bool heap_free(heap* h, void* block)
{
    std::lock_guard<std::mutex> guard(h->mutex);
    // A foreign, null or already freed address erases nothing and never reaches free.
    if (h->blocks.erase(block) == 0)
    {
        return false;
    }
    std::free(block);
    return true;
}

size_t heap_block_size(heap* h, const void* block)
{
    std::lock_guard<std::mutex> guard(h->mutex);
    if (h->blocks.count(block) == 0)
    {
        return HEAP_NO_BLOCK;
    }
    return ::malloc_usable_size(const_cast<void*>(block));
}

void* heap_find_block(heap* h, const void* address)
{
    std::lock_guard<std::mutex> guard(h->mutex);
    // Extents are usable sizes, the same measure heap_block_size gives.
    return heap_detail::block_holding(h->blocks, address,
                                      [](const auto& entry)
                                      { return ::malloc_usable_size(const_cast<void*>(entry.first)); });
}

void* aligned_alloc_block(size_t bytes, size_t alignment)
{
    // posix_memalign rejects alignments below pointer size.
    if (alignment < sizeof(void*))
    {
        alignment = sizeof(void*);
    }
    void* block = nullptr;
    if (!refusals::allocation_allowed())
    {
        return nullptr;
    }
    if (::posix_memalign(&block, alignment, bytes != 0 ? bytes : 1) != 0)
    {
        return nullptr;
    }
    return block;
}

void* aligned_realloc_block(void* block, size_t bytes, size_t alignment)
{
    if (block == nullptr)
    {
        return aligned_alloc_block(bytes, alignment);
    }
    // realloc keeps only the run time's own alignment, so larger ones take a fresh block.
    if (alignment <= alignof(std::max_align_t))
    {
        if (!refusals::allocation_allowed())
        {
            return nullptr;
        }
        return std::realloc(block, bytes != 0 ? bytes : 1);
    }
    // The old block is released only after the copy, so a refusal here leaves it untouched.
    void* moved = aligned_alloc_block(bytes, alignment);
    if (moved == nullptr)
    {
        return nullptr;
    }
    size_t old_size = aligned_block_size(block);
    // The smaller size bounds the copy: going from 200 usable bytes to 50 copies 50, and going
    // from 200 to 400 copies 200.
    std::memcpy(moved, block, old_size < bytes ? old_size : bytes);
    std::free(block);
    return moved;
}

void aligned_free_block(void* block)
{
    std::free(block);
}

size_t aligned_block_size(const void* block)
{
    return block != nullptr ? ::malloc_usable_size(const_cast<void*>(block)) : 0;
}

} // namespace platform
