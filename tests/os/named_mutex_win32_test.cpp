// The Windows rows of the named mutex: the system's own named mutex ("ZOR_UI" as the log window
// uses it), held by its owner, recursive for it, and refused to every other holder of the name
// at once, in this process as in another.
#include "os/named_mutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <windows.h>

namespace
{

TEST(named_mutex_win32, one_owner_at_a_time_recursive_for_it)
{
    named_mutex first("ZOR_UI");
    named_mutex second("ZOR_UI");
    ASSERT_EQ(first.lock(false), NAMED_MUTEX_WAIT_OBJECT_0);
    ASSERT_EQ(first.lock(false), NAMED_MUTEX_WAIT_OBJECT_0) << "the owner may lock again";
    uint32_t other_thread = NAMED_MUTEX_WAIT_FAILED;
    std::thread([&] { other_thread = second.lock(false); }).join();
    EXPECT_EQ(other_thread, NAMED_MUTEX_WAIT_TIMEOUT) << "another holder of the name is refused at once";
    // It is the system's mutex of that name, which another process opens as well.
    HANDLE seen = OpenMutexA(SYNCHRONIZE, FALSE, "ZOR_UI");
    ASSERT_NE(seen, nullptr);
    CloseHandle(seen);
    first.unlock();
    std::thread([&] { other_thread = second.lock(false); }).join();
    EXPECT_EQ(other_thread, NAMED_MUTEX_WAIT_TIMEOUT) << "one unlock of two holds keeps it";
    first.unlock();
    std::thread(
        [&]
        {
            other_thread = second.lock(false);
            second.unlock();
        })
        .join();
    EXPECT_EQ(other_thread, NAMED_MUTEX_WAIT_OBJECT_0);
}

} // namespace
