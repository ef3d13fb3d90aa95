/*
 * Checks the allocator of thread-local slots: the order in which indexes are handed out, the
 * separate pointers of each thread, and the assertions that stop misuse. The allocator's state
 * outlives a single test, so the fixture resets it before and after each one, and the tests can
 * count on indexes starting at 0.
 */
#include "os/dynamic_thread_local.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace
{

class DynamicTls : public ::testing::Test
{
protected:
    void SetUp() override { dynamic_tls_reset_for_tests(); }
    void TearDown() override { dynamic_tls_reset_for_tests(); }

    // Needs a freshly reset allocator, as it expects index i on call i. Being static, it can be
    // called from the captureless lambdas below.
    static void take_all()
    {
        for (int i = 0; i < MAX_YLIB_THREAD_LOCALS; ++i)
        {
            ASSERT_EQ(dynamic_tls_alloc(), i);
        }
    }
};

TEST_F(DynamicTls, HandsOutInOrderThenReusesLastFreedFirst)
{
    take_all();
    dynamic_tls_free(7);
    dynamic_tls_free(3);
    EXPECT_EQ(dynamic_tls_alloc(), 3);
    EXPECT_EQ(dynamic_tls_alloc(), 7);
}

TEST_F(DynamicTls, FreedIndexIsNotReusedWhileNewOnesRemain)
{
    EXPECT_EQ(dynamic_tls_alloc(), 0);
    EXPECT_EQ(dynamic_tls_alloc(), 1);
    dynamic_tls_free(0);
    EXPECT_EQ(dynamic_tls_alloc(), 2);
}

TEST_F(DynamicTls, EachThreadHasItsOwnPointers)
{
    int slot = dynamic_tls_alloc();
    int mine = 1;
    Ylib_dynamic_tls_array[slot] = &mine;
    // Starts non-null, so the null found later must have been read by the other thread.
    void* seen_by_other = &mine;
    std::thread other(
        [&]
        {
            seen_by_other = Ylib_dynamic_tls_array[slot];
            int theirs = 2;
            Ylib_dynamic_tls_array[slot] = &theirs;
            Ylib_dynamic_tls_array[slot] = nullptr;
        });
    other.join();
    EXPECT_EQ(seen_by_other, nullptr);
    EXPECT_EQ(Ylib_dynamic_tls_array[slot], &mine);
    // A slot must be null when it is freed, or the free asserts.
    Ylib_dynamic_tls_array[slot] = nullptr;
    dynamic_tls_free(slot);
}

using DynamicTlsDeathTest = DynamicTls;

TEST_F(DynamicTlsDeathTest, MisuseIsFatal)
{
    const char* prefix = "Assertion Failed! \\(";
    const char* file = "\\)\nFile: memory/dynamic_thread_local_memory - Line:[0-9]+\n";
    // Each misuse runs in a child process, so used-up slots do not reach the parent. Exit code 3
    // and the message are both required.
    auto expect_fatal = [&](void (*misuse)(), const char* condition)
    {
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                misuse();
            },
            ::testing::ExitedWithCode(3), std::string(prefix) + condition + file);
    };
    expect_fatal(
        []
        {
            take_all();
            dynamic_tls_alloc();
        },
        "!\"OOPS, ran out of dynamic tls slots, what are you DOING\\? bump YLIB_MAX_THREAD_LOCALS after "
        "talking to Dorrin.\"");
    expect_fatal([] { dynamic_tls_free(MAX_YLIB_THREAD_LOCALS); }, "ndx < MAX_YLIB_THREAD_LOCALS");
    expect_fatal(
        []
        {
            int slot = dynamic_tls_alloc();
            Ylib_dynamic_tls_array[slot] = &slot;
            dynamic_tls_free(slot);
        },
        "Ylib_dynamic_tls_array\\[ndx\\] == 0");
    expect_fatal(
        []
        {
            // Slot 5 is filled after its release, so the free passes and the next allocation,
            // which reuses 5, asserts.
            take_all();
            dynamic_tls_free(5);
            Ylib_dynamic_tls_array[5] = &Ylib_dynamic_tls_array;
            dynamic_tls_alloc();
        },
        "Ylib_dynamic_tls_array\\[this_ndx\\] == 0");
}

} // namespace
