#include "base/y_assert.h"

#include "base/str.h"
#include "base/y_error.h"
#include "platform/debug_output.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace
{
// The status of a process ended by a failed assertion without a debugger.
constexpr int ASSERT_EXIT_STATUS = 3;
} // namespace

const char* y_source_path(const char* file)
{
    // One failure ends the process, so one static buffer is enough.
    static char path[260];
    const char* start = file;
    for (const char* root : {"src/lib/ylib/", "src/tools/"})
    {
        if (const char* hit = std::strstr(file, root))
        {
            start = hit + std::strlen(root);
            break;
        }
    }
    str_copy(path, start, sizeof(path));
    if (char* dot = std::strrchr(path, '.'))
    {
        *dot = '\0';
    }
    return path;
}

void y_assert_fail(const char* expression, const char* file, int line)
{
    debug_print("Assertion Failed! (%s)\nFile: %s - Line:%d\n", expression, file, line);
    std::fflush(stdout);
    if (platform::debugger_attached())
    {
        platform::debug_break();
    }
    platform::immediate_exit(ASSERT_EXIT_STATUS);
}
