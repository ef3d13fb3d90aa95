// Threads, recursive mutexes and events: the stand-ins for critical sections, event objects,
// thread ids and the short-lived threads of the library.
//
// Everything here is plain and never throws. The mutex is constant-initialised, so a lock in
// static storage works even when another static constructor takes it before its own turn.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform
{

// A wait without a time limit.
constexpr uint32_t WAIT_FOREVER = 0xFFFFFFFFu;

// Recursive for the owning thread, like a critical section.
class recursive_mutex
{
public:
    constexpr recursive_mutex() = default;
    recursive_mutex(const recursive_mutex&) = delete;
    recursive_mutex& operator=(const recursive_mutex&) = delete;

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

// The calling thread's id as the system numbers it; never 0, so 0 can mean "no thread".
uint32_t current_thread_id();

// An event object. A manual-reset event stays set until reset and releases every waiter; an
// auto-reset event releases one waiter and clears itself as that waiter returns.
//
// | operation    | answers                                                         |
// |--------------|-----------------------------------------------------------------|
// | wait(ms)     | true when the event was set within ms (WAIT_FOREVER: no limit)  |
// | wait(0)      | true only when the event is set right now                       |
class event
{
public:
    event(bool manual_reset, bool initially_set) : manual_reset_(manual_reset), set_(initially_set) {}
    event(const event&) = delete;
    event& operator=(const event&) = delete;

    void set();
    void reset();
    bool wait(uint32_t milliseconds);

private:
    std::mutex mutex_;
    std::condition_variable signalled_;
    bool manual_reset_;
    bool set_;
};

// A started thread; thread_join waits for it and releases the handle.
struct thread_handle;
using thread_entry = void (*)(void* argument);

// Starts entry(argument) on a new thread. Answers null when the system refuses a thread.
thread_handle* thread_start(thread_entry entry, void* argument);
void thread_join(thread_handle* thread);

} // namespace platform
