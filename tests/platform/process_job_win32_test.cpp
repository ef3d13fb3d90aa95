// The Windows row of a bounded client run: a child runs in a job of its own, and ending it ends
// what it started too (as a process group does elsewhere), while a child left to end by itself
// reports its exit code.
#include "platform/process.h"

#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The ids of the running processes of the program whose parent is the given process.
std::vector<DWORD> children_of(DWORD parent, const char* program)
{
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    {
        if (entry.th32ParentProcessID == parent && _stricmp(entry.szExeFile, program) == 0)
        {
            found.push_back(entry.th32ProcessID);
        }
    }
    CloseHandle(snapshot);
    return found;
}

bool running(DWORD id)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr)
    {
        return false;
    }
    bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return alive;
}

TEST(process_job_win32, killing_a_child_ends_what_it_started)
{
    // The shell starts a second program that would run for a minute.
    const char* argv[] = {"cmd.exe", "/c", "ping -n 60 127.0.0.1 >NUL", nullptr};
    int child = platform::process_start(argv, platform::INVALID_HANDLE, platform::INVALID_HANDLE,
                                        platform::INVALID_HANDLE, nullptr);
    ASSERT_NE(child, platform::INVALID_HANDLE);
    DWORD shell = GetProcessId(LongToHandle(child));
    std::vector<DWORD> started;
    for (int waited = 0; started.empty() && waited < 20000; waited += 20)
    {
        Sleep(20);
        started = children_of(shell, "ping.exe");
    }
    ASSERT_FALSE(started.empty()) << "the shell started its program";
    Sleep(500);
    ASSERT_TRUE(running(started[0])) << "the program runs on by itself";
    platform::process_kill(child);
    for (DWORD id : started)
    {
        for (int waited = 0; running(id) && waited < 5000; waited += 20)
        {
            Sleep(20);
        }
        EXPECT_FALSE(running(id)) << "the shell's program ended with the shell";
    }
}

TEST(process_job_win32, a_child_that_ends_by_itself_reports_its_code)
{
    const char* argv[] = {"cmd.exe", "/c", "exit 3", nullptr};
    int child = platform::process_start(argv, platform::INVALID_HANDLE, platform::INVALID_HANDLE,
                                        platform::INVALID_HANDLE, nullptr);
    ASSERT_NE(child, platform::INVALID_HANDLE);
    uint32_t code = 0;
    platform::process_state state = platform::PROCESS_RUNNING;
    for (int waited = 0; state == platform::PROCESS_RUNNING && waited < 20000; waited += 10)
    {
        Sleep(10);
        state = platform::process_poll(child, &code);
    }
    EXPECT_EQ(state, platform::PROCESS_EXITED);
    EXPECT_EQ(code, 3u);
}

} // namespace
