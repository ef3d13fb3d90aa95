#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace platform
{

const char* system_error_text(int error)
{
    thread_local char text[256];
    // The GNU form answers a pointer that may or may not be the buffer.
    return ::strerror_r(error, text, sizeof text);
}

int last_system_error()
{
    return errno;
}

} // namespace platform
