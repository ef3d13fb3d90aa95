/*
 * Reads a nanosecond monotonic clock, with its fixed frequency, and a cheaper raw processor
 * counter where the architecture has one.
 */
#include "platform/time.h"

#include <time.h>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace platform
{

uint64_t performance_counter()
{
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t performance_frequency()
{
    return 1000000000ull;
}

// The ticks have their own rate, so performance_frequency converts them only in the fallback case.
uint64_t timestamp_counter()
{
#if defined(__x86_64__)
    return __rdtsc();
#elif defined(__aarch64__)
    uint64_t value;
    asm volatile("mrs %0, cntvct_el0" : "=r"(value));
    return value;
#else
    return performance_counter();
#endif
}

} // namespace platform
