// The console host as a person uses it: a separate process fed a script or standard input.
#include "platform/process.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

struct host_run
{
    uint32_t exit_code = 0;
    std::string console; // the console text (stderr, as YLIB_CONSOLE_OUTPUT asks)
};

host_run run_host(const std::vector<std::string>& arguments, const std::string& input)
{
    ::setenv("YLIB_CONSOLE_OUTPUT", "stderr", 1);
    scratch_dir::write("host_input", input);
    int in = ::open("host_input", O_RDONLY | O_CLOEXEC);
    int out = ::open("host_stdout", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = ::open("host_stderr", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<const char*> argv = {YLIB_TOOL_YLIB_CONSOLE};
    for (const std::string& argument : arguments)
    {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);
    int child = platform::process_start(argv.data(), in, out, err, nullptr);
    ::close(in);
    ::close(out);
    ::close(err);
    host_run result;
    EXPECT_NE(child, platform::INVALID_HANDLE);
    for (int waited = 0; child != platform::INVALID_HANDLE && waited < 10000; waited += 5)
    {
        if (platform::process_poll(child, &result.exit_code) != platform::PROCESS_RUNNING)
        {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.console = scratch_dir::read("host_stderr");
    return result;
}

TEST(ylib_console, runs_standard_input_line_by_line_until_console_close)
{
    scratch_dir dir;
    host_run run = run_host({}, "console_offset_x 0x1f\n\n  console_offset_x  \r\n%s%s%n\nconsole_close\n"
                                "console_offset_x\n");
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.console, "console_offset_x is 31\nInvalid keyword '%'\n");
}

TEST(ylib_console, runs_a_script_and_ends_through_the_library_exit)
{
    scratch_dir dir;
    scratch_dir::write("Setup.txt",
                       "log_asserts run.log\n#DEBUG\nconsole_offset_x 1\n#END\nconsole_offset_x\n");
    host_run run = run_host({"Setup"}, "");
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.console, "console_offset_x is 25\n");
    EXPECT_TRUE(std::filesystem::exists("Load_Successful.txt"));
}

TEST(ylib_console, a_missing_script_or_a_second_argument_fails)
{
    scratch_dir dir;
    host_run missing = run_host({"absent"}, "");
    EXPECT_EQ(missing.exit_code, 1u);
    EXPECT_NE(missing.console.find("Couldn't find script file 'absent.script'"), std::string::npos);
    EXPECT_EQ(run_host({"a", "b"}, "").exit_code, 2u);
}

} // namespace
