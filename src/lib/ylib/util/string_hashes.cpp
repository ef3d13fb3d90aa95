/*
 * Folds a text into 32 bits byte by byte, lower-casing only ASCII A-Z, so that texts differing
 * just in that case hash alike.
 */
#include "util/string_hashes.h"

namespace
{
uint8_t lower_byte(uint8_t b)
{
    return (b >= 'A' && b <= 'Z') ? static_cast<uint8_t>(b + 32) : b;
}
} // namespace

uint32_t string_hash(const char* text, uint32_t m)
{
    uint32_t h = 0;
    if (text != nullptr)
    {
        for (const char* c = text; *c != '\0'; ++c)
        {
            h = (h * 33u) ^ lower_byte(static_cast<uint8_t>(*c));
        }
    }
    // m must not be 0.
    return h % m;
}

uint32_t nocase_hash(const char* text)
{
    if (text == nullptr)
    {
        return 0xFFFFFFFFu;
    }
    uint32_t h = 0;
    for (const char* c = text; *c != '\0'; ++c)
    {
        auto value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*c)));
        if (*c >= 'A' && *c <= 'Z')
        {
            value += 32;
        }
        // "ab" and "AB" both give 97, then 6208 ^ 98 = 6178.
        h = ((h << 6) | (h >> 26)) ^ value;
    }
    return h;
}
