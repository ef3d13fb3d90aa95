/*
 * Drives the console commands that control debug filters and the assert log, comparing the text
 * and result code that run() hands back. The filter table, the log state and the marker file
 * outlive a single command, so the fixture clears the filters before and after each test. The log
 * tests follow one path: name a log file, raise an error or none, finish, then look at the files
 * left behind.
 */
#include "console_fixture.h"

#include "base/error_switches.h"
#include "base/y_error.h"
#include "base/ylib_exit.h"
#include "support/error_capture.h"

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

namespace
{

class error_entries_test : public console_test
{
protected:
    void SetUp() override
    {
        console_test::SetUp();
        // The filter table is global: a name still enabled from before would toggle to "disabled"
        // here, and leftovers would use up slots the limit test counts on.
        run("debug_filter_reset_all");
    }
    void TearDown() override
    {
        run("debug_filter_reset_all");
        console_test::TearDown();
    }
    scratch_dir dir_;
};

TEST_F(error_entries_test, debug_filter_toggles_a_name_without_regard_to_case)
{
    EXPECT_EQ(run("debug_filter Foo"), "Foo filter enabled\n");
    EXPECT_EQ(run("debug_filter FOO"), "FOO filter disabled\n");
    EXPECT_EQ(run("debug_filter foo"), "foo filter enabled\n");
    EXPECT_EQ(run("debug_filter_reset_all"), "All filters disabled\n");
    // Had the reset left "foo" enabled, this toggle would print "disabled".
    EXPECT_EQ(run("debug_filter Foo"), "Foo filter enabled\n");
}

TEST_F(error_entries_test, a_65th_filter_is_refused_and_changes_nothing)
{
    for (int i = 0; i < MAX_DEBUG_FILTERS; ++i)
    {
        std::string name = "filter" + std::to_string(i);
        ASSERT_EQ(run("debug_filter " + name), name + " filter enabled\n");
    }
    debug_filter before[MAX_DEBUG_FILTERS];
    // A refused name prints the same "disabled" as a name switched off, so only a byte comparison
    // shows that the table was left alone. Switching off filter7 then frees the slot that one_more
    // takes.
    std::memcpy(before, Debug_filters, sizeof(before));
    EXPECT_EQ(run("debug_filter one_more"), "one_more filter disabled\n");
    EXPECT_EQ(std::memcmp(before, Debug_filters, sizeof(before)), 0);
    EXPECT_EQ(run("debug_filter filter7"), "filter7 filter disabled\n");
    EXPECT_EQ(run("debug_filter one_more"), "one_more filter enabled\n");
}

TEST_F(error_entries_test, the_commands_print_their_usage_for_help_and_need_their_argument)
{
    EXPECT_EQ(run("help debug_filter"), "Usage: debug_enable_filter <filtername>\n");
    EXPECT_EQ(run("log_asserts ?"), "Usage: log_asserts <assert_log_filename>\n");
    EXPECT_EQ(run("help debug_filter_reset_all"), "Disables all debug spew filters\n");
    int result = 0;
    EXPECT_EQ(run("debug_filter", &result), "Error: Not enough parameters.\n");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(run("log_asserts", &result), "Error: Not enough parameters.\n");
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(Assert_log_enabled);
}

TEST_F(error_entries_test, log_asserts_then_an_error_appends_three_crlf_lines)
{
    error_capture capture;
    EXPECT_EQ(run("log_asserts \"Asserts Log.txt\""), "");
    EXPECT_TRUE(Assert_log_enabled);
    Y_ERROR("os/spawn", "CreatePipe failed %d", 5);
    // Must stay directly below the Y_ERROR line, because the log entry is matched against that
    // line's number.
    int line = __LINE__ - 1;
    assert_log_finish();
    std::string log = scratch_dir::read("Asserts Log.txt");
    // regex_match has to cover the whole file, so a second entry or a bare LF fails. The day may
    // be padded with a blank, as in "Jan  5".
    std::regex entry(R"(\[[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4}\]:\r\n)"
                     R"(Assert/Error: Error, "CreatePipe failed 5"\r\n)"
                     R"(Location: os/spawn, line )" +
                     std::to_string(line) + "\r\n");
    EXPECT_TRUE(std::regex_match(log, entry)) << log;
    EXPECT_FALSE(std::filesystem::exists("Load_Successful.txt"));
}

TEST_F(error_entries_test, a_run_without_errors_leaves_the_success_marker_at_library_exit)
{
    // EXPECT_EXIT runs the block in a child process, so ylib_exit ends only the child and the
    // parent checks the file it left.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            console_execute("log_asserts quiet.log");
            ylib_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::exists("Load_Successful.txt"));
    EXPECT_EQ(std::filesystem::file_size("Load_Successful.txt"), 0u);
}

} // namespace
