#include "base/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(JsonText, EscapesWhatAJsonStringCannotHoldAndHighBytesAsAsked)
{
    // The input is a std::string because one row starts with a zero byte and needs its length
    // given.
    const struct
    {
        std::string text;
        std::string utf8;
        std::string latin1;
    } cases[] = {
        {"plain name", "plain name", "plain name"},
        {"a\"b\\c", "a\\\"b\\\\c", "a\\\"b\\\\c"},
        {"\n\r\t", "\\n\\r\\t", "\\n\\r\\t"},
        {std::string("\x00\x01\x1b\x1f ", 5), "\\u0000\\u0001\\u001b\\u001f ",
         "\\u0000\\u0001\\u001b\\u001f "},
        {"\x7f", "\x7f", "\\u007f"},
        {"B\xc3\xb6se", "B\xc3\xb6se", "B\\u00c3\\u00b6se"}, // UTF-8 kept, or each byte as Latin-1
        {"\xff", "\\u00ff", "\\u00ff"},                      // no UTF-8 at all
        {"caf\xe9 x", "caf\\u00e9 x", "caf\\u00e9 x"},       // a Latin-1 name
        {"\xe2\x82\xac\xf0\x9f\x9a\x97", "\xe2\x82\xac\xf0\x9f\x9a\x97",
         "\\u00e2\\u0082\\u00ac\\u00f0\\u009f\\u009a\\u0097"},
        {"\xe2\x82", "\\u00e2\\u0082", "\\u00e2\\u0082"}, // a sequence cut short
        {"\xc0\xaf\xed\xa0\x80", "\\u00c0\\u00af\\u00ed\\u00a0\\u0080",
         "\\u00c0\\u00af\\u00ed\\u00a0\\u0080"}, // an overlong form, a surrogate
    };
    for (const auto& c : cases)
    {
        // Malformed input is escaped byte by byte and not dropped: the two bytes of the cut
        // sequence give two escapes.
        EXPECT_EQ(json_text(c.text), c.utf8) << c.text;
        EXPECT_EQ(json_text(c.text, json_high_bytes::latin1), c.latin1) << c.text;
    }
}

} // namespace
