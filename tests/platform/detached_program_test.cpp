// A viewer started from a tool starts clean: no signal stays blocked or ignored because the tool
// (or the build system that started it) had it so.
#include "platform/detached_program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// Whether the signal's bit is set in a mask line of /proc/<pid>/status ("SigBlk:\t<hex>").
bool status_has_signal(const std::string& status, const std::string& name, int signal)
{
    std::istringstream lines(status);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.rfind(name + ":", 0) == 0)
        {
            unsigned long long mask = std::strtoull(line.c_str() + name.size() + 1, nullptr, 16);
            return (mask >> (signal - 1)) & 1u;
        }
    }
    ADD_FAILURE() << "no " << name << " in " << status;
    return true;
}

TEST(DetachedProgram, StartsWithDefaultSignalsAndNoneBlocked)
{
    char folder[] = "/tmp/ylib_detached_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    fs::path out = fs::path(folder) / "status.txt";
    // Python leaves the mask and the dispositions it inherited as they are (a shell may not).
    std::string program =
        "import os, sys; open(sys.argv[1] + '.tmp', 'w').write(open('/proc/self/status').read()); "
        "os.rename(sys.argv[1] + '.tmp', sys.argv[1])";

    // The starting thread blocks one signal and the process ignores another.
    sigset_t blocked;
    sigset_t old_mask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &old_mask), 0);
    struct sigaction ignore = {};
    struct sigaction old_action = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGUSR2, &ignore, &old_action), 0);
    const char* argv[] = {"python3", "-c", program.c_str(), out.c_str(), nullptr};
    bool started = platform::start_detached_program(argv);
    sigaction(SIGUSR2, &old_action, nullptr);
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    ASSERT_TRUE(started);

    for (int i = 0; i < 200 && !fs::exists(out); ++i)
    {
        ::usleep(25000);
    }
    std::ifstream in(out);
    std::stringstream status;
    status << in.rdbuf();
    ASSERT_FALSE(status.str().empty()) << "the program did not run";
    EXPECT_FALSE(status_has_signal(status.str(), "SigBlk", SIGUSR1)) << status.str();
    EXPECT_FALSE(status_has_signal(status.str(), "SigIgn", SIGUSR2)) << status.str();
    fs::remove_all(folder);
}

} // namespace
