#include "cfile/ydir.h"
#include "cfile_fixture.h"
#include "support/ydir_file_writer.h"

namespace
{

using cf_search_test = cfile_test;

TEST_F(cf_search_test, a_read_that_the_disk_cannot_answer_goes_on_to_the_virtual_directories)
{
    scratch_dir::write("data/art/texture.peg", "pixels");
    ASSERT_TRUE(write_ydir_file("ydir_search", {{"art", "texture", "peg", 6, 1}}, false));
    ASSERT_TRUE(ydir_restore("ydir_search", 0, false, "data\\"));
    ASSERT_TRUE(cf_add_search_location(CF_KIND_YDIR, 0, false));

    cf_handle* file = cf_open("texture.peg", "rb", 0, false, -1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->find_kind, CF_KIND_YDIR);
    EXPECT_STREQ(file->path, "data\\art\\texture.peg");
    char buffer[8] = {};
    EXPECT_EQ(cf_read(buffer, 8, file), 6u);
    EXPECT_STREQ(buffer, "pixels");
    cf_close(file);

    scratch_dir::write("texture.peg", "disk");
    cf_find_result found;
    ASSERT_TRUE(cf_find_file(&found, "texture.peg", false, -1));
    EXPECT_EQ(found.kind, CF_KIND_STANDARD) << "the disk comes first in the list";
    EXPECT_EQ(found.size, 4u);

    ASSERT_TRUE(cf_add_search_location(CF_KIND_YDIR, 0, true));
    ASSERT_TRUE(cf_find_file(&found, "texture.peg", false, -1));
    EXPECT_EQ(found.kind, CF_KIND_YDIR) << "moved to the front, it answers first";
    ASSERT_TRUE(cf_add_search_location(CF_KIND_STANDARD, 0, true));

    EXPECT_FALSE(cf_find_file(&found, "texture.peg", false, 1)) << "no location numbered 1 is listed";
    EXPECT_EQ(found.kind, CF_KIND_NONE);
    EXPECT_EQ(found.location, -1);
}

TEST_F(cf_search_test, the_list_holds_sixteen_locations)
{
    // The other search test's entry goes in first, so the order of the tests does not matter.
    ASSERT_TRUE(cf_add_search_location(CF_KIND_YDIR, 0, false));
    int32_t number = 100;
    while (cf_add_search_location(CF_KIND_PACKFILE, number, false))
    {
        ++number;
        ASSERT_LT(number, 200);
    }
    EXPECT_TRUE(cf_add_search_location(CF_KIND_PACKFILE, 100, false)) << "a listed entry is still accepted";
    EXPECT_FALSE(cf_add_search_location(CF_KIND_PACKFILE, number, true));
    scratch_dir::write("still.bin", "x");
    EXPECT_TRUE(cf_exists("still.bin")) << "packfile entries find nothing and the disk still answers";
}

} // namespace
