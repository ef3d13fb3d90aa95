// Running a child for whom the mode bits of files hold, also when the tests run as root.
//
// Root passes every mode bit through three capabilities (override read, write and search
// permission; search and read any folder; act as the owner of any file). A child that drops
// them from its bounding set before it starts a program runs that program without them, still
// as root: a mode-000 file cannot be read, a folder without write bits cannot take a new entry.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/capability.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// In a child between fork and exec: true when the program it starts will find the mode bits in
// force (at once when it is no root).
inline bool drop_mode_bit_capabilities()
{
    if (::geteuid() != 0)
    {
        return true;
    }
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
    {
        if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
        {
            return false;
        }
    }
    return true;
}

// Empty when a child can be run with the mode bits in force; otherwise the reason for a skip.
// Tried for real: a child without the capabilities must fail to read a mode-000 file.
inline std::string why_mode_bits_cannot_hold()
{
    if (::geteuid() != 0)
    {
        return "";
    }
    std::filesystem::path probe =
        std::filesystem::temp_directory_path() / ("mode_bits_probe_" + std::to_string(::getpid()));
    std::ofstream(probe) << "secret";
    std::filesystem::permissions(probe, std::filesystem::perms::none);
    pid_t child = ::fork();
    if (child == 0)
    {
        if (!drop_mode_bit_capabilities())
        {
            ::_exit(2);
        }
        ::execl("/bin/sh", "sh", "-c", "exec cat \"$0\" >/dev/null 2>&1", probe.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::filesystem::remove(probe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
    {
        return "running as root, and this root may not drop the capabilities that pass mode bits";
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 0)
    {
        return "running as root, and a child without its capabilities still read a mode-000 file";
    }
    return "";
}
