// A reader's frame of an element answers what the parser's queries by name answer: the first
// child of each field, how many there are and the next one after each, with the parser's case
// rule, whether the names lie in the parsed text (read eight bytes at a time), near its end or
// outside it.
#include "element_frame.h"

#include "customization_reader.h"
#include "system/static_pools.h"
#include "table_fixture.h"
#include "variant_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A customization component: fields the description has, and one it lacks ("Prise").
const element_fields& component_fields()
{
    static const element_fields fields(
        table_kind::customization,
        {"Table", "Custom_vehicle_properties", "Component_Slots", "Slot", "Components", "Component"},
        {"Name", "DisplayName", "Price", "Buyable", "No_Backseat_Passengers", "Properties", "Icon_name",
         "Prise"});
    return fields;
}

constexpr size_t FIELDS = 8;

// Every answer of the frame against the query by name it stands for.
void expect_same_as_the_queries(const element_frame& frame, const xml_element* component,
                                const std::string& text)
{
    for (size_t f = 0; f < FIELDS; ++f)
    {
        const char* name = component_fields().name(f);
        SCOPED_TRACE(std::string(name) + " in " + text);
        EXPECT_EQ(frame.first(f), xml_find_child(component, name));
        EXPECT_EQ(frame.count(f), xml_count_children(component, name));
        EXPECT_EQ(frame.text(f), xml_get_text(xml_find_child(component, name), nullptr));
        for (const xml_element* child = xml_find_child(component, name); child != nullptr;
             child = xml_find_next(component, child, name))
        {
            EXPECT_EQ(frame.next(child, f), xml_find_next(component, child, name));
        }
    }
}

class element_frame_test : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override { mark_ = temp_pool.private_get_space_used(); }
    void TearDown() override { temp_pool.private_restore_to_mark(mark_); }

    size_t mark_ = 0;
};

TEST_P(element_frame_test, answers_what_the_queries_by_name_answer)
{
    // Padding behind the component moves its names out of the last 32 bytes of the text, so that
    // they are read by words; without it the last ones are read byte by byte.
    for (const char* padding : {"", "                                                  "})
    {
        std::string text = std::string("<Component>") + GetParam() + "</Component>" + padding;
        std::string parsed = text;
        const xml_element* component = xml_parse(parsed.data(), parsed.size(), &temp_pool);
        ASSERT_NE(component, nullptr) << text;
        child_classifier children(table_kind::customization, parsed.data(), parsed.size());
        element_frame frame(component_fields(), children, component);
        expect_same_as_the_queries(frame, component, text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    documents, element_frame_test,
    ::testing::Values(
        "<Name>a</Name><DisplayName>b</DisplayName><Price>1</Price><Buyable>yes</Buyable><Properties/>",
        // Out of order, in other cases, repeated, with siblings no field names in between.
        "<PRICE>2</PRICE><x/><name>a</name><Price>3</Price><Unknown_Long_Element_Name_Here/><NAME>b</NAME>",
        // Bytes the checks' folding does not tell apart from the field's, and the parser does:
        // "_" and DEL, a digit and a control byte, the terminator and a blank.
        "<No\x7f"
        "Backseat_Passengers>1</No\x7f"
        "Backseat_Passengers><No_Backseat_Passengers>2</No_Backseat_Passengers>",
        "<Name\x10>q</Name\x10><Name>r</Name>",
        // A field the description lacks is found by name all the same.
        "<Prise>5</Prise><Price>6</Price><prise>7</prise>",
        // Names as long as the description's longest and longer.
        "<No_Backseat_Passengers_And_More>x</No_Backseat_Passengers_And_More><Icon_name>i</Icon_name>", ""));

TEST(element_frame, an_absent_element_has_no_children_and_names_outside_the_text_are_read_too)
{
    size_t mark = temp_pool.private_get_space_used();
    child_classifier children(table_kind::customization, nullptr, 0);
    element_frame absent(component_fields(), children, nullptr);
    for (size_t f = 0; f < FIELDS; ++f)
    {
        EXPECT_EQ(absent.first(f), nullptr);
        EXPECT_EQ(absent.count(f), 0u);
    }
    // Built by hand: its names lie in no parsed text.
    xml_element* component = xml_new_node(const_cast<char*>("Component"), nullptr, nullptr, &temp_pool);
    for (const char* name : {"buyable", "Name", "Prise", "BUYABLE", "Price"})
    {
        xml_new_node(const_cast<char*>(name), const_cast<char*>("t"), component, &temp_pool);
    }
    element_frame frame(component_fields(), children, component);
    expect_same_as_the_queries(frame, component, "a tree built by hand");
    EXPECT_EQ(frame.count(3), 2u); // both spellings of Buyable
    temp_pool.private_restore_to_mark(mark);
}

using element_fields_of_the_readers = table_fixture;

TEST_F(element_fields_of_the_readers, place_every_field_in_the_description)
{
    std::string examples = std::string(YLIB_TEST_SOURCE_ROOT) + "/examples/";
    ASSERT_TRUE(read_customization_table((examples + "coupe_customization.xtbl").c_str(), root_));
    ASSERT_TRUE(read_variant_table((examples + "coupe_variants.xtbl").c_str(), root_));
    for (const std::string& field : element_fields_unplaced())
    {
        EXPECT_EQ(field, "Component/Prise"); // only the one the frame tests above ask for on purpose
    }
}

} // namespace
