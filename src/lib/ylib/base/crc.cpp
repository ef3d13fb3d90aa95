/*
 * Computes text checksums through one byte loop, crc_update, which the public functions
 * instantiate with or without case folding. Each byte costs one lookup in Crc_table, which is
 * constant-initialized, so static constructors elsewhere can already call these functions.
 */
#include "base/crc.h"

#include <array>

namespace
{

constexpr std::array<uint32_t, 256> make_crc_table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t value = i;
        for (int step = 0; step < 8; ++step)
        {
            // For i = 128 seven plain shifts leave 1, and the eighth step gives 0xEDB88320.
            value = (value & 1u) != 0 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        }
        table[i] = value;
    }
    return table;
}

inline unsigned char fold(unsigned char byte)
{
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

template <bool Lower>
uint32_t crc_update(const char* text, uint32_t initial, uint32_t max_length)
{
    if (text == nullptr)
    {
        return 0;
    }
    uint32_t value = initial;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // The limit is tested before the byte is read, so a buffer of max_length bytes needs no
    // terminator.
    for (uint32_t taken = 0; taken < max_length && bytes[taken] != '\0'; ++taken)
    {
        unsigned char byte = Lower ? fold(bytes[taken]) : bytes[taken];
        value = (value >> 8) ^ Crc_table[(value ^ byte) & 0xFFu];
    }
    return value;
}

} // namespace

// Constant data, computed once by the compiler.
constexpr std::array<uint32_t, 256> Crc_table = make_crc_table();

uint32_t crc_str_lower(const char* text, uint32_t initial)
{
    return crc_update<true>(text, initial, CRC_NO_LIMIT);
}

uint32_t crc_str_n(const char* text, uint32_t initial, uint32_t max_length)
{
    return crc_update<false>(text, initial, max_length);
}

uint32_t crc_str_lower_n(const char* text, uint32_t initial, uint32_t max_length)
{
    return crc_update<true>(text, initial, max_length);
}
