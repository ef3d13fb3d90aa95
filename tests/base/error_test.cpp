/*
 * Drives the error reporter, the debugger output, the assert log and the debug filters through
 * their public calls and compares the exact text, return values and exit codes. The switches, the
 * handler list, the log's file operations and the filter table are shared by the whole process, so
 * the fixtures put them back after each test. Reports are caught by an error_capture, by small
 * handlers defined here, or answered by the dialog from an environment variable. Cases that end
 * the process run inside EXPECT_EXIT, in a child, so what they set there does not reach later
 * tests.
 */
#include "base/error_switches.h"
#include "base/y_error.h"
#include "platform/debug_output.h"

#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

std::string read_file(const std::string& path)
{
    // Binary, so CR LF pairs reach the comparison as stored. A file that cannot be opened also
    // gives an empty string, so a test expecting an empty file has to check first that it exists.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string temp_dir()
{
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal. The result points into it and is copied into the returned string
    // before the array goes.
    char pattern[] = "/tmp/ylib_error_XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir != nullptr ? dir : "/tmp";
}

struct error_report_test : testing::Test
{
    void TearDown() override
    {
        Suppress_errors = false;
        Exit_on_error = false;
        y_error_reset_handlers();
        // The variable goes before the reset that closes the file, so later output cannot pick up
        // this test's path again.
        unsetenv("YLIB_DEBUG_OUTPUT");
        platform::debug_output_reset();
    }
};

TEST_F(error_report_test, ReportRecordsTheStateAndAsksTheHandlers)
{
    // The argument is the answer the capture gives as a handler; true here is what makes the
    // report return true below.
    error_capture errors(true);
    EXPECT_TRUE(y_error_report("os/spawn", 42, "pipe %d refused", 7));
    EXPECT_STREQ(Error_text, "pipe 7 refused");
    EXPECT_STREQ(Error_kind, "Error");
    EXPECT_STREQ(Error_file, "os/spawn");
    EXPECT_EQ(Error_line, 42);
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_EQ(errors.reports()[0].file, "os/spawn");
    EXPECT_EQ(errors.reports()[0].line, 42);
}

bool answers_false(const char*, const char*, int, uint32_t)
{
    return false;
}

int Calls_with_data = 0;
bool counts_data(const char*, const char*, int, uint32_t user_data)
{
    // Adding the data rather than counting calls lets the sum tell which entries ran.
    Calls_with_data += static_cast<int>(user_data);
    return false;
}

TEST_F(error_report_test, HandlerAnswersAreOredAndEmptyCasesAreFixed)
{
    // The dialog with data 0 is what the list holds by default; taking it out leaves the list
    // empty.
    y_error_remove_handler(y_error_dialog, 0);
    EXPECT_TRUE(y_error_report("a", 1, "no handler at all")) << "an empty list asks for a break";

    ASSERT_TRUE(y_error_add_handler(answers_false, 0));
    EXPECT_FALSE(y_error_report("a", 1, "x"));
    {
        error_capture says_yes(true); // resets the list on exit
        // One handler now says yes and one says no, so a true result shows the answers are
        // combined with OR and the last one does not win.
        ASSERT_TRUE(y_error_add_handler(answers_false, 0));
        EXPECT_TRUE(y_error_report("a", 1, "x"));
        // The format is not empty, only the formatted result is, so the check has to come after
        // formatting.
        EXPECT_FALSE(y_error_report("a", 1, "%s", "")) << "an empty message calls nobody";
        EXPECT_EQ(says_yes.count(), 1u);
    }

    // Leaving the block above put the dialog back. If it stayed, it would take one of the ten
    // places and the last add in the loop would fail.
    y_error_remove_handler(y_error_dialog, 0);
    Calls_with_data = 0;
    for (uint32_t i = 1; i <= MAX_ERROR_HANDLERS; ++i)
    {
        // The same function is accepted again and again because its user data differs; an entry is
        // the pair of both.
        ASSERT_TRUE(y_error_add_handler(counts_data, i));
    }
    EXPECT_FALSE(y_error_add_handler(counts_data, 99)) << "the list holds ten entries";
    EXPECT_TRUE(y_error_remove_handler(counts_data, 3));
    EXPECT_FALSE(y_error_remove_handler(counts_data, 3));
    y_error_report("a", 1, "x");
    // The data 1 to 10 add up to 55; with entry 3 removed the nine calls left give 52.
    EXPECT_EQ(Calls_with_data, 55 - 3) << "each entry gets its own user data";
}

TEST_F(error_report_test, SuppressedReportStillWritesTheDebuggerLine)
{
    std::string path = temp_dir() + "/debug.txt";
    setenv("YLIB_DEBUG_OUTPUT", path.c_str(), 1);
    // The reset comes after the variable is set, so that the output is opened anew on this path.
    platform::debug_output_reset();
    error_capture errors(true);
    Suppress_errors = true;
    // The capture would answer true, so false shows that suppression skips the handlers and does
    // not merely ignore their count.
    EXPECT_FALSE(y_error_report("cfile/cfile", 9, "bad %s", "path"));
    EXPECT_EQ(errors.count(), 0u);
    platform::debug_output_reset(); // closes the file
    EXPECT_EQ(read_file(path), "cfile/cfile(9): Y_ERROR: bad path\n");
}

// A quiet tool drops the notices from standard output; the debugger output keeps them, and
// debug_print itself (an assert, a trace) is never silenced.
TEST_F(error_report_test, QuietNoticesLeaveStandardOutputButNotTheDebuggerOutput)
{
    std::string path = temp_dir() + "/debug.txt";
    setenv("YLIB_DEBUG_OUTPUT", path.c_str(), 1);
    platform::debug_output_reset();
    testing::internal::CaptureStdout();
    debug_notice("loud %d\n", 1);
    debug_notices_to_stdout(false);
    debug_notice("quiet %d\n", 2);
    debug_print("fault %d\n", 3);
    // Put back by hand, since the fixture's TearDown does not touch this switch.
    debug_notices_to_stdout(true);
    debug_notice("loud %d\n", 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "loud 1\nfault 3\nloud 4\n");
    platform::debug_output_reset(); // closes the file
    EXPECT_EQ(read_file(path), "loud 1\nquiet 2\nfault 3\nloud 4\n");
}

TEST_F(error_report_test, LongMessagesAreCutTo1023Characters)
{
    error_capture errors;
    std::string long_text(3000, 'x');
    y_error_report("a", 1, "%s", long_text.c_str());
    EXPECT_EQ(std::string(Error_text), std::string(1023, 'x'));
}

// No capture is installed here, so the dialog itself answers. The preset is taken in short form
// and in capitals too.
TEST_F(error_report_test, DialogAnswersFromThePresetAndShowsTheText)
{
    struct
    {
        const char* preset;
        bool result;
    } cases[] = {{"yes", true}, {"Y", true}, {"no", false}, {"n", false}};
    for (const auto& c : cases)
    {
        setenv("YLIB_ERROR_ANSWER", c.preset, 1);
        testing::internal::CaptureStderr();
        bool result = y_error_report("os/spawn", 5, "boom");
        std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result) << c.preset;
        EXPECT_NE(
            shown.find("Y_ERROR!\nY_ERROR! \"boom\"\nFile: os/spawn - Line: 5\n\nDo you wish to debug?  Use "
                       "YES to break into debugger, NO to continue.\nand CANCEL to quit\n"),
            std::string::npos)
            << shown;
    }
    // TearDown only clears the debug output variable; a preset left behind would answer the dialog
    // in later tests.
    unsetenv("YLIB_ERROR_ANSWER");
}

using error_report_death_test = error_report_test;

TEST_F(error_report_death_test, CancelEndsTheProcessWithOne)
{
    EXPECT_EXIT(
        {
            setenv("YLIB_ERROR_ANSWER", "cancel", 1);
            y_error_report("a", 1, "quit");
        },
        testing::ExitedWithCode(1), "CANCEL to quit");
}

TEST_F(error_report_death_test, WithoutATerminalTheAnswerIsNo)
{
    // The preset is cleared because an inherited one would answer first, and standard input is
    // pointed at /dev/null so that there is nobody to ask even when the tests run from a terminal.
    EXPECT_EXIT(
        {
            unsetenv("YLIB_ERROR_ANSWER");
            if (std::freopen("/dev/null", "r", stdin) == nullptr)
            {
                // 4 is neither of the codes used for the two answers, 0 and 2, so a failed setup
                // cannot pass for one.
                _exit(4);
            }
            bool asked_to_break = y_error_report("a", 1, "nobody to ask");
            _exit(asked_to_break ? 2 : 0);
        },
        testing::ExitedWithCode(0), "nobody to ask");
}

void console_down()
{
    std::fputs("console down\n", stderr);
}
void library_exit(int code)
{
    std::fprintf(stderr, "library exit %d\n", code);
    // _exit does not flush stdio buffers, so the text has to be pushed out first.
    std::fflush(stderr);
    _exit(code);
}

TEST_F(error_report_death_test, ExitOnErrorShutsTheConsoleThenRunsTheLibraryExit)
{
    // Both hooks print, and the expected text has their lines next to each other, so it checks the
    // order as well as the code 1 handed to the exit hook.
    EXPECT_EXIT(
        {
            error_capture errors;
            y_error_set_console_shutdown_hook(console_down);
            y_error_set_library_exit_hook(library_exit);
            Exit_on_error = true;
            y_error_report("a", 1, "fatal");
        },
        testing::ExitedWithCode(1), "console down\nlibrary exit 1\n");
}

// --- the assert log ----------------------------------------------------------------------------

std::string Log_dir;

void* open_file(const char* name, const char* mode)
{
    // Relative names land in the test's own folder; this is where the success marker is looked
    // for.
    std::string path = name[0] == '/' ? std::string(name) : Log_dir + "/" + name;
    // A mode that does not start with 'a' opens for reading, which never creates a file.
    std::string stdio_mode = mode[0] == 'a' ? "ab" : "rb";
    return std::fopen(path.c_str(), stdio_mode.c_str());
}
size_t write_file(void* file, const void* data, size_t bytes)
{
    return std::fwrite(data, 1, bytes, static_cast<FILE*>(file));
}
size_t file_size(void* file)
{
    // The stream's position stands for the size, which holds while it is at the end, as after an
    // append.
    std::fflush(static_cast<FILE*>(file));
    return static_cast<size_t>(std::ftell(static_cast<FILE*>(file)));
}
void close_file(void* file)
{
    std::fclose(static_cast<FILE*>(file));
}
// Matched to the struct's members by position, so the order here must follow the declaration.
const assert_log_file_ops Stdio_ops = {open_file, write_file, file_size, close_file, nullptr};

struct assert_log_test : error_report_test
{
    void SetUp() override
    {
        // A new folder for each test keeps a marker left by an earlier one from being found.
        Log_dir = temp_dir();
        assert_log_set_file_ops(&Stdio_ops);
    }
    void TearDown() override
    {
        // Finishing comes before the operations are taken away, as it may still need them. Tests
        // that finished the log themselves reach this as a second call, so finishing twice must do
        // no harm.
        assert_log_finish();
        assert_log_set_file_ops(nullptr);
        error_report_test::TearDown();
    }
};

TEST_F(assert_log_test, EachReportAppendsThreeCrLfLines)
{
    error_capture errors;
    std::string log = Log_dir + "/asserts.txt";
    log_asserts_command(("\"" + log + "\"").c_str()); // quotes are dropped from the name
    y_error_report("util/log", 77, "lost %d", 3);
    assert_log_finish();
    std::string text = read_file(log);
    // [Sun Dec 20 14:05:09 2026]:\r\n
    ASSERT_GE(text.size(), 28u) << text;
    EXPECT_EQ(text[0], '[');
    // '[' is at 0 and the time takes 24 characters, 1 to 24, so the closing part starts at 25 and
    // the report's own text at 29.
    EXPECT_EQ(text.substr(25, 4), "]:\r\n") << text;
    EXPECT_EQ(text.substr(29), "Assert/Error: Error, \"lost 3\"\r\nLocation: util/log, line 77\r\n");
    EXPECT_FALSE(Assert_log_enabled);
    EXPECT_NE(access((Log_dir + "/Load_Successful.txt").c_str(), F_OK), 0) << "something was logged";
}

TEST_F(assert_log_test, RunWithoutErrorsLeavesAnEmptySuccessMarker)
{
    log_asserts_command((Log_dir + "/asserts.txt").c_str());
    EXPECT_TRUE(Assert_log_enabled);
    assert_log_finish();
    std::string marker = Log_dir + "/Load_Successful.txt";
    // Checked before the content, because read_file gives an empty string for a missing file too.
    ASSERT_EQ(access(marker.c_str(), F_OK), 0);
    EXPECT_EQ(read_file(marker), "");
}

TEST_F(assert_log_test, LogThatCannotOpenIsSkipped)
{
    error_capture errors;
    // The folder does not exist, so open_file returns null; the report must still reach the
    // capture, whose default answer is false.
    log_asserts_command("/nonexistent-dir/asserts.txt");
    EXPECT_FALSE(y_error_report("a", 1, "x"));
    EXPECT_EQ(errors.count(), 1u) << "the report goes on";
}

// --- debug filters -----------------------------------------------------------------------------

struct debug_filter_test : testing::Test
{
    char reply[128];
    void TearDown() override { debug_filter_reset_all_command(reply, sizeof(reply)); }
};

TEST_F(debug_filter_test, SameNameInAnyCaseTogglesOnAndOff)
{
    debug_filter_command("Foo", reply, sizeof(reply));
    EXPECT_STREQ(reply, "Foo filter enabled");
    debug_filter_command("FOO", reply, sizeof(reply));
    EXPECT_STREQ(reply, "FOO filter disabled");
    EXPECT_TRUE(debug_filter_toggle("Foo"));
    debug_filter_reset_all_command(reply, sizeof(reply));
    EXPECT_STREQ(reply, "All filters disabled");
    // Foo was on before the reset. Had its entry survived, this toggle would have switched it off
    // and returned false.
    EXPECT_TRUE(debug_filter_toggle("Foo")) << "reset emptied the table";
}

TEST_F(debug_filter_test, FullTableRefusesAndChangesNothing)
{
    for (int i = 0; i < MAX_DEBUG_FILTERS; ++i)
    {
        ASSERT_TRUE(debug_filter_toggle(("filter" + std::to_string(i)).c_str()));
    }
    debug_filter_command("one_more", reply, sizeof(reply));
    // A refused name gets the same reply as one switched off, so the table itself is searched
    // below.
    EXPECT_STREQ(reply, "one_more filter disabled");
    for (const debug_filter& filter : Debug_filters)
    {
        EXPECT_STRNE(filter.name, "one_more");
    }
    // Order matters: switching filter7 off frees the place that one_more then takes.
    EXPECT_FALSE(debug_filter_toggle("filter7")) << "existing entries still toggle off";
    EXPECT_TRUE(debug_filter_toggle("one_more")) << "and free their entry";
}

TEST_F(debug_filter_test, LongNamesAreKeptTo32CharactersAndStillMatch)
{
    std::string name(40, 'q');
    EXPECT_TRUE(debug_filter_toggle(name.c_str()));
    // The stored name has 32 characters and the one passed in has 40. Comparing them uncut would
    // miss the entry, add a second one and return true.
    EXPECT_FALSE(debug_filter_toggle(name.c_str()));
}

} // namespace
