// The data image, the name lists and find_component, on a tree built by hand in a small pool.
#include "color_conversion.h"
#include "data_image.h"
#include "find_component.h"
#include "name_list.h"
#include "vehicle_records.h"

#include "base/crc.h"
#include "support/error_capture.h"
#include "system/static_pools.h"
#include "util/recording_listener.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// A fresh image in a pool of its own, with the log recorded.
class image_fixture : public ::testing::Test
{
protected:
    // The log is reset before the listener is added, and the image is reset last, so a test starts
    // at position 0 whatever the test before it stored.
    void SetUp() override
    {
        ylog_reset_for_tests();
        ylog_add_listener(&log_);
        data_image_reset();
    }
    // The log was given the address of `log_`, which is destroyed with the fixture right after
    // this, so the log has to be reset while the listener still exists.
    void TearDown() override { ylog_reset_for_tests(); }

    // The slots come zero-filled, so one that a test leaves alone has a null name and no
    // components.
    cust_slot* add_slots(vehicle_customization* root, uint32_t count)
    {
        EXPECT_TRUE(image_alloc_array(count, &root->slots));
        root->slot_count = count;
        return root->slots.get();
    }
    // A component gets only the lower-case checksum of its name, so a lookup has no text to
    // compare. The count is kept in 8 bits: more than 255 components would wrap, and the largest
    // list here has 41.
    void name_slot(cust_slot* slot, const char* name, std::vector<const char*> components)
    {
        EXPECT_TRUE(image_strdup(name, &slot->name));
        EXPECT_TRUE(image_alloc_array(components.size(), &slot->components));
        slot->component_count = static_cast<uint8_t>(components.size());
        for (size_t i = 0; i < components.size(); ++i)
        {
            slot->components[i].name_crc = crc_str_lower(components[i], 0);
        }
    }

    recording_listener log_;
};

TEST_F(image_fixture, references_keep_positions_and_tell_null_from_the_empty_array)
{
    auto* root = static_cast<vehicle_customization*>(image_alloc(sizeof(vehicle_customization)));
    ASSERT_EQ(image_ref_of(root).position(), 0u); // the root is the first item of the image

    image_ref<uint32_t> empty;
    ASSERT_TRUE(image_alloc_array(0, &empty));
    image_ref<uint32_t> values;
    // Three values of 4 bytes fill 40 to 51, which is why the text is expected at 52: characters
    // need no alignment, so no gap is left.
    ASSERT_TRUE(image_alloc_array(3, &values));
    image_ref<char> text;
    ASSERT_TRUE(image_strdup("ab", &text));
    image_ref<char> absent;
    ASSERT_TRUE(image_strdup(nullptr, &absent));

    EXPECT_TRUE(empty.is_empty());
    EXPECT_FALSE(empty.is_null());
    EXPECT_TRUE(absent.is_null());
    EXPECT_TRUE(root->slots.is_null()); // a zero-filled record holds null references
    // Both references give IMAGE_POSITION_NONE, so a position alone cannot tell an array of no
    // items from one that was never there; `is_empty` and `is_null` do.
    EXPECT_EQ(empty.position(), IMAGE_POSITION_NONE);
    EXPECT_EQ(absent.position(), IMAGE_POSITION_NONE);
    EXPECT_EQ(values.position(), 40u); // the empty array took no space
    EXPECT_EQ(text.position(), 52u);   // strings are packed right behind
    EXPECT_STREQ(text.get(), "ab");
}

TEST_F(image_fixture, reset_gives_zero_filled_records_again)
{
    image_ref<uint32_t> values;
    ASSERT_TRUE(image_alloc_array(4, &values));
    // The mark is written at index 2 and read again at index 2 of an array in the same place,
    // position 0. A reset that only moved the pool back to its start would leave 0xDEADBEEF there.
    values[2] = 0xDEADBEEF;
    data_image_reset();
    ASSERT_TRUE(image_alloc_array(4, &values));
    EXPECT_EQ(values.position(), 0u);
    EXPECT_EQ(values[2], 0u);
}

TEST_F(image_fixture, an_exhausted_image_is_an_answer_reported_by_the_pool)
{
    error_capture errors;
    image_ref<uint8_t> big;
    EXPECT_FALSE(image_alloc_array(DATA_POOL_SIZE + 1, &big));
    EXPECT_TRUE(big.is_null());
    EXPECT_EQ(errors.count(), 1u);
    image_ref<char> text;
    // The text has as many characters as the pool has bytes, so with its terminator it needs one
    // byte more than there is.
    std::string long_text(DATA_POOL_SIZE, 'x');
    EXPECT_FALSE(image_strdup(long_text.c_str(), &text));
    EXPECT_TRUE(text.is_null());
}

TEST(name_lists, fields_split_at_commas_skip_empty_ones_and_keep_blank_ones)
{
    struct case_
    {
        const char* text;
        std::vector<std::string> fields;
        size_t limit = SIZE_MAX; // characters read
    } cases[] = {
        {"a,b", {"a", "b"}},          {",,a,,b,", {"a", "b"}}, {",,", {}}, {"", {}}, {" , x", {" ", " x"}},
        {"ab,cd,ef", {"ab", "c"}, 4}, // a field cut where the reading stops
        {"ab,cd", {"ab"}, 3},         {"ab", {"ab"}, 2},
    };
    for (const case_& c : cases)
    {
        list_field fields[8];
        // Blanks are left in the fields. The limit counts characters of the text and not fields:
        // "ab,cd,ef" with 4 is read as "ab,c", which gives "ab" and "c".
        uint32_t count = split_list(c.text, fields, 8, c.limit);
        std::vector<std::string> got;
        for (uint32_t i = 0; i < count; ++i)
        {
            got.emplace_back(fields[i].begin, fields[i].end);
        }
        EXPECT_EQ(got, c.fields) << c.text;
    }
}

TEST(name_lists, decimal_values_read_like_the_vid_lists_of_the_tables)
{
    struct case_
    {
        const char* text;
        int32_t value;
    } cases[] = {
        {"3", 3},
        {" 17", 17},
        {"\t-5x", -5},
        {"+8", 8},
        {"x", 0},
        {"", 0},
        {"  ", 0},
        {"- 5", 0},
        {"12abc", 12},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"-2147483648", INT32_MIN},
        {"0x10", 0},
    };
    for (const case_& c : cases)
    {
        list_field field{c.text, c.text + std::strlen(c.text)};
        // Leading blanks and one sign are taken, then digits up to the first other character:
        // "12abc" gives 12, "0x10" stops at the x and gives 0, and "- 5" gives 0 because a blank
        // follows the sign. Values outside 32 bits are held at the nearest end instead of
        // wrapping.
        EXPECT_EQ(decimal_value(field), c.value) << "'" << c.text << "'";
    }
}

TEST_F(image_fixture, a_name_list_stores_trimmed_checksums_or_refuses_what_it_cannot_hold)
{
    uint8_t count = 9;
    image_ref<uint32_t> names;
    ASSERT_TRUE(read_name_list(" Body_Paint ,\tglass\r\n,,", "t.xtbl", &count, &names));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(names[0], crc_str_lower("body_paint", 0));
    EXPECT_EQ(names[1], crc_str_lower("glass", 0));

    // No text and a text of commas both succeed with count 0; the reference tells them apart, null
    // for the first and empty for the second.
    ASSERT_TRUE(read_name_list(nullptr, "t.xtbl", &count, &names));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(names.is_null());
    ASSERT_TRUE(read_name_list(",,,", "t.xtbl", &count, &names));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(names.is_empty());
    ASSERT_TRUE(read_name_list("a,  ,b", "t.xtbl", &count, &names));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(names[1], 0u); // a field of blanks counts and gives checksum 0

    std::string many;
    for (int i = 0; i < 129; ++i)
    {
        many += "m,";
    }
    EXPECT_FALSE(read_name_list(many.c_str(), "t.xtbl", &count, &names));
    EXPECT_EQ(log_.lines().back(), "error|Unknown|Material list in 't.xtbl' exceeds 128");

    // Only the first 1023 characters are read: a name that starts beyond them is not there.
    std::string long_text(1020, ' ');
    // 1020 blanks, the comma and "ab" make 1023 characters, so the second name is cut to "ab". The
    // first field is all blanks and still counts, which gives 2.
    long_text += ",abcdef";
    ASSERT_TRUE(read_name_list(long_text.c_str(), "t.xtbl", &count, &names));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(names[1], crc_str_lower("ab", 0));
}

TEST_F(image_fixture, find_component_searches_every_same_named_slot_in_order_and_reports_each_miss)
{
    auto* root = static_cast<vehicle_customization*>(image_alloc(sizeof(vehicle_customization)));
    cust_slot* slots = add_slots(root, 4);
    name_slot(&slots[0], "Wheels", {"a"});
    name_slot(&slots[1], "body", {"x", "b", "b"});
    name_slot(&slots[2], "WHEELS", {"b"});
    // slots[3] is not filled yet: its null name matches an empty slot name.

    EXPECT_EQ(find_component(root, "wheels", "B"), &slots[2].components[0]);
    // Slot 0 matches the name but holds only "a", so its miss is logged before slot 2 gives the
    // component: a lookup that succeeds can still leave an error line.
    EXPECT_EQ(log_.lines(),
              std::vector<std::string>{"error|Unknown|Could not find component named B in slot wheels."});
    log_.forget();

    EXPECT_EQ(find_component(root, "body", "b"), &slots[1].components[1]); // the first of two
    EXPECT_TRUE(log_.lines().empty());

    // Slots 0 and 2 each log a miss, then one line closes the search. That line about the slot
    // comes even though slots of that name exist.
    EXPECT_EQ(find_component(root, "wheels", "zz"), nullptr);
    EXPECT_EQ(log_.lines(),
              (std::vector<std::string>{"error|Unknown|Could not find component named zz in slot wheels.",
                                        "error|Unknown|Could not find component named zz in slot wheels.",
                                        "error|Unknown|Could not find slot named wheels."}));
    log_.forget();

    EXPECT_EQ(find_component(root, "", "q"), nullptr);
    EXPECT_EQ(log_.lines(),
              (std::vector<std::string>{"error|Unknown|Could not find component named q in slot .",
                                        "error|Unknown|Could not find slot named ."}));

    // A slot filled after an earlier lookup is seen as it is now.
    name_slot(&slots[3], "late", {"q"});
    EXPECT_EQ(find_component(root, "LATE", "q"), &slots[3].components[0]);
}

TEST_F(image_fixture, slot_lookup_finds_the_first_of_each_name_among_many_slots_and_components)
{
    // Enough slots and components that checksums share places in the lookup's tables.
    auto* root = static_cast<vehicle_customization*>(image_alloc(sizeof(vehicle_customization)));
    constexpr uint32_t SLOTS = 200;
    cust_slot* slots = add_slots(root, SLOTS);
    std::vector<std::string> names[SLOTS];
    for (uint32_t s = 0; s < SLOTS; ++s)
    {
        for (uint32_t c = 0; c < 40; ++c)
        {
            // 7 and 40 share no factor, so the 40 names all differ but stand out of order: index 1
            // holds part_7 and index 6 holds part_2 (42 % 40).
            names[s].push_back("part_" + std::to_string(c * 7 % 40));
        }
        names[s].push_back("part_3"); // a second of a name: the first is found
        std::vector<const char*> texts;
        for (const std::string& n : names[s])
        {
            texts.push_back(n.c_str());
        }
        name_slot(&slots[s], s % 50 == 49 ? "spare" : ("slot_" + std::to_string(s)).c_str(), texts);
    }
    slot_lookup lookup(root);
    for (uint32_t s = 0; s < SLOTS; s += 7)
    {
        std::string slot = s % 50 == 49 ? "spare" : "SLOT_" + std::to_string(s);
        for (uint32_t c = 0; c < 40; c += 3)
        {
            uint32_t first_of_slot = s % 50 == 49 ? 49 : s; // the first slot named "spare"
            ASSERT_EQ(lookup.find_component(slot.c_str(), names[s][c].c_str()),
                      &slots[first_of_slot].components[c])
                << slot << " " << names[s][c];
        }
    }
    EXPECT_EQ(lookup.find_component("slot_1", "part_3"), &slots[1].components[29]); // 29 * 7 % 40 == 3
    EXPECT_TRUE(log_.lines().empty());
    EXPECT_EQ(lookup.find_component("spare", "part_40"), nullptr);
    EXPECT_EQ(log_.lines().size(), 5u); // four slots named "spare" lack it, then the slot line
}

uint32_t float_bits(float value)
{
    uint32_t bits;
    // Copying the bytes gives the stored bits without reading a float through a pointer of another
    // type.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(color_conversion, srgb_bytes_become_linear_values_to_the_last_bit)
{
    struct case_
    {
        uint8_t channel;
        uint32_t bits;
    } cases[] = {
        {0, 0x00000000},  {1, 0x399f22b4},   {10, 0x3b46eb61}, // 10 is below the limit: the linear part
        {11, 0x3b5b518d}, {128, 0x3e5d0a8b}, {200, 0x3f13dc51}, {254, 0x3f7db8e0}, {255, 0x3f800000},
    };
    // The two parts of the curve meet between 10 and 11: 10 / 255 is 0.0392 and 11 / 255 is
    // 0.0431, on either side of sRGB's limit 0.04045.
    for (const case_& c : cases)
    {
        EXPECT_EQ(float_bits(srgb_to_linear(c.channel)), c.bits) << int(c.channel);
    }
    float out[4];
    // The same byte 128 goes in as blue and as alpha to show the difference: blue goes through the
    // curve, alpha stays 128 / 255, about 0.502.
    color_to_linear(255, 0, 128, 128, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(float_bits(out[2]), 0x3e5d0a8bu);
    EXPECT_EQ(float_bits(out[3]), 0x3f008081u); // alpha is only divided by 255
}

} // namespace
