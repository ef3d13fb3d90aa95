// The variant table reader over a small customization table.
#include "crunch_diagnostics.h"
#include "customization_reader.h"
#include "table_fixture.h"
#include "variant_reader.h"

#include "base/crc.h"

namespace
{

// The tests address these entries by position. The component slots come first, so body is slots[0]
// with hood and trunk as components 0 and 1; paint from the color slots is slots[1], where coat
// has Red as color 0 and Blue as color 1.
const char* const Customization = R"(<Custom_vehicle_properties>
  <Component_Slots>
    <Slot><Name>body</Name><Components>
      <Component><Name>hood</Name><Properties><Underglow/></Properties></Component>
      <Component><Name>trunk</Name><Properties><Underglow/></Properties></Component>
    </Components></Slot>
  </Component_Slots>
  <Color_Slots>
    <Slot><Name>paint</Name><Components>
      <Component><Name>coat</Name><Color_slots>
        <Color_slot><Name>Red</Name></Color_slot><Color_slot><Name>Blue</Name></Color_slot>
      </Color_slots></Component>
    </Components></Slot>
  </Color_Slots>
</Custom_vehicle_properties>)";

// Variants refer to slots and components by name, so the customization table has to be in root_
// before a variant table is read.
class variant_reader : public table_fixture
{
protected:
    void SetUp() override
    {
        // The base part has to run first: table(), root_ and log_ are used right after it.
        table_fixture::SetUp();
        std::string path = table("custom.xtbl", Customization);
        ASSERT_TRUE(read_customization_table(path.c_str(), root_));
        // Drops what reading the customization table logged, so that logged() in a test returns
        // the messages of the variant table alone.
        log_.forget();
    }
    // Reads a variant table whose <Variants> holds the given variants.
    bool read(const std::string& variants)
    {
        // The path is kept because the expected messages quote it.
        path_ = table("variants.xtbl", "<Vehicle><Variants>" + variants + "</Variants></Vehicle>");
        return read_variant_table(path_.c_str(), root_);
    }
    std::vector<float> weights() const
    {
        std::vector<float> out;
        for (uint32_t i = 0; i < root_->variant_count; ++i)
        {
            out.push_back(root_->variants[i].weight);
        }
        return out;
    }
    std::string path_;
};

TEST_F(variant_reader, weights_are_scaled_to_a_total_of_100)
{
    // Each weight becomes weight * 100 / total: for 1, 1 and 2 the total is 4, which gives 25, 25
    // and 50. The expected values are exact in a float, so the vectors can be compared for
    // equality.
    struct case_
    {
        std::vector<const char*> weights;
        std::vector<float> scaled;
    } cases[] = {
        {{"1", "1", "2"}, {25.0f, 25.0f, 50.0f}},
        {{"0"}, {100.0f}},          // a single variant gets 100 whatever it says
        {{"0", "0"}, {0.0f, 0.0f}}, // nothing to scale to 100: left as they are
        {{"0.5", "0.25", "0.25"}, {50.0f, 25.0f, 25.0f}},
    };
    for (const case_& c : cases)
    {
        std::string variants;
        for (const char* w : c.weights)
        {
            variants += std::string("<Variant><Weight>") + w +
                        "</Weight><ParkingWeight>7.5</ParkingWeight></Variant>";
        }
        // Each case starts with an emptied image, and the root has to be allocated again after the
        // reset, since the old one lived in that image. The new root has no customization slots,
        // which does not matter because these variants name no components.
        data_image_reset();
        root_ = static_cast<vehicle_customization*>(image_alloc(sizeof(vehicle_customization)));
        ASSERT_TRUE(read(variants));
        EXPECT_EQ(weights(), c.scaled);
        EXPECT_EQ(root_->variants[0].parking_weight, 7.5f); // never scaled
    }
}

TEST_F(variant_reader, names_types_flags_and_file_ids_follow_the_table)
{
    // The four variants go from fully described to empty, so the later ones show the default of
    // each field that is left out.
    ASSERT_TRUE(read(R"(
      <Variant><Name>Cop</Name><Type>PIMPED</Type><Siren>1</Siren><Has_Peg>1</Has_Peg><File_Id>65535</File_Id>
        <Bitmap>cop.tga</Bitmap><Display_Name>Police</Display_Name></Variant>
      <Variant><Type>hovercraft</Type><Fully_Customizable>1</Fully_Customizable><File_Id>70000</File_Id>
        <Siren>yes</Siren></Variant>
      <Variant><Type>riced</Type></Variant>
      <Variant/>)"));
    ASSERT_EQ(root_->variant_count, 4u);
    vehicle_variant* v = root_->variants.get();
    EXPECT_STREQ(v[0].name.get(), "Cop");
    // The checksum ignores case: the table says "Cop", and the checksum of "cop" must match it,
    // while the name itself keeps its spelling.
    EXPECT_EQ(v[0].name_crc, crc_str_lower("cop", 0));
    EXPECT_EQ(v[0].type, VARIANT_PIMPED);
    EXPECT_EQ(v[0].flags, VARIANT_SIREN | VARIANT_HAS_PEG);
    // 65535 is the largest value that fits in 16 bits and is kept as it is.
    EXPECT_EQ(v[0].file_id, 0xFFFF);
    EXPECT_STREQ(v[0].bitmap.get(), "cop.tga");
    EXPECT_STREQ(v[0].display_name.get(), "Police");
    // An unknown type falls back to the normal one and is reported, whereas the empty last variant
    // gets the same type without a message. That is why exactly one warning is expected below.
    EXPECT_EQ(v[1].type, VARIANT_NORMAL);
    EXPECT_EQ(v[1].flags, VARIANT_FULLY_CUSTOMIZABLE); // "yes" is not "1"
    // 70000 does not fit in 16 bits. It is not cut down to its low bits, which would be 4464, but
    // replaced by 0xFFFE, the value a variant without a File_Id also gets.
    EXPECT_EQ(v[1].file_id, 0xFFFE);
    EXPECT_TRUE(v[1].name.is_null());
    EXPECT_TRUE(v[1].bitmap.is_null());
    EXPECT_EQ(v[2].type, VARIANT_RICED);
    EXPECT_EQ(v[3].type, VARIANT_NORMAL);
    EXPECT_EQ(v[3].file_id, 0xFFFE);
    EXPECT_TRUE(v[3].wheel_groups.is_null());
    EXPECT_EQ(logged("warning"), std::vector<std::string>{"Unrecognized vehicle variant type hovercraft."});
    EXPECT_EQ(logged("info"), std::vector<std::string>{"molvar: Crunching variant table " + path_ + "."});
}

TEST_F(variant_reader, chances_resolve_components_then_keep_externalized_names)
{
    ASSERT_TRUE(read(R"(<Variant><Components><Component_Group><Component_Chances>
      <Component_Chance><Weight>300</Weight>
        <Components>
          <Component_Element><Slot>BODY</Slot><Component>Trunk</Component></Component_Element>
          <Component_Element><Slot>body</Slot><Component>roof</Component></Component_Element>
        </Components>
        <Externalized_Components><Externalized_Component><Component>spoiler</Component></Externalized_Component>
        </Externalized_Components>
      </Component_Chance>
    </Component_Chances></Component_Group></Components>
    <Wheels><Wheel_Group><Front_Width>261</Front_Width><Rear_Size>17</Rear_Size><Weight>100</Weight></Wheel_Group>
    </Wheels></Variant>)"));
    const vehicle_variant& v = root_->variants[0];
    ASSERT_EQ(v.component_group_count, 1);
    const component_chance& chance = v.component_groups[0].chances[0];
    EXPECT_EQ(chance.weight, 44); // 300 in 8 bits
    // Two components and one externalized name share a single array, with the names at the end.
    // externalized_count tells how many of the last entries are text and not components, so a
    // reader must consult it before choosing the type.
    ASSERT_EQ(chance.entry_count, 3);
    EXPECT_EQ(chance.externalized_count, 1);
    // "BODY" and "Trunk" differ in case from the table and still match. The entry has to point at
    // the component inside the customization data, not at a copy, so the addresses are compared.
    EXPECT_EQ(chance.entries[0].as<cust_component>().get(), &root_->slots[0].components[1]);
    // A component that is not found leaves a null entry in its place, so the count and the
    // positions of the following entries do not change.
    EXPECT_TRUE(chance.entries[1].is_null());
    EXPECT_STREQ(chance.entries[2].as<char>().get(), "spoiler");
    EXPECT_EQ(logged("error"), (std::vector<std::string>{"Could not find component named roof in slot body.",
                                                         "Could not find slot named body."}));
    ASSERT_EQ(v.wheel_group_count, 1);
    // Like the chance weight above, the width keeps only its low 8 bits: 261 - 256 = 5.
    EXPECT_EQ(v.wheel_groups[0].front_width, 5);
    EXPECT_EQ(v.wheel_groups[0].rear_size, 17);
    EXPECT_EQ(v.wheel_groups[0].weight, 100);
    EXPECT_TRUE(v.color_groups.is_empty());
}

TEST_F(variant_reader, color_choices_find_colors_by_exact_name_in_color_components_only)
{
    ASSERT_TRUE(
        read(R"(<Variant><Colors><Color_Group><Color_Chances><Color_Chance><Weight>5</Weight><Color_Choices>
      <Color_Choice><Slot>paint</Slot><Component>coat</Component><Color_Slot>Blue</Color_Slot>
        <Color><Color_Pool>bright</Color_Pool><Color_Set>ignored</Color_Set></Color></Color_Choice>
      <Color_Choice><Slot>paint</Slot><Component>coat</Component><Color_Slot>blue</Color_Slot>
        <Color><Color_Set>dull</Color_Set></Color></Color_Choice>
      <Color_Choice><Slot>body</Slot><Component>hood</Component><Color_Slot>Red</Color_Slot><Color/></Color_Choice>
    </Color_Choices></Color_Chance></Color_Chances></Color_Group></Colors></Variant>)"));
    const color_chance& chance = root_->variants[0].color_groups[0].chances[0];
    ASSERT_EQ(chance.choice_count, 3);
    const color_choice* choices = chance.choices.get();
    // A component from the color slots is found through the same slots array, where paint follows
    // body.
    EXPECT_EQ(choices[0].component.get(), &root_->slots[1].components[0]);
    EXPECT_EQ(choices[0].color_index, 1u);
    // The first choice names both a pool and a set; the pool wins and the set is ignored.
    EXPECT_EQ(choices[0].source, COLOR_SOURCE_POOL);
    EXPECT_STREQ(choices[0].source_name.get(), "bright");
    // Index 0 is also the index of Red, so the value alone does not tell a failed search from a
    // real match. Only the warning does.
    EXPECT_EQ(choices[1].color_index, 0u); // "blue" is not "Blue"
    EXPECT_EQ(choices[1].source, COLOR_SOURCE_SET);
    EXPECT_STREQ(choices[1].source_name.get(), "dull");
    EXPECT_EQ(choices[2].component.get(), &root_->slots[0].components[0]); // found, but it has no colors
    EXPECT_EQ(choices[2].color_index, 0u);
    // An empty Color element names neither a pool nor a set, so there is no source name.
    EXPECT_TRUE(choices[2].source_name.is_null());
    EXPECT_EQ(logged("warning"),
              (std::vector<std::string>{"Could not find the specified color slot 'blue'.",
                                        "Could not find the specified color slot 'Red'."}));
}

TEST_F(variant_reader, checksums_the_checks_kept_never_answer_for_a_later_load)
{
    // Both tables put their component's text at the same address of temp_pool; the second
    // load is not checked, so nothing the checks kept of the first may answer for it.
    auto choice = [](const char* component)
    {
        return std::string("<Variant><Components><Component_Group><Component_Chances><Component_Chance>"
                           "<Components><Component_Element><Slot>body</Slot><Component>") +
               component +
               "</Component></Component_Element></Components>"
               "</Component_Chance></Component_Chances></Component_Group></Components></Variant>";
    };
    // Clearing the pool before each of the two reads makes both start at the same address, which
    // is what puts the two component names in the same place.
    temp_pool.private_clear(nullptr, 0);
    // The space after "hood" makes the text five characters long, like "trunk", so everything
    // around it is laid out alike. The name still resolves to hood.
    ASSERT_TRUE(read(choice("hood ")));
    EXPECT_EQ(root_->variants[0].component_groups[0].chances[0].entries[0].as<cust_component>().get(),
              &root_->slots[0].components[0]);
    crunch_checks_enable_for_benchmarks(false);
    temp_pool.private_clear(nullptr, 0);
    bool read_unchecked = read(choice("trunk"));
    // The checks are switched on again before the result is asserted: a failing ASSERT_TRUE leaves
    // the test at once and would keep them off for the tests that follow.
    crunch_checks_enable_for_benchmarks(true);
    ASSERT_TRUE(read_unchecked);
    // An answer kept from the first load would give hood, component 0, here; the second table has
    // to resolve to trunk, component 1.
    EXPECT_EQ(root_->variants[0].component_groups[0].chances[0].entries[0].as<cust_component>().get(),
              &root_->slots[0].components[1]);
    EXPECT_TRUE(logged("error").empty());
}

TEST_F(variant_reader, tables_that_cannot_be_read_fail_with_their_reason)
{
    std::string missing = (dir_ / "missing.xtbl").string();
    EXPECT_FALSE(read_variant_table(missing.c_str(), root_));
    // Two errors are logged, the general one first and then the cause. The newline ending the
    // first belongs to the message itself.
    EXPECT_EQ(logged("error"), (std::vector<std::string>{"Could not parse variant table " + missing + ".\n",
                                                         "File \"" + missing + "\" does not exist."}));
    log_.forget();
    // This file exists and parses, but its root element is not a Vehicle, so it fails with a
    // different message from that of a missing file.
    std::string no_vehicle = table("no_vehicle.xtbl", "<Custom_vehicle_properties/>");
    EXPECT_FALSE(read_variant_table(no_vehicle.c_str(), root_));
    EXPECT_EQ(logged("error"),
              std::vector<std::string>{"Could not find a vehicle entry in the table " + no_vehicle + "."});
    log_.forget();
    // A Vehicle without Variants is a valid table: the read succeeds with a count of zero and an
    // empty array.
    std::string empty = table("empty.xtbl", "<Vehicle/>");
    EXPECT_TRUE(read_variant_table(empty.c_str(), root_));
    EXPECT_EQ(root_->variant_count, 0u);
    EXPECT_TRUE(root_->variants.is_empty());
}

TEST_F(variant_reader, counts_beyond_the_format_fail_the_read)
{
    std::string groups;
    // 256 is the first count that 8 bits cannot hold. A weight or width that is too large wraps,
    // but a wrapped count would be 0 and lose every group, so the read has to fail instead.
    for (int i = 0; i < 256; ++i)
    {
        groups += "<Wheel_Group/>";
    }
    EXPECT_FALSE(read("<Variant><Name>big</Name><Wheels>" + groups + "</Wheels></Variant>"));
    EXPECT_EQ(logged("error"),
              std::vector<std::string>{"Wheel group count of variant 'big' in '" + path_ + "' exceeds 255"});
}

} // namespace
