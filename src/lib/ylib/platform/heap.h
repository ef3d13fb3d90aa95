// Private heaps and aligned blocks of the process heap.
//
// A private heap is a thread-safe set of blocks: every block it hands out is recorded in it,
// so it can say whether an address is one of its live blocks, and destroying the heap frees
// every block still in it at once. Sizes are the run time's usable sizes (at least what was
// asked for).
//
// | call                          | answers                                                        |
// |-------------------------------|----------------------------------------------------------------|
// | heap_create()                 | a new empty heap, null when the system refuses                 |
// | heap_alloc(h, n)              | a 16-aligned block of at least n bytes, null when out of memory|
// | heap_realloc(h, block, n)     | the block resized (it may move, contents kept); null when out  |
// |                               | of memory or block is not live in h (block then stays valid)   |
// | heap_free(h, block)           | true when block was live in h and is now gone; false otherwise |
// | heap_block_size(h, block)     | usable size of a live block of h; HEAP_NO_BLOCK otherwise      |
// | heap_find_block(h, address)   | start of the live block of h that holds address, else null     |
// | heap_destroy(h)               | frees every block and the heap; false for null                 |
#pragma once

#include <cstddef>

namespace platform
{

struct heap;

constexpr size_t HEAP_NO_BLOCK = ~static_cast<size_t>(0);

heap* heap_create();
bool heap_destroy(heap* h);
void* heap_alloc(heap* h, size_t bytes);
void* heap_realloc(heap* h, void* block, size_t bytes);
bool heap_free(heap* h, void* block);
size_t heap_block_size(heap* h, const void* block);
void* heap_find_block(heap* h, const void* address);

// Blocks of the process heap with an alignment (a power of two, at least pointer size is
// used). aligned_realloc keeps the contents and the alignment; on failure the old block stays.
void* aligned_alloc_block(size_t bytes, size_t alignment);
void* aligned_realloc_block(void* block, size_t bytes, size_t alignment);
void aligned_free_block(void* block);
size_t aligned_block_size(const void* block);

// For tests of the out-of-memory paths: the next `successes` allocations and resizes (of private
// heaps and aligned blocks alike) work, every later one is refused, until the switch is set to
// a negative value (the default: never refuse).
void heap_fail_after(int successes);

} // namespace platform
