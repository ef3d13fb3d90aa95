/*
 * Writes debug text to a destination chosen at the first write and kept for later ones: what
 * YLIB_DEBUG_OUTPUT names, else stderr when a debugger is attached, else nowhere. The tracer
 * answer and the descriptor are cached in two atomics, which a reset returns to undecided so that
 * the environment and /proc are consulted again.
 */
#include "platform/debug_output.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace platform
{
namespace
{

// -1 unknown, 0 no, 1 yes; the answer is read once because /proc is not free.
std::atomic<int> Tracer_state{-1};
std::atomic<int> Output_fd{-2}; // -2 not yet decided, -1 nowhere

bool read_tracer()
{
    int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    char buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof(buffer) - 1);
    ::close(fd);
    if (n <= 0)
    {
        return false;
    }
    buffer[n] = '\0';
    const char* line = std::strstr(buffer, "TracerPid:");
    if (line == nullptr)
    {
        return false;
    }
    // The label is 10 characters long, and strtol skips the tab after it: a process id such as
    // 1234 means traced, 0 means not.
    return std::strtol(line + 10, nullptr, 10) != 0;
}

int decide_output_fd()
{
    const char* where = std::getenv("YLIB_DEBUG_OUTPUT");
    if (where != nullptr && where[0] != '\0')
    {
        if (std::strcmp(where, "stderr") == 0)
        {
            return STDERR_FILENO;
        }
        int fd = ::open(where, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        // A file that cannot be opened silences the output; there is no fall back to stderr.
        return fd >= 0 ? fd : -1;
    }
    return debugger_attached() ? STDERR_FILENO : -1;
}

} // namespace

bool debugger_attached()
{
    int state = Tracer_state.load(std::memory_order_relaxed);
    if (state < 0)
    {
        state = read_tracer() ? 1 : 0;
        Tracer_state.store(state, std::memory_order_relaxed);
    }
    return state == 1;
}

void debug_output_write(const char* text)
{
    int fd = Output_fd.load(std::memory_order_acquire);
    if (fd == -2)
    {
        fd = decide_output_fd();
        int expected = -2;
        // Threads may decide at the same time. The first to store wins; a loser closes the file it
        // opened and takes the winner's descriptor, which the failed exchange left in expected.
        if (!Output_fd.compare_exchange_strong(expected, fd) && fd > STDERR_FILENO)
        {
            ::close(fd);
            fd = expected;
        }
    }
    if (fd < 0 || text == nullptr)
    {
        return;
    }
    size_t left = std::strlen(text);
    while (left > 0)
    {
        ssize_t n = ::write(fd, text, left);
        // On an error the rest of the text is dropped.
        if (n <= 0)
        {
            return;
        }
        text += n;
        left -= static_cast<size_t>(n);
    }
}

void debug_break()
{
    ::raise(SIGTRAP);
}

// _exit runs no atexit handlers and flushes no stdio buffers.
void immediate_exit(int status)
{
    ::_exit(status);
}

// No other thread may be writing during this call, since it closes the descriptor they would use.
void debug_output_reset()
{
    int fd = Output_fd.exchange(-2);
    if (fd > STDERR_FILENO)
    {
        ::close(fd);
    }
    Tracer_state.store(-1);
}

} // namespace platform
