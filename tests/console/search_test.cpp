/*
 * Checks the search command from two sides: which entries a query selects, and how long result
 * lines are wrapped. The fixture registers four entries that differ in which of two words they
 * contain, and matches() reduces the printed listing to their names. Results come out in the
 * sorted order of the registry. The wrapping tests take the printed lines apart and compare
 * lengths and contents against a limit of 127 characters.
 */
#include "console_fixture.h"

#include "console/console_list.h"

#include <sstream>
#include <string>
#include <vector>

namespace
{

void nothing() {}

class search_test : public console_test
{
protected:
    void SetUp() override
    {
        console_test::SetUp();
        // The words sit partly in the name and partly in the help, and in both cases, so a match
        // must look at both texts and ignore case. zz_neither has no help at all and must still be
        // searchable by name.
        ASSERT_TRUE(add(both_, "zz_both", "mentions qfoo and qbar", nothing));
        ASSERT_TRUE(add(foo_, "zz_QFOO_only", "nothing else", nothing));
        ASSERT_TRUE(add(bar_, "zz_bar_only", "says QBAR", nothing));
        ASSERT_TRUE(add(none_, "zz_neither", nullptr, nothing));
    }

    // The test entries among the matches, in listing order.
    std::string matches(const std::string& words)
    {
        std::istringstream lines(run("search " + words));
        std::string line, found;
        while (std::getline(lines, line))
        {
            // Drops library entries that match as well, and also wrapped continuation lines, since
            // those start with blanks.
            if (line.rfind("zz_", 0) == 0)
            {
                found += line.substr(0, line.find(':')) + " ";
            }
        }
        return found;
    }

    console_command both_{}, foo_{}, bar_{}, none_{};
};

TEST_F(search_test, words_combine_with_and_or_not)
{
    // Words side by side mean "and". A "not" carries on to the words after it: "zz_ and not qfoo
    // qbar" yields only zz_neither, whereas negating qfoo alone would yield zz_bar_only. In
    // "qnomatch or not zz_" the matches are all outside the fixture, so nothing is left after
    // filtering.
    const struct
    {
        const char* words;
        const char* expected;
    } cases[] = {
        {"qfoo", "zz_both zz_QFOO_only "},        {"QFOO qbar", "zz_both "},
        {"qfoo not qbar", "zz_QFOO_only "},       {"qfoo or qbar", "zz_bar_only zz_both zz_QFOO_only "},
        {"zz_ and not qfoo qbar", "zz_neither "}, {"qnomatch or not zz_", ""},
        {"zz_neither or not zz_", "zz_neither "}, {"qfoo and qbar or zz_neither", "zz_both zz_neither "},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(matches(c.words), c.expected) << c.words;
    }
}

TEST_F(search_test, prints_name_and_help_and_needs_a_word)
{
    EXPECT_EQ(run("search zz_bar"), "zz_bar_only: says QBAR\n");
    // A null help prints as empty text, with the colon and blank still there.
    EXPECT_EQ(run("search zz_neither"), "zz_neither: \n");
    int result = 0;
    EXPECT_EQ(run("search", &result), "Error: Not enough parameters.\n");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(run("help search").rfind("Usage: search <one or more words>\nThis command will allow", 0), 0u);
}

std::vector<std::string> split_lines(const std::string& text)
{
    // The newline at the very end adds no empty element, so the size equals the number of printed
    // lines.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

TEST_F(search_test, long_lines_wrap_at_127_characters)
{
    // "zz_wrap: " is 9 characters; blanks fall every 10, so the first piece breaks after the
    // blank at 120 and continuations carry three blanks of indent.
    std::string help;
    for (int i = 0; i < 30; ++i)
    {
        help += "word" + std::to_string(i % 10) + "abcd ";
    }
    console_command record{};
    ASSERT_TRUE(add(record, "zz_wrap", help.c_str(), nothing));
    std::vector<std::string> lines = split_lines(run("search zz_wrap"));
    ASSERT_GE(lines.size(), 3u);
    std::string joined = lines[0];
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_LE(lines[i].size(), 127u) << i;
        if (i > 0)
        {
            ASSERT_EQ(lines[i].rfind("   ", 0), 0u) << lines[i];
            // Without the indent the pieces must add up to the original text, which shows that
            // wrapping neither loses nor doubles a character, blanks at the breaks included.
            joined += lines[i].substr(3);
        }
        if (i + 1 < lines.size())
        {
            EXPECT_EQ(lines[i].back(), ' ') << lines[i];
        }
    }
    // Nine characters of prefix and eleven words of 10 make 119. A twelfth word would make 129,
    // over the limit.
    EXPECT_EQ(lines[0].size(), 119u);
    EXPECT_EQ(joined, "zz_wrap: " + help);
}

TEST_F(search_test, a_line_without_a_break_is_cut_with_a_hyphen)
{
    std::string help(200, 'x');
    console_command record{};
    ASSERT_TRUE(add(record, "zz_unbroken", help.c_str(), nothing));
    std::vector<std::string> lines = split_lines(run("search zz_unbroken"));
    // "zz_unbroken: " has a blank at 12: the first piece breaks there, the rest has none.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "zz_unbroken: ");
    // Indent 3, text 123 and the hyphen fill all 127 columns, which leaves 200 - 123 = 77 for the
    // last line.
    EXPECT_EQ(lines[1], "   " + std::string(123, 'x') + "-");
    EXPECT_EQ(lines[2], "   " + std::string(77, 'x'));

    console_command solid{};
    std::string name(140, 'q');
    ASSERT_TRUE(add(solid, name.c_str(), "h", nothing));
    lines = split_lines(run("search " + std::string(140, 'q')));
    ASSERT_EQ(lines.size(), 2u);
    // The first blank comes after the 140-character name and colon, beyond the limit, so even the
    // first piece is cut: 126 characters and a hyphen, then the other 14.
    EXPECT_EQ(lines[0], std::string(126, 'q') + "-");
    EXPECT_EQ(lines[1], "   " + std::string(14, 'q') + ": h");
}

TEST_F(search_test, a_line_of_127_characters_stays_whole)
{
    // The limit is inclusive and does not count the newline: 10 + 117 = 127 stays on one line.
    std::string help(127 - 10, 'y'); // "zz_exact: " is 10
    console_command record{};
    ASSERT_TRUE(add(record, "zz_exact", help.c_str(), nothing));
    EXPECT_EQ(run("search zz_exact"), "zz_exact: " + help + "\n");
}

} // namespace
