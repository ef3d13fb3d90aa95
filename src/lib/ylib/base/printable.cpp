#include "base/printable.h"

std::string printable_text(std::string_view text, bool quote)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte)
        {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\a':
            out += "\\a";
            break;
        case '"':
            out += quote ? "\\\"" : "\"";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F)
            {
                out += "\\x";
                out += digits[byte >> 4];
                out += digits[byte & 15];
            }
            else
            {
                out += c;
            }
        }
    }
    return out;
}
