#include "os/rwlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;

// Long enough for a faulty lock to let a waiting thread through before the test goes on.
constexpr auto LET_IT_RUN = 50ms;

// Assertion texts go to standard output; death tests read standard error.
void send_stdout_to_stderr()
{
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

// A count that threads wait to see reach zero, made of a mutex and a condition variable:
// std::latch and std::binary_semaphore wait on atomics, and the C++ runtime of the Windows
// cross compiler can lose a wake-up there (a test then hung under load for minutes).
class countdown
{
public:
    explicit countdown(int count) : count_(count) {}
    void count_down()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        --count_;
        changed_.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return count_ <= 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_;
};

// Ends the test program when threads that should finish do not: a deadlock must fail, not hang.
class deadlock_watch
{
public:
    void done()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ++finished_;
        changed_.notify_all();
    }
    void expect(int threads)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate is checked under the mutex before the first wait, so threads that finished
        // earlier are counted too.
        if (!changed_.wait_for(lock, 10s, [&] { return finished_ == threads; }))
        {
            std::fprintf(stderr, "deadlock: %d of %d threads finished\n", finished_, threads);
            // Skips destructors and exit handlers, because the stuck threads can no longer be
            // joined.
            std::_Exit(1);
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int finished_ = 0;
};

TEST(RwlockMt, WriterWaitsUntilBothReadersHaveLeft)
{
    rwlock_mt lock;
    countdown readers_inside(2);
    countdown release_first(1);
    countdown release_second(1);
    std::atomic<int> readers_left{0};
    auto reader = [&](countdown& release)
    {
        lock.read_lock();
        readers_inside.count_down();
        release.wait();
        ++readers_left;
        lock.read_unlock();
    };
    std::thread first(reader, std::ref(release_first));
    std::thread second(reader, std::ref(release_second));
    readers_inside.wait(); // both readers are inside at once

    std::atomic<int> left_when_writer_entered{-1};
    std::thread writer(
        [&]
        {
            lock.write_lock();
            left_when_writer_entered = readers_left.load();
            lock.write_unlock();
        });
    std::this_thread::sleep_for(LET_IT_RUN);
    release_first.count_down();
    first.join();
    std::this_thread::sleep_for(LET_IT_RUN);
    release_second.count_down();
    second.join();
    writer.join();
    EXPECT_EQ(left_when_writer_entered, 2);
}

TEST(RwlockMt, WriteLockIsReentrantAndNeedsAsManyUnlocks)
{
    rwlock_mt lock;
    lock.write_lock();
    lock.write_lock();
    std::atomic<bool> reader_inside{false};
    std::thread reader(
        [&]
        {
            lock.read_lock();
            reader_inside = true;
            lock.read_unlock();
        });
    lock.write_unlock();
    std::this_thread::sleep_for(LET_IT_RUN);
    EXPECT_FALSE(reader_inside) << "one unlock of two released the write lock";
    lock.write_unlock();
    reader.join();
    EXPECT_TRUE(reader_inside);
}

TEST(RwlockMt, TwoWritersWaitingForReadersBothGetIn)
{
    rwlock_mt lock;
    deadlock_watch watch;
    countdown release_reader(1);
    countdown reader_inside(1);
    std::thread reader(
        [&]
        {
            lock.read_lock();
            reader_inside.count_down();
            release_reader.wait();
            lock.read_unlock();
            watch.done();
        });
    reader_inside.wait();
    long shared = 0;
    auto writer = [&]
    {
        lock.write_lock();
        ++shared;
        lock.write_unlock();
        watch.done();
    };
    std::thread first(writer);
    std::thread second(writer);
    std::this_thread::sleep_for(LET_IT_RUN); // both writers now sleep on the readers-gone event
    release_reader.count_down();
    watch.expect(3);
    reader.join();
    first.join();
    second.join();
    EXPECT_EQ(shared, 2);
}

TEST(RwlockMt, WritersExcludeEachOtherAndReaders)
{
    rwlock_mt lock;
    long value = 0;
    long torn_reads = 0;
    auto writer = [&]
    {
        for (int i = 0; i < 2000; ++i)
        {
            lock.write_lock();
            // Two steps keep the value even whenever the lock is free, so a reader that sees an
            // odd number got in during a write. Two writers, 2000 rounds and 2 steps give the 8000
            // expected below.
            value += 1;
            value += 1;
            lock.write_unlock();
        }
    };
    auto reader = [&]
    {
        for (int i = 0; i < 2000; ++i)
        {
            lock.read_lock();
            torn_reads += value % 2; // odd: a writer is half-way through
            lock.read_unlock();
        }
    };
    std::thread w1(writer);
    std::thread w2(writer);
    std::thread r(reader);
    w1.join();
    w2.join();
    r.join();
    EXPECT_EQ(value, 8000);
    EXPECT_EQ(torn_reads, 0);
}

void upgrade_read_to_write()
{
    send_stdout_to_stderr();
    rwlock_mt lock;
    lock.read_lock();
    // This thread is itself the reader the writer would have to wait for, so the request could
    // never be granted and the lock ends the program instead.
    lock.write_lock();
}

TEST(RwlockMtDeathTest, UpgradingAReadLockIsFatal)
{
    EXPECT_EXIT(upgrade_read_to_write(), ::testing::ExitedWithCode(3),
                "Assertion Failed! \\(count.rw.read_lock_count == 0\\)\nFile: os/cs_wrapper - Line:338\n");
}

void use_single_thread_lock_from_two_threads()
{
    send_stdout_to_stderr();
    rwlock_st lock;
    std::thread first(
        [&]
        {
            lock.read_lock();
            lock.read_unlock();
        });
    first.join();
    lock.read_lock(); // this thread is not the owner, even though the owner unlocked
}

TEST(RwlockStDeathTest, SecondThreadIsFatalEvenAfterFirstUnlocked)
{
    // This style starts the test program afresh for the child instead of only forking, which suits
    // a body that creates threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(use_single_thread_lock_from_two_threads(), ::testing::ExitedWithCode(3),
                "Assertion Failed! \\(!\"Concurrency bug, another thread using this object pool.\"\\)\n"
                "File: os/cs_wrapper - Line:264\n");
}

TEST(RwlockCs, ReadersExcludeEachOther)
{
    rwlock_cs lock;
    lock.read_lock();
    std::atomic<bool> second_inside{false};
    std::thread second(
        [&]
        {
            lock.read_lock();
            second_inside = true;
            lock.read_unlock();
        });
    std::this_thread::sleep_for(LET_IT_RUN);
    EXPECT_FALSE(second_inside);
    lock.read_unlock();
    second.join();
    EXPECT_TRUE(second_inside);
}

} // namespace
