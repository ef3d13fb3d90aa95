#include "platform/common/refusals.h"

#include "platform/heap.h"
#include "platform/vmem.h"

#include <atomic>

namespace platform
{
namespace
{

// Lets the next `left` requests through and refuses every later one; a negative count never
// refuses. Constant-initialised, so it works before any start-up code ran.
class countdown
{
public:
    bool allowed()
    {
        int left = left_.load(std::memory_order_relaxed);
        while (left >= 0)
        {
            if (left == 0)
            {
                return false;
            }
            if (left_.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            {
                return true;
            }
        }
        return true;
    }

    void set(int successes) { left_.store(successes, std::memory_order_relaxed); }

private:
    std::atomic<int> left_{-1};
};

countdown Allocations;
countdown Commits;

} // namespace

bool refusals::allocation_allowed()
{
    return Allocations.allowed();
}

bool refusals::commit_allowed()
{
    return Commits.allowed();
}

void heap_fail_after(int successes)
{
    Allocations.set(successes);
}

void vmem_fail_commits_after(int successes)
{
    Commits.set(successes);
}

} // namespace platform
