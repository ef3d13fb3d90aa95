// Runs a built program as a shell script would and keeps its standard output and standard error
// apart, for tests of what a tool prints where: build scripts read standard output, so help and
// results belong there and warnings and usage errors never do.
#pragma once

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

struct separate_run
{
    int status = -1; // exit code, or -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Runs program with argv[0] named as given and the arguments after it, standard input from
// /dev/null, in working_folder when that is not empty. The captures are files in capture_folder,
// removed afterwards.
inline separate_run run_separately(const char* program, const char* name,
                                   const std::vector<std::string>& arguments,
                                   const std::filesystem::path& capture_folder,
                                   const std::filesystem::path& working_folder = {})
{
    std::vector<char*> argv{const_cast<char*>(name)};
    for (const std::string& argument : arguments)
    {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const std::filesystem::path out = capture_folder / ("stdout_" + std::to_string(::getpid()) + ".txt");
    const std::filesystem::path err = capture_folder / ("stderr_" + std::to_string(::getpid()) + ".txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!working_folder.empty())
    {
        posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
    }
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    separate_run result;
    pid_t child = 0;
    if (posix_spawn(&child, program, &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        waitpid(child, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    for (auto [path, text] : {std::pair{&out, &result.out}, std::pair{&err, &result.err}})
    {
        std::ifstream in(*path, std::ios::binary);
        text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::filesystem::remove(*path);
    }
    return result;
}
