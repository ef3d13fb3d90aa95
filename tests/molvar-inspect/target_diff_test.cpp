// --diff on trees built by hand, each compared as a whole output: a line printed twice or one
// missing is a fault as much as a wrong value.
#include "target_diff.h"

#include "base/crc.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

namespace
{

using inspect::tree_node;

tree_node record(const std::string& parent, const std::string& label, uint32_t crc)
{
    tree_node node;
    node.type = "variant";
    node.label = label;
    node.path = parent.empty() ? label : parent + " / " + label;
    node.hex("name_crc", crc);
    return node;
}

tree_node vehicle(const std::vector<tree_node>& variants)
{
    tree_node root;
    root.type = "root";
    root.path = root.label = "vehicle";
    root.list("variants") = variants;
    return root;
}

TEST(TargetDiff, ListThatGoesFromEmptyToFullReportsEachAddedRecordOnce)
{
    tree_node before = vehicle({});
    tree_node after = vehicle({record("", "variant \"a\"", 1), record("", "variant \"b\"", 2)});
    EXPECT_EQ(inspect::diff_trees(before, after), "variant \"a\": added\nvariant \"b\": added\n");
    EXPECT_EQ(inspect::diff_trees(after, before), "variant \"a\": removed\nvariant \"b\": removed\n");
}

TEST(TargetDiff, ListMissingOnOneSideReportsItsRecordsOnce)
{
    tree_node before;
    before.type = "root";
    before.path = before.label = "vehicle";
    tree_node after = vehicle({record("", "variant \"a\"", 1)});
    EXPECT_EQ(inspect::diff_trees(before, after), "variant \"a\": added\n");
}

// A record whose display name changed is paired by the checksum of its table name, but only
// where that checksum is unique on both sides; otherwise the pairing would be a guess.
TEST(TargetDiff, RenamedRecordsPairByUniqueChecksumOnly)
{
    tree_node before = vehicle(
        {record("", "variant \"Old\"", 7), record("", "variant \"x\"", 8), record("", "variant \"y\"", 8)});
    tree_node after = vehicle(
        {record("", "variant \"New\"", 7), record("", "variant \"X\"", 8), record("", "variant \"Y\"", 8)});
    EXPECT_EQ(inspect::diff_trees(before, after), "variant \"x\": removed\n"
                                                  "variant \"y\": removed\n"
                                                  "variant \"X\": added\n"
                                                  "variant \"Y\": added\n");
    // Unique on the old side only.
    EXPECT_EQ(inspect::diff_trees(vehicle({record("", "variant \"p\"", 9)}),
                                  vehicle({record("", "variant \"P\"", 9), record("", "variant \"Q\"", 9)})),
              "variant \"p\": removed\nvariant \"P\": added\nvariant \"Q\": added\n");
}

TEST(TargetDiff, RenamedRecordIsComparedFieldByField)
{
    tree_node old_one = record("", "variant \"Old\"", 7);
    old_one.number("weight", 1);
    tree_node new_one = record("", "variant \"New\"", 7);
    new_one.number("weight", 2);
    EXPECT_EQ(inspect::diff_trees(vehicle({old_one}), vehicle({new_one})),
              "variant \"Old\": weight: 1 -> 2\n");
}

// Records of one label pair in their order; a record paired already by its label is not paired
// once more by its checksum.
TEST(TargetDiff, EachRecordPairsOnce)
{
    const tree_node twins = vehicle({record("", "variant \"a\"", 5), record("", "variant \"a\"", 5)});
    EXPECT_EQ(inspect::diff_trees(twins, twins), "");
    EXPECT_EQ(inspect::diff_trees(vehicle({record("", "variant \"a\"", 1), record("", "variant \"a\"", 2)}),
                                  vehicle({record("", "variant \"a\"", 1)})),
              "variant \"a\": removed\n");
    EXPECT_EQ(inspect::diff_trees(vehicle({record("", "variant \"a\"", 1), record("", "variant \"b\"", 2)}),
                                  vehicle({record("", "variant \"a\"", 2)})),
              "variant \"a\": name_crc: 0x00000001 -> 0x00000002\nvariant \"b\": removed\n");
}

// A checksum is followed by its text as each side's own file holds it.
TEST(TargetDiff, ChecksumsShowTheTextOfTheirOwnSide)
{
    const std::string old_name = "old_tune", new_name = "new_tune";
    tree_node old_one = record("", "variant \"v\"", crc_str_lower(old_name.c_str(), 0));
    old_one.text("name", &old_name);
    tree_node new_one = record("", "variant \"v\"", crc_str_lower(new_name.c_str(), 0));
    new_one.text("name", &new_name);
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "variant \"v\": name_crc: 0x%08X (\"old_tune\") -> 0x%08X (\"new_tune\")\n"
                  "variant \"v\": name: \"old_tune\" -> \"new_tune\"\n",
                  crc_str_lower(old_name.c_str(), 0), crc_str_lower(new_name.c_str(), 0));
    EXPECT_EQ(inspect::diff_trees(vehicle({old_one}), vehicle({new_one})), expected);
}

} // namespace
