#include "platform/vmem.h"

#include "platform/win32/win32_handle.h"

#include <atomic>

namespace platform
{
namespace
{

std::atomic<int> Commits_left{-1};

bool commit_allowed()
{
    int left = Commits_left.load(std::memory_order_relaxed);
    while (left >= 0)
    {
        if (left == 0)
        {
            return false;
        }
        if (Commits_left.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
        {
            return true;
        }
    }
    return true;
}

} // namespace

void* vmem_reserve(size_t bytes)
{
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
}

bool vmem_commit(void* address, size_t bytes)
{
    if (!commit_allowed())
    {
        return false;
    }
    return VirtualAlloc(address, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

bool vmem_decommit(void* address, size_t bytes)
{
    // Decommitted pages are given back and inaccessible; a later commit sees fresh zero pages.
    return VirtualFree(address, bytes, MEM_DECOMMIT) != 0;
}

bool vmem_release(void* address, size_t)
{
    // A reservation is released whole, from its start, with a size of 0.
    return VirtualFree(address, 0, MEM_RELEASE) != 0;
}

bool vmem_prefault(void* address, size_t bytes)
{
    // The system has no call that makes committed pages present for writing in one step (a
    // prefetch only reads them in); each page comes on its first touch, as the header allows.
    (void)address;
    return bytes == 0;
}

void vmem_fail_commits_after(int successes)
{
    Commits_left.store(successes, std::memory_order_relaxed);
}

} // namespace platform
