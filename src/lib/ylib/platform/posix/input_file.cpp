#include "platform/input_file.h"

#include "platform/common/input_file_common.h"
#include "platform/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{

input_problem open_problem(int error)
{
    return error == ENOENT || error == ENOTDIR ? input_problem::missing : input_problem::unreadable;
}

input_problem kind_problem(const struct stat& status)
{
    if (S_ISDIR(status.st_mode))
    {
        return input_problem::folder;
    }
    return S_ISREG(status.st_mode) ? input_problem::none : input_problem::not_regular;
}

} // namespace

int input_file_open(const char* path, uint64_t max_size, uint64_t* size, input_problem* problem)
{
    // O_NONBLOCK: opening a pipe without a writer would otherwise wait for one.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
    {
        *problem = open_problem(errno);
        return -1;
    }
    struct stat status;
    *problem = ::fstat(fd, &status) != 0 ? input_problem::unreadable : kind_problem(status);
    if (*problem == input_problem::none && static_cast<uint64_t>(status.st_size) > max_size)
    {
        *problem = input_problem::too_large;
    }
    // Only regular files get through, and they read the same with or without O_NONBLOCK (the
    // flag changes nothing for them), so it is left as it is rather than cleared with two more
    // calls.
    if (*problem != input_problem::none)
    {
        ::close(fd);
        errno = input_detail::error_for(*problem);
        return -1;
    }
    *size = static_cast<uint64_t>(status.st_size);
    return fd;
}

} // namespace platform
