/*
 * Looks for a program by bare name in the folders of PATH, in their order, and tells whether
 * someone may be there to see output. The search accepts the first regular file that fits the
 * caller's buffer; execute permission is not checked.
 */
#include "platform/program_search.h"

#include "platform/system_path.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
bool regular_file_exists(const char* path)
{
    struct stat info;
    system_path name(path);
    // stat follows symbolic links, so a link to a regular file counts too.
    return name.ok() && ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool search_path(const char* name, char* out, size_t size)
{
    if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr || size == 0)
    {
        return false;
    }
    const char* path = std::getenv("PATH");
    if (path == nullptr)
    {
        return false;
    }
    const char* start = path;
    while (true)
    {
        const char* end = std::strchr(start, ':');
        std::string folder = end ? std::string(start, end) : std::string(start);
        // An empty entry means the current folder: "/bin::/usr/bin" tries "/bin", "." and
        // "/usr/bin".
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        // The strict comparison leaves room for the terminating null copied below.
        if (regular_file_exists(candidate.c_str()) && candidate.size() < size)
        {
            std::memcpy(out, candidate.c_str(), candidate.size() + 1);
            return true;
        }
        if (end == nullptr)
        {
            return false;
        }
        start = end + 1;
    }
}

bool interactive_session()
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return ::isatty(STDIN_FILENO) || ::isatty(STDOUT_FILENO) || ::isatty(STDERR_FILENO) ||
           (display != nullptr && display[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

} // namespace platform
