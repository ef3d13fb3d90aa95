/*
 * Checks a mutex shared between processes by name, using a forked child as the other owner. The
 * fixture first points XDG_RUNTIME_DIR at a private folder, so the lock files land there. A holder
 * then tries the lock in its child, reports the outcome through one pipe and sleeps on a second
 * until finish() lets it go. Meanwhile the parent tries its own lock on the same name, and after
 * finish() it can expect a mutex the child owned to be free again.
 */
#include "os/named_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Unique per test process, so parallel test runs never share a mutex.
std::string unique_name(const char* what)
{
    return std::string("ylib_test_") + what + "_" + std::to_string(getpid());
}

// A child process that owns the mutex until the parent tells it to go. Its end of the story is
// its exit status: 0 when it owned the mutex as asked.
class holder_process
{
public:
    explicit holder_process(const std::string& name, bool unlock_before_exit = true)
    {
        int to_child[2];
        int to_parent[2];
        EXPECT_EQ(pipe(to_child), 0);
        EXPECT_EQ(pipe(to_parent), 0);
        // The child gets copies of all four pipe ends, and each side closes the two it does not
        // use. Were the parent to keep its copy of to_parent[1], its read below would block
        // instead of returning 0 if the child died early. Holders are built while no other test
        // thread runs, because fork copies the calling thread alone.
        pid_ = fork();
        if (pid_ == 0)
        {
            close(to_child[1]);
            close(to_parent[0]);
            named_mutex mutex(name.c_str());
            char byte = mutex.lock(false) == NAMED_MUTEX_WAIT_OBJECT_0 ? 'y' : 'n';
            (void)!write(to_parent[1], &byte, 1);
            (void)!read(to_child[0], &byte, 1); // wait for the word to go
            if (unlock_before_exit)
            {
                mutex.unlock();
            }
            // Leaves without running destructors or exit handlers, so with unlock_before_exit
            // false neither unlock() nor the destructor of mutex has run. The status is 0 even if
            // the lock was refused; owns() carries that answer.
            _exit(0);
        }
        close(to_child[0]);
        close(to_parent[1]);
        go_ = to_child[1];
        char byte = 0;
        EXPECT_EQ(read(to_parent[0], &byte, 1), 1);
        close(to_parent[0]);
        owns_ = byte == 'y';
    }

    bool owns() const { return owns_; }

    // Tells the child to release and end; answers its exit status.
    int finish()
    {
        char byte = 'g';
        EXPECT_EQ(write(go_, &byte, 1), 1);
        close(go_);
        int status = 0;
        EXPECT_EQ(waitpid(pid_, &status, 0), pid_);
        // A child killed by a signal answers -1, which no exit status can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int go_ = -1;
    bool owns_ = false;
};

// Lock files go to a folder of the test's own, removed afterwards.
class NamedMutex : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::path(YLIB_TEST_BINARY_DIR) / ("named_mutex_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        had_old_ = old != nullptr;
        // Copied because the setenv below may invalidate the pointer from getenv.
        old_ = had_old_ ? old : "";
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    }
    void TearDown() override
    {
        if (had_old_)
        {
            setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        }
        else
        {
            unsetenv("XDG_RUNTIME_DIR");
        }
        std::filesystem::remove_all(folder_);
    }

    std::filesystem::path folder_;
    bool had_old_ = false;
    std::string old_;
};

TEST_F(NamedMutex, HeldByAnotherProcessRefusesANonWaitingLockAtOnce)
{
    std::string name = unique_name("held");
    named_mutex mutex(name.c_str());
    ASSERT_TRUE(mutex.valid());
    holder_process holder(name);
    ASSERT_TRUE(holder.owns());
    EXPECT_EQ(mutex.lock(false), NAMED_MUTEX_WAIT_TIMEOUT);
    EXPECT_EQ(holder.finish(), 0);
    EXPECT_EQ(mutex.lock(false), NAMED_MUTEX_WAIT_OBJECT_0);
    mutex.unlock();
}

TEST_F(NamedMutex, WaitingLockGetsItOnceTheOtherProcessLetsGo)
{
    std::string name = unique_name("wait");
    named_mutex mutex(name.c_str());
    holder_process holder(name);
    ASSERT_TRUE(holder.owns());
    std::atomic<bool> released{false};
    std::thread release(
        [&]
        {
            // Set before the child is told to go, so a lock that truly waited must find it true.
            released = true;
            EXPECT_EQ(holder.finish(), 0);
        });
    EXPECT_EQ(mutex.lock(true), NAMED_MUTEX_WAIT_OBJECT_0);
    EXPECT_TRUE(released);
    release.join();
    mutex.unlock();
}

TEST_F(NamedMutex, ProcessThatEndsWithoutUnlockingReleasesIt)
{
    std::string name = unique_name("ended");
    named_mutex mutex(name.c_str());
    holder_process holder(name, false);
    ASSERT_TRUE(holder.owns());
    EXPECT_EQ(holder.finish(), 0);
    EXPECT_EQ(mutex.lock(false), NAMED_MUTEX_WAIT_OBJECT_0);
    mutex.unlock();
}

TEST_F(NamedMutex, RecursiveForItsOwnerAndExclusiveAgainstOtherThreadsAndProcesses)
{
    std::string name = unique_name("recursive");
    named_mutex mutex(name.c_str());
    EXPECT_EQ(mutex.lock(false), NAMED_MUTEX_WAIT_OBJECT_0);
    EXPECT_EQ(mutex.lock(true), NAMED_MUTEX_WAIT_OBJECT_0);

    uint32_t other_thread = 0;
    std::thread other(
        [&]
        {
            other_thread = mutex.lock(false);
            mutex.unlock(); // not the owner: changes nothing
        });
    other.join();
    EXPECT_EQ(other_thread, NAMED_MUTEX_WAIT_TIMEOUT);

    // The owner holds two levels; this drops to one, so the child started next must still be
    // refused.
    mutex.unlock();
    holder_process still_held(name);
    EXPECT_FALSE(still_held.owns()) << "one unlock of two released the mutex";
    EXPECT_EQ(still_held.finish(), 0);

    mutex.unlock();
    holder_process free_now(name);
    EXPECT_TRUE(free_now.owns());
    EXPECT_EQ(free_now.finish(), 0);
}

TEST_F(NamedMutex, NamesCannotLeaveTheLockFolder)
{
    // A name with separators still makes a usable mutex, and the same name means the same one.
    std::string name = "..\\..\\" + unique_name("path/like");
    named_mutex first(name.c_str());
    ASSERT_TRUE(first.valid());
    EXPECT_EQ(first.lock(false), NAMED_MUTEX_WAIT_OBJECT_0);
    holder_process holder(name);
    EXPECT_FALSE(holder.owns());
    EXPECT_EQ(holder.finish(), 0);
    first.unlock();
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
    {
        files.push_back(entry.path().filename().string());
    }
    // Each slash and backslash becomes an underscore while the dots stay, so "..\..\" turns into
    // ".._.._". A single entry shows that both processes used the same file and that unlocking
    // leaves it in place.
    EXPECT_EQ(files, std::vector<std::string>({"ylib_mutex_.._.._" + unique_name("path_like") + ".lock"}));
}

} // namespace
