#include "platform/file.h"

#include "platform/input_file.h"
#include "platform/system_path.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform
{
namespace
{

// Seconds between 1601-01-01 and 1970-01-01.
constexpr uint64_t FILE_TIME_EPOCH_SECONDS = 11644473600ull;

int open_flags(file_access access, file_creation creation)
{
    int flags = O_CLOEXEC;
    flags |= access == file_access::read ? O_RDONLY : O_WRONLY;
    if (creation != file_creation::open_existing)
    {
        flags |= O_CREAT;
    }
    return flags;
}

bool is_directory(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

// A file without any write permission stands for the Windows read-only attribute, which refuses
// writers whoever they are. Checking the bits (rather than trusting open) keeps that true for a
// privileged user too, so a build running as root cannot overwrite a file that source control
// left read-only.
bool is_read_only(const char* path)
{
    struct stat status;
    return ::stat(path, &status) == 0 && S_ISREG(status.st_mode) &&
           (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

bool file_get_attributes(const char* path, file_attributes* attributes)
{
    system_path name(path);
    struct stat status;
    if (!name.ok() || name.c_str()[0] == '\0' || ::stat(name.c_str(), &status) != 0)
    {
        return false;
    }
    attributes->is_directory = S_ISDIR(status.st_mode);
    attributes->is_regular = S_ISREG(status.st_mode);
    attributes->size = attributes->is_directory ? 0 : static_cast<uint64_t>(status.st_size);
    uint64_t seconds = static_cast<uint64_t>(status.st_mtim.tv_sec) + FILE_TIME_EPOCH_SECONDS;
    attributes->write_time = seconds * 10000000ull + static_cast<uint64_t>(status.st_mtim.tv_nsec) / 100;
    return true;
}

int file_open(const char* path, file_access access, file_creation creation)
{
    system_path name(path);
    if (!name.ok() || name.c_str()[0] == '\0')
    {
        return -1;
    }
    // A reader of an existing file gets a regular file only, opened without waiting on a pipe:
    // the same rule as every tool's input (platform/input_file.h).
    if (access == file_access::read && creation == file_creation::open_existing)
    {
        uint64_t size = 0;
        input_problem problem = input_problem::none;
        return input_file_open(name.c_str(), UINT64_MAX, &size, &problem);
    }
    // Asked before opening: a file this call creates is never read-only, whatever the umask.
    if (access == file_access::write && is_read_only(name.c_str()))
    {
        errno = EACCES;
        return -1;
    }
    int fd = ::open(name.c_str(), open_flags(access, creation), 0666);
    if (fd < 0)
    {
        return -1;
    }
    // Windows refuses to open a folder as a file; so do we.
    if (is_directory(fd))
    {
        ::close(fd);
        return -1;
    }
    if (access == file_access::write)
    {
        // The lock comes before the truncation: a refused second writer must leave the first
        // writer's bytes alone.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
            (creation == file_creation::create_always && ::ftruncate(fd, 0) != 0))
        {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

int64_t file_read(int fd, void* destination, size_t count)
{
    char* out = static_cast<char*>(destination);
    size_t done = 0;
    while (done < count)
    {
        ssize_t n = ::read(fd, out + done, count - done);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n < 0)
        {
            return -1;
        }
        if (n == 0)
        {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

int64_t file_write(int fd, const void* source, size_t count)
{
    const char* in = static_cast<const char*>(source);
    size_t done = 0;
    while (done < count)
    {
        ssize_t n = ::write(fd, in + done, count - done);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            // A full disk shows as a short count; the caller compares it with what it asked.
            return done > 0 ? static_cast<int64_t>(done) : -1;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool file_seek(int fd, int64_t distance, seek_origin origin, uint64_t* new_position)
{
    int whence = origin == seek_origin::begin     ? SEEK_SET
                 : origin == seek_origin::current ? SEEK_CUR
                                                  : SEEK_END;
    off_t result = ::lseek(fd, static_cast<off_t>(distance), whence);
    if (result < 0)
    {
        return false;
    }
    if (new_position != nullptr)
    {
        *new_position = static_cast<uint64_t>(result);
    }
    return true;
}

bool file_close(int fd)
{
    // Closing the descriptor also releases its advisory lock.
    return fd >= 0 && ::close(fd) == 0;
}

bool make_directory(const char* path)
{
    system_path name(path);
    if (!name.ok() || name.c_str()[0] == '\0')
    {
        return false;
    }
    // The folder is almost always there already: one look answers that, where a make that
    // fails would need a look after it.
    struct stat status;
    if (::stat(name.c_str(), &status) == 0)
    {
        return S_ISDIR(status.st_mode);
    }
    if (::mkdir(name.c_str(), 0777) == 0)
    {
        return true;
    }
    return errno == EEXIST && ::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

namespace
{

// One level: 0 when it was made or is a folder already, else the system's reason.
int make_level(const std::string& level)
{
    if (::mkdir(level.c_str(), 0777) == 0)
    {
        return 0;
    }
    int error = errno;
    struct stat status;
    if (error == EEXIST)
    {
        return ::stat(level.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    }
    return error;
}

} // namespace

bool make_directory_levels(const char* path, int* error)
{
    int unused = 0;
    int* reason = error != nullptr ? error : &unused;
    *reason = 0;
    system_path name(path);
    if (!name.ok())
    {
        *reason = ENAMETOOLONG;
        return false;
    }
    std::string levels = name.c_str();
    struct stat status;
    if (!levels.empty() && ::stat(levels.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    {
        return true; // the usual case: nothing to make
    }
    // Each prefix that ends before a separator is one level; the root needs no making. The first
    // level that fails is the reason: the levels under it then fail only because it is missing.
    for (size_t end = levels.find('/', 1); end != std::string::npos; end = levels.find('/', end + 1))
    {
        if (levels[end - 1] != '/')
        {
            int failed = make_level(levels.substr(0, end));
            *reason = *reason == 0 ? failed : *reason;
        }
    }
    if (levels.empty())
    {
        *reason = 0;
        return true;
    }
    int failed = make_level(levels);
    *reason = *reason == 0 ? failed : *reason;
    if (::stat(levels.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    {
        // An early level may refuse to be made and still be there (a folder that may not be
        // written): what counts is the whole path.
        *reason = 0;
        return true;
    }
    *reason = *reason != 0 ? *reason : ENOTDIR;
    return false;
}

bool change_directory(const char* path)
{
    system_path name(path);
    return name.ok() && ::chdir(name.c_str()) == 0;
}

uint32_t sector_size()
{
    // The logical sector of the device under the current directory is the unit direct
    // transfers must respect (a partition has none of its own: its disk's counts). File
    // systems without a device (tmpfs) have no sector; they take 512.
    struct stat status;
    if (::stat(".", &status) != 0)
    {
        return 512;
    }
    static const char* const forms[] = {"/sys/dev/block/%u:%u/queue/logical_block_size",
                                        "/sys/dev/block/%u:%u/../queue/logical_block_size"};
    for (const char* form : forms)
    {
        char path[128];
        std::snprintf(path, sizeof(path), form, major(status.st_dev), minor(status.st_dev));
        int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
        {
            continue;
        }
        char text[16] = {};
        ssize_t got = ::read(fd, text, sizeof(text) - 1);
        ::close(fd);
        unsigned long value = got > 0 ? std::strtoul(text, nullptr, 10) : 0;
        if (value >= 512 && value <= 65536 && (value & (value - 1)) == 0)
        {
            return static_cast<uint32_t>(value);
        }
    }
    return 512;
}

bool file_delete(const char* path)
{
    system_path name(path);
    return name.ok() && name.c_str()[0] != '\0' && ::unlink(name.c_str()) == 0;
}

} // namespace platform
