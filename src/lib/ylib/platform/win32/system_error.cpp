#include "platform/system_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform
{

const char* system_error_text(int error)
{
    thread_local char text[256];
    // The C runtime's words for the C library's numbers, which is what this layer reports
    // failures in (platform/win32/win32_handle.h).
    if (strerror_s(text, sizeof text, error) != 0 || std::strncmp(text, "Unknown error", 13) == 0)
    {
        std::snprintf(text, sizeof text, "Unknown error %d", error);
    }
    return text;
}

int last_system_error()
{
    return errno;
}

} // namespace platform
