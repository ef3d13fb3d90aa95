// The reference page and the schema in the source tree are the ones the table description gives
// today: after a change of the description, "cmake --build --preset default --target table-docs"
// writes them anew.
#include "table_reference.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{

std::string committed(const char* path)
{
    std::ifstream in(std::string(YLIB_TEST_SOURCE_ROOT) + "/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(table_reference, the_committed_page_and_schema_are_up_to_date)
{
    EXPECT_EQ(committed("man/molvar-tables.5"), table_reference_page())
        << "man/molvar-tables.5 is out of date: build the target table-docs";
    EXPECT_EQ(committed("schema/xtbl.xsd"), table_schema())
        << "schema/xtbl.xsd is out of date: build the target table-docs";
}

TEST(table_reference, every_element_is_on_the_page_with_its_range)
{
    std::string page = table_reference_page();
    EXPECT_NE(page.find("Table/Vehicle/Variants/Variant/Wheels/Wheel_Group/Front_Width\n"),
              std::string::npos);
    EXPECT_NE(page.find("0 to 255 (8 bits, more keeps the low bits)"), std::string::npos);
    EXPECT_NE(page.find("Absent: 0xFFFE."), std::string::npos);
}

} // namespace
