// The Windows rows of starting a child: the argument vector reaches a real Windows child, split
// back by its C runtime, entry for entry.
#include "platform/process.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <windows.h>

namespace
{

// The client stand-in logs the arguments it was given, tab-separated, one run a line.
std::string logged_arguments(const std::vector<const char*>& arguments)
{
    std::string program = std::string(YLIB_TEST_BINARY_DIR) + "/standins/p4.exe";
    std::vector<const char*> argv = {program.c_str(), "opened"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(nullptr);
    _putenv_s("P4_STANDIN_LOG", "arguments.log");
    int child = platform::process_start(argv.data(), platform::INVALID_HANDLE, platform::INVALID_HANDLE,
                                        platform::INVALID_HANDLE, nullptr);
    EXPECT_NE(child, platform::INVALID_HANDLE);
    uint32_t code = 99;
    for (int waited = 0; platform::process_poll(child, &code) == platform::PROCESS_RUNNING && waited < 30000;
         waited += 5)
    {
        Sleep(5);
    }
    EXPECT_EQ(code, 0u);
    std::ifstream in("arguments.log", std::ios::binary);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove("arguments.log");
    return log;
}

TEST(command_line_win32, every_entry_reaches_the_child_as_it_was)
{
    scratch_dir dir;
    const std::vector<const char*> arguments = {
        "plain",        "",         "two words",         "say \"hi\"", "C:\\dir\\",
        "C:\\my dir\\", "a\\\\\"b", "\\\\server\\share", "x\"",
    };
    std::string expected = "opened";
    for (const char* argument : arguments)
    {
        expected += std::string("\t") + argument;
    }
    EXPECT_EQ(logged_arguments(arguments), expected + "\n");
}

} // namespace
