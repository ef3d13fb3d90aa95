#include "platform/vmem.h"

#include "platform/common/refusals.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels answer EINVAL
#endif

namespace platform
{
void* vmem_reserve(size_t bytes)
{
    void* start = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return start == MAP_FAILED ? nullptr : start;
}

bool vmem_commit(void* address, size_t bytes)
{
    if (!refusals::commit_allowed())
    {
        return false;
    }
    return ::mprotect(address, bytes, PROT_READ | PROT_WRITE) == 0;
}

bool vmem_decommit(void* address, size_t bytes)
{
    // The pages go back to the system; the next touch after a commit reads zeros.
    if (::madvise(address, bytes, MADV_DONTNEED) != 0)
    {
        return false;
    }
    return ::mprotect(address, bytes, PROT_NONE) == 0;
}

bool vmem_release(void* address, size_t bytes)
{
    return ::munmap(address, bytes) == 0;
}

bool vmem_prefault(void* address, size_t bytes)
{
    // One call maps every page, where each first touch would trap into the system on its own
    // (a fault costs several times what zeroing the page does). Older kernels refuse the advice.
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    uintptr_t first = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(address) + bytes + page - 1) & ~(page - 1);
    if (bytes == 0)
    {
        return true;
    }
    return ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
}

} // namespace platform
