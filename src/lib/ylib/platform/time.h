// Clocks for timing and profiling.
#pragma once

#include <cstdint>

namespace platform
{

// A monotonic high-resolution counter and its ticks per second (the counter counts
// nanoseconds here, so the frequency is 1000000000).
uint64_t performance_counter();
uint64_t performance_frequency();

// The processor's cycle counter where there is one to read without a system call (the
// time-stamp counter on x86-64, the virtual counter on arm64); the performance counter otherwise.
uint64_t timestamp_counter();

} // namespace platform
