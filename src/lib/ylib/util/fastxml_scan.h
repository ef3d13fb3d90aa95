// The byte scans of the XML parser: character classes, and scans that classify sixteen bytes per
// step (SSE2 on x86-64) or eight (words, elsewhere). Internal to the XML module. Wider steps do
// not pay here: in the generated tables nine runs (names, values, indentation) in ten are at
// most sixteen bytes long.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fastxml_detail
{

// --- character classes ----------------------------------------------------------------------------

constexpr uint8_t CC_WHITE = 1;      // 1 to 32
constexpr uint8_t CC_NAME_END = 2;   // ends an open tag's name: 0, '/', '>', white space
constexpr uint8_t CC_CLOSE_END = 4;  // ends a close tag's name: 0, '>', white space
constexpr uint8_t CC_TEXT_STOP = 8;  // no text starts here: 0, '<', white space
constexpr uint8_t CC_ATTRIBUTE = 16; // attribute text: 32 and up, except '/' and '>'

struct char_classes
{
    uint8_t of[256];

    constexpr char_classes() : of{}
    {
        for (int c = 0; c < 256; ++c)
        {
            uint8_t bits = 0;
            bool white = c >= 1 && c <= 32;
            if (white)
            {
                bits |= CC_WHITE;
            }
            if (white || c == 0 || c == '/' || c == '>')
            {
                bits |= CC_NAME_END;
            }
            if (white || c == 0 || c == '>')
            {
                bits |= CC_CLOSE_END;
            }
            if (white || c == 0 || c == '<')
            {
                bits |= CC_TEXT_STOP;
            }
            if (c >= 32 && c != '/' && c != '>')
            {
                bits |= CC_ATTRIBUTE;
            }
            of[c] = bits;
        }
    }
};

constexpr char_classes Char_classes;

inline bool has(char c, uint8_t cls)
{
    return (Char_classes.of[static_cast<unsigned char>(c)] & cls) != 0;
}

// --- eight bytes at a time ------------------------------------------------------------------------
//
// Most of a table is indentation, names and short values, whose ends a byte loop keeps
// mispredicting. The scans classify several bytes per step instead. Each word helper sets the
// high bit of every byte of the word that is in its class, exactly (no carries cross bytes), so
// the lowest set bit names the first such byte. A word is read only while it lies wholly before
// the terminator behind the text; the last few bytes go through the byte loops. The close-tag
// name compare uses the words on every machine.

// The steps of the scan that run for every tag are forced inline, so that the scan's state stays
// in registers.
#define XML_HOT [[gnu::always_inline]] inline

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the word scans take the lowest byte first");

constexpr uint64_t BYTES_ONES = 0x0101010101010101ull;
constexpr uint64_t BYTES_HIGH = 0x8080808080808080ull;
constexpr uint64_t BYTES_LOW7 = 0x7F7F7F7F7F7F7F7Full;

inline uint64_t load_word(const char* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof(word));
    return word;
}

inline bool word_fits(const char* p, const char* end)
{
    return end - p >= 7; // p[0..7] reaches at most the terminator at end[0]
}

inline uint64_t zero_bytes(uint64_t word)
{
    return ~(((word & BYTES_LOW7) + BYTES_LOW7) | word) & BYTES_HIGH;
}

// Bytes below n (1 to 128).
inline uint64_t bytes_below(uint64_t word, unsigned n)
{
    return ~(((word & BYTES_LOW7) + (0x80u - n) * BYTES_ONES) | word) & BYTES_HIGH;
}

inline uint64_t bytes_equal(uint64_t word, unsigned char c)
{
    return zero_bytes(word ^ (c * BYTES_ONES));
}

inline unsigned first_flagged(uint64_t flags)
{
    return static_cast<unsigned>(std::countr_zero(flags)) >> 3;
}

inline uint64_t stop_bytes(uint64_t word, unsigned char a, unsigned char b)
{
    return bytes_below(word, 33) | bytes_equal(word, a) | bytes_equal(word, b);
}

#if defined(__SSE2__)

// --- sixteen bytes at a time (x86-64: SSE2 is always there) ---------------------------------------
//
// One compare per class over sixteen bytes and a mask of the bytes that matched: far fewer
// instructions than the word arithmetic below (a parse of a 1 MB table took 5.7 million instead
// of 8.0 million, measured with callgrind). A block is read only while it lies
// wholly before the terminator behind the text, as the words are.

inline __m128i load_block(const char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The mask of the bytes from 0 to 32: terminators and white space.
inline unsigned low_bytes(__m128i block)
{
    __m128i limit = _mm_set1_epi8(32);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, limit), block)));
}

// The mask of the white-space bytes, 1 to 32: one below each is 0 to 31, and the terminator
// wraps to 255.
inline unsigned white_bytes(__m128i block)
{
    __m128i below = _mm_sub_epi8(block, _mm_set1_epi8(1));
    __m128i limit = _mm_set1_epi8(31);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(below, limit), below)));
}

inline unsigned bytes_equal_mask(__m128i block, unsigned char c)
{
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(c)))));
}

// The first byte from p that is a terminator, white space or one of the two given bytes, and in
// `byte` its value.
XML_HOT char* find_stop(char* p, const char* end, unsigned char a, unsigned char b, uint8_t cls,
                        unsigned char& byte)
{
    while (end - p >= 15)
    {
        __m128i block = load_block(p);
        unsigned stops = low_bytes(block) | bytes_equal_mask(block, a) | bytes_equal_mask(block, b);
        if (stops != 0)
        {
            p += std::countr_zero(stops);
            byte = static_cast<unsigned char>(*p);
            return p;
        }
        p += 16;
    }
    while (!has(*p, cls))
    {
        ++p;
    }
    byte = static_cast<unsigned char>(*p);
    return p;
}

// The first '<' or terminator from p, and in `byte` which of the two it is.
XML_HOT char* find_markup(char* p, const char* end, unsigned char& byte)
{
    while (end - p >= 15)
    {
        __m128i block = load_block(p);
        unsigned stops = bytes_equal_mask(block, '<') | bytes_equal_mask(block, 0);
        if (stops != 0)
        {
            p += std::countr_zero(stops);
            byte = static_cast<unsigned char>(*p);
            return p;
        }
        p += 16;
    }
    while (*p != '<' && *p != '\0')
    {
        ++p;
    }
    byte = static_cast<unsigned char>(*p);
    return p;
}

// The first byte from p that is not white space, with its value in `byte`.
XML_HOT char* skip_white(char* p, const char* end, unsigned char& byte)
{
    while (end - p >= 15)
    {
        __m128i block = load_block(p);
        unsigned white = white_bytes(block);
        if (white != 0xFFFF)
        {
            p += std::countr_one(white);
            byte = static_cast<unsigned char>(*p);
            return p;
        }
        p += 16;
    }
    while (has(*p, CC_WHITE))
    {
        ++p;
    }
    byte = static_cast<unsigned char>(*p);
    return p;
}

#else

// The first byte from p that is a terminator, white space or one of the two given bytes, and in
// `byte` its value, taken from the word already read. Two words per step, so that most names and
// values end within the first one.
XML_HOT char* find_stop(char* p, const char* end, unsigned char a, unsigned char b, uint8_t cls,
                        unsigned char& byte)
{
    while (end - p >= 15)
    {
        uint64_t low_word = load_word(p);
        uint64_t high_word = load_word(p + 8);
        uint64_t low = stop_bytes(low_word, a, b);
        uint64_t high = stop_bytes(high_word, a, b);
        if ((low | high) != 0)
        {
            bool in_low = low != 0;
            unsigned k = first_flagged(in_low ? low : high);
            byte = static_cast<unsigned char>((in_low ? low_word : high_word) >> (8 * k));
            return p + k + (in_low ? 0 : 8);
        }
        p += 16;
    }
    while (word_fits(p, end))
    {
        uint64_t word = load_word(p);
        uint64_t stops = stop_bytes(word, a, b);
        if (stops != 0)
        {
            unsigned k = first_flagged(stops);
            byte = static_cast<unsigned char>(word >> (8 * k));
            return p + k;
        }
        p += 8;
    }
    while (!has(*p, cls))
    {
        ++p;
    }
    byte = static_cast<unsigned char>(*p);
    return p;
}

// The first '<' or terminator from p, and in `byte` which of the two it is.
XML_HOT char* find_markup(char* p, const char* end, unsigned char& byte)
{
    while (end - p >= 15)
    {
        uint64_t low_word = load_word(p);
        uint64_t high_word = load_word(p + 8);
        uint64_t low = zero_bytes(low_word) | bytes_equal(low_word, '<');
        uint64_t high = zero_bytes(high_word) | bytes_equal(high_word, '<');
        if ((low | high) != 0)
        {
            bool in_low = low != 0;
            unsigned k = first_flagged(in_low ? low : high);
            byte = static_cast<unsigned char>((in_low ? low_word : high_word) >> (8 * k));
            return p + k + (in_low ? 0 : 8);
        }
        p += 16;
    }
    while (*p != '<' && *p != '\0')
    {
        ++p;
    }
    byte = static_cast<unsigned char>(*p);
    return p;
}

// The first byte from p that is not white space, with its value in `byte`.
XML_HOT char* skip_white(char* p, const char* end, unsigned char& byte)
{
    while (word_fits(p, end))
    {
        uint64_t word = load_word(p);
        uint64_t other = (~bytes_below(word, 33) & BYTES_HIGH) | zero_bytes(word);
        if (other != 0)
        {
            unsigned k = first_flagged(other);
            byte = static_cast<unsigned char>(word >> (8 * k));
            return p + k;
        }
        p += 8;
    }
    while (has(*p, CC_WHITE))
    {
        ++p;
    }
    byte = static_cast<unsigned char>(*p);
    return p;
}

#endif

// Names up to this long are compared with three words and a mask instead of a loop.
constexpr size_t SHORT_NAME = 24;

// The masks of the first `length` bytes of three words, for every length up to SHORT_NAME.
struct name_masks
{
    uint64_t of[SHORT_NAME + 1][3];

    constexpr name_masks() : of{}
    {
        for (size_t length = 0; length <= SHORT_NAME; ++length)
        {
            for (size_t word = 0; word < 3; ++word)
            {
                size_t bytes = length > 8 * word ? std::min<size_t>(length - 8 * word, 8) : 0;
                of[length][word] = bytes == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * bytes)) - 1;
            }
        }
    }
};

constexpr name_masks Name_masks;

inline bool is_white(unsigned char byte)
{
    return static_cast<unsigned char>(byte - 1) < 32;
}

} // namespace fastxml_detail
