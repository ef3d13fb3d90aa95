#include "platform/memory_status.h"

#include "platform/win32/win32_handle.h"

namespace platform
{

memory_status get_memory_status()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    memory_status figures{};
    if (GlobalMemoryStatusEx(&status))
    {
        figures.total_physical = status.ullTotalPhys;
        figures.avail_physical = status.ullAvailPhys;
        figures.total_virtual = status.ullTotalVirtual;
        figures.avail_virtual = status.ullAvailVirtual;
    }
    if (figures.total_virtual == 0)
    {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        figures.total_virtual = reinterpret_cast<uintptr_t>(system.lpMaximumApplicationAddress) -
                                reinterpret_cast<uintptr_t>(system.lpMinimumApplicationAddress);
    }
    return figures;
}

} // namespace platform
