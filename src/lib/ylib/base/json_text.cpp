#include "base/json_text.h"

namespace
{

// The length of the well-formed UTF-8 sequence at the start of text (2 to 4), or 0 when its
// first byte starts none: overlong forms, surrogates and code points above 0x10FFFF count as
// ill-formed.
size_t utf8_sequence_length(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || text.size() < length)
    {
        return 0;
    }
    const auto second = static_cast<unsigned char>(text[1]);
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead == 0xE0)
    {
        low = 0xA0;
    }
    else if (lead == 0xED)
    {
        high = 0x9F;
    }
    else if (lead == 0xF0)
    {
        low = 0x90;
    }
    else if (lead == 0xF4)
    {
        high = 0x8F;
    }
    if (second < low || second > high)
    {
        return 0;
    }
    for (size_t i = 2; i < length; ++i)
    {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
        {
            return 0;
        }
    }
    return length;
}

} // namespace

std::string json_text(std::string_view text, json_high_bytes high)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at)
    {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        size_t sequence =
            byte >= 0x80 && high == json_high_bytes::utf8 ? utf8_sequence_length(text.substr(at)) : 0;
        if (sequence != 0)
        {
            out.append(text.substr(at, sequence));
            at += sequence - 1;
            continue;
        }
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
            if (byte < 0x20 || byte >= 0x80 || (byte == 0x7F && high == json_high_bytes::latin1))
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
