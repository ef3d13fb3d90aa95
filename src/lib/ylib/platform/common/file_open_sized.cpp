#include "platform/file_open_sized.h"

#include "platform/input_file.h"
#include "platform/system_path.h"

namespace platform
{

int file_open_sized(const char* path, uint64_t* size)
{
    system_path name(path);
    if (!name.ok() || name.empty())
    {
        return -1;
    }
    input_problem problem = input_problem::none;
    return input_file_open(name.c_str(), UINT64_MAX, size, &problem);
}

} // namespace platform
