#include "platform/heap.h"

#include "platform/common/heap_common.h"

#include <atomic>

// The refusal switch of the out-of-memory tests, shared by every system's heaps.
namespace platform
{
namespace
{

std::atomic<int> Allocations_left{-1};

} // namespace

bool heap_detail::allocation_allowed()
{
    int left = Allocations_left.load(std::memory_order_relaxed);
    while (left >= 0)
    {
        if (left == 0)
        {
            return false;
        }
        if (Allocations_left.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
        {
            return true;
        }
    }
    return true;
}

void heap_fail_after(int successes)
{
    Allocations_left.store(successes, std::memory_order_relaxed);
}

} // namespace platform
