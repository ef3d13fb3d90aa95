#include "platform/file_open_sized.h"

#include "platform/input_file.h"
#include "platform/system_path.h"

namespace platform
{

int file_open_sized(const char* path, uint64_t* size, bool* missing)
{
    *missing = false;
    system_path name(path);
    if (!name.ok() || name.empty())
    {
        return -1;
    }
    input_problem problem = input_problem::none;
    int fd = input_file_open(name.c_str(), UINT64_MAX, size, &problem);
    *missing = problem == input_problem::missing;
    return fd;
}

int file_open_sized(const char* path, uint64_t* size)
{
    bool missing = false;
    return file_open_sized(path, size, &missing);
}

} // namespace platform
