#include "base/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The edges of what reaches a terminal as it is: the last control byte, the first printable one,
// DEL, and the bytes above it that UTF-8 text is made of.
TEST(PrintableText, ControlBytesAndDelAreEscapedAndEveryOtherByteStays)
{
    struct Case
    {
        std::string in;
        const char* shown;
    };
    const Case cases[] = {
        {std::string(1, '\0'), "\\x00"},
        {"\x01", "\\x01"},
        {"\x1b[31m", "\\x1b[31m"},
        {"\x1f", "\\x1f"},
        {" ", " "},
        {"~", "~"},
        {"\x7f", "\\x7f"},
        {"\x80\xff", "\x80\xff"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"a\nb\rc\td\ae", "a\\nb\\rc\\td\\ae"},
        {"back\\slash \"quoted\"", "back\\slash \"quoted\""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(printable_text(c.in), c.shown) << c.shown;
    }
    EXPECT_EQ(printable_text("say \"hi\"\x7f", true), "say \\\"hi\\\"\\x7f");
}

} // namespace
