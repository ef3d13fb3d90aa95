#include "base/crc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <zlib.h>

namespace
{

// zlib's CRC-32 complements before and after; undoing both gives the bare update from any start.
uint32_t reference_update(uint32_t initial, const char* bytes, size_t length)
{
    return ~static_cast<uint32_t>(
        crc32(~initial & 0xFFFFFFFFu, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(length)));
}

TEST(StringChecksum, TableIsTheReflectedCrc32Table)
{
    const z_crc_t* reference = get_crc_table();
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ(Crc_table[i], reference[i]) << "entry " << i;
    }
}

TEST(StringChecksum, MatchesIndependentCrc32FromAnyStart)
{
    struct Case
    {
        const char* text;
        uint32_t initial;
        uint32_t max_length;
    };
    // Besides plain text, the cases cover a non-zero start, limits that cut the text, a limit of
    // 0, which must give back the start, and bytes from 128 up, which would index the table
    // wrongly if taken as negative chars.
    const Case cases[] = {
        {"abc", 0, CRC_NO_LIMIT},
        {"VehicleComponent_01", 0, CRC_NO_LIMIT},
        {"VehicleComponent_01", 0x12345678u, CRC_NO_LIMIT},
        {"VehicleComponent_01", 0xFFFFFFFFu, 7},
        {"abc", 0x55u, 2},
        {"abc", 0x55u, 0},
        {"\xC0\xE9\xFF high bytes", 1, CRC_NO_LIMIT},
    };
    for (const Case& c : cases)
    {
        // The reference has no limit of its own, so the length is cut here: "abc" with limit 2
        // takes 2 bytes.
        size_t taken = std::min<size_t>(std::strlen(c.text), c.max_length);
        EXPECT_EQ(crc_str_n(c.text, c.initial, c.max_length), reference_update(c.initial, c.text, taken))
            << c.text << " from " << c.initial << " limit " << c.max_length;
    }
}

TEST(StringChecksum, LowerFormsFoldOnlyAsciiCapitals)
{
    EXPECT_EQ(crc_str_lower("abc", 0), 0xCA6598D0u);
    EXPECT_EQ(crc_str_lower("ABC", 0), 0xCA6598D0u);
    EXPECT_EQ(crc_str_lower_n("ABCdef", 0, 3), 0xCA6598D0u);
    // The plain form must keep case apart, or the folding checks above would prove nothing.
    EXPECT_NE(crc_str_n("ABC", 0, CRC_NO_LIMIT), crc_str_n("abc", 0, CRC_NO_LIMIT));

    // A capital folds to what its small letter gives; bytes from 128 up (here a capital A with
    // grave in Latin-1) stay what they are.
    EXPECT_EQ(crc_str_lower("Mixed_Case", 7), reference_update(7, "mixed_case", 10));
    EXPECT_EQ(crc_str_lower("\xC0", 0), reference_update(0, "\xC0", 1));
    // 0xE0 is the Latin-1 small letter of 0xC0, so a fold that went by locale would fail here.
    EXPECT_NE(crc_str_lower("\xC0", 0), reference_update(0, "\xE0", 1));
}

// Every byte on its own, against the fold written out: only 'A' to 'Z' move, so the neighbours
// of the range ('@' before 'A', '[' after 'Z', and '`' and '{' around the small letters) and
// everything from 128 up keep their own checksum.
TEST(StringChecksum, LowerFormsFoldExactlyTheCapitalsAToZ)
{
    for (int byte = 1; byte < 256; ++byte)
    {
        const char text[2] = {static_cast<char>(byte), '\0'};
        const char folded[2] = {static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte), '\0'};
        const uint32_t expected = reference_update(0x1234u, folded, 1);
        ASSERT_EQ(crc_str_lower(text, 0x1234u), expected) << "byte " << byte;
        ASSERT_EQ(crc_str_lower_n(text, 0x1234u, CRC_NO_LIMIT), expected) << "byte " << byte;
    }
    for (const char* edge : {"@", "Z", "[", "`", "{"})
    {
        EXPECT_EQ(crc_str_lower(edge, 0) == crc_str_n(edge, 0, CRC_NO_LIMIT), edge[0] != 'Z') << edge;
    }
}

// The checksums take several bytes a step; the plain loop of one byte at a time, written out
// here over zlib's update, must give the same for every length, limit, start and byte, the
// bytes around 'A' to 'Z' and those from 128 up included, wherever the text starts in memory.
TEST(StringChecksum, ManyBytesAStepMatchTheByteLoopOnRandomTexts)
{
    const std::string alphabet = "AZaz@[`{_09 \x7F\x80\xC1\xDA\xE1\xFA\xFF";
    std::mt19937 random(20261230u);
    std::string buffer(128, '\0');
    for (int round = 0; round < 3000; ++round)
    {
        const size_t length = random() % 70;
        const size_t offset = random() % 8;
        for (size_t i = 0; i < length; ++i)
        {
            buffer[offset + i] = random() % 2 != 0 ? alphabet[random() % alphabet.size()]
                                                   : static_cast<char>(1 + random() % 255);
        }
        buffer[offset + length] = '\0';
        const char* text = buffer.c_str() + offset;
        std::string folded(text, length);
        for (char& c : folded)
        {
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        }
        const uint32_t initial = round % 3 == 0 ? 0u : static_cast<uint32_t>(random());
        const uint32_t limits[] = {CRC_NO_LIMIT,
                                   0,
                                   1,
                                   static_cast<uint32_t>(length),
                                   static_cast<uint32_t>(length + 1),
                                   static_cast<uint32_t>(length > 0 ? length - 1 : 0),
                                   static_cast<uint32_t>(random() % 80)};
        for (uint32_t limit : limits)
        {
            const size_t taken = std::min<size_t>(length, limit);
            ASSERT_EQ(crc_str_n(text, initial, limit), reference_update(initial, text, taken))
                << "round " << round << " length " << length << " limit " << limit;
            ASSERT_EQ(crc_str_lower_n(text, initial, limit), reference_update(initial, folded.data(), taken))
                << "round " << round << " length " << length << " limit " << limit;
        }
        ASSERT_EQ(crc_str_lower(text, initial), reference_update(initial, folded.data(), length))
            << "round " << round << " length " << length;
    }
}

// The start is non-zero so that the two outcomes differ: null drops it and gives 0, while empty
// text hands it back.
TEST(StringChecksum, NullGivesZeroAndEmptyGivesTheStart)
{
    EXPECT_EQ(crc_str_lower(nullptr, 0xABCDu), 0u);
    EXPECT_EQ(crc_str_n(nullptr, 0xABCDu, CRC_NO_LIMIT), 0u);
    EXPECT_EQ(crc_str_lower_n(nullptr, 0xABCDu, CRC_NO_LIMIT), 0u);
    EXPECT_EQ(crc_str_lower("", 0xABCDu), 0xABCDu);
    EXPECT_EQ(crc_str_n("", 0xABCDu, CRC_NO_LIMIT), 0xABCDu);
    // A limit of 0 counts as empty text, even though the string has characters.
    EXPECT_EQ(crc_str_lower_n("abc", 0xABCDu, 0), 0xABCDu);
}

} // namespace
