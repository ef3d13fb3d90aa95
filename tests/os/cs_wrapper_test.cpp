#include "os/cs_wrapper.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

// Built before any constructor runs: a static constructor elsewhere may take it early.
constinit cs_wrapper Static_lock{0};

TEST(CsWrapper, OwningThreadMayEnterAgain)
{
    Static_lock.enter();
    Static_lock.enter();
    Static_lock.leave();
    Static_lock.leave();

    // Once fully left, another thread can take it.
    bool entered = false;
    std::thread other(
        [&]
        {
            cs_scope hold(Static_lock);
            entered = true;
        });
    other.join();
    EXPECT_TRUE(entered);
}

TEST(CsWrapper, ExcludesOtherThreads)
{
    cs_wrapper lock(0);
    long counter = 0;
    auto work = [&]
    {
        for (int i = 0; i < 100000; ++i)
        {
            cs_scope hold(lock);
            long seen = counter;
            counter = seen + 1;
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 200000);
}

} // namespace
