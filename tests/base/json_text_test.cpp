#include "base/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(JsonText, EscapesWhatAJsonStringCannotHoldAndHighBytesAsAsked)
{
    const struct
    {
        std::string text;
        std::string as_is;
        std::string latin1;
    } cases[] = {
        {"plain name", "plain name", "plain name"},
        {"a\"b\\c", "a\\\"b\\\\c", "a\\\"b\\\\c"},
        {"\n\r\t", "\\n\\r\\t", "\\n\\r\\t"},
        {std::string("\x00\x01\x1b\x1f ", 5), "\\u0000\\u0001\\u001b\\u001f ",
         "\\u0000\\u0001\\u001b\\u001f "},
        {"\x7f", "\x7f", "\\u007f"},
        {"B\xc3\xb6se", "B\xc3\xb6se", "B\\u00c3\\u00b6se"}, // UTF-8 kept, or each byte as Latin-1
        {"\xff", "\xff", "\\u00ff"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(json_text(c.text), c.as_is) << c.text;
        EXPECT_EQ(json_text(c.text, json_high_bytes::latin1), c.latin1) << c.text;
    }
}

} // namespace
