#include "target_inspector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t NONE = 0xFFFFFFFF;

// Builds target bytes by hand in either byte order, so the inspector is checked against files
// that do not come from the writer it is meant to verify.
struct bytes_builder
{
    bool big = false;
    std::vector<uint8_t> bytes;

    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
        {
            int shift = big ? 24 - 8 * i : 8 * i;
            bytes.push_back(static_cast<uint8_t>(v >> shift));
        }
    }
    void u8(uint8_t v) { bytes.push_back(v); }
    void text(const char* s) { bytes.insert(bytes.end(), s, s + std::strlen(s) + 1); }
    void pad()
    {
        while (bytes.size() % 4 != 0)
        {
            bytes.push_back(0);
        }
    }
};

// Two component slots with one-letter names, the first without components, the second with one
// performance component: the writer's "always" pad before the empty component array puts every
// later item 4 bytes further into the file than 8 plus its position.
std::vector<uint8_t> two_slot_target(bool big)
{
    bytes_builder b;
    b.big = big;
    b.u32(0x63767466);
    b.u32(2);
    // root
    for (uint32_t v : {2u, 40u, NONE, 0u, NONE, 0u, NONE, 0u, NONE, 0u})
    {
        b.u32(v);
    }
    // slot array at offset 48, position 40
    b.u32(72), b.u32(NONE), b.u32(NONE), b.u8(0), b.u8(1), b.u8(0), b.u8(0);
    b.u32(74), b.u32(NONE), b.u32(76), b.u8(1), b.u8(1), b.u8(0), b.u8(0);
    b.text("a"); // offset 80, position 72
    b.pad();     // the always-pad before the empty component array
    b.text("b"); // offset 84, position 74
    b.pad();
    // component array at offset 88, position 76: one performance component of slot 1
    b.u32(0xCA6598D0), b.u32(136), b.u32(25), b.u32(2);
    for (int i = 0; i < 8; ++i)
    {
        b.u8(i % 2 == 0 ? 1 : 0);
    }
    for (int i = 0; i < 28; ++i)
    {
        b.u8(0);
    }
    b.u32(56), b.u8(0x02), b.u8(0), b.u8(0), b.u8(0);
    b.text("d"); // position 136
    b.pad();     // externalized components (empty)
    b.pad();     // externalized wheel groups (empty)
    b.pad();     // variants (empty)
    return b.bytes;
}

TEST(TargetInspector, AcceptsHandBuiltFilesOfBothByteOrders)
{
    for (bool big : {false, true})
    {
        std::vector<uint8_t> file = two_slot_target(big);
        inspect::inspection result = inspect::inspect_target(file.data(), file.size());
        ASSERT_TRUE(result.ok) << result.problem << " at " << result.offset;
        EXPECT_EQ(result.big_endian, big);
        std::string text = inspect::print_text(result.tree);
        EXPECT_NE(text.find("kind: VCCT_PERFORMANCE"), std::string::npos) << text;
        EXPECT_NE(text.find("flags: COMPONENT_BUYABLE"), std::string::npos) << text;
        EXPECT_NE(text.find("name_crc: 0xCA6598D0"), std::string::npos) << text;
        std::string json = inspect::print_json(result.tree);
        EXPECT_NE(json.find("\"name\": \"b\""), std::string::npos) << json;
        EXPECT_NE(json.find("\"price\": 25"), std::string::npos) << json;
    }
}

TEST(TargetInspector, EmptyTreeIsFortyEightBytes)
{
    bytes_builder b;
    b.u32(0x63767466);
    b.u32(2);
    for (uint32_t v : {0u, NONE, NONE, 0u, NONE, 0u, NONE, 0u, NONE, 0u})
    {
        b.u32(v);
    }
    inspect::inspection result = inspect::inspect_target(b.bytes.data(), b.bytes.size());
    EXPECT_TRUE(result.ok) << result.problem;
}

struct corruption
{
    const char* what;
    size_t offset;   // byte to change
    uint8_t value;   // new value
    size_t reported; // file offset the inspector must name
};

TEST(TargetInspector, NamesTheOffsetOfEachCorruption)
{
    const corruption cases[] = {
        {"magic", 0, 0x00, 0},
        {"version", 4, 3, 4},
        {"slot count beyond the file", 8, 200, 48},
        {"slot name reference off by one", 64, 75, 64},
        {"empty array with a position", 56, 0, 56},
        {"component count of slot 1", 76, 2, 88},
        {"unused byte of a slot", 63, 1, 63},
        {"pad byte", 82, 7, 82},
        {"owner slot", 140, 40, 140},
        {"unknown kind", 100, 6, 100},
        {"display name reference", 92, 137, 92},
    };
    for (const corruption& c : cases)
    {
        std::vector<uint8_t> file = two_slot_target(false);
        file[c.offset] = c.value;
        inspect::inspection result = inspect::inspect_target(file.data(), file.size());
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(result.offset, c.reported) << c.what << ": " << result.problem;
    }
}

TEST(TargetInspector, RefusesEveryTruncationAndTrailingBytes)
{
    std::vector<uint8_t> file = two_slot_target(false);
    for (size_t length = 0; length < file.size(); ++length)
    {
        std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(length));
        EXPECT_FALSE(inspect::inspect_target(cut.data(), cut.size()).ok) << "length " << length;
    }
    file.push_back(0);
    inspect::inspection result = inspect::inspect_target(file.data(), file.size());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.offset, file.size() - 1);
}

} // namespace
