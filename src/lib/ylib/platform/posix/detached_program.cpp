#include "platform/detached_program.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <spawn.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace platform
{
bool start_detached_program(const char* const argv[])
{
    if (argv == nullptr || argv[0] == nullptr)
    {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (::posix_spawn_file_actions_init(&actions) != 0)
    {
        return false;
    }
    if (::posix_spawnattr_init(&attributes) != 0)
    {
        ::posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    {
        ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                           fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    }
    // The viewer starts clean: whatever the tool blocked or ignored (a build system may ignore
    // SIGINT or SIGPIPE for its children) must not stay blocked or ignored in it.
    sigset_t none;
    sigset_t all;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setflags(&attributes,
                               POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    int result =
        ::posix_spawnp(&child, argv[0], &actions, &attributes, const_cast<char* const*>(argv), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (result != 0)
    {
        return false;
    }
    // The viewer outlives the short-lived tool and is never waited for: when the tool ends, the
    // system takes it over. A SIGCHLD handler would also reap the pipe-captured children that
    // the process layer waits for, so none is installed.
    return true;
}

void sleep_milliseconds(unsigned milliseconds)
{
    timespec pause{static_cast<time_t>(milliseconds / 1000),
                   static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR)
    {
    }
}

} // namespace platform
