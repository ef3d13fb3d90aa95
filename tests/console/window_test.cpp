/*
 * Covers what the console shows and what it leaves behind: the command listings for file and tty,
 * the kept text lines, closing the window, and the shutdown with its history file. Text and window
 * state are global, so tests clear them or work on what they have just printed. The two shutdown
 * tests run in a child process, because the code under test ends the process or tears the console
 * down, and the parent checks the files afterwards.
 */
#include "console_fixture.h"

#include "base/error_switches.h"
#include "base/y_error.h"
#include "console/console_list.h"
#include "console/console_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using window_test = console_test;

void nothing() {}

TEST_F(window_test, print_to_file_writes_every_entry_to_console_commands_txt)
{
    scratch_dir dir;
    console_command bare{};
    ASSERT_TRUE(add(bare, "zz_bare", nullptr, nothing));
    EXPECT_EQ(run("print_to_file"), "");
    std::string text = scratch_dir::read("console_commands.txt");
    EXPECT_NE(text.find("script - Runs a console script file (.txt)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nzz_bare\n"), std::string::npos);
    // One newline per entry means the file has no heading and no wrapped lines, and an entry
    // without help is just its name.
    size_t lines = 0;
    for (char c : text)
    {
        lines += c == '\n';
    }
    EXPECT_EQ(lines, static_cast<size_t>(Console_num_commands));
}

TEST_F(window_test, tty_lines_pad_names_and_wrap_at_column_79)
{
    std::string help(100, 'h');
    console_command wide{};
    ASSERT_TRUE(add(wide, "ZZ_Wide", help.c_str(), nothing));
    std::vector<std::string> lines;
    // A lambda without captures converts to a plain function pointer, so the vector travels
    // through the user argument.
    console_tty_lines([](const char* line, void* user)
                      { static_cast<std::vector<std::string>*>(user)->push_back(line); },
                      &lines);
    // The name has 41 characters, so the help column starts at 44. The first line holds 79 - 44 -
    // 3 = 32 characters of help after "- " and before the "|" at the edge. The next holds 34, and
    // the last gets the remaining 34 without a mark.
    size_t column = std::strlen("Debug_filtering_reverse_filtering_enabled") + 3;
    // Registered as ZZ_Wide but searched in lower case, because the tty listing prints names that
    // way.
    auto at = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.rfind("zz_wide", 0) == 0; });
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(*at, "zz_wide" + std::string(column - 7, ' ') + "- " + std::string(79 - column - 3, 'h') + "|");
    // The rest goes on under the help column, cut again where it reaches the edge.
    size_t room = 79 - column - 1;
    EXPECT_EQ(at[1], std::string(column, ' ') + std::string(room, 'h') + "|");
    EXPECT_EQ(at[2], std::string(column, ' ') + std::string(100 - (79 - column - 3) - room, 'h'));
    for (const std::string& line : lines)
    {
        EXPECT_LE(line.size(), 79u) << line;
    }
    EXPECT_EQ(run("print_to_tty"), "");
}

TEST_F(window_test, console_close_closes_the_window_and_clears_its_text)
{
    Console_window_open = true;
    run("search zz_nothing_matches");
    console_print("kept line\n");
    ASSERT_GT(console_text_line_count(), 0);
    // The newline opens an empty line that is counted too, so the last finished line is the second
    // from the end.
    EXPECT_STREQ(console_text_line(console_text_line_count() - 2), "kept line");
    EXPECT_EQ(run("console_close"), "");
    EXPECT_FALSE(Console_window_open);
    EXPECT_EQ(console_text_line_count(), 0);
}

TEST_F(window_test, the_console_text_keeps_the_last_256_lines)
{
    console_text_clear();
    for (int i = 0; i < 300; ++i)
    {
        console_printf("line %d\n", i);
    }
    EXPECT_EQ(console_text_line_count(), CONSOLE_TEXT_LINES);
    EXPECT_STREQ(console_text_line(0), "line 45");
    EXPECT_STREQ(console_text_line(CONSOLE_TEXT_LINES - 2), "line 299");
    console_text_clear();
}

TEST_F(window_test, exit_on_error_shuts_the_console_down_and_saves_its_history)
{
    scratch_dir dir;
    GTEST_FLAG_SET(death_test_style, "fast");
    // The flags and history entries are set inside the child, so the parent's own state stays as
    // it was.
    EXPECT_EXIT(
        {
            Console_history_saving = true;
            console_history_add("Suppress_errors");
            console_history_add("script setup");
            Exit_on_error = true;
            y_error_report("os/spawn", 1, "fatal");
        },
        ::testing::ExitedWithCode(1), "");
    std::string saved = scratch_dir::read("console_history");
    // The length is given because the text contains zero bytes, at the first of which a plain
    // conversion would stop: 4 leading bytes, then 15 + 1 and 12 + 1 for the two entries with
    // their terminators.
    std::string expected("\x01\x00\x00\x00"
                         "Suppress_errors\0script setup\0",
                         4 + 16 + 13);
    EXPECT_EQ(saved, expected);
}

TEST_F(window_test, the_shutdown_writes_no_history_while_saving_is_off)
{
    scratch_dir dir;
    GTEST_FLAG_SET(death_test_style, "fast");
    // A failed expectation inside the child would not reach the parent's result, so the child
    // reports leftover console state through exit code 2.
    EXPECT_EXIT(
        {
            console_history_add("Suppress_errors");
            console_print("text\n");
            console_shutdown();
            if (Console_active || console_text_line_count() != 0)
            {
                std::exit(2);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(std::filesystem::exists("console_history"));
}

} // namespace
