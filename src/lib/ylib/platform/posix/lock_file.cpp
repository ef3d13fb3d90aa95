/*
 * Provides a named lock that holds between processes and between the threads of one process.
 * Opening turns the name into a lock file path and keeps the descriptor; locking takes threads_
 * first and then flock on the file. depth_ counts nested locks, so only the outermost lock and
 * unlock touch the file.
 */
#include "platform/lock_file.h"

#include "platform/thread.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <unistd.h>

namespace platform
{
namespace
{

// The lock file's path for a mutex name; false when it does not fit.
bool lock_file_path(const char* name, char* path, size_t size)
{
    char safe[256];
    size_t length = 0;
    for (; name[length] != '\0' && length + 1 < sizeof(safe); ++length)
    {
        // Separators become underscores so the name stays one path component: "a/b" gives "a_b".
        safe[length] = name[length] == '/' || name[length] == '\\' ? '_' : name[length];
    }
    safe[length] = '\0';
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    int written = runtime != nullptr && runtime[0] == '/'
                      ? std::snprintf(path, size, "%s/ylib_mutex_%s.lock", runtime, safe)
                      : std::snprintf(path, size, "/tmp/ylib_mutex_%u_%s.lock",
                                      static_cast<unsigned>(::getuid()), safe);
    // snprintf answers the length it needed, so a result equal to size already means a cut path.
    return written >= 0 && static_cast<size_t>(written) < size;
}

int flock_retrying(int fd, int operation)
{
    int result;
    do
    {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

} // namespace

lock_file* lock_file::open(const char* name)
{
    char path[1024];
    if (name == nullptr || !lock_file_path(name, path, sizeof(path)))
    {
        return nullptr;
    }
    // Never follow a link: in a shared /tmp someone else could plant one under our name.
    int fd = ::open(path, O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
    {
        return nullptr;
    }
    auto* lock = new (std::nothrow) lock_file(fd);
    if (lock == nullptr)
    {
        ::close(fd);
    }
    return lock;
}

lock_file::~lock_file()
{
    ::close(fd_); // releases the lock if it is still held
}

lock_result lock_file::lock(bool wait)
{
    if (wait)
    {
        // An flock belongs to the open file, which all threads share through fd_, so it cannot
        // keep them apart; threads_ does that.
        threads_.lock();
    }
    else if (!threads_.try_lock())
    {
        return lock_result::busy;
    }
    if (depth_ > 0)
    {
        ++depth_; // this thread holds it already
        return lock_result::acquired;
    }
    if (flock_retrying(fd_, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0)
    {
        // Taken before the unlock, which may change errno.
        bool busy = errno == EWOULDBLOCK;
        threads_.unlock();
        return busy ? lock_result::busy : lock_result::failed;
    }
    depth_ = 1;
    owner_thread_.store(current_thread_id(), std::memory_order_relaxed);
    return lock_result::acquired;
}

bool lock_file::unlock()
{
    // Relaxed order is enough: a thread finds its own id here only if it stored it itself.
    if (owner_thread_.load(std::memory_order_relaxed) != current_thread_id())
    {
        return false;
    }
    if (--depth_ == 0)
    {
        owner_thread_.store(0, std::memory_order_relaxed);
        // Must precede threads_.unlock(): the next thread uses the same fd_, so a late LOCK_UN
        // would drop the lock it had just taken.
        flock_retrying(fd_, LOCK_UN);
    }
    threads_.unlock();
    return true;
}

} // namespace platform
