#include "platform/lock_file.h"

#include "platform/win32/win32_handle.h"

#include <new>

// On Windows the lock is the system's own named mutex (CreateMutexA): recursive for its owner,
// exclusive across threads and processes, and released by the system when its holder ends (the
// next waiter then gets it "abandoned", which still means acquired).
namespace platform
{

lock_file* lock_file::open(const char* name)
{
    if (name == nullptr)
    {
        return nullptr;
    }
    // A backslash would name a kernel namespace ("Global\\"); like the lock file's name
    // elsewhere, the separators become '_'.
    char safe[MAX_PATH];
    size_t length = 0;
    for (; name[length] != '\0' && length + 1 < sizeof(safe); ++length)
    {
        safe[length] = name[length] == '/' || name[length] == '\\' ? '_' : name[length];
    }
    safe[length] = '\0';
    HANDLE mutex = CreateMutexA(nullptr, FALSE, safe);
    if (mutex == nullptr)
    {
        return nullptr;
    }
    lock_file* lock = new (std::nothrow) lock_file(win32::from_handle(mutex));
    if (lock == nullptr)
    {
        CloseHandle(mutex);
    }
    return lock;
}

lock_file::~lock_file()
{
    // A lock still held goes with its handle; the system gives it to the next waiter.
    CloseHandle(win32::to_handle(fd_));
}

lock_result lock_file::lock(bool wait)
{
    DWORD answer = WaitForSingleObject(win32::to_handle(fd_), wait ? INFINITE : 0);
    if (answer == WAIT_OBJECT_0 || answer == WAIT_ABANDONED)
    {
        owner_thread_.store(GetCurrentThreadId());
        ++depth_;
        return lock_result::acquired;
    }
    return answer == WAIT_TIMEOUT ? lock_result::busy : lock_result::failed;
}

bool lock_file::unlock()
{
    if (owner_thread_.load() != GetCurrentThreadId() || depth_ == 0)
    {
        return false;
    }
    if (--depth_ == 0)
    {
        owner_thread_.store(0);
    }
    return ReleaseMutex(win32::to_handle(fd_)) != 0;
}

} // namespace platform
