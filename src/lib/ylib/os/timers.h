// The library's time base and its scoped profiling markers.
//
// timers_init records the performance counter and its frequency once per process. Markers
// bracket work on the file layer's hot paths for a profiler; that profiler is never switched on
// here, so a marker costs one test of a global switch and a thread-local pointer.
//
// The time-stamp counter's tick period is calibrated when first asked for (timers_tick_period),
// not by timers_init: measuring it takes a pause, and nothing in a tool's run needs it.
#pragma once

#include <atomic>
#include <cstdint>

struct timer_state
{
    bool started;
    uint64_t start_count;
    uint64_t counter_frequency;
    int32_t coarse_shift; // bit length of the frequency minus 32, at most 2; 0 when it fits 32 bits
    int32_t fine_shift;   // the same difference, at most 5
    float tick_period;    // seconds per time-stamp counter tick; 0 until timers_tick_period
};

extern timer_state Timer_state;

// Once per process; later calls return at once.
void timers_init();

// Seconds per time-stamp counter tick, measured against the performance counter over a short
// pause the first time it is asked for (by one thread; the others wait) and stored in
// Timer_state.tick_period.
float timers_tick_period();

struct profile_context;

// The profiler's switch and the calling thread's context; both stay off in this system.
extern std::atomic<bool> Profiler_enabled;
extern thread_local profile_context* Profile_thread_context;

// Test-only: a stand-in for the profiler that is told of every marker's begin and end on the
// calling thread; null switches profiling off again.
using profile_marker_observer = void (*)(const char* name, bool begin);
void profile_observe_for_tests(profile_marker_observer observer);

class profile_marker
{
public:
    profile_marker(const char* name, uint32_t flags) : name_(name), flags_(flags)
    {
        if (Profiler_enabled.load(std::memory_order_relaxed) && Profile_thread_context != nullptr)
        {
            begin();
        }
    }
    ~profile_marker()
    {
        if (active_)
        {
            end();
        }
    }
    profile_marker(const profile_marker&) = delete;
    profile_marker& operator=(const profile_marker&) = delete;

private:
    void begin();
    void end();

    const char* name_;
    uint32_t flags_;
    bool active_ = false;
};
