#include "base/json_text.h"

std::string json_text(std::string_view text, json_high_bytes high)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || (byte >= 0x7F && high == json_high_bytes::latin1))
            {
                out += "\\u00";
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
