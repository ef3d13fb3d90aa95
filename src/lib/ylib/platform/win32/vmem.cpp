#include "platform/vmem.h"

#include "platform/common/refusals.h"
#include "platform/win32/win32_handle.h"

namespace platform
{
void* vmem_reserve(size_t bytes)
{
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
}

bool vmem_commit(void* address, size_t bytes)
{
    if (!refusals::commit_allowed())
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

} // namespace platform
