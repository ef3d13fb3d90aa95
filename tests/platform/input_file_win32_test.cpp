// The Windows rows of the input rule: only a file on a disk is read; a device (NUL), a named pipe
// (with a server that never writes) or a folder is refused at once, never waited on.
#include "platform/file.h"
#include "platform/input_file.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

namespace
{

using platform::input_problem;

TEST(input_file_win32, only_disk_files_are_read_and_nothing_is_waited_on)
{
    scratch_dir dir;
    scratch_dir::write("four", "abcd");
    std::filesystem::create_directory("folder");
    std::string pipe = "\\\\.\\pipe\\ylib_input_test_" + std::to_string(GetCurrentProcessId());
    HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                     4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const struct
    {
        std::string path;
        uint64_t limit;
        input_problem problem;
    } cases[] = {
        {"four", 4, input_problem::none},
        {"four", 3, input_problem::too_large},
        {"folder", 100, input_problem::folder},
        {"NUL", 100, input_problem::not_regular},
        {pipe, 100, input_problem::not_regular},
        {"missing", 100, input_problem::missing},
        {"folder\\missing", 100, input_problem::missing},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes;
        input_problem problem = input_problem::unreadable;
        bool loaded = platform::input_file_load(c.path.c_str(), c.limit, &bytes, &problem);
        EXPECT_EQ(problem, c.problem) << c.path << ": " << platform::input_problem_text(problem);
        EXPECT_EQ(loaded, c.problem == input_problem::none) << c.path;
    }
    CloseHandle(server);
    int fd = platform::file_open("NUL", platform::file_access::read, platform::file_creation::open_existing);
    EXPECT_LT(fd, 0) << "a reader is never given a device";
}

// A writer holds its file against a second writer (the share mode), while readers still read it.
TEST(input_file_win32, a_second_writer_is_refused_and_readers_are_not)
{
    scratch_dir dir;
    int writer =
        platform::file_open("log.txt", platform::file_access::write, platform::file_creation::create_always);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(platform::file_write(writer, "line\n", 5), 5);
    EXPECT_LT(
        platform::file_open("log.txt", platform::file_access::write, platform::file_creation::create_always),
        0);
    std::vector<uint8_t> bytes;
    input_problem problem = input_problem::unreadable;
    EXPECT_TRUE(platform::input_file_load("log.txt", 100, &bytes, &problem));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "line\n") << "the refused writer emptied nothing";
    platform::file_close(writer);
}

} // namespace
