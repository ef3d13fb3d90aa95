#include "platform/replacement_file.h"

#include "platform/common/replacement_file_common.h"
#include "platform/system_path.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{

std::atomic<bool> Force_hidden_names{false};

// The target with a symbolic link followed, so the file it names is replaced and the link stays.
// A dangling link is replaced itself. True when the target is there; *status is then its status.
// A name that is no link is looked at once.
bool resolve_target(const char* name, std::string* target, struct stat* status)
{
    *target = name;
    if (::lstat(name, status) != 0)
    {
        return false;
    }
    if (!S_ISLNK(status->st_mode))
    {
        return true;
    }
    char resolved[PATH_MAX];
    if (::realpath(name, resolved) != nullptr)
    {
        *target = resolved;
    }
    return ::stat(target->c_str(), status) == 0;
}

bool has_write_bit(mode_t mode)
{
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// A file aside is older than this only when the run that wrote it is gone: a writer touches it
// with every write and renames it right after its close.
constexpr time_t LEFTOVER_AGE_SECONDS = REPLACEMENT_LEFTOVER_AGE_SECONDS;

} // namespace

// Removes the file when it is an old regular file that no writer holds: every writer keeps its
// file locked from the moment it is made until its close, and the system drops the lock of a
// process that died, however it died. True when it was removed.
bool replacement_detail::remove_if_abandoned(const std::string& name)
{
    struct stat status;
    if (::lstat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        ::time(nullptr) - status.st_mtime < LEFTOVER_AGE_SECONDS)
    {
        return false;
    }
    int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(name.c_str()) == 0;
    ::close(fd);
    return removed;
}

void replacement_detail::pause_milliseconds(long milliseconds)
{
    const struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    ::nanosleep(&pause, nullptr);
}

bool replacement_file::open(const char* path)
{
    abandon();
    error_ = 0;
    system_path name(path);
    if (!name.ok() || name.empty())
    {
        return fail(name.ok() ? ENOENT : ENAMETOOLONG);
    }
    struct stat old;
    bool replaces = resolve_target(name.c_str(), &target_, &old);
    folder_ = replacement_detail::folder_of(target_);
    if (replaces && S_ISDIR(old.st_mode))
    {
        return fail(EISDIR);
    }
    // Only files are replaced: a rename over a device or a pipe (a link to /dev/null, say) would
    // put a file where the system expects the device.
    if (replaces && !S_ISREG(old.st_mode))
    {
        return fail(EPERM);
    }
    // Checked on the bits rather than left to the system, which lets a privileged user write
    // anywhere.
    if (replaces && !has_write_bit(old.st_mode))
    {
        return fail(EACCES);
    }
    if (!open_unnamed() && !open_hidden())
    {
        return false;
    }
    if (replaces && ::fchmod(fd_, old.st_mode & 07777) != 0)
    {
        int error = errno;
        abandon();
        return fail(error);
    }
    return true;
}

bool replacement_file::open_unnamed()
{
    // Not every file system has unnamed files, and linking one later goes through /proc; without
    // either the hidden name is used from the start.
    if (Force_hidden_names.load() || ::access("/proc/self/fd", X_OK) != 0)
    {
        return false;
    }
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    unnamed_ = fd_ >= 0;
    // Locked before it has a name, so it never shows unlocked while this run writes it.
    if (unnamed_)
    {
        ::flock(fd_, LOCK_EX | LOCK_NB);
    }
    return unnamed_;
}

bool replacement_file::take_hidden_name(const std::string& name, bool create, int* error)
{
    if (create ? create_locked(name) : link_unnamed_as(name))
    {
        return true;
    }
    *error = errno;
    return false;
}

bool replacement_file::create_locked(const std::string& name)
{
    fd_ = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0)
    {
        return false;
    }
    // Locked at once: a later run takes a file that is not locked for a leftover (once it is old).
    ::flock(fd_, LOCK_EX | LOCK_NB);
    return true;
}

bool replacement_file::link_unnamed_as(const std::string& name) const
{
    char proc_name[64];
    std::snprintf(proc_name, sizeof proc_name, "/proc/self/fd/%d", fd_);
    return ::linkat(AT_FDCWD, proc_name, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool replacement_file::open_hidden()
{
    return name_hidden(true);
}

bool replacement_file::write(const void* bytes, size_t count)
{
    if (fd_ < 0 || error_ != 0)
    {
        return fail(EBADF);
    }
    const char* in = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < count)
    {
        ssize_t n = ::write(fd_, in + done, count - done);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n < 0)
        {
            return fail(errno);
        }
        if (n == 0)
        {
            return fail(ENOSPC);
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool replacement_file::link_unnamed()
{
    return name_hidden(false);
}

bool replacement_file::prepare()
{
    if (prepared_)
    {
        return true;
    }
    if (fd_ < 0 || error_ != 0)
    {
        fail(EBADF);
        abandon();
        return false;
    }
    if (unnamed_ && !link_unnamed())
    {
        abandon();
        return false;
    }
    // The close is where some file systems report a failed write; only a clean close lets the
    // file take the target's place.
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
    {
        fail(errno);
        abandon();
        return false;
    }
    prepared_ = true;
    return true;
}

bool replacement_file::commit()
{
    if (!prepare())
    {
        return false;
    }
    if (::rename(hidden_.c_str(), target_.c_str()) != 0)
    {
        fail(errno);
        abandon();
        return false;
    }
    hidden_.clear();
    unnamed_ = false;
    prepared_ = false;
    remove_leftovers();
    return true;
}

void replacement_file::abandon()
{
    if (fd_ >= 0)
    {
        ::close(fd_);
        fd_ = -1;
    }
    if (!hidden_.empty())
    {
        ::unlink(hidden_.c_str());
        hidden_.clear();
    }
    unnamed_ = false;
    prepared_ = false;
}

void replacement_file_force_hidden_names(bool force)
{
    Force_hidden_names.store(force);
}

} // namespace platform
