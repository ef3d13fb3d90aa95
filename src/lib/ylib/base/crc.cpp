#include "base/crc.h"

#include <array>
#include <bit>
#include <cstring>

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

// The bytes a step takes at once: a name of 16 to 24 bytes, the common one, is two or three steps.
constexpr size_t STEP_BYTES = 8;

// Slices[k][i] is what the update makes of byte i followed by k zero bytes. Eight of them turn
// eight bytes into eight independent look-ups instead of a chain of eight, each waiting for the
// one before.
using slice_tables = std::array<std::array<uint32_t, 256>, STEP_BYTES>;

constexpr slice_tables make_slices()
{
    slice_tables slices{};
    slices[0] = make_crc_table();
    for (size_t k = 1; k < STEP_BYTES; ++k)
    {
        for (size_t i = 0; i < 256; ++i)
        {
            uint32_t before = slices[k - 1][i];
            slices[k][i] = (before >> 8) ^ slices[0][before & 0xFFu];
        }
    }
    return slices;
}

constexpr slice_tables Slices = make_slices();

inline unsigned char fold(unsigned char byte)
{
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

// fold() on each byte of a word at once. Below 128 the low seven bits are the byte; adding to
// them never carries into the next byte, so each byte's top bit tells its own comparison.
inline uint64_t fold_word(uint64_t word)
{
    constexpr uint64_t ones = 0x0101010101010101ull;
    const uint64_t low = word & (0x7Full * ones);
    const uint64_t above_z = low + (0x7Full - 'Z') * ones; // top bit where low > 'Z'
    const uint64_t from_a = low + (0x80ull - 'A') * ones;  // top bit where low >= 'A'
    const uint64_t capitals = from_a & ~above_z & ~word & (0x80ull * ones);
    return word | (capitals >> 2); // 0x80 >> 2 is the 0x20 between 'A' and 'a'
}

inline uint32_t update_byte(uint32_t value, unsigned char byte)
{
    return (value >> 8) ^ Slices[0][(value ^ byte) & 0xFFu];
}

// Four bytes, the first in the low byte: the rest of a text after its eight-byte steps.
inline uint32_t update_quad(uint32_t value, uint32_t quad)
{
    const uint32_t low = value ^ quad;
    return Slices[3][low & 0xFFu] ^ Slices[2][(low >> 8) & 0xFFu] ^ Slices[1][(low >> 16) & 0xFFu] ^
           Slices[0][low >> 24];
}

// Eight bytes, the first in the low byte of the word (the order of the text in memory here).
inline uint32_t update_word(uint32_t value, uint64_t word)
{
    const uint32_t low = value ^ static_cast<uint32_t>(word);
    const uint32_t high = static_cast<uint32_t>(word >> 32);
    return Slices[7][low & 0xFFu] ^ Slices[6][(low >> 8) & 0xFFu] ^ Slices[5][(low >> 16) & 0xFFu] ^
           Slices[4][low >> 24] ^ Slices[3][high & 0xFFu] ^ Slices[2][(high >> 8) & 0xFFu] ^
           Slices[1][(high >> 16) & 0xFFu] ^ Slices[0][high >> 24];
}

template <bool Lower>
uint32_t update_bytes(const unsigned char* bytes, size_t length, uint32_t value)
{
    size_t taken = 0;
    if constexpr (std::endian::native == std::endian::little)
    {
        for (; length - taken >= STEP_BYTES; taken += STEP_BYTES)
        {
            uint64_t word = 0;
            std::memcpy(&word, bytes + taken, sizeof word);
            value = update_word(value, Lower ? fold_word(word) : word);
        }
        if (length - taken >= 4)
        {
            uint32_t quad = 0;
            std::memcpy(&quad, bytes + taken, sizeof quad);
            value = update_quad(value, Lower ? static_cast<uint32_t>(fold_word(quad)) : quad);
            taken += 4;
        }
    }
    for (; taken < length; ++taken)
    {
        value = update_byte(value, Lower ? fold(bytes[taken]) : bytes[taken]);
    }
    return value;
}

// The length is found first, by the C library's scan: a word is only read where the whole of it
// is text, never past the terminator.
template <bool Lower>
uint32_t crc_update(const char* text, uint32_t initial, uint32_t max_length)
{
    if (text == nullptr)
    {
        return 0;
    }
    return update_bytes<Lower>(reinterpret_cast<const unsigned char*>(text), strnlen(text, max_length),
                               initial);
}

} // namespace

// Constant data, computed once by the compiler.
constexpr std::array<uint32_t, 256> Crc_table = Slices[0];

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
