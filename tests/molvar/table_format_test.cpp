// The table description against the readers: every element name a reader asks for is in the
// description, and every name in the description is one a reader asks for; and the description
// is a well-formed tree.
#include "table_format.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace
{

std::string source(const char* name)
{
    std::ifstream in(std::string(YLIB_TEST_SOURCE_ROOT) + "/src/tools/molvar/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

// The element names the readers' sources ask for: the first text literal of every query and of
// the readers' own query helpers, every name literal of the helpers that take several, and every
// name of the fields the readers declare for their frames (element_frame.h): the path, the
// element and its fields.
std::set<std::string> names_the_readers_ask_for()
{
    std::set<std::string> names;
    const std::regex first_literal(
        R"re((xml_find_child|child_text|xml_count_children|xml_find_next|low8|clamped_channel|font_channel)\([^;"]*?"([A-Za-z_]+)")re");
    const std::regex several(R"re((read_text_list|load_table_entry|element_fields \w+)\(([^;]*);)re");
    const std::regex name_literal(R"re("([A-Za-z_]+)")re");
    for (const char* file :
         {"customization_reader.cpp", "component_reader.cpp", "variant_reader.cpp", "table_text.cpp"})
    {
        std::string text = source(file);
        for (std::sregex_iterator it(text.begin(), text.end(), first_literal), end; it != end; ++it)
        {
            names.insert((*it)[2]);
        }
        for (std::sregex_iterator it(text.begin(), text.end(), several), end; it != end; ++it)
        {
            std::string arguments = (*it)[2];
            for (std::sregex_iterator n(arguments.begin(), arguments.end(), name_literal); n != end; ++n)
            {
                names.insert((*n)[1]);
            }
        }
    }
    return names;
}

std::set<std::string> names_described()
{
    std::set<std::string> names;
    for (table_kind kind : {table_kind::customization, table_kind::variants})
    {
        for (const table_element& e : table_elements(kind))
        {
            names.insert(e.name);
        }
    }
    return names;
}

TEST(table_format, names_the_same_elements_as_the_readers)
{
    std::set<std::string> asked = names_the_readers_ask_for();
    std::set<std::string> described = names_described();
    ASSERT_GT(asked.size(), 80u); // the scan found the readers' queries
    for (const std::string& name : asked)
    {
        EXPECT_TRUE(described.count(name)) << "a reader reads '" << name << "', which the description lacks";
    }
    for (const std::string& name : described)
    {
        EXPECT_TRUE(asked.count(name)) << "the description has '" << name << "', which no reader reads";
    }
}

TEST(table_format, is_a_tree_whose_lookups_find_each_entry)
{
    for (table_kind kind : {table_kind::customization, table_kind::variants})
    {
        std::span<const table_element> all = table_elements(kind);
        ASSERT_FALSE(all.empty());
        EXPECT_STREQ(all[0].name, "Table");
        EXPECT_EQ(all[0].parent, nullptr);
        for (size_t i = 1; i < all.size(); ++i)
        {
            const table_element& e = all[i];
            ASSERT_GE(e.parent_index, 0) << e.name;
            ASSERT_LT(static_cast<size_t>(e.parent_index), i) << e.name; // parents come first
            const table_element& parent = all[static_cast<size_t>(e.parent_index)];
            EXPECT_EQ(parent.kind, element_kind::container) << e.name;
            EXPECT_STREQ(e.parent, parent.name);
            EXPECT_EQ(find_child_element(kind, &parent, e.name), &e) << e.name << " twice in " << parent.name;
            EXPECT_NE(e.summary, nullptr);
            EXPECT_EQ(table_element_index(kind, &e), static_cast<int16_t>(i));
        }
    }
    // Names ignore ASCII case, as the parser's lookups do; the first pair of a name wins.
    const table_element* price = find_table_element(table_kind::customization, "component", "PRICE");
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->kind, element_kind::int_number);
    EXPECT_EQ(find_table_element(table_kind::variants, "Variant", "Prise"), nullptr);
    const table_element* width = find_table_element(table_kind::variants, "Wheel_Group", "Front_Width");
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->bits, 8);
}

} // namespace
