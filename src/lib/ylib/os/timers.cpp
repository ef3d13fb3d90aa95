#include "os/timers.h"

#include "platform/time.h"

timer_state Timer_state{};
bool Profiler_enabled = false;
thread_local profile_context* Profile_thread_context = nullptr;

namespace
{

int32_t significant_bits(uint64_t value)
{
    int32_t bits = 0;
    while (value != 0)
    {
        ++bits;
        value >>= 1;
    }
    return bits;
}

} // namespace

void timers_init()
{
    if (Timer_state.started)
    {
        return;
    }
    Timer_state.started = true;
    Timer_state.start_count = platform::performance_counter();
    Timer_state.counter_frequency = platform::performance_frequency();
    int32_t excess = significant_bits(Timer_state.counter_frequency) - 32;
    Timer_state.coarse_shift = excess > 0 ? (excess < 2 ? excess : 2) : 0;
    Timer_state.fine_shift = excess > 0 ? (excess < 5 ? excess : 5) : 0;
    // The time-stamp counter's tick period is not calibrated: measuring it takes a pause of half
    // a second at every start, and nothing reads it.
}

// The profiler that would record here is never part of this system; with the switch off these
// are never reached.
void profile_marker::begin()
{
    active_ = true;
    (void)name_;
    (void)flags_;
}

void profile_marker::end()
{
    active_ = false;
}
