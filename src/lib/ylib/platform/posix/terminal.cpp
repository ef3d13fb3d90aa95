/*
 * Writes text to the controlling terminal, even when the standard streams are redirected, and
 * falls back to standard error when there is none. The first write picks the descriptor, and
 * Terminal_fd keeps it for the rest of the process.
 */
#include "platform/terminal.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform
{
namespace
{

std::atomic<int> Terminal_fd{-1}; // -1 not yet decided

int decide_terminal_fd()
{
    const char* where = std::getenv("YLIB_CONSOLE_OUTPUT");
    if (where != nullptr && std::strcmp(where, "stderr") == 0)
    {
        return STDERR_FILENO;
    }
    // O_NOCTTY: writing to the terminal must never make it ours.
    int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return fd >= 0 ? fd : STDERR_FILENO;
}

int terminal_fd()
{
    int fd = Terminal_fd.load(std::memory_order_acquire);
    if (fd >= 0)
    {
        return fd;
    }
    fd = decide_terminal_fd();
    int expected = -1;
    // Several threads may decide at once, but only the first exchange from -1 wins. A loser closes
    // its own /dev/tty descriptor, though not the shared standard error, and takes the winner's,
    // which the failed exchange left in expected.
    if (!Terminal_fd.compare_exchange_strong(expected, fd))
    {
        if (fd > STDERR_FILENO)
        {
            ::close(fd);
        }
        fd = expected;
    }
    return fd;
}

} // namespace

void terminal_write(const char* text, size_t size)
{
    int fd = terminal_fd();
    while (size > 0)
    {
        ssize_t written = ::write(fd, text, size);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            return;
        }
        text += written;
        size -= static_cast<size_t>(written);
    }
}

bool stdin_is_terminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

} // namespace platform
