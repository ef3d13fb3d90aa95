#include "base/str.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

TEST(BoundedStrings, CopyCutsAndAlwaysTerminates)
{
    char buffer[8];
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
    EXPECT_EQ(str_format(buffer, sizeof(buffer), "%d", 12345), -1);
    EXPECT_STREQ(buffer, "1234");
}

} // namespace
