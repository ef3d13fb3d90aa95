/*
 * Takes the length from fstat and leaves size untouched when the descriptor is negative or the
 * query fails.
 */
#include "platform/open_file_size.h"

#include <sys/stat.h>

namespace platform
{

bool open_file_size(int fd, uint64_t* size)
{
    struct stat status;
    if (fd < 0 || ::fstat(fd, &status) != 0)
    {
        return false;
    }
    *size = static_cast<uint64_t>(status.st_size);
    return true;
}

} // namespace platform
