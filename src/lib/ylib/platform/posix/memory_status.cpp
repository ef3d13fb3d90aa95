/*
 * Gathers physical memory figures from sysinfo and works out the virtual ones from an address
 * space size less what the process already uses. A source that fails does not stop the rest:
 * physical figures stay zero, and an unknown process size counts as zero.
 */
#include "platform/memory_status.h"

#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/sysinfo.h>

namespace platform
{
namespace
{

// The user half of a 48-bit address space, the usual size on x86-64 and arm64.
constexpr uint64_t USER_ADDRESS_SPACE = 1ull << 47;

// VmSize of /proc/self/status, in bytes; 0 when unknown.
uint64_t process_virtual_size()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
    {
        return 0;
    }
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof(line), status) != nullptr)
    {
        if (std::sscanf(line, "VmSize: %llu kB", &kib) == 1)
        {
            break;
        }
    }
    std::fclose(status);
    return static_cast<uint64_t>(kib) * 1024u;
}

} // namespace

memory_status get_memory_status()
{
    memory_status status{};
    struct sysinfo info;
    if (::sysinfo(&info) == 0)
    {
        status.total_physical = static_cast<uint64_t>(info.totalram) * info.mem_unit;
        status.avail_physical = static_cast<uint64_t>(info.freeram + info.bufferram) * info.mem_unit;
    }
    status.total_virtual = USER_ADDRESS_SPACE;
    struct rlimit limit;
    // Only a finite, nonzero limit replaces the default address space size.
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur != 0)
    {
        status.total_virtual = static_cast<uint64_t>(limit.rlim_cur);
    }
    uint64_t in_use = process_virtual_size();
    // With a 4 GiB limit and 1 GiB in use, 3 GiB remain; use at or above the total gives 0 instead
    // of wrapping around.
    status.avail_virtual = in_use < status.total_virtual ? status.total_virtual - in_use : 0;
    return status;
}

} // namespace platform
