#include "platform/detached_program.h"

#include "platform/command_line.h"
#include "platform/program_search.h"
#include "platform/win32/win32_handle.h"

#include <cstring>
#include <string>

namespace platform
{

bool start_detached_program(const char* const argv[])
{
    std::string line;
    if (argv == nullptr || argv[0] == nullptr || !windows_command_line(argv, &line))
    {
        return false;
    }
    char program[MAX_PATH];
    const char* path = argv[0];
    if (std::strpbrk(argv[0], "/\\:") == nullptr)
    {
        if (!search_path(argv[0], program, sizeof program))
        {
            return false;
        }
        path = program;
    }
    // No handle is inherited and the program gets no console of ours: it never writes into the
    // starting tool's output, and it runs on after the tool.
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(path, line.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &started))
    {
        return false;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

void sleep_milliseconds(unsigned milliseconds)
{
    Sleep(milliseconds);
}

} // namespace platform
