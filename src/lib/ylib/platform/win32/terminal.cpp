#include "platform/terminal.h"

#include "platform/win32/win32_handle.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform
{
namespace
{

std::atomic<HANDLE> Terminal{nullptr}; // null: not yet decided

bool is_console(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The console of the process when it has one (its screen, whatever standard output was sent
// to), standard error otherwise.
HANDLE decide_terminal()
{
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    const char* where = std::getenv("YLIB_CONSOLE_OUTPUT");
    if (where != nullptr && std::strcmp(where, "stderr") == 0)
    {
        return error;
    }
    HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (is_console(console))
    {
        return console;
    }
    if (console != INVALID_HANDLE_VALUE)
    {
        CloseHandle(console);
    }
    return error;
}

HANDLE terminal()
{
    HANDLE handle = Terminal.load(std::memory_order_acquire);
    if (handle != nullptr)
    {
        return handle;
    }
    handle = decide_terminal();
    HANDLE expected = nullptr;
    if (!Terminal.compare_exchange_strong(expected, handle))
    {
        if (handle != GetStdHandle(STD_ERROR_HANDLE))
        {
            CloseHandle(handle);
        }
        handle = expected;
    }
    return handle;
}

} // namespace

void terminal_write(const char* text, size_t size)
{
    HANDLE out = terminal();
    while (size > 0)
    {
        DWORD written = 0;
        DWORD chunk = size > 0x10000u ? 0x10000u : static_cast<DWORD>(size);
        if (!WriteFile(out, text, chunk, &written, nullptr) || written == 0)
        {
            return;
        }
        text += written;
        size -= written;
    }
}

bool stdin_is_terminal()
{
    return is_console(GetStdHandle(STD_INPUT_HANDLE));
}

} // namespace platform
