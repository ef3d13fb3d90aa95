// The console host as a person uses it: a separate process fed a script or standard input.
#include "platform/process.h"
#include "support/scratch_dir.h"
#include "ylib_version.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Runs the console host as a child process and checks its exit code and what it prints. Each test
// creates a scratch_dir, writes its scripts there and calls run_host, which feeds standard input
// from a file, waits for the end of the process and reads both output streams back. The file names
// are relative, so the scratch_dir has to exist before the first call and outlive the last. Exit
// code 0 means no error, 1 a script or line that failed, and 2 a usage error.
struct host_run
{
    uint32_t exit_code = 0;
    std::string console; // the console text (stderr, as YLIB_CONSOLE_OUTPUT asks)
    std::string out;     // standard output
};

// Input and output go through files rather than pipes, so the host meets end of file after the
// input and cannot block on a full pipe while this process only polls. The output files are
// truncated on each call, so a test may call this repeatedly without seeing text of an earlier
// run.
host_run run_host(const std::vector<std::string>& arguments, const std::string& input)
{
    ::setenv("YLIB_CONSOLE_OUTPUT", "stderr", 1);
    scratch_dir::write("host_input", input);
    int in = ::open("host_input", O_RDONLY | O_CLOEXEC);
    int out = ::open("host_stdout", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = ::open("host_stderr", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The array holds pointers into the caller's strings, which must stay unchanged until the
    // process is started; a null pointer ends it.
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
    bool running = child != platform::INVALID_HANDLE;
    // At most 2000 rounds of 5 ms make up the 10 s. Only the sleeps are counted, so the real wait
    // can be somewhat longer. If the start failed, the loop is skipped and the check above has
    // already failed the test.
    for (int waited = 0; running && waited < 10000; waited += 5)
    {
        running = platform::process_poll(child, &result.exit_code) == platform::PROCESS_RUNNING;
        if (running)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (running)
    {
        platform::process_kill(child); // a host that hangs fails the test, and ends with it
        ADD_FAILURE() << "ylib-console did not end within 10 s";
        // A POSIX exit status lies between 0 and 255, so 999 cannot pass for a code that a test
        // expects.
        result.exit_code = 999;
    }
    result.console = scratch_dir::read("host_stderr");
    result.out = scratch_dir::read("host_stdout");
    return result;
}

TEST(ylib_console, runs_standard_input_line_by_line_until_console_close)
{
    scratch_dir dir;
    // 0x1f is set and read back as 31, past an empty line, surrounding blanks and a carriage
    // return. The line of format specifiers must be reported as a bad keyword, not formatted; it
    // is the one error behind exit code 1. The query after console_close must print nothing, so
    // the value appears once.
    host_run run = run_host({}, "console_offset_x 0x1f\n\n  console_offset_x  \r\n%s%s%n\nconsole_close\n"
                                "console_offset_x\n");
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_EQ(run.console,
              "console_offset_x is 31\nInvalid keyword '%'\nylib-console: standard input had 1 error\n");
}

// One line gives one exit code, whether it came from standard input or from a script.
TEST(ylib_console, a_line_ends_with_the_same_exit_code_from_standard_input_and_from_a_script)
{
    scratch_dir dir;
    const struct
    {
        const char* line;
        uint32_t exit_code;
    } cases[] = {
        {"console_offset_x 3", 0},
        {"no_such_command", 1},
        {"%", 1},
        {"script nowhere", 1},
    };
    for (const auto& c : cases)
    {
        // The same line is run twice, first from standard input and then as the only line of
        // one.txt, which is named without its extension.
        scratch_dir::write("one.txt", std::string(c.line) + "\n");
        EXPECT_EQ(run_host({}, std::string(c.line) + "\n").exit_code, c.exit_code) << "stdin: " << c.line;
        EXPECT_EQ(run_host({"one"}, "").exit_code, c.exit_code) << "script: " << c.line;
    }
}

// The library's notices are for whoever debugs the library: they need -v.
TEST(ylib_console, standard_output_stays_empty_unless_verbose)
{
    scratch_dir dir;
    scratch_dir::write("quiet.txt", "console_offset_x 2\n");
    EXPECT_EQ(run_host({"quiet"}, "").out, "");
    EXPECT_EQ(run_host({}, "console_offset_x 2\n").out, "");
    const std::string notices =
        "ydir_restore: Ydir file 'ydir_pc' not found!.\n\n\nylib_exit: Calling _exit(0)...\n\n";
    EXPECT_EQ(run_host({"-v", "quiet"}, "").out, notices);
    EXPECT_EQ(run_host({"--verbose"}, "").out, notices);
}

// A script the console could not hold, and a line it cannot read, are said as what they are.
TEST(ylib_console, a_script_too_large_or_with_a_line_too_long_is_reported_with_its_limit)
{
    scratch_dir dir;
    // 11 * 1024 * 1024 is the 11534336 in the message. The comparison stops before the limit
    // itself, so that number can change without breaking the test.
    scratch_dir::write("big.txt", std::string(11 * 1024 * 1024, '\n'));
    host_run big = run_host({"big"}, "");
    EXPECT_EQ(big.exit_code, 1u);
    EXPECT_EQ(
        big.console.rfind("ylib-console: script 'big.txt' is too large (11534336 bytes; the limit is ", 0),
        0u)
        << big.console;
    EXPECT_EQ(big.console.find("not found"), std::string::npos) << big.console;

    // The third line has 17 + 240 = 257 characters, just over what the console can read. The empty
    // second line counts in the line number. The last line would print the offset, so its absence
    // from the output shows that the script ended at the long line.
    scratch_dir::write("long.txt", "console_offset_x 2\n\nconsole_offset_x " + std::string(240, '9') +
                                       "\nconsole_offset_x\n");
    host_run long_line = run_host({"long"}, "");
    EXPECT_EQ(long_line.exit_code, 1u);
    EXPECT_EQ(long_line.console, "Script line 3 is 256 characters or longer; the script ends there\n"
                                 "ylib-console: script 'long' had 1 error\n");
}

TEST(ylib_console, runs_a_script_and_ends_through_the_library_exit)
{
    scratch_dir dir;
    // The line between #DEBUG and #END must be skipped: the query prints 25, the value also seen
    // in a script that sets nothing, and not 1.
    scratch_dir::write("Setup.txt",
                       "log_asserts run.log\n#DEBUG\nconsole_offset_x 1\n#END\nconsole_offset_x\n");
    host_run run = run_host({"Setup"}, "");
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.console, "console_offset_x is 25\n");
    EXPECT_TRUE(std::filesystem::exists("Load_Successful.txt"));
}

TEST(ylib_console, a_missing_script_names_both_files_it_tried_and_a_second_argument_is_a_usage_error)
{
    scratch_dir dir;
    host_run missing = run_host({"absent"}, "");
    EXPECT_EQ(missing.exit_code, 1u);
    EXPECT_EQ(missing.console, "ylib-console: no script 'absent.txt' or 'absent.script'\n");
    // Two script names are a usage error, told apart by code 2 from the code 1 of a script that is
    // missing.
    EXPECT_EQ(run_host({"a", "b"}, "").exit_code, 2u);
}

// The script is found by name like a file; something else of that name (a pipe no one writes
// to, a folder) is named as what it is, and never waited on.
TEST(ylib_console, a_script_name_that_is_not_a_regular_file_is_refused_at_once)
{
    scratch_dir dir;
    // Opening a pipe for reading normally blocks until a writer appears. A host that did so would
    // run into the time limit of run_host and come back with 999 instead of 1.
    ASSERT_EQ(::mkfifo("piped.txt", 0600), 0);
    std::filesystem::create_directory("folder.script");
    const struct
    {
        const char* script;
        const char* message;
    } cases[] = {
        {"piped", "ylib-console: script 'piped.txt' is not a regular file (a device, pipe or socket)\n"},
        {"folder", "ylib-console: script 'folder.script' is a folder, not a file\n"},
    };
    for (const auto& c : cases)
    {
        host_run run = run_host({c.script}, "");
        EXPECT_EQ(run.exit_code, 1u) << c.script;
        EXPECT_NE(run.console.find(c.message), std::string::npos) << run.console;
    }
    // A folder under the first name is passed over, as the console does, for the second.
    std::filesystem::create_directory("both.txt");
    scratch_dir::write("both.script", "console_offset_x\n");
    host_run both = run_host({"both"}, "");
    // The .txt name is tried before .script, so reaching code 0 and the unset value 25 proves that
    // the folder did not end the search.
    EXPECT_EQ(both.exit_code, 0u);
    EXPECT_EQ(both.console, "console_offset_x is 25\n");
}

TEST(ylib_console, a_script_with_a_failing_line_ends_with_exit_code_1_also_when_it_is_nested)
{
    scratch_dir dir;
    // The query behind the bad line still prints 3, so a failing line does not stop the script; it
    // only makes the final exit code 1.
    scratch_dir::write("broken.txt", "console_offset_x 3\nno_such_command\nconsole_offset_x\n");
    scratch_dir::write("outer.txt", "script inner\n");
    scratch_dir::write("inner.txt", "console_offset_x 4\nunknown_inner\n");
    scratch_dir::write("calls_missing.txt", "script nowhere\n");
    const struct
    {
        const char* script;
        const char* shown;
    } cases[] = {
        {"broken", "console_offset_x is 3\n"},
        {"outer", "Error processing script line 2 (2): 'unknown_inner'"},
        {"calls_missing", "Couldn't find script file 'nowhere.script'"},
    };
    for (const auto& c : cases)
    {
        host_run run = run_host({c.script}, "");
        EXPECT_EQ(run.exit_code, 1u) << c.script;
        EXPECT_NE(run.console.find(c.shown), std::string::npos) << c.script << ": " << run.console;
        // The closing message names the script given on the command line, also when the error
        // arose in a nested one. The match ends before the error count.
        EXPECT_NE(run.console.find("ylib-console: script '" + std::string(c.script) + "' had "),
                  std::string::npos)
            << run.console;
    }
}

TEST(ylib_console, help_version_and_unknown_options_are_answered_before_anything_runs)
{
    scratch_dir dir;
    host_run help = run_host({"--help"}, "");
    EXPECT_EQ(help.exit_code, 0u);
    EXPECT_EQ(help.out.rfind("Usage: ylib-console", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_EQ(run_host({"-h"}, "").out, help.out);
    EXPECT_FALSE(std::filesystem::exists("Load_Successful.txt")); // the library never started

    host_run version = run_host({"--version"}, "");
    EXPECT_EQ(version.exit_code, 0u);
    EXPECT_EQ(version.out, std::string("ylib-console ") + YLIB_VERSION + "\n");

    for (const char* option : {"--halp", "-x"})
    {
        // The unknown option must win over the script name behind it: code 2 and no standard
        // output, whether or not such a script exists.
        host_run unknown = run_host({option, "setup"}, "");
        EXPECT_EQ(unknown.exit_code, 2u) << option;
        EXPECT_EQ(unknown.console.rfind("ylib-console: unknown option '" + std::string(option) + "'\n", 0),
                  0u)
            << unknown.console;
        EXPECT_EQ(unknown.out, "");
    }
    // "--" ends the options: what follows is a script name even with a dash in front.
    host_run dashed = run_host({"--", "-dash"}, "");
    // No such script exists, so code 1 with both file names shows that -dash was looked up as a
    // script; taken as an option it would give 2.
    EXPECT_EQ(dashed.exit_code, 1u);
    EXPECT_NE(dashed.console.find("'-dash.txt' or '-dash.script'"), std::string::npos) << dashed.console;
}

} // namespace
