// The inspector on the tool's own output: the golden target of the example vehicle verifies, and
// damage to it is found and placed.
#include "target_inspector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{

std::vector<uint8_t> golden()
{
    std::ifstream in(std::filesystem::path(YLIB_TEST_SOURCE_ROOT) / "tests/molvar/golden/coupe.cvtf_pc",
                     std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(GoldenTarget, VerifiesAndShowsTheExampleTree)
{
    std::vector<uint8_t> file = golden();
    ASSERT_GT(file.size(), 48u);
    inspect::inspection result = inspect::inspect_target(file.data(), file.size());
    ASSERT_TRUE(result.ok) << result.problem << " at " << result.offset;
    std::string json = inspect::print_json(result.tree);
    for (const char* expected :
         {"\"kind\": \"VCCT_CHASSIS\"", "\"kind\": \"VCCT_COLOR\"", "\"kind\": \"VCCT_UNDERGLOW\"",
          "\"name\": \"chassis\"", "\"type\": \"VARIANT_NORMAL\""})
    {
        EXPECT_NE(json.find(expected), std::string::npos) << expected;
    }
}

TEST(GoldenTarget, EveryTruncationIsRefused)
{
    std::vector<uint8_t> file = golden();
    for (size_t length = 0; length < file.size(); ++length)
    {
        EXPECT_FALSE(inspect::inspect_target(file.data(), length).ok) << "length " << length;
    }
}

// Every bit of the header and the root record carries structure (magic, version, counts and
// references), so each single flip there must be found.
TEST(GoldenTarget, EveryBitFlipInTheHeaderAndRootIsFound)
{
    std::vector<uint8_t> file = golden();
    for (size_t byte = 0; byte < 48; ++byte)
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            std::vector<uint8_t> damaged = file;
            damaged[byte] = static_cast<uint8_t>(damaged[byte] ^ (1u << bit));
            EXPECT_FALSE(inspect::inspect_target(damaged.data(), damaged.size()).ok)
                << "byte " << byte << " bit " << bit;
        }
    }
}

// Flips anywhere in the file are either found or leave a file that still verifies: the
// inspector never crashes or reads outside the file (the sanitizer builds check the latter).
TEST(GoldenTarget, FlipsAnywhereAreFoundOrHarmless)
{
    std::vector<uint8_t> file = golden();
    size_t found = 0;
    for (size_t byte = 0; byte < file.size(); ++byte)
    {
        std::vector<uint8_t> damaged = file;
        damaged[byte] = static_cast<uint8_t>(damaged[byte] ^ 0x80);
        inspect::inspection result = inspect::inspect_target(damaged.data(), damaged.size());
        found += result.ok ? 0 : 1;
        if (!result.ok)
        {
            EXPECT_LT(result.offset, damaged.size() + 1) << "byte " << byte;
        }
    }
    // References and counts make up a large share of the file; most single flips break them.
    EXPECT_GT(found, file.size() / 3);
}

} // namespace
