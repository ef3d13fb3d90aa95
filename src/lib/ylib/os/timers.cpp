#include "os/timers.h"

#include "platform/detached_program.h"
#include "platform/time.h"

#include <mutex>

timer_state Timer_state{};
std::atomic<bool> Profiler_enabled{false};
thread_local profile_context* Profile_thread_context = nullptr;

// What the test stand-in keeps as a thread's profiling context: only that it has one.
struct profile_context
{
    profile_marker_observer observer;
};

namespace
{

constexpr unsigned CALIBRATION_PAUSE_MS = 20;
profile_context Test_context{nullptr};
std::once_flag Calibrated;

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
    // The tick period is left to timers_tick_period: calibrating it here would make every start
    // of the library wait.
}

float timers_tick_period()
{
    std::call_once(Calibrated,
                   []
                   {
                       // Both counters are read together at the two ends of the pause, so the
                       // period holds however long the pause really lasted.
                       uint64_t ticks = platform::timestamp_counter();
                       uint64_t counted = platform::performance_counter();
                       platform::sleep_milliseconds(CALIBRATION_PAUSE_MS);
                       ticks = platform::timestamp_counter() - ticks;
                       counted = platform::performance_counter() - counted;
                       double seconds = static_cast<double>(counted) /
                                        static_cast<double>(platform::performance_frequency());
                       Timer_state.tick_period =
                           ticks != 0 ? static_cast<float>(seconds / static_cast<double>(ticks)) : 0;
                   });
    return Timer_state.tick_period;
}

void profile_observe_for_tests(profile_marker_observer observer)
{
    Test_context.observer = observer;
    Profile_thread_context = observer != nullptr ? &Test_context : nullptr;
    Profiler_enabled.store(observer != nullptr, std::memory_order_relaxed);
}

// The only profiler here is the test stand-in; with the switch off these are never reached.
void profile_marker::begin()
{
    active_ = true;
    (void)flags_;
    if (Profile_thread_context->observer != nullptr)
    {
        Profile_thread_context->observer(name_, true);
    }
}

void profile_marker::end()
{
    active_ = false;
    if (Profile_thread_context != nullptr && Profile_thread_context->observer != nullptr)
    {
        Profile_thread_context->observer(name_, false);
    }
}
