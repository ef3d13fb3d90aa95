// The customization table reader and the component reader, on the example vehicle and on small
// tables that show one rule each.
#include "customization_reader.h"
#include "table_fixture.h"
#include "target_writer.h"
#include "variant_reader.h"

#include "base/crc.h"
#include "support/error_capture.h"

#include <cstring>
#include <iterator>

namespace
{

// The expected checksum of a component, material, shader or icon name. The start value of 0 has to
// match the one the reader uses, or the comparisons below fail even for the right name.
uint32_t lower(const char* text)
{
    return crc_str_lower(text, 0);
}

// The expected checksum of a color entry's name, taken over the whole text as it is spelled. Only
// color entries are compared this way; swapping this with lower() would make the check of
// "Primary" fail.
uint32_t exact(const char* text)
{
    return crc_str_n(text, 0, CRC_NO_LIMIT);
}

// Gives the bit pattern of a float, so that a computed color can be compared with an exact
// hexadecimal constant. The copy through memcpy is well defined, while reading the float through a
// uint32_t pointer would break the aliasing rules.
uint32_t float_bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Copies an array of the image into a vector, so that one comparison covers both length and values
// and prints both lists when it fails. The count is taken on faith: the array must hold at least
// that many items.
std::vector<int32_t> vids(image_ref<int32_t> array, uint32_t count)
{
    return std::vector<int32_t>(array.get(), array.get() + count);
}

// Turns a null reference into a visible marker. Building a std::string from a null pointer is
// undefined, so with this a missing string shows up as an ordinary mismatch instead of a crash.
std::string text(image_ref<char> ref)
{
    return ref.is_null() ? "(null)" : ref.get();
}

using customization_reader = table_fixture;

// Reads the example table once, then walks through the result slot by slot, using each slot for
// the kind of component it holds. Many checks compare addresses, not contents, because links
// between components must lead to the very objects in the slot array and not to copies.
TEST_F(customization_reader, the_example_vehicle_reads_every_kind_of_component_and_color)
{
    std::string path = std::string(YLIB_TEST_SOURCE_ROOT) + "/examples/coupe_customization.xtbl";
    ASSERT_TRUE(read_customization_table(path.c_str(), root_));
    EXPECT_EQ(logged("error"), std::vector<std::string>{});
    // The whole list is compared, so an additional info line fails the test just as a missing one
    // does.
    EXPECT_EQ(logged("info"),
              std::vector<std::string>{"molvar: Crunching customization table " + path + "."});

    // An ASSERT and not an EXPECT: with fewer slots, the loop and the fixed indices below would
    // read past the end of the array.
    ASSERT_EQ(root_->slot_count, 9u); // seven component slots, then two color slots
    const char* names[] = {"chassis", "wheels",    "decals",     "engine",    "weathering",
                           "plate",   "underglow", "body_color", "trim_color"};
    cust_slot* slots = root_->slots.get();
    for (int s = 0; s < 9; ++s)
    {
        EXPECT_EQ(text(slots[s].name), names[s]);
    }

    // chassis: variant components of a slot named chassis are chassis components
    EXPECT_EQ(text(slots[0].camera_info), "cam_side");
    EXPECT_EQ(slots[0].demo_derby, 1);
    EXPECT_EQ(slots[0].vid_count, 2);
    // Taken by reference, since the address of this component's slot and of its neighbours is
    // compared below; a copy would have a different address.
    cust_component& stock = slots[0].components[0];
    EXPECT_EQ(stock.kind, VCCT_CHASSIS);
    EXPECT_EQ(stock.name_crc, lower("coupe_stock"));
    EXPECT_EQ(text(stock.display_name), "Stock Body");
    EXPECT_EQ(stock.flags, COMPONENT_BUYABLE);
    EXPECT_EQ(stock.owner_slot.get(), &slots[0]);
    EXPECT_EQ(vids(stock.kind_data.variant.vids, stock.kind_data.variant.vid_count),
              (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(stock.kind_data.variant.material_count, 2);
    EXPECT_EQ(stock.kind_data.variant.materials[1], lower("body_trim"));
    ASSERT_EQ(stock.kind_data.variant.required_count, 1);
    // The requirement belongs to slot 0 but names a component of slot 1, which has not been read
    // when the requirement is met. The cell can therefore be filled in only after the later slots
    // exist.
    EXPECT_EQ(stock.kind_data.variant.required[0].get(), &slots[1].components[0]); // in a later slot
    cust_component& convertible = slots[0].components[1];
    EXPECT_EQ(convertible.flags, COMPONENT_BUYABLE | COMPONENT_NO_BACKSEAT_PASSENGERS);
    EXPECT_EQ(convertible.price, 2500);
    EXPECT_TRUE(convertible.kind_data.variant.required.is_null());

    // wheels: "(none selected)" is no camera; empty VID fields are skipped; icons and None
    EXPECT_TRUE(slots[1].camera_info.is_null());
    EXPECT_EQ(slots[1].vid_count, 3);
    const variant_data& rims = slots[1].components[0].kind_data.variant;
    EXPECT_EQ(slots[1].components[0].kind, VCCT_VARIANT);
    EXPECT_EQ(vids(rims.vids, rims.vid_count), (std::vector<int32_t>{10, 11, 12}));
    EXPECT_EQ(rims.externalized_name_crc, lower("coupe_rims_sport"));
    EXPECT_EQ(rims.icon_crc, lower("ui_icon_rims_sport"));
    EXPECT_TRUE(rims.materials.is_null());
    cust_component& none = slots[1].components[1];
    // The flags equal COMPONENT_NONE and nothing more, so this entry does not carry
    // COMPONENT_BUYABLE as the stock body does.
    EXPECT_EQ(none.flags, COMPONENT_NONE);
    EXPECT_EQ(none.kind_data.variant.icon_crc, 0u); // UI_MENU_NONE in capitals
    EXPECT_TRUE(none.kind_data.variant.vids.is_null());

    // decals: texture colors are linearized, opacity is not; a texture without a bitmap gets the blank one
    const texture_data& flames = slots[2].components[0].kind_data.texture;
    EXPECT_EQ(text(flames.texture_bitmap), "decal_flames.tga");
    EXPECT_EQ(flames.distance_field, 1);
    EXPECT_EQ(flames.null_component, 0);
    EXPECT_EQ(flames.texture_variable_crc, lower("decal_map"));
    EXPECT_EQ(flames.shader_constant_crc, lower("decal_tint"));
    EXPECT_EQ(float_bits(flames.color[0]), 0x3f800000u);
    // 0x3e5d0a8b is about 0.216, the same bits that a channel of 128 gives in the odd values test
    // further down. Without linearizing, 128 / 255 would be about 0.502. Comparing bits also
    // catches a change in how the result is rounded.
    EXPECT_EQ(float_bits(flames.color[1]), 0x3e5d0a8bu);
    EXPECT_EQ(float_bits(flames.color[2]), 0x3b46eb61u);
    EXPECT_EQ(flames.color[3], 0.75f);
    const texture_data& blank = slots[2].components[1].kind_data.texture;
    EXPECT_EQ(text(blank.texture_bitmap), "Dcl_Blank.tga");
    EXPECT_EQ(blank.null_component, 1);
    EXPECT_EQ(blank.color[0], 1.0f);
    EXPECT_EQ(blank.color[3], 1.0f);

    const performance_data& tune = slots[3].components[0].kind_data.performance;
    // The switches are gathered in a fixed order, so that one comparison shows them all. Here
    // gives_nos, torque and kneecappers are set and the other five must stay 0; a new switch needs
    // its place in both lists.
    EXPECT_EQ(std::vector<int>({tune.gives_nos, tune.hydraulics, tune.torque, tune.tire_durability,
                                tune.reinforced_frame, tune.reinforced_bumper, tune.adjustable_suspension,
                                tune.kneecappers}),
              (std::vector<int>{1, 0, 1, 0, 0, 0, 0, 1}));

    const dirt_data& dirt = slots[4].components[0].kind_data.dirt;
    EXPECT_EQ(text(dirt.dirt_map), "coupe_dirt.tga");
    EXPECT_EQ(dirt.material_count, 2);
    const grime_data& rust = slots[4].components[1].kind_data.grime;
    EXPECT_EQ(text(rust.grime_amount_name), "coupe_rust_amount");
    EXPECT_EQ(text(rust.grime_map), "coupe_rust.tga");
    // Both texts would read the same whichever was stored first, so the order is checked by their
    // positions in the image.
    EXPECT_LT(rust.grime_amount_name.position(), rust.grime_map.position()); // allocated first

    const license_plate_data& plate = slots[5].components[0].kind_data.license_plate;
    EXPECT_EQ(text(plate.license_text), "CPE 123");
    EXPECT_EQ(text(plate.background_image), "plate_city.tga");
    EXPECT_EQ(plate.font_scale, 1.25f);
    EXPECT_EQ(plate.font_color[0], 1.0f);
    // 0x3e4ccccd is 0.2 in single precision.
    EXPECT_EQ(float_bits(plate.font_color[1]), 0x3e4ccccdu);
    EXPECT_EQ(vids(plate.vids, plate.vid_count), std::vector<int32_t>{20});

    const underglow_data& glow = slots[6].components[0].kind_data.underglow;
    // Underglow channels stay whole numbers from 0 to 255, unlike the texture colors, which become
    // floats. Widening them to int makes a failure print numbers whatever type the fields have.
    EXPECT_EQ(std::vector<int>({glow.red, glow.green, glow.blue}), (std::vector<int>{0, 64, 255}));

    // color slots
    EXPECT_EQ(slots[7].vid_count, 0);
    cust_component& paint = slots[7].components[0];
    EXPECT_EQ(paint.kind, VCCT_COLOR);
    EXPECT_EQ(paint.price, 150);
    ASSERT_EQ(paint.kind_data.color.color_count, 2);
    color_entry& primary = paint.kind_data.color.colors[0];
    // Case counts here: the name is compared through exact(), while the component names above go
    // through lower().
    EXPECT_EQ(primary.name_crc, exact("Primary"));
    EXPECT_EQ(text(primary.display_name), "Primary Color");
    EXPECT_EQ(primary.material_count, 1);
    ASSERT_EQ(primary.palette_count, 2);
    EXPECT_EQ(text(primary.palette_names[1]), "metallic");
    EXPECT_EQ(primary.palette_prices[1], 250);
    EXPECT_TRUE(primary.required_vids.is_null());
    EXPECT_TRUE(primary.borrowed_components.is_null());
    color_entry& stripe = paint.kind_data.color.colors[1];
    EXPECT_EQ(stripe.flags, COLOR_ADVANCED | COLOR_ALL_VID_REQUIRED);
    // These VIDs belong to the color entry alone. The slot that holds it still has a vid_count of
    // 0, as checked above.
    EXPECT_EQ(vids(stripe.required_vids, stripe.required_vid_count), (std::vector<int32_t>{1, 2}));
    color_entry& match = slots[8].components[0].kind_data.color.colors[0];
    ASSERT_EQ(match.borrowed_count, 1u);
    // A borrowed color is kept as two parallel arrays: cell i of one points to the component and
    // cell i of the other to the color entry inside it. Both lead back into slot 7, which comes
    // before the borrowing slot 8.
    EXPECT_EQ(match.borrowed_components[0].get(), &paint);
    EXPECT_EQ(match.borrowed_colors[0].get(), &primary);
    EXPECT_TRUE(match.materials.is_null());

    ASSERT_EQ(root_->clean_count, 2u);
    EXPECT_EQ(root_->clean_components[0].material_count, 2u);
    EXPECT_TRUE(root_->clean_components[1].materials.is_null());
    EXPECT_EQ(text(root_->clean_components[1].texture_image_name), "coupe_glass_clean.tga");
    ASSERT_EQ(root_->externalized_component_count, 2u);
    EXPECT_EQ(text(root_->externalized_components[1]), "coupe_hood_scoop");
    ASSERT_EQ(root_->externalized_wheel_group_count, 1u);
    EXPECT_EQ(text(root_->externalized_wheel_groups[0]), "coupe_wheels_sport");
}

// Shows that the reader leaves nothing behind in the temporary pool. The pool must be back at its
// starting level after the read, the released memory is then overwritten, and the finished output
// is compared byte by byte with a stored file. A pointer kept into the document would bring the
// filler into that output.
TEST_F(customization_reader, keeps_nothing_of_its_document_so_the_variant_table_reuses_that_memory)
{
    std::string examples = std::string(YLIB_TEST_SOURCE_ROOT) + "/examples/";
    // Taken before the read, because the fixture may already hold memory in the pool; the reader
    // has to return to this level, not to zero.
    size_t used = temp_pool.private_get_space_used();
    ASSERT_TRUE(read_customization_table((examples + "coupe_customization.xtbl").c_str(), root_));
    EXPECT_EQ(temp_pool.private_get_space_used(), used);

    // Whatever still pointed into the document would now read this.
    auto* base = static_cast<char*>(temp_pool.private_get_base());
    // Only the range from the old level up to the high water mark is filled. Memory below it was
    // in use before the read and must stay intact, and the high water mark bounds what the pool
    // has handed out.
    std::memset(base + used, 'X', temp_pool.private_get_high_water() - used);
    // Goes into the same root as the customization table, so the order matters: the written target
    // combines what both reads left there.
    ASSERT_TRUE(read_variant_table((examples + "coupe_variants.xtbl").c_str(), root_));
    cf_handle* image = cf_open_memory(nullptr, 1 << 16, "wb", 0, "image");
    ASSERT_TRUE(write_target_items(image, root_));
    // Opened in binary mode, because a translated line ending would change the bytes and the
    // comparison below would fail.
    std::ifstream golden(std::string(YLIB_TEST_DIR) + "/golden/coupe.cvtf_pc", std::ios::binary);
    std::string expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    // The size is passed explicitly, since the image can contain zero bytes and a string built
    // from the pointer alone would stop at the first one.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cf_memory_data(image)), cf_size(image)), expected);
    cf_close(image);
}

// Each case must fail with exactly the listed errors, in that order. In the texts, '@' stands for
// the path of the table, which is known only when the test runs.
TEST_F(customization_reader, tables_that_cannot_be_read_fail_with_their_reason)
{
    struct case_
    {
        const char* name;
        const char* text; // null: no file at all
        std::vector<std::string> errors;
    } cases[] = {
        {"missing.xtbl", nullptr, {"Could not parse customization table '@'.", "File \"@\" does not exist."}},
        {"no_table.xtbl", "<root><Tables/></root>", {"Not a valid table file."}},
        {"table_root.xtbl", "<Table><Custom_vehicle_properties/></Table>", {"Not a valid table file."}},
        {"no_vehicle.xtbl",
         "<root><Table><Vehicle/></Table></root>",
         {"Could not find a vehicle entry in the table '@'."}},
        {"no_kind.xtbl",
         "<root><Table><Custom_vehicle_properties><Component_Slots><Slot><Name>s</Name><Components>"
         "<Component><Name>Odd One</Name><Properties><Unknown/></Properties></Component>"
         "</Components></Slot></Component_Slots></Custom_vehicle_properties></Table></root>",
         {"Failed to get the type for component \"Odd One\"!"}},
    };
    for (const case_& c : cases)
    {
        // Without a text the path is only put together and nothing is written, so the reader meets
        // a file that does not exist.
        std::string path = c.text != nullptr ? file(c.name, c.text) : (dir_ / c.name).string();
        // The cases share one log, so the lines of the previous case have to go first; otherwise
        // they would be counted against this one.
        log_.forget();
        EXPECT_FALSE(read_customization_table(path.c_str(), root_)) << c.name;
        std::vector<std::string> expected;
        // Copied on purpose: replacing '@' changes the string, and the case itself is const.
        for (std::string line : c.errors)
        {
            size_t at = line.find('@');
            // Only the first '@' of a line is replaced, so an expected error can name the path
            // once.
            expected.push_back(at == std::string::npos ? line : line.replace(at, 1, path));
        }
        EXPECT_EQ(logged("error"), expected) << c.name;
    }
}

TEST_F(customization_reader, a_document_that_is_not_xml_reports_where_it_breaks)
{
    std::string path = file("broken.xtbl", "<root>\n<Table>\n</root>");
    // The closing root tag arrives while Table is still open, which makes the document malformed
    // rather than merely a wrong table.
    EXPECT_FALSE(read_customization_table(path.c_str(), root_));
    std::vector<std::string> errors = logged("error");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Could not parse customization table '" + path + "'.");
    // Only the path and the start of the position are compared. The line number and the parser's
    // wording are left open, so a differently worded message does not fail the test.
    EXPECT_NE(errors[1].find(path + " (line "), std::string::npos) << errors[1];
}

// Lookups that fail are logged and leave null cells; reading goes on.
TEST_F(customization_reader, failed_lookups_leave_null_cells_and_are_reported)
{
    std::string path = table("lookups.xtbl", R"(<Custom_vehicle_properties>
      <Component_Slots>
        <Slot><Name>body</Name><Components>
          <Component><Name>hood</Name><Properties><Variant_component><Required_list>
            <Required_Element><Slot>BODY</Slot><Component>trunk</Component></Required_Element>
            <Required_Element><Slot>paint</Slot><Component>red</Component></Required_Element>
          </Required_list></Variant_component></Properties></Component>
        </Components></Slot>
      </Component_Slots>
      <Color_Slots>
        <Slot><Name>paint</Name><Components>
          <Component><Name>coat</Name><Color_slots>
            <Color_slot><Name>Red</Name><Palettes/></Color_slot>
            <Color_slot><Name>Copy</Name><Color_Components_Grid>
              <Component_Element><Slot>paint</Slot><Component>Red</Component></Component_Element>
              <Component_Element><Slot>later</Slot><Component>Blue</Component></Component_Element>
            </Color_Components_Grid></Color_slot>
          </Color_slots></Component>
        </Components></Slot>
        <Slot><Name>later</Name><Components>
          <Component><Name>c</Name><Color_slots><Color_slot><Name>Blue</Name></Color_slot></Color_slots></Component>
        </Components></Slot>
      </Color_Slots>
    </Custom_vehicle_properties>)");
    // The read succeeds in spite of five logged errors: a failed lookup is reported but is not a
    // reason to give up the table.
    ASSERT_TRUE(read_customization_table(path.c_str(), root_));
    // BODY finds the slot body whatever its case, so the first line complains about the missing
    // component, and the slot line follows for the same requirement. The requirement on paint
    // finds no slot at all and gives a single line.
    EXPECT_EQ(logged("error"),
              (std::vector<std::string>{
                  "Could not find component named trunk in slot BODY.",
                  "Could not find slot named BODY.",
                  // The color slots are not read yet: their null names match no "paint".
                  "Could not find slot named paint.",
                  // Only slots before the current one lend colors.
                  "Could not find the borrowed color component with slot=paint and component=Red",
                  "Could not find the borrowed color component with slot=later and component=Blue",
              }));
    const variant_data& hood = root_->slots[0].components[0].kind_data.variant;
    // The count follows the entries in the table, not the lookups that succeeded, so code that
    // walks this list has to expect null cells.
    ASSERT_EQ(hood.required_count, 2);
    EXPECT_TRUE(hood.required[0].is_null());
    EXPECT_TRUE(hood.required[1].is_null());
    color_entry& copy = root_->slots[1].components[0].kind_data.color.colors[1];
    ASSERT_EQ(copy.borrowed_count, 2u);
    // One array is checked at cell 0 and the other at cell 1, so that both failed lookups and both
    // arrays are covered.
    EXPECT_TRUE(copy.borrowed_components[0].is_null());
    EXPECT_TRUE(copy.borrowed_colors[1].is_null());
}

// A list can be null or present with no items, and which one comes out depends on the field:
// commas alone give an empty material array but a null VID array.
TEST_F(customization_reader, empty_lists_and_absent_lists_are_told_apart)
{
    std::string path = table("lists.xtbl", R"(<Custom_vehicle_properties>
      <Clean_Components>
        <Clean_Element><Material_List>,,</Material_List></Clean_Element>
        <Clean_Element/>
      </Clean_Components>
      <Color_Slots><Slot><Name>paint</Name><Camera_Info>(NONE Selected)</Camera_Info><Components>
        <Component><Name>coat</Name><Color_slots>
          <Color_slot><Name>a</Name><Required_VIDs>,,</Required_VIDs></Color_slot>
          <Color_slot><Name>b</Name><Required_VIDs>4, ,x</Required_VIDs></Color_slot>
        </Color_slots></Component>
        <Component><Name>bare</Name></Component>
      </Components></Slot></Color_Slots>
      <Externalized_Components/>
    </Custom_vehicle_properties>)");
    ASSERT_TRUE(read_customization_table(path.c_str(), root_));
    EXPECT_TRUE(root_->clean_components[0].materials.is_empty()); // commas only: an empty array
    EXPECT_TRUE(root_->clean_components[1].materials.is_null());  // no list at all
    EXPECT_TRUE(root_->clean_components[1].texture_image_name.is_null());
    ASSERT_EQ(root_->slot_count, 1u); // only color slots: they start at index 0
    // The marker for no camera is recognized in mixed case too; the example vehicle spells it in
    // small letters.
    EXPECT_TRUE(root_->slots[0].camera_info.is_null());
    const color_data& coat = root_->slots[0].components[0].kind_data.color;
    EXPECT_EQ(coat.colors[0].required_vid_count, 0);
    // Differs from the material list above, where the same two commas leave an array that is empty
    // but not null.
    EXPECT_TRUE(coat.colors[0].required_vids.is_null());
    // A field with nothing between its commas is dropped, but one holding a blank or a letter
    // counts and reads as 0. So "4, ,x" gives three values: 4, 0 and 0.
    EXPECT_EQ(vids(coat.colors[1].required_vids, coat.colors[1].required_vid_count),
              (std::vector<int32_t>{4, 0, 0}));
    const color_data& bare = root_->slots[0].components[1].kind_data.color;
    EXPECT_EQ(bare.color_count, 0);
    EXPECT_TRUE(bare.colors.is_null());
    // The element is present without entries, which gives an empty array. The wheel groups have no
    // element in this table and stay null.
    EXPECT_TRUE(root_->externalized_components.is_empty());
    EXPECT_EQ(root_->externalized_component_count, 0u);
    EXPECT_TRUE(root_->externalized_wheel_groups.is_null());
}

TEST_F(customization_reader, odd_values_follow_the_table_rules)
{
    // Builds a list longer than the reader takes in, to show where it is cut off. The digits
    // repeat from 0 to 9, so the last value read reveals its position.
    std::string long_list;
    for (int i = 0; i < 100; ++i)
    {
        long_list += std::to_string(i % 10) + ","; // 200 characters, of which 127 are read
    }
    std::string path = table(
        "values.xtbl", R"(<Custom_vehicle_properties><Component_Slots>
      <Slot><Name>CHASSIS</Name><Components>
        <Component><Name>both</Name><Properties>
          <Texture_component/><Variant_component><VID_list>3, 17,,x</VID_list></Variant_component>
        </Properties></Component>
      </Components></Slot>
      <Slot><Name>misc</Name><Components>
        <Component><Name>tex</Name><Properties><Texture_component>
          <Color><Red>300</Red><Green>0</Green><Blue>128</Blue></Color></Texture_component></Properties></Component>
        <Component><Name>glow</Name><Properties><Underglow><Color><Red>300</Red><Green>-1</Green></Color>
          </Underglow></Properties></Component>
        <Component><Name>plate</Name><Properties><License_plate><License_Text></License_Text>
          <VID_list>1,2,3,4,5</VID_list></License_plate></Properties></Component>
        <Component><Name>icon</Name><Icon_name>rims</Icon_name><Properties><Variant_component/></Properties>
        </Component>
      </Components></Slot>
      <Slot><Name>long</Name><Components><Component><Name>many</Name><Properties><Variant_component>
        <VID_list>)" + long_list +
                           R"(</VID_list></Variant_component></Properties></Component></Components></Slot>
    </Component_Slots></Custom_vehicle_properties>)");
    ASSERT_TRUE(read_customization_table(path.c_str(), root_));
    cust_component& both = root_->slots[0].components[0];
    EXPECT_EQ(both.kind, VCCT_CHASSIS); // the variant property wins; the slot name in capitals
    // From "3, 17,,x" the blank before 17 is ignored, the empty field is dropped and the x becomes
    // 0, which leaves three values.
    EXPECT_EQ(vids(both.kind_data.variant.vids, both.kind_data.variant.vid_count),
              (std::vector<int32_t>{3, 17, 0}));
    const texture_data& tex = root_->slots[1].components[0].kind_data.texture;
    EXPECT_EQ(tex.color[0], 1.0f); // 300 is clamped to 255
    EXPECT_EQ(tex.color[1], 0.0f);
    EXPECT_EQ(float_bits(tex.color[2]), 0x3e5d0a8bu);
    const underglow_data& glow = root_->slots[1].components[1].kind_data.underglow;
    // 300 is 256 + 44, so 44 remains; in the same way -1 becomes 255. The texture color above
    // clamps the same 300 instead, so the two kinds of color must not share one conversion.
    EXPECT_EQ(glow.red, 44); // the low 8 bits, no clamping
    EXPECT_EQ(glow.green, 255);
    const license_plate_data& plate = root_->slots[1].components[2].kind_data.license_plate;
    EXPECT_TRUE(plate.license_text.is_null()); // empty text: no string
    EXPECT_EQ(plate.vid_count, 5u);
    EXPECT_EQ(root_->slots[1].vid_count, 5);
    EXPECT_EQ(root_->slots[1].components[3].kind_data.variant.icon_crc, 0u); // no externalized name
    const variant_data& many = root_->slots[2].components[0].kind_data.variant;
    ASSERT_EQ(many.vid_count, 64); // the first 127 characters: 63 fields and a comma each, and one more
    // Each field takes two characters, so field 63 starts at character 126, the last of the 127
    // that are read. Its value is 63 % 10 = 3.
    EXPECT_EQ(many.vids[63], 3);
}

TEST_F(customization_reader, counts_beyond_the_format_fail_the_read)
{
    std::string many_components;
    // 256 is the smallest count that breaks the limit of 255 components in a slot.
    for (int i = 0; i < 256; ++i)
    {
        many_components += "<Component><Name>c</Name><Properties><Underglow/></Properties></Component>";
    }
    std::string too_many =
        table("components.xtbl", "<Custom_vehicle_properties><Component_Slots><Slot><Name>s</Name>"
                                 "<Components>" +
                                     many_components +
                                     "</Components></Slot></Component_Slots>"
                                     "</Custom_vehicle_properties>");
    EXPECT_FALSE(read_customization_table(too_many.c_str(), root_));
    EXPECT_EQ(logged("error"),
              std::vector<std::string>{"Component count of slot 's' in '" + too_many + "' exceeds 255"});

    std::string required;
    // One more than the 64 requirements that a table may hold. Each names the slot and component
    // that contain it, which do exist, so the count is the only thing wrong.
    for (int i = 0; i < 65; ++i)
    {
        required += "<Required_Element><Slot>s</Slot><Component>c</Component></Required_Element>";
    }
    std::string pending =
        table("pending.xtbl", "<Custom_vehicle_properties><Component_Slots><Slot><Name>s</Name>"
                              "<Components><Component><Name>c</Name><Properties><Variant_component>"
                              "<Required_list>" +
                                  required +
                                  "</Required_list></Variant_component></Properties></Component>"
                                  "</Components></Slot></Component_Slots>"
                                  "</Custom_vehicle_properties>");
    log_.forget();
    // The first read left its half-built data in the image. After the reset the old root no longer
    // belongs to it, so a new one has to be allocated before the second read.
    data_image_reset();
    root_ = static_cast<vehicle_customization*>(image_alloc(sizeof(vehicle_customization)));
    EXPECT_FALSE(read_customization_table(pending.c_str(), root_));
    EXPECT_EQ(logged("error"),
              std::vector<std::string>{"Required components in '" + pending + "' exceeds 64"});
}

// Running out of image memory must stop the read with one report. The error capture has to exist
// before the read to see it, and the reader adds no line of its own to the log.
TEST_F(customization_reader, a_full_image_fails_the_read_with_the_pools_report)
{
    error_capture errors;
    std::string long_name(8000, 'n');
    std::string components;
    // One MiB is 1,048,576 bytes and holds 131 names of 8000 bytes, so the read runs out by the
    // 132nd at the latest. 140 also stays below the limit of 255 components, which would otherwise
    // end the read for another reason.
    for (int i = 0; i < 140; ++i) // 140 copies of 8000 bytes outgrow the 1 MiB image
    {
        components += "<Component><Name>c</Name><DisplayName>" + long_name +
                      "</DisplayName><Properties><Underglow/></Properties></Component>";
    }
    std::string path = table("full.xtbl", "<Custom_vehicle_properties><Component_Slots><Slot><Name>s</Name>"
                                          "<Components>" +
                                              components +
                                              "</Components></Slot></Component_Slots>"
                                              "</Custom_vehicle_properties>");
    EXPECT_FALSE(read_customization_table(path.c_str(), root_));
    EXPECT_EQ(errors.count(), 1u); // the pool's own report
    EXPECT_EQ(logged("error"), std::vector<std::string>{});
}

} // namespace
