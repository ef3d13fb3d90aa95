/*
 * Runs an entry function on a std::thread behind a heap-allocated handle. The handle from
 * thread_start belongs to the caller until thread_join waits for the thread and deletes it, so
 * each handle is joined once.
 */
#include "platform/thread.h"

#include <chrono>
#include <new>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace platform
{

uint32_t current_thread_id()
{
    // The system call is cheap but not free; a thread's id never changes.
    static thread_local uint32_t id = static_cast<uint32_t>(::gettid());
    return id;
}

struct thread_handle
{
    std::thread thread;
};

thread_handle* thread_start(thread_entry entry, void* argument)
{
    auto* handle = new (std::nothrow) thread_handle;
    if (handle == nullptr)
    {
        return nullptr;
    }
    try
    {
        handle->thread = std::thread(entry, argument);
    }
    catch (const std::system_error&)
    {
        // No thread was started here, so the handle can be deleted without a join.
        delete handle;
        return nullptr;
    }
    return handle;
}

void thread_join(thread_handle* thread)
{
    if (thread == nullptr)
    {
        return;
    }
    if (thread->thread.joinable())
    {
        thread->thread.join();
    }
    delete thread;
}

} // namespace platform
