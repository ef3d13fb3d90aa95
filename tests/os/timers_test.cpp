// The time base and the profiling markers: started once, a tick period that measures time,
// and markers that reach a profiler only while one is switched on for the thread.
#include "os/timers.h"
#include "platform/detached_program.h"
#include "platform/time.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

std::vector<std::string>& seen()
{
    static std::vector<std::string> events;
    return events;
}

void record(const char* name, bool begin)
{
    seen().push_back(std::string(begin ? "begin " : "end ") + name);
}

} // namespace

TEST(Timers, TheTimeBaseIsTakenOnceAndKeptByLaterStarts)
{
    timers_init();
    timer_state first = Timer_state;
    EXPECT_TRUE(first.started);
    EXPECT_EQ(first.counter_frequency, platform::performance_frequency());
    // A nanosecond counter needs 30 bits: it fits in 32, so neither shift is taken.
    EXPECT_EQ(first.coarse_shift, 0);
    EXPECT_EQ(first.fine_shift, 0);
    platform::sleep_milliseconds(2);
    timers_init();
    EXPECT_EQ(Timer_state.start_count, first.start_count);
}

TEST(Timers, TheTickPeriodTurnsCounterTicksIntoSeconds)
{
    float period = timers_tick_period();
    ASSERT_GT(period, 0.0f);
    EXPECT_EQ(Timer_state.tick_period, period);
    EXPECT_EQ(timers_tick_period(), period) << "measured once";
    uint64_t ticks = platform::timestamp_counter();
    uint64_t counted = platform::performance_counter();
    platform::sleep_milliseconds(50);
    ticks = platform::timestamp_counter() - ticks;
    double seconds = static_cast<double>(platform::performance_counter() - counted) /
                     static_cast<double>(platform::performance_frequency());
    EXPECT_NEAR(static_cast<double>(ticks) * period, seconds, seconds * 0.2);
}

TEST(Timers, MarkersReachTheProfilerOnlyWhileItIsOnForTheThread)
{
    seen().clear();
    {
        profile_marker off("before", 0);
    }
    profile_observe_for_tests(record);
    {
        profile_marker outer("outer", 0);
        profile_marker inner("inner", 0);
    }
    std::thread other([] { profile_marker elsewhere("other thread", 0); });
    other.join();
    profile_observe_for_tests(nullptr);
    {
        profile_marker after("after", 0);
    }
    EXPECT_EQ(seen(), (std::vector<std::string>{"begin outer", "begin inner", "end inner", "end outer"}));
}
