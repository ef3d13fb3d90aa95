#include "platform/input_file.h"

#include "platform/common/input_file_common.h"
#include "platform/file.h"

#include <cerrno>

// The parts of the input rule that every system shares: the words for each problem, and the
// whole-file read over the system's own open.
namespace platform
{

const char* input_problem_text(input_problem problem)
{
    switch (problem)
    {
    case input_problem::none:
        return "can be read";
    case input_problem::missing:
        return "does not exist";
    case input_problem::folder:
        return "is a folder, not a file";
    case input_problem::not_regular:
        return "is not a regular file (a device, pipe or socket)";
    case input_problem::too_large:
        return "is too large";
    case input_problem::unreadable:
        break;
    }
    return "cannot be opened for reading";
}

int input_detail::error_for(input_problem problem)
{
    switch (problem)
    {
    case input_problem::folder:
        return EISDIR;
    case input_problem::not_regular:
        return EINVAL;
    case input_problem::too_large:
        return EFBIG;
    default:
        return EIO;
    }
}

bool input_file_load(const char* path, uint64_t max_size, std::vector<uint8_t>* bytes, input_problem* problem)
{
    uint64_t size = 0;
    int fd = input_file_open(path, max_size, &size, problem);
    if (fd < 0)
    {
        return false;
    }
    bytes->resize(static_cast<size_t>(size));
    bool whole = file_read(fd, bytes->data(), bytes->size()) == static_cast<int64_t>(size);
    file_close(fd);
    if (!whole)
    {
        *problem = input_problem::unreadable;
    }
    return whole;
}

} // namespace platform
