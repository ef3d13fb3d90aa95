// The memory figures of the machine and the process, in bytes.
//
// total_virtual is the address space the process may use: the address-space limit when one is
// set, otherwise the size of the user address space. Callers that keep 32-bit figures cap them
// (memory_status_low32), so a large figure becomes 0xFFFFFFFF, never 0.
#pragma once

#include <cstdint>

namespace platform
{

struct memory_status
{
    uint64_t total_physical;
    uint64_t avail_physical;
    uint64_t total_virtual;
    uint64_t avail_virtual;
};

// Fills every field; figures the system does not give are 0 (total_virtual never is).
memory_status get_memory_status();

// A figure as a 32-bit value: capped at 0xFFFFFFFF.
inline uint32_t memory_status_low32(uint64_t figure)
{
    return figure > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(figure);
}

} // namespace platform
