#include "platform/file_open_sized.h"

#include "platform/system_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

int file_open_sized(const char* path, uint64_t* size)
{
    system_path name(path);
    if (!name.ok() || name.empty())
    {
        return -1;
    }
    // Without blocking: a named pipe would otherwise wait here for a writer.
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
    {
        return -1;
    }
    struct stat status;
    // Clearing the status flags takes O_NONBLOCK away again (no other was set).
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0)
    {
        ::close(fd);
        return -1;
    }
    *size = static_cast<uint64_t>(status.st_size);
    return fd;
}

} // namespace platform
