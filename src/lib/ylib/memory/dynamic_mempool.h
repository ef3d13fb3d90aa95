// A heap manager over a private heap of its own, freeing and resizing single blocks.
//
// Block layout: a request for n bytes at alignment a (below 4 raised to 4) takes one heap block
// of n + a bytes rounded up to 8. At the first position p where p + 4 is a multiple of a lies a
// 4-byte header holding p; the caller's block starts behind it, at p + 4. A header of -1 marks a
// block that was freed or is being resized.
//
// | operation                   | answers                                                         |
// |-----------------------------|-----------------------------------------------------------------|
// | private_alloc(n, a)         | the caller's block; null when the heap refuses (no report)      |
// | private_free(u)             | null: nothing; a block that is not live ("already freed?"):     |
// |                             | report, nothing changes                                         |
// | private_realloc(u, n, a)    | u when its heap block already holds n bytes behind u; otherwise |
// |                             | the block resized (it may move). Null when the heap refuses (u  |
// |                             | stays valid) or after the "previoulsy freed?" report            |
// | private_get_size(u)         | size of the whole heap block; 0 for null or a block not live    |
// | private_clear()             | every block gone, a fresh heap; used 0, high water kept         |
// | private_release_all()       | every block gone and no heap: allocations answer null until the |
// |                             | next clear                                                      |
// | private_get_space_free/max  | Total_virtual (the process's address space, 32-bit, capped)     |
//
// The header is checked against the heap's own record of live blocks before it is read, so a
// double free or a foreign address is reported without touching freed memory.
#pragma once

#include "memory/y_memmgr_base.h"

namespace platform
{
struct heap;
}

class dynamic_mempool : public y_memmgr_base
{
public:
    dynamic_mempool();
    explicit dynamic_mempool(const char* manager_name);
    ~dynamic_mempool() override;

    bool private_acquire() override;
    void* private_get_base() override;
    bool private_contains(const void* address) override;
    bool private_is_mempool() override;
    bool private_can_free() override;
    bool private_can_realloc() override;
    bool private_can_split() override;
    size_t private_get_space_free() override;
    size_t private_get_space_used() override;
    size_t private_get_high_water() override;
    size_t private_get_space_max() override;
    size_t private_get_overhead() override;
    size_t private_get_largest_free() override;
    bool private_can_alloc(size_t size, size_t alignment) override;
    void* private_alloc(size_t size, size_t alignment, const char* file = nullptr, int line = 0) override;
    void* private_extend(void* address, size_t new_size, size_t alignment, const char* file = nullptr,
                         int line = 0) override;
    bool private_clear(const char* file = nullptr, int line = 0) override;
    bool private_release_all(const char* file = nullptr, int line = 0) override;
    void private_set_owner_thread() override;
    size_t private_get_size(const void* address) override;
    void* private_realloc(void* address, size_t size, size_t alignment, const char* file = nullptr,
                          int line = 0) override;
    void private_free(void* address, const char* file = nullptr, int line = 0) override;
    bool private_is_valid() override;

    // --- fields, in order ------------------------------------------------------------------
    platform::heap* heap = nullptr;
    std::atomic<size_t> used{0};
    std::atomic<size_t> high_water{0};

private:
    void create_heap();
    // The heap block behind a caller's address, after checking it is live and its header
    // points back at its start; null otherwise.
    char* heap_block_of(const void* address);
};

// The process's address space as the managers count it: the low 32 bits of the system's
// figure, capped at 0xFFFFFFFF, never 0. Read once.
size_t memmgr_total_virtual();
