// A heap manager over aligned blocks of the process heap (alignment max(a, 4)), measured by the
// run time's usable-size query. No header of its own.
//
// | operation                  | answers                                                          |
// |----------------------------|------------------------------------------------------------------|
// | private_alloc(n, a)        | the block, null when the run time refuses (no report)            |
// | private_realloc(u, n, a)   | the resized block; null when refused (u stays valid); null u:    |
// |                            | private_alloc                                                    |
// | private_free(u)            | nothing for null                                                 |
// | private_contains           | true for every address                                           |
// | private_get_base           | 0 after its report                                               |
// | private_clear              | true after its report; frees nothing                             |
// | private_get_space_free     | Total_virtual - used                                             |
//
// The destructor only leaves Allocator_list: blocks still live stay allocated.
#pragma once

#include "memory/y_memmgr_base.h"

class system_memmgr : public y_memmgr_base
{
public:
    system_memmgr(const char* manager_name, uint32_t manager_flags);
    ~system_memmgr() override = default;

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
    std::atomic<size_t> high_water{0};
    std::atomic<size_t> used{0};
};
