#include "platform/thread.h"

#include "platform/win32/win32_handle.h"

#include <new>

namespace platform
{

uint32_t current_thread_id()
{
    return GetCurrentThreadId();
}

struct thread_handle
{
    HANDLE thread;
    thread_entry entry;
    void* argument;
};

namespace
{

DWORD WINAPI run_entry(void* started)
{
    auto* handle = static_cast<thread_handle*>(started);
    handle->entry(handle->argument);
    return 0;
}

} // namespace

thread_handle* thread_start(thread_entry entry, void* argument)
{
    auto* handle = new (std::nothrow) thread_handle{nullptr, entry, argument};
    if (handle == nullptr)
    {
        return nullptr;
    }
    handle->thread = CreateThread(nullptr, 0, run_entry, handle, 0, nullptr);
    if (handle->thread == nullptr)
    {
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
    WaitForSingleObject(thread->thread, INFINITE);
    CloseHandle(thread->thread);
    delete thread;
}

} // namespace platform
