// Runs the built tools as a user would: a process with arguments in a folder, its standard
// output and error captured together, its exit status returned.
#pragma once

#include "support/mode_bits_hold.h"
#include "support/private_network.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

struct tool_run
{
    int status = -1; // exit code, or -1 when the process did not exit normally
    std::string output;
};

inline tool_run run_tool(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder)
{
    std::filesystem::path capture = folder / ("tool_output_" + std::to_string(::getpid()) + ".txt");
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
    {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    tool_run run;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        waitpid(child, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(capture, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(capture);
    return run;
}

// What a run may change about the process it starts.
struct run_setup
{
    std::vector<std::pair<std::string, std::string>> environment; // set (or replaced) for the run; the last
                                                                  // of one name counts
    bool ignore_sigchld = false;            // as a parent that ignores SIGCHLD passes it on
    rlim_t file_size_limit = RLIM_INFINITY; // as "prlimit --fsize" sets it
    int deadline_seconds = 120;             // then the run is killed: a hang fails a test, never stalls it
    bool mode_bits_hold = false;            // root, too, runs without passing mode bits (mode_bits_hold.h);
                                            // check why_mode_bits_cannot_hold() first
};

// run_tool with a setup; status -2 when the deadline killed the run.
inline tool_run run_tool_with(const std::string& program, const std::vector<std::string>& arguments,
                              const std::filesystem::path& folder, const run_setup& setup)
{
    // Outside the folder, which may be full or watched by the test.
    static int runs = 0;
    std::filesystem::path capture =
        std::filesystem::temp_directory_path() /
        ("molvar_run_output_" + std::to_string(::getpid()) + "_" + std::to_string(++runs));
    std::vector<std::string> texts;
    for (char** e = environ; *e != nullptr; ++e)
    {
        std::string entry = *e;
        bool replaced = false;
        for (const auto& [name, value] : setup.environment)
        {
            replaced = replaced || entry.compare(0, name.size() + 1, name + "=") == 0;
        }
        if (!replaced)
        {
            texts.push_back(entry);
        }
    }
    // A name given twice takes its last value.
    for (size_t i = 0; i < setup.environment.size(); ++i)
    {
        bool later = false;
        for (size_t k = i + 1; k < setup.environment.size(); ++k)
        {
            later = later || setup.environment[k].first == setup.environment[i].first;
        }
        if (!later)
        {
            texts.push_back(setup.environment[i].first + "=" + setup.environment[i].second);
        }
    }
    std::vector<char*> envp;
    for (std::string& t : texts)
    {
        envp.push_back(t.data());
    }
    envp.push_back(nullptr);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
    {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    tool_run run;
    pid_t child = ::fork();
    if (child == 0)
    {
        int out = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0 || ::chdir(folder.c_str()) != 0)
        {
            ::_exit(126);
        }
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        if (setup.ignore_sigchld)
        {
            ::signal(SIGCHLD, SIG_IGN);
        }
        struct rlimit limit;
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = setup.file_size_limit;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        if (setup.mode_bits_hold && !drop_mode_bit_capabilities())
        {
            ::_exit(125);
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (child > 0)
    {
        int status = 0;
        for (int waited_ms = 0; ::waitpid(child, &status, WNOHANG) == 0; waited_ms += 10)
        {
            if (waited_ms >= setup.deadline_seconds * 1000)
            {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                status = -2;
                break;
            }
            ::usleep(10000);
        }
        run.status = status == -2 ? -2 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::ifstream in(capture, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(capture);
    return run;
}

inline std::string read_all(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_all(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}
