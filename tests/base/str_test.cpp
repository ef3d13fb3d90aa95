/*
 * Checks the string helpers on small buffers: bounded copy, append and format, then trimming,
 * lower case, character replacement and wildcard matching. The sizes passed count the terminator,
 * so a buffer of n bytes holds at most n - 1 characters. Most expected results sit right at such a
 * limit.
 */
#include "base/str.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

TEST(BoundedStrings, CopyCutsAndAlwaysTerminates)
{
    char buffer[8];
    // Filled with 'x' first, so that a missing terminator or an untouched tail would show.
    std::memset(buffer, 'x', sizeof(buffer));
    str_copy(buffer, "abcdefghij", sizeof(buffer));
    EXPECT_STREQ(buffer, "abcdefg");

    std::memset(buffer, 'x', sizeof(buffer));
    str_copy(buffer, "ab", sizeof(buffer));
    EXPECT_STREQ(buffer, "ab");
    for (size_t i = 2; i < sizeof(buffer); ++i)
    {
        EXPECT_EQ(buffer[i], '\0') << "tail byte " << i << " is NUL-filled";
    }
}

TEST(BoundedStrings, AppendStaysInsideCapacity)
{
    char buffer[6] = "abc";
    // Three letters and the terminator leave two bytes free of six, so only "de" fits. The next
    // append finds the buffer full and changes nothing.
    str_append(buffer, "defgh", sizeof(buffer));
    EXPECT_STREQ(buffer, "abcde");
    str_append(buffer, "z", sizeof(buffer));
    EXPECT_STREQ(buffer, "abcde");
}

TEST(BoundedStrings, FormatAnswersMinusOneWhenCut)
{
    char buffer[5];
    EXPECT_EQ(str_format(buffer, sizeof(buffer), "%d", 1234), 4);
    EXPECT_STREQ(buffer, "1234");
    // Five digits and a terminator need six bytes. The answer is -1, yet the buffer holds the
    // first four digits, properly terminated.
    EXPECT_EQ(str_format(buffer, sizeof(buffer), "%d", 12345), -1);
    EXPECT_STREQ(buffer, "1234");
}

TEST(BoundedStrings, FortyBytesIntoThirtyTwoKeepThirtyOne)
{
    char buffer[32];
    str_copy(buffer, "0123456789012345678901234567890123456789", sizeof(buffer));
    EXPECT_EQ(std::strlen(buffer), 31u);
}

TEST(StringFunctions, TrimDropsBlanksAtBothEnds)
{
    struct
    {
        const char* source;
        const char* trimmed;
    } cases[] = {{"  a b \r\n", "a b"}, {"\t \n", ""}, {"", ""}, {"x", "x"}, {" \tx\ty", "x\ty"}};
    for (const auto& c : cases)
    {
        char buffer[32];
        // The function takes no size, so the buffer must be large enough for the source. Blanks
        // inside the text stay.
        str_trim_copy(buffer, c.source);
        EXPECT_STREQ(buffer, c.trimmed) << "source \"" << c.source << "\"";
    }
    char in_place[] = "  moved  ";
    // Source and destination may be the same buffer: the text moves two places to the left.
    str_trim_copy(in_place, in_place);
    EXPECT_STREQ(in_place, "moved");
}

TEST(StringFunctions, LowerCaseTouchesOnlyAsciiLetters)
{
    // '@' and '[' are the ASCII neighbours of 'A' and 'Z', so a range that is off by one would
    // change them. The byte 0xC4 lies outside ASCII and has to stay.
    char text[] = "AbZ[@\xC4";
    str_lower(text);
    EXPECT_STREQ(text, "abz[@\xC4");
    char copy[4];
    str_lower_copy(copy, sizeof(copy), "ABCDEF");
    EXPECT_STREQ(copy, "abc");
    char path[] = "data/tables/x";
    str_replace_char(path, '/', '\\');
    EXPECT_STREQ(path, "data\\tables\\x");
}

TEST(StringFunctions, WildcardMatchCases)
{
    // Several rows need the star to try again. For "abcbc" against "*bc" the first "bc" matches at
    // 1 but leaves text over, so the match must move on to 3. In "adxde" the first 'd' is followed
    // by 'x', and only the second one completes "de".
    struct
    {
        const char* text;
        const char* pattern;
        bool ignore_case;
        bool match;
    } cases[] = {
        {"abcde", "a*de", false, true},
        {"abcde", "ab?d", false, false},
        {"ABC", "a*", true, true},
        {"ABC", "a*", false, false},
        {"", "**", false, true},
        {"", "", false, true},
        {"", "?", false, false},
        {"abc", "abc", false, true},
        {"abc", "ab", false, false},
        {"abcbc", "*bc", false, true},
        {"adxde", "a*de", false, true},
        {"abc", "*", false, true},
        {"abc", "a?c*", false, true},
        {"ab", "a**b", false, true},
        {"aXbXc", "a*b*c", false, true},
        {"aXbXd", "a*b*c", false, false},
        {"CUST_TABLE.xtbl", "*.XTBL", true, true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(wildcard_match(c.text, c.pattern, c.ignore_case), c.match)
            << "\"" << c.text << "\" against \"" << c.pattern << "\"";
    }
    // Without the third argument, case counts.
    EXPECT_TRUE(wildcard_match("abc", "a?c"));
    EXPECT_FALSE(wildcard_match("ABC", "abc"));
}

} // namespace
