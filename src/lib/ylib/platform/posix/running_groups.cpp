#include "platform/posix/running_groups.h"

#include <atomic>
#include <signal.h>

namespace platform::posix
{
namespace
{

// More than the source control layer ever runs at once (it refuses a thirty-first child).
constexpr int GROUPS_MAX = 64;

// 0 is a free place. Lock-free atomics, so that a signal handler reads them safely.
std::atomic<int> Running_groups[GROUPS_MAX];
static_assert(std::atomic<int>::is_always_lock_free);

} // namespace

void running_group_add(int process)
{
    for (std::atomic<int>& place : Running_groups)
    {
        int free = 0;
        if (place.compare_exchange_strong(free, process))
        {
            return;
        }
    }
}

void running_group_remove(int process)
{
    for (std::atomic<int>& place : Running_groups)
    {
        int listed = process;
        if (place.compare_exchange_strong(listed, 0))
        {
            return;
        }
    }
}

void running_groups_signal(int signal_number)
{
    for (const std::atomic<int>& place : Running_groups)
    {
        int process = place.load();
        if (process > 0)
        {
            ::kill(-process, signal_number);
        }
    }
}

} // namespace platform::posix
