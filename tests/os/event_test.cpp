/*
 * Checks that timed waits on an event report a timeout or a wake-up, that an automatically
 * resetting event lets one wait through per set while a manual one stays set until reset, and that
 * a thread's entry has run when a join returns. Each test builds its own events, so no state
 * passes between tests.
 */
#include "os/sync_event.h"
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

TEST(PlatformEvent, WaitOnUnsetEventTimesOut)
{
    platform::event never(false, false);
    EXPECT_FALSE(never.wait(20));
    EXPECT_FALSE(never.wait(0));
}

TEST(PlatformEvent, AutoResetReleasesOneWaitThenClears)
{
    platform::event auto_reset(false, true);
    EXPECT_TRUE(auto_reset.wait(0));
    EXPECT_FALSE(auto_reset.wait(0));

    platform::event manual(true, true);
    EXPECT_TRUE(manual.wait(0));
    EXPECT_TRUE(manual.wait(0));
    manual.reset();
    EXPECT_FALSE(manual.wait(0));
}

TEST(PlatformEvent, SetWakesWaiterOnAnotherThread)
{
    platform::event go(false, false);
    std::atomic<bool> woke{false};
    // set() may run before this wait begins, so the event has to keep the signal until it is
    // consumed.
    std::thread waiter([&] { woke = go.wait(platform::WAIT_FOREVER); });
    go.set();
    waiter.join();
    EXPECT_TRUE(woke);
}

TEST(SyncEvent, NeverSetTimesOutAndSetIsConsumedByOneWait)
{
    sync_event never(false, false);
    EXPECT_TRUE(never.valid());
    EXPECT_FALSE(never.wait(20));

    sync_event once(false, false);
    std::thread setter([&] { once.set(); });
    EXPECT_TRUE(once.wait(SYNC_EVENT_INFINITE));
    setter.join();
    EXPECT_FALSE(once.wait(0));
}

TEST(PlatformThread, StartRunsEntryAndJoinWaits)
{
    int ran = 0;
    platform::thread_handle* thread =
        platform::thread_start([](void* arg) { *static_cast<int*>(arg) = 7; }, &ran);
    ASSERT_NE(thread, nullptr);
    platform::thread_join(thread);
    EXPECT_EQ(ran, 7);
    EXPECT_NE(platform::current_thread_id(), 0u);
}

} // namespace
