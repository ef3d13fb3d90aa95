/*
 * Checks how an argument vector is joined into one Windows command line: a table of vectors with
 * their exact expected text, then the inputs that are refused.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::string line_of(std::vector<const char*> argv)
{
    // The vector is taken by value so the terminating null can be added here; the table rows leave
    // it out.
    argv.push_back(nullptr);
    std::string line;
    EXPECT_TRUE(platform::windows_command_line(argv.data(), &line));
    return line;
}

// The text a Windows child receives; its C runtime splits it back by the rules in the header
// (command_line_win32_test.cpp checks the split itself in a real child).
TEST(windows_command_line, quotes_only_what_would_split_and_escapes_backslashes_only_before_quotes)
{
    // Backslashes double only where a quote follows. The two in the seventh row become four, plus
    // one to escape the quote, making five; a trailing one doubles only when a closing quote is
    // added after it.
    const struct
    {
        std::vector<const char*> argv;
        const char* line;
    } cases[] = {
        {{"p4", "edit", "//depot/a.txt"}, "p4 edit //depot/a.txt"},
        {{"p4", ""}, "p4 \"\""},
        {{"p4", "a b"}, "p4 \"a b\""},
        {{"p4", "tab\there"}, "p4 \"tab\there\""},
        {{"p4", "say \"hi\""}, "p4 \"say \\\"hi\\\"\""},
        {{"p4", "C:\\dir\\"}, "p4 C:\\dir\\"},
        {{"p4", "C:\\my dir\\"}, "p4 \"C:\\my dir\\\\\""},
        {{"p4", "a\\\\\"b"}, "p4 \"a\\\\\\\\\\\"b\""},
        {{"C:\\Program Files\\p4.exe", "x"}, "\"C:\\Program Files\\p4.exe\" x"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(line_of(c.argv), c.line) << c.line;
    }
}

TEST(windows_command_line, a_program_name_with_a_quote_or_no_vector_is_refused)
{
    // A refused call must leave the output string as it was.
    std::string line = "kept";
    const char* quoted[] = {"p\"4", nullptr};
    const char* empty[] = {nullptr};
    EXPECT_FALSE(platform::windows_command_line(quoted, &line));
    EXPECT_FALSE(platform::windows_command_line(empty, &line));
    EXPECT_FALSE(platform::windows_command_line(nullptr, &line));
    EXPECT_EQ(line, "kept");
}

} // namespace
