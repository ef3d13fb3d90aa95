#include "platform/time.h"

#include "platform/win32/win32_handle.h"

#include <intrin.h>

namespace platform
{

uint64_t performance_counter()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<uint64_t>(now.QuadPart);
}

uint64_t performance_frequency()
{
    // Fixed at boot: asked once.
    static const uint64_t frequency = []
    {
        LARGE_INTEGER ticks;
        QueryPerformanceFrequency(&ticks);
        return static_cast<uint64_t>(ticks.QuadPart);
    }();
    return frequency;
}

uint64_t timestamp_counter()
{
    return __rdtsc();
}

} // namespace platform
