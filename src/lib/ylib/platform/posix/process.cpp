#include "platform/process.h"

#include "platform/posix/running_groups.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform
{

bool pipe_create(pipe_ends* ends)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
    {
        ends->read_end = INVALID_HANDLE;
        ends->write_end = INVALID_HANDLE;
        return false;
    }
    ends->read_end = fds[0];
    ends->write_end = fds[1];
    return true;
}

void handle_close(int handle)
{
    if (handle != INVALID_HANDLE)
    {
        ::close(handle);
    }
}

long handle_read(int handle, void* buffer, size_t size)
{
    ssize_t n;
    do
    {
        n = ::read(handle, buffer, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

int standard_input_handle()
{
    return STDIN_FILENO;
}

int standard_output_handle()
{
    return STDOUT_FILENO;
}

long handle_write(int handle, const void* buffer, size_t size)
{
    ssize_t n;
    do
    {
        n = ::write(handle, buffer, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

long pipe_bytes_waiting(int handle)
{
    int count = 0;
    if (handle == INVALID_HANDLE || ::ioctl(handle, FIONREAD, &count) != 0)
    {
        return -1;
    }
    return count;
}

void pipes_wait_readable(const int* handles, int count, int milliseconds)
{
    pollfd fds[8];
    nfds_t used = 0;
    for (int i = 0; i < count && used < sizeof(fds) / sizeof(fds[0]); ++i)
    {
        if (handles[i] != INVALID_HANDLE)
        {
            fds[used].fd = handles[i];
            fds[used].events = POLLIN;
            fds[used].revents = 0;
            ++used;
        }
    }
    // EINTR only shortens the wait, which every caller repeats anyway.
    ::poll(fds, used, milliseconds);
}

namespace
{

// dup2 in the child clears close-on-exec on the standard stream it makes. A stream given as
// INVALID_HANDLE is the null device: the child must not find it closed, or the first file it
// opens would become its standard output.
bool add_stream(posix_spawn_file_actions_t* actions, int handle, int stream)
{
    if (handle == INVALID_HANDLE)
    {
        return ::posix_spawn_file_actions_addopen(actions, stream, "/dev/null",
                                                  stream == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0) == 0;
    }
    return ::posix_spawn_file_actions_adddup2(actions, handle, stream) == 0;
}

// Every signal back to its default action and an empty mask in the child.
bool add_default_signals(posix_spawnattr_t* attributes)
{
    sigset_t all;
    sigset_t none;
    ::sigfillset(&all);
    ::sigemptyset(&none);
    return ::posix_spawnattr_setsigdefault(attributes, &all) == 0 &&
           ::posix_spawnattr_setsigmask(attributes, &none) == 0 &&
           ::posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
}

// A process group of the child's own (its id is the child's), which whatever it starts joins.
// The flags are set after add_default_signals: setflags replaces, so both are given here.
bool add_own_group(posix_spawnattr_t* attributes)
{
    return ::posix_spawnattr_setpgroup(attributes, 0) == 0 &&
           ::posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                                      POSIX_SPAWN_SETPGROUP) == 0;
}

} // namespace

int process_start(const char* const* argv, int stdin_handle, int stdout_handle, int stderr_handle,
                  const char* working_folder)
{
    if (argv == nullptr || argv[0] == nullptr)
    {
        return INVALID_HANDLE;
    }
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0)
    {
        return INVALID_HANDLE;
    }
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0)
    {
        ::posix_spawn_file_actions_destroy(&actions);
        return INVALID_HANDLE;
    }
    bool ready = add_default_signals(&attributes) && add_own_group(&attributes) &&
                 add_stream(&actions, stdin_handle, STDIN_FILENO) &&
                 add_stream(&actions, stdout_handle, STDOUT_FILENO) &&
                 add_stream(&actions, stderr_handle, STDERR_FILENO);
    if (ready && working_folder != nullptr)
    {
        ready = ::posix_spawn_file_actions_addchdir_np(&actions, working_folder) == 0;
    }
    pid_t child = INVALID_HANDLE;
    // The vector is handed over as it stands; posix_spawnp never writes through it.
    int failed = ready ? ::posix_spawnp(&child, argv[0], &actions, &attributes,
                                        const_cast<char* const*>(argv), environ)
                       : -1;
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
    {
        return INVALID_HANDLE;
    }
    posix::running_group_add(child);
    return static_cast<int>(child);
}

process_state process_poll(int process, uint32_t* exit_code)
{
    // waitpid(-1) would take any child at all.
    if (process <= 0)
    {
        return PROCESS_UNKNOWN;
    }
    int status = 0;
    pid_t answer;
    do
    {
        answer = ::waitpid(process, &status, WNOHANG);
    } while (answer < 0 && errno == EINTR);
    if (answer == 0)
    {
        return PROCESS_RUNNING;
    }
    posix::running_group_remove(process); // reaped, or never ours: its id may be reused now
    if (answer < 0)
    {
        return PROCESS_UNKNOWN;
    }
    if (WIFEXITED(status))
    {
        *exit_code = static_cast<uint32_t>(WEXITSTATUS(status));
    }
    else
    {
        *exit_code = 128u + static_cast<uint32_t>(WTERMSIG(status));
    }
    return PROCESS_EXITED;
}

void process_kill(int process)
{
    if (process <= 0)
    {
        return;
    }
    // The group's id is the child's: the whole group ends, and the child with it. A child that
    // left its group (a session of its own) is still ended by itself.
    if (::kill(-process, SIGKILL) != 0)
    {
        ::kill(process, SIGKILL);
    }
    int status = 0;
    // A killed process ends at once; waiting for it here keeps it from lingering as a zombie.
    while (::waitpid(process, &status, 0) < 0 && errno == EINTR)
    {
    }
    posix::running_group_remove(process);
}

void process_release(int process)
{
    if (process > 0)
    {
        posix::running_group_remove(process);
        int status = 0;
        ::waitpid(process, &status, WNOHANG);
    }
}

} // namespace platform
