// Runs a program as a child process and answers what the run cost: wall time from the spawn to
// the end of the wait, the child's CPU time and its page faults (from wait4). Standard output
// and standard error go to /dev/null.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <string>
#include <vector>

extern char** environ;

namespace bench
{

struct run_cost
{
    bool ok = false; // exited with 0
    double wall_seconds = 0;
    double cpu_seconds = 0;
    long page_faults = 0; // minor and major
};

inline double now_seconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double seconds_of(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

inline run_cost run_child(const std::vector<std::string>& arguments, const char* folder = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
    {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (folder != nullptr)
    {
        posix_spawn_file_actions_addchdir_np(&actions, folder);
    }
    run_cost cost;
    pid_t pid = 0;
    double start = now_seconds();
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid)
        {
            cost.wall_seconds = now_seconds() - start;
            cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            cost.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
            cost.page_faults = usage.ru_minflt + usage.ru_majflt;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return cost;
}

} // namespace bench
