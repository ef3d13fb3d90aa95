#include "platform/process.h"

#include "platform/command_line.h"
#include "platform/win32/win32_handle.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform
{
namespace
{

// Each child runs in a job object of its own, so that ending it at its time limit ends whatever
// it started too (the client's own helpers), as a process group does elsewhere. The job stays
// with the child's handle until the child is reaped.
std::mutex Jobs_mutex;
std::map<int, HANDLE> Jobs;

// Children are started one at a time: the standard handles are made inheritable copies for the
// start only, and no other child may pick those up.
std::mutex Start_mutex;

HANDLE take_job(int process)
{
    std::lock_guard<std::mutex> guard(Jobs_mutex);
    auto found = Jobs.find(process);
    if (found == Jobs.end())
    {
        return nullptr;
    }
    HANDLE job = found->second;
    Jobs.erase(found);
    return job;
}

// The program as CreateProcess wants it: a name without a folder is looked up on PATH only
// (".exe" added when it has no extension), never in the tool's own or the current folder first.
std::string program_path(const char* name)
{
    if (std::strpbrk(name, "/\\:") != nullptr)
    {
        return name;
    }
    const char* path = std::getenv("PATH");
    char found[MAX_PATH];
    if (path == nullptr || SearchPathA(path, name, ".exe", sizeof found, found, nullptr) == 0)
    {
        return std::string();
    }
    return found;
}

// An inheritable copy of a standard stream for the child: the given handle, or the null device.
HANDLE inheritable_stream(int handle, bool input)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (handle == INVALID_HANDLE)
    {
        return CreateFileA("NUL", input ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, OPEN_EXISTING, 0, nullptr);
    }
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), win32::to_handle(handle), GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
    {
        return INVALID_HANDLE_VALUE;
    }
    return copy;
}

void close_all(const HANDLE* handles, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (handles[i] != INVALID_HANDLE_VALUE && handles[i] != nullptr)
        {
            CloseHandle(handles[i]);
        }
    }
}

// Starts the child suspended inside its job, then lets it run: it cannot start anything before
// it is in the job. A hidden window, no console of its own, and a process group of its own, so
// the Ctrl-C of the tool's console never reaches it.
int start_in_job(const std::string& program, std::string& line, const HANDLE streams[3], const char* folder)
{
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (job == nullptr)
    {
        return INVALID_HANDLE;
    }
    // The job's last handle is the tool's: when the tool ends in any way (Ctrl-C of its console
    // included), the system closes it and ends what the job holds, so no client outlives the tool.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = streams[0];
    startup.hStdOutput = streams[1];
    startup.hStdError = streams[2];
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, folder,
                        &startup, &started))
    {
        CloseHandle(job);
        return INVALID_HANDLE;
    }
    if (!AssignProcessToJobObject(job, started.hProcess))
    {
        // Still bounded: ending the child itself is left when the job cannot hold it.
        CloseHandle(job);
        job = nullptr;
    }
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    int process = win32::from_handle(started.hProcess);
    if (job != nullptr)
    {
        std::lock_guard<std::mutex> guard(Jobs_mutex);
        Jobs[process] = job;
    }
    return process;
}

} // namespace

bool pipe_create(pipe_ends* ends)
{
    // Neither end is inheritable: a child gets a pipe end only as a standard stream, through the
    // copy made for its start.
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, nullptr, 0))
    {
        win32::set_errno_from_last_error();
        ends->read_end = INVALID_HANDLE;
        ends->write_end = INVALID_HANDLE;
        return false;
    }
    ends->read_end = win32::from_handle(read_end);
    ends->write_end = win32::from_handle(write_end);
    return true;
}

void handle_close(int handle)
{
    if (handle != INVALID_HANDLE)
    {
        CloseHandle(win32::to_handle(handle));
    }
}

long handle_read(int handle, void* buffer, size_t size)
{
    DWORD got = 0;
    DWORD want = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    if (!ReadFile(win32::to_handle(handle), buffer, want, &got, nullptr))
    {
        // Every writer gone is the end of the stream, as a read of 0 bytes says elsewhere.
        if (GetLastError() == ERROR_BROKEN_PIPE)
        {
            return 0;
        }
        win32::set_errno_from_last_error();
        return -1;
    }
    return static_cast<long>(got);
}

int standard_input_handle()
{
    return win32::from_handle(GetStdHandle(STD_INPUT_HANDLE));
}

int standard_output_handle()
{
    return win32::from_handle(GetStdHandle(STD_OUTPUT_HANDLE));
}

long handle_write(int handle, const void* buffer, size_t size)
{
    DWORD put = 0;
    DWORD want = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    if (!WriteFile(win32::to_handle(handle), buffer, want, &put, nullptr))
    {
        win32::set_errno_from_last_error();
        return -1;
    }
    return static_cast<long>(put);
}

long pipe_bytes_waiting(int handle)
{
    DWORD waiting = 0;
    if (handle == INVALID_HANDLE ||
        !PeekNamedPipe(win32::to_handle(handle), nullptr, 0, nullptr, &waiting, nullptr))
    {
        // A pipe whose writers are all gone holds nothing more.
        return handle != INVALID_HANDLE && GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return static_cast<long>(waiting);
}

void pipes_wait_readable(const int* handles, int count, int milliseconds)
{
    // An anonymous pipe cannot be waited on: it is asked every millisecond instead, and the wait
    // ends as soon as one holds bytes or lost its writers.
    DWORD start = GetTickCount();
    while (true)
    {
        for (int i = 0; i < count; ++i)
        {
            DWORD waiting = 0;
            if (handles[i] != INVALID_HANDLE &&
                (!PeekNamedPipe(win32::to_handle(handles[i]), nullptr, 0, nullptr, &waiting, nullptr) ||
                 waiting > 0))
            {
                return;
            }
        }
        if (milliseconds >= 0 && GetTickCount() - start >= static_cast<DWORD>(milliseconds))
        {
            return;
        }
        Sleep(1);
    }
}

int process_start(const char* const* argv, int stdin_handle, int stdout_handle, int stderr_handle,
                  const char* working_folder)
{
    std::string line;
    if (!windows_command_line(argv, &line))
    {
        return INVALID_HANDLE;
    }
    std::string program = program_path(argv[0]);
    if (program.empty())
    {
        errno = ENOENT;
        return INVALID_HANDLE;
    }
    std::lock_guard<std::mutex> guard(Start_mutex);
    HANDLE streams[3] = {inheritable_stream(stdin_handle, true), inheritable_stream(stdout_handle, false),
                         inheritable_stream(stderr_handle, false)};
    int process = INVALID_HANDLE;
    if (streams[0] != INVALID_HANDLE_VALUE && streams[1] != INVALID_HANDLE_VALUE &&
        streams[2] != INVALID_HANDLE_VALUE)
    {
        process = start_in_job(program, line, streams, working_folder);
    }
    // The child holds its own copies now.
    close_all(streams, 3);
    return process;
}

process_state process_poll(int process, uint32_t* exit_code)
{
    if (process == INVALID_HANDLE || process == 0)
    {
        return PROCESS_UNKNOWN;
    }
    HANDLE child = win32::to_handle(process);
    DWORD waited = WaitForSingleObject(child, 0);
    if (waited == WAIT_TIMEOUT)
    {
        return PROCESS_RUNNING;
    }
    DWORD code = 0;
    if (waited != WAIT_OBJECT_0 || !GetExitCodeProcess(child, &code))
    {
        return PROCESS_UNKNOWN;
    }
    *exit_code = code;
    process_release(process);
    return PROCESS_EXITED;
}

void process_kill(int process)
{
    if (process == INVALID_HANDLE || process == 0)
    {
        return;
    }
    HANDLE child = win32::to_handle(process);
    HANDLE job = take_job(process);
    // The whole job: the child and everything it started end together. The exit status is
    // the one a killed process reports elsewhere (128 + SIGKILL).
    if (job == nullptr || !TerminateJobObject(job, 137))
    {
        TerminateProcess(child, 137);
    }
    WaitForSingleObject(child, INFINITE);
    if (job != nullptr)
    {
        CloseHandle(job);
    }
    CloseHandle(child);
}

void process_release(int process)
{
    if (process == INVALID_HANDLE || process == 0)
    {
        return;
    }
    HANDLE job = take_job(process);
    if (job != nullptr)
    {
        CloseHandle(job);
    }
    CloseHandle(win32::to_handle(process));
}

} // namespace platform
