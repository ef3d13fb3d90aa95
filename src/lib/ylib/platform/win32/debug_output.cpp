#include "platform/debug_output.h"

#include "platform/win32/win32_handle.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform
{
namespace
{

// Where a copy of the debugger output goes besides the debugger: YLIB_DEBUG_OUTPUT names
// "stderr" or a file to append to. Decided once; nullptr means not yet, INVALID_HANDLE_VALUE none.
std::atomic<HANDLE> Copy_to{nullptr};

HANDLE decide_copy()
{
    const char* where = std::getenv("YLIB_DEBUG_OUTPUT");
    if (where == nullptr || where[0] == '\0')
    {
        return INVALID_HANDLE_VALUE;
    }
    if (std::strcmp(where, "stderr") == 0)
    {
        return GetStdHandle(STD_ERROR_HANDLE);
    }
    return CreateFileA(where, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void close_copy(HANDLE copy)
{
    if (copy != nullptr && copy != INVALID_HANDLE_VALUE && copy != GetStdHandle(STD_ERROR_HANDLE))
    {
        CloseHandle(copy);
    }
}

} // namespace

bool debugger_attached()
{
    return IsDebuggerPresent() != 0;
}

void debug_output_write(const char* text)
{
    if (text == nullptr)
    {
        return;
    }
    // The debugger's output window; nobody sees it unless a debugger is attached.
    OutputDebugStringA(text);
    HANDLE copy = Copy_to.load(std::memory_order_acquire);
    if (copy == nullptr)
    {
        copy = decide_copy();
        HANDLE expected = nullptr;
        if (!Copy_to.compare_exchange_strong(expected, copy))
        {
            close_copy(copy);
            copy = expected;
        }
    }
    if (copy == INVALID_HANDLE_VALUE)
    {
        return;
    }
    // Standard error goes through the C runtime's stream, so the line keeps its place among
    // what the program wrote there itself (that stream is buffered here when redirected).
    if (copy == GetStdHandle(STD_ERROR_HANDLE))
    {
        std::fputs(text, stderr);
        std::fflush(stderr);
        return;
    }
    DWORD written = 0;
    WriteFile(copy, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

void debug_break()
{
    // Without a debugger the break is an unhandled exception: the process ends.
    DebugBreak();
}

void immediate_exit(int status)
{
    // Standard error is unbuffered on POSIX systems, so what was written to it is out before
    // the end; the Windows C runtime buffers it when it goes to a file or a pipe.
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    ExitProcess(static_cast<UINT>(status));
}

void debug_output_reset()
{
    close_copy(Copy_to.exchange(nullptr));
}

} // namespace platform
