// The target writer against files built by hand: trees are allocated in the readers' order,
// written through a memory file, and compared byte for byte with the expected bytes.
#include "data_image.h"
#include "target_bytes.h"
#include "target_inspector.h"
#include "target_writer.h"
#include "vehicle_records.h"

#include "base/crc.h"
#include "cfile/cfile.h"
#include "support/error_capture.h"
#include "system/static_pools.h"
#include "util/recording_listener.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

// Runs write_target_items on trees built by hand and compares the result with bytes spelled out by
// hand, once per platform parameter. A test allocates records under root_ with array and text,
// appends the expected file to expected_ in file order, then calls expect_written, which also
// hands the written bytes to a second reader. References in the expected bytes are positions,
// counted from the end of the 8-byte header, so without pads an item's file offset is its position
// plus 8. Pads can move the two further apart.
class writer_fixture : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cf_init(nullptr, nullptr, nullptr, false));
        ylog_reset_for_tests();
        ylog_add_listener(&log_);
        // The root is allocated after the reset, so it belongs to the fresh image and not to the
        // one an earlier test filled.
        data_image_reset();
        root_ = static_cast<vehicle_customization*>(image_alloc(sizeof(vehicle_customization)));
        cf_set_target_platform(platform());
        // The byte order of the expected bytes has to follow the platform just set: 2 and 4 are
        // big-endian here, 0 is little-endian.
        expected_.big = platform() == 2 || platform() == 4;
    }
    void TearDown() override
    {
        // The target platform outlives the fixture, and the disk tests below don't set one, so it
        // goes back to 0 here.
        cf_set_target_platform(0);
        // The log was given the address of log_, a member of this fixture, so it is reset before
        // the fixture is destroyed.
        ylog_reset_for_tests();
    }
    int platform() const { return GetParam(); }

    // Allocates count elements in the image, points ref at them and answers the first. The helpers
    // that return a value use EXPECT, as gtest's ASSERT macros only work in functions returning
    // void. With a count of 0 the answer must not be dereferenced.
    template <typename T>
    T* array(image_ref<T>* ref, size_t count)
    {
        EXPECT_TRUE(image_alloc_array(count, ref));
        return ref->get();
    }
    image_ref<char> text(const char* s)
    {
        image_ref<char> ref;
        EXPECT_TRUE(image_strdup(s, &ref));
        return ref;
    }

    // Writes the tree to a memory file for the current platform. The bytes are copied out before
    // cf_close, because the data pointer belongs to the open handle.
    std::vector<uint8_t> written()
    {
        cf_handle* file = cf_open_memory(nullptr, 16, "wb", platform(), nullptr);
        EXPECT_NE(file, nullptr);
        EXPECT_TRUE(write_target_items(file, root_));
        const uint8_t* data = cf_memory_data(file);
        std::vector<uint8_t> bytes(data, data + cf_size(file));
        cf_close(file);
        return bytes;
    }
    // Call this last, when both the tree and expected_ are complete. The byte comparison doesn't
    // stop the test, so the inspector's verdict is reported even when the bytes differ.
    void expect_written()
    {
        std::vector<uint8_t> actual = written();
        EXPECT_EQ(actual, expected_.bytes) << target_diff(expected_.bytes, actual);
        // Every target these tests write must also pass the independent reader.
        inspect::inspection check = inspect::inspect_target(actual.data(), actual.size());
        EXPECT_TRUE(check.ok) << "the inspector refuses it at offset " << check.offset << ": "
                              << check.problem;
    }
    // The end of every tree without externalized lists and variants: their always-pads.
    void expect_root(uint32_t slot_count, uint32_t slots, uint32_t variant_count, uint32_t variants)
    {
        // Ten 32-bit values follow the 8-byte header, so the root ends at offset 48 and the next
        // item has position 40. The order isn't uniform: the slot count comes before the slots,
        // but the variants come before their count.
        expected_.header().u32(slot_count).u32(slots).u32(NONE).u32(0).u32(variants).u32(variant_count);
        expected_.u32(NONE).u32(0).u32(NONE).u32(0);
    }

    recording_listener log_;
    vehicle_customization* root_ = nullptr;
    target_bytes expected_;
};

// gtest accepts only letters, digits and underscores in these names and needs them to differ, so
// the platform number tells the two big-endian runs apart.
std::string platform_name(const ::testing::TestParamInfo<int>& param)
{
    return param.param == 0 ? "little_endian_pc" : "big_endian_" + std::to_string(param.param);
}

INSTANTIATE_TEST_SUITE_P(platforms, writer_fixture, ::testing::Values(0, 2, 4), platform_name);

TEST_P(writer_fixture, tables_without_anything_give_the_header_and_a_root_of_zero_counts)
{
    // An array of no elements is written as NONE with a count of 0, as the expected root shows.
    array(&root_->slots, 0);
    array(&root_->variants, 0);
    expect_root(0, NONE, 0, NONE);
    ASSERT_EQ(expected_.bytes.size(), 48u);
    expect_written();
}

// Two component slots with one-letter names, the first without components: the always-pad
// before its empty component array puts every later item of the second slot 4 bytes further
// into the file than 8 plus its position.
TEST_P(writer_fixture, the_pad_before_an_empty_array_moves_later_items_but_not_their_positions)
{
    cust_slot* slots = array(&root_->slots, 2);
    root_->slot_count = 2;
    slots[0].name = text("a");
    slots[0].vid_count = 1;
    array(&slots[0].components, 0);
    slots[1].name = text("b");
    slots[1].vid_count = 1;
    cust_component* component = array(&slots[1].components, 1);
    slots[1].component_count = 1;
    component->name_crc = crc_str_lower("nos", 0);
    component->kind = VCCT_PERFORMANCE;
    component->kind_data.performance.gives_nos = 1;
    component->kind_data.performance.kneecappers = 1;
    component->owner_slot = image_ref_of(&slots[1]);
    array(&root_->variants, 0);

    expect_root(2, 40, 0, NONE);
    // A slot takes 16 bytes, so the two slots have positions 40 and 56 and the first name follows
    // at 72. The first slot's component reference is NONE, although an empty array was allocated
    // for it.
    expected_.u32(72).u32(NONE).u32(NONE).u8(0).u8(1).u8(0).u8(0); // slot array at offset 48
    expected_.u32(74).u32(NONE).u32(76).u8(1).u8(1).u8(0).u8(0);
    expected_.text("a").pad(); // offset 80, position 72, then the always-pad
    ASSERT_EQ(expected_.bytes.size(), 84u);
    // The two bytes of the first name bring the position to 74, while the pad moves the file from
    // 82 to 84. The second name ends at position 76, already a multiple of 4, but the file is
    // padded from 86 to 88. The component array therefore lies 4 bytes beyond 8 + 76.
    expected_.text("b").pad();              // offset 84, position 74
    ASSERT_EQ(expected_.bytes.size(), 88u); // the component array: offset 88, position 76
    expected_.u32(crc_str_lower("nos", 0)).u32(NONE).u32(0).u32(VCCT_PERFORMANCE);
    // The kind fields fill 36 bytes whatever the kind: here 1 + 6 + 1 + 28. With 16 bytes before
    // them and 8 after, a component takes 60 bytes.
    expected_.u8(1).zeros(6).u8(1).zeros(28);
    // The owner is the second slot, at position 40 + 16 = 56.
    expected_.u32(56).u8(0).zeros(3);
    expect_written();
}

TEST_P(writer_fixture, a_texture_without_materials_still_pads_before_its_bitmap)
{
    cust_slot* slot = array(&root_->slots, 1);
    root_->slot_count = 1;
    slot->name = text("t");
    cust_component* component = array(&slot->components, 1);
    slot->component_count = 1;
    component->display_name = text("T");
    component->kind = VCCT_TEXTURE;
    texture_data& texture = component->kind_data.texture;
    texture.texture_bitmap = text("Dcl_Blank.tga");
    texture.color[0] = texture.color[1] = texture.color[2] = texture.color[3] = 1.0f;
    // The last channel differs from the other three, so a writer that mixed up its place would be
    // caught.
    texture.color[3] = 0.5f;
    component->owner_slot = image_ref_of(slot);
    // A negative price checks that the sign survives: it is written as the 32-bit two's complement
    // value, 0xFFFFFFF9.
    component->price = -7;
    component->flags = COMPONENT_BUYABLE;
    array(&root_->variants, 0);

    expect_root(1, 40, 0, NONE);
    expected_.u32(56).u32(NONE).u32(60).u8(1).u8(0).u8(0).u8(0);
    expected_.text("t").pad();
    // The component starts at position 60 and takes 60 bytes, so its display name has position
    // 120. That name takes two bytes with its terminator, which gives the bitmap name position
    // 122.
    expected_.u32(0).u32(120).u32(static_cast<uint32_t>(-7)).u32(VCCT_TEXTURE);
    expected_.u8(0).u8(0).u8(0).u8(0).u32(NONE).u32(0).u32(122).u32(0);
    expected_.f32(1.0f).f32(1.0f).f32(1.0f).f32(0.5f);
    expected_.u32(40).u8(COMPONENT_BUYABLE).zeros(3);
    expected_.text("T").pad(); // offset 128; the bitmap's position is 122, its offset 132
    expected_.text("Dcl_Blank.tga").pad();
    expect_written();
}

TEST_P(writer_fixture, color_entries_write_materials_borrowed_colors_palettes_and_vids_in_order)
{
    cust_slot* slots = array(&root_->slots, 2);
    root_->slot_count = 2;
    slots[0].name = text("c");
    cust_component* paint = array(&slots[0].components, 1);
    slots[0].component_count = 1;
    paint->kind = VCCT_COLOR;
    paint->owner_slot = image_ref_of(&slots[0]);
    color_entry* primary = array(&paint->kind_data.color.colors, 1);
    paint->kind_data.color.color_count = 1;
    primary->display_name = text("e");
    primary->name_crc = crc_str_n("E0", 0, CRC_NO_LIMIT);
    *array(&primary->materials, 1) = crc_str_lower("body", 0);
    primary->material_count = 1;
    image_ref<char>* names = array(&primary->palette_names, 1);
    *array(&primary->palette_prices, 1) = 5;
    primary->palette_count = 1;
    // The name is allocated after the price array, and the expected file has the same order: names
    // array at 184, prices at 188, the text at 192.
    names[0] = text("p");
    *array(&primary->required_vids, 1) = 7;
    primary->required_vid_count = 1;
    primary->flags = COLOR_ADVANCED;

    slots[1].name = text("d");
    cust_component* trim = array(&slots[1].components, 1);
    slots[1].component_count = 1;
    trim->kind = VCCT_COLOR;
    trim->owner_slot = image_ref_of(&slots[1]);
    color_entry* match = array(&trim->kind_data.color.colors, 1);
    trim->kind_data.color.color_count = 1;
    // This entry has no materials or palette of its own. It points at the component and the color
    // of the first slot, which the writer has already placed by the time it gets here.
    match->name_crc = crc_str_n("M", 0, CRC_NO_LIMIT);
    *array(&match->borrowed_components, 1) = image_ref_of(paint);
    *array(&match->borrowed_colors, 1) = image_ref_of(primary);
    match->borrowed_count = 1;
    array(&match->palette_names, 0);
    array(&match->palette_prices, 0);
    array(&root_->variants, 0);

    expect_root(2, 40, 0, NONE);
    expected_.u32(72).u32(NONE).u32(76).u8(1).u8(0).u8(0).u8(0);
    expected_.u32(200).u32(NONE).u32(204).u8(1).u8(0).u8(0).u8(0);
    expected_.text("c").pad();
    expected_.u32(0).u32(NONE).u32(0).u32(VCCT_COLOR).u8(1).zeros(3).u32(136).zeros(28).u32(40).zeros(4);
    // A color entry takes 40 bytes, so the one at 136 ends at 176, where its name begins. The name
    // ends at 178 and the materials align to 180. The palette text ends at 194, so the VIDs align
    // to 196.
    expected_.u32(176).u32(crc_str_n("E0", 0, CRC_NO_LIMIT)).u32(180).u32(184).u32(188).u32(196);
    expected_.u32(NONE).u32(NONE).u32(0).u8(1).u8(1).u8(1).u8(COLOR_ADVANCED);
    expected_.text("e").pad().u32(crc_str_lower("body", 0)); // materials
    expected_.u32(192).u32(5).text("p").pad().u32(7);        // palette names, prices, name, VIDs
    expected_.text("d").pad();
    // The second slot's items start at 200 with its name. The component aligns to 204 and ends at
    // 264, its color entry ends at 304, and the two borrowed lists follow at 304 and 308.
    expected_.u32(0).u32(NONE).u32(0).u32(VCCT_COLOR).u8(1).zeros(3).u32(264).zeros(28).u32(56).zeros(4);
    expected_.u32(NONE).u32(crc_str_n("M", 0, CRC_NO_LIMIT)).u32(NONE).u32(NONE).u32(NONE).u32(NONE);
    expected_.u32(304).u32(308).u32(1).u8(0).u8(0).u8(0).u8(0);
    // Borrowing writes references, not copies: 76 is the position of the first slot's component
    // and 136 that of its color.
    expected_.u32(76).u32(136); // the borrowed component and its color
    expect_written();
}

TEST_P(writer_fixture, variants_write_groups_chances_externalized_names_and_wheels)
{
    array(&root_->slots, 0);
    vehicle_variant* variant = array(&root_->variants, 1);
    root_->variant_count = 1;
    variant->name = text("v");
    variant->name_crc = crc_str_lower("v", 0);
    variant->weight = 100.0f;
    variant->parking_weight = 2.5f;
    variant->display_name = text("V");
    variant->type = VARIANT_PIMPED;
    variant->file_id = 0x1234;
    variant->flags = VARIANT_SIREN;
    component_group* group = array(&variant->component_groups, 1);
    variant->component_group_count = 1;
    component_chance* chance = array(&group->chances, 1);
    group->chance_count = 1;
    chance_entry* entries = array(&chance->entries, 3);
    chance->entry_count = 3;
    // The entry count of 3 includes the externalized one, which stands last and refers to a name
    // instead of a component.
    chance->externalized_count = 1;
    chance->weight = 44;
    entries[2] = text("x").as<any_item>(); // entries 0 and 1 are unresolved components
    color_group* colors = array(&variant->color_groups, 1);
    variant->color_group_count = 1;
    color_chance* color_chance_ = array(&colors->chances, 1);
    colors->chance_count = 1;
    color_choice* choice = array(&color_chance_->choices, 1);
    color_chance_->choice_count = 1;
    color_chance_->weight = 9;
    choice->source = COLOR_SOURCE_POOL;
    choice->source_name = text("pool");
    wheel_group* wheels = array(&variant->wheel_groups, 1);
    variant->wheel_group_count = 1;
    *wheels = wheel_group{205, 16, 225, 17, 100};

    expect_root(0, NONE, 1, 40);
    // A variant takes 48 bytes, from position 40 to 88. Its two names follow at 88 and 90, and its
    // component, color and wheel groups are at 92, 124 and 164.
    expected_.u32(88).u32(crc_str_lower("v", 0)).f32(100.0f).f32(2.5f).u32(NONE).u32(90).u32(VARIANT_PIMPED);
    expected_.u32(92).u32(124).u32(164).u16(0x1234).u8(1).u8(1).u8(1).u8(VARIANT_SIREN).zeros(2);
    // No pad stands between two texts, so the second starts right after the first one's
    // terminator, at position 90. Together they end at 92, already aligned for the groups.
    expected_.text("v").text("V");
    expected_.u32(100).u32(1);                                  // component groups, offset 100
    expected_.u32(108).u8(3).u8(1).u8(44).u8(0);                // the chance: entries, counts
    // Unresolved entries keep their place in the array as NONE. The three references end at
    // position 120, where the name starts; it ends at 122 and the pad brings the color groups to
    // 124.
    expected_.u32(NONE).u32(NONE).u32(120).text("x").pad();     // entries, then the name
    expected_.u32(132).u32(1).u32(140).u8(1).u8(9).u8(0).u8(0); // color group and chance
    expected_.u32(NONE).u32(0).u32(COLOR_SOURCE_POOL).u32(156); // the choice
    // Five bytes from position 156 end at 161, so the pad brings the wheel groups to 164.
    expected_.text("pool").pad();
    // The wheel numbers are written as one byte each, so their byte order is the same on all
    // platforms.
    expected_.u8(205).u8(16).u8(225).u8(17).u8(100);
    expect_written();
}

TEST_P(writer_fixture, an_unknown_kind_is_reported_and_written_without_kind_fields)
{
    // The capture has to exist before the write, so that it receives the reports. This test calls
    // written directly and checks only the reports and the size, not the bytes.
    error_capture errors;
    cust_slot* slot = array(&root_->slots, 1);
    root_->slot_count = 1;
    cust_component* component = array(&slot->components, 1);
    slot->component_count = 1;
    component->kind = 6;
    component->kind_data.bytes[0] = 9; // left as it stands
    array(&root_->variants, 0);
    std::vector<uint8_t> bytes = written();
    ASSERT_EQ(errors.count(), 2u); // once by the conversion, once by the item writer
    EXPECT_EQ(errors.reports()[0].message, "Unknown VCCT type");
    EXPECT_EQ(errors.reports()[0].file, "molvar");
    // The header and root take 48 bytes, the nameless slot 16 and the component 60. An unknown
    // kind still takes the full size of a component.
    EXPECT_EQ(bytes.size(), 48u + 16 + 60);
}

// The writer against the disk. A file-size limit makes the system refuse writes past a few bytes,
// as a full disk does.
class disk_writer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cf_init(nullptr, nullptr, nullptr, false));
        ylog_reset_for_tests();
        ylog_add_listener(&log_);
        data_image_reset();
        root_ = static_cast<vehicle_customization*>(image_alloc(sizeof(vehicle_customization)));
        // The process id keeps test processes running at the same time out of each other's folder,
        // which TearDown removes with all its contents.
        dir_ = std::filesystem::path(YLIB_TEST_BINARY_DIR) / ("disk_writer_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir_);
        ylog_reset_for_tests();
    }

    recording_listener log_;
    vehicle_customization* root_ = nullptr;
    std::filesystem::path dir_;
};

TEST_F(disk_writer, a_written_target_holds_exactly_the_items)
{
    std::string path = (dir_ / "car.cvtf_pc").string();
    ASSERT_TRUE(write_target(path.c_str(), root_));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    target_bytes expected;
    // The root is left as allocated, all zeros, and gives the same 48 bytes as a root with empty
    // arrays: null references become NONE and the counts stay 0.
    expected.header().u32(0).u32(NONE).u32(NONE).u32(0).u32(NONE).u32(0).u32(NONE).u32(0).u32(NONE).u32(0);
    EXPECT_EQ(bytes, expected.bytes) << target_diff(expected.bytes, bytes);
    // A successful write logs nothing.
    EXPECT_TRUE(log_.lines().empty());
}

// The size limit stands in for a full disk: the new file cannot take every byte, so it never
// takes the target's place. A new target is not made; a previous one stays byte for byte.
TEST_F(disk_writer, a_refused_write_reports_the_reason_and_leaves_the_previous_target)
{
    std::string path = (dir_ / "car.cvtf_pc").string();
    // The pass without a previous target has to come first, because the second pass leaves its
    // file in the folder and the first checks that none exists.
    for (bool previous : {false, true})
    {
        if (previous)
        {
            std::ofstream(path, std::ios::binary) << "the previous target";
        }
        log_.forget();
        struct rlimit saved;
        if (::getrlimit(RLIMIT_FSIZE, &saved) != 0 && errno == ENOSYS)
        {
            GTEST_SKIP() << "no file size limit on this system to stand in for a full disk";
        }
        // Any failure other than ENOSYS ends the test here, before saved is used as the limit to
        // restore.
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with EFBIG instead, which is the "File too large" expected below, so this
        // must come before the limit is lowered.
        auto handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Only the soft limit is lowered; the hard limit stays, so the old value can be restored
        // without privileges.
        small.rlim_cur = 40; // the target is 48 bytes
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        bool written = write_target(path.c_str(), root_);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        // The limit and the signal handler are put back before the first check, because the limit
        // holds for the whole process and would also hit files the test program writes itself.
        std::signal(SIGXFSZ, handler);

        EXPECT_FALSE(written);
        // The whole log is compared, so the order counts: first the line with the path, then the
        // system's reason.
        EXPECT_EQ(log_.lines(),
                  (std::vector<std::string>{"error|Unknown|Error writing target file '" + path + "'.",
                                            "error|Unknown|File too large"}));
        if (previous)
        {
            std::ifstream in(path, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                      "the previous target");
        }
        else
        {
            EXPECT_FALSE(std::filesystem::exists(path));
        }
        // Counts the folder's entries: none in the first pass, only the previous target in the
        // second.
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()),
            previous ? 1 : 0)
            << "no new file is left beside the target";
    }
}

TEST_F(disk_writer, missing_folder_levels_are_made_relative_to_the_current_folder)
{
    // The last separator is a backslash, which on this system could be part of a file name. The
    // size check below uses forward slashes, so it passes only if the writer took the backslash as
    // a separator and made all three folders.
    std::string path = (dir_ / "one" / "two" / "three").string() + "\\car.cvtf_pc";
    ASSERT_TRUE(write_target(path.c_str(), root_));
    EXPECT_EQ(std::filesystem::file_size(dir_ / "one/two/three/car.cvtf_pc"), 48u);
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(disk_writer, a_target_that_cannot_be_opened_is_reported_with_the_reason)
{
    std::ofstream(dir_ / "a_file") << "not a folder";
    std::ofstream(dir_ / "checked_in.cvtf_pc") << "read-only";
    // Only the file loses its write permission; its folder stays writable. Renaming a new file
    // over the old one would be allowed by the system, so the refusal has to come from the
    // target's own permissions.
    std::filesystem::permissions(dir_ / "checked_in.cvtf_pc", std::filesystem::perms::owner_read);
    struct case_t
    {
        std::string path;
        std::string reason;
    } const cases[] = {
        {(dir_ / "a_file" / "car.cvtf_pc").string(), "Not a directory"},
        {(dir_ / "checked_in.cvtf_pc").string(), "Permission denied"}, // not checked out
    };
    // Each case fails for its own reason: a regular file stands where a folder is needed, or the
    // target is read-only. The log is cleared before each one, so that exactly its two lines are
    // compared.
    for (const case_t& c : cases)
    {
        log_.forget();
        EXPECT_FALSE(write_target(c.path.c_str(), root_));
        EXPECT_EQ(log_.lines(),
                  (std::vector<std::string>{"error|Unknown|Error opening target file '" + c.path + "'.",
                                            "error|Unknown|" + c.reason}));
    }
    // The read-only target must also keep its contents, not just be reported.
    std::ifstream in(dir_ / "checked_in.cvtf_pc");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "read-only");
}

} // namespace
