// The base of the heap memory managers: allocators that free and resize single blocks.
//
// What the base answers for both managers (the concrete classes supply the rest):
//
// | operation                                           | answer                                |
// |-----------------------------------------------------|---------------------------------------|
// | private_acquire                                     | true (records the owner unless thread |
// |                                                     | locking was disabled)                 |
// | private_release_all                                 | private_clear                         |
// | private_get_alignment, private_alloc_all,           | not supported: report through         |
// | private_pad_to_page, private_release_bytes,         | y_error_report (memory/y_memmgr_base),|
// | private_mark, private_restore_to_mark,              | then 0, null or false                 |
// | private_attach_gpu_pool, private_get_gpu_pool,      |                                       |
// | private_can_alloc_split                             |                                       |
//
// Managers take no lock of their own: the heaps beneath are safe for concurrent use and the
// byte counters are atomic, so one manager may serve several threads at once.
#pragma once

#include "memory/y_allocator.h"

#include <atomic>

class y_memmgr_base : public y_allocator
{
public:
    bool private_acquire() override;
    bool private_release_all(const char* file = nullptr, int line = 0) override;
    void private_set_owner_thread() override;
    size_t private_get_alignment() override;
    void* private_alloc_all(size_t alignment, const char* file = nullptr, int line = 0) override;
    bool private_pad_to_page(size_t page_size, const char* file = nullptr, int line = 0) override;
    bool private_release_bytes(size_t count, const char* file = nullptr, int line = 0) override;
    size_t private_mark() override;
    bool private_restore_to_mark(size_t offset, const char* file = nullptr, int line = 0) override;
    // Sets thread_locking_disabled.
    void private_disable_thread_locking() override;
    void private_attach_gpu_pool(y_allocator* pool) override;
    y_allocator* private_get_gpu_pool() override;
    bool private_can_alloc_split(size_t size_a, size_t size_b, size_t alignment_a,
                                 size_t alignment_b) override;
    ~y_memmgr_base() override = default;

    bool thread_locking_disabled = false;

protected:
    y_memmgr_base(const char* manager_name, uint32_t manager_flags) : y_allocator(manager_name, manager_flags)
    {
    }
};

// Counter helpers of the managers: lock-free, exact under concurrent use.
inline void memmgr_raise_high_water(std::atomic<size_t>& high_water, size_t value)
{
    size_t seen = high_water.load(std::memory_order_relaxed);
    while (seen < value && !high_water.compare_exchange_weak(seen, value, std::memory_order_relaxed))
    {
    }
}

// Adds a signed change (new size minus old size) to a counter; answers the new value.
inline size_t memmgr_adjust(std::atomic<size_t>& counter, size_t old_size, size_t new_size)
{
    if (new_size >= old_size)
    {
        return counter.fetch_add(new_size - old_size, std::memory_order_relaxed) + (new_size - old_size);
    }
    return counter.fetch_sub(old_size - new_size, std::memory_order_relaxed) - (old_size - new_size);
}
