/*
 * Checks in which order the file layer looks for a name. Locations stand in one list that lasts as
 * long as the process: the disk entry is there from the start, virtual directories and packfiles
 * are added behind it or at the front, and the first that knows the name answers. Because entries
 * stay, the tests must leave the order usable or work in a child process.
 */
#include "cfile/ydir.h"
#include "cfile_fixture.h"
#include "support/ydir_file_writer.h"

#include <cstdlib>

namespace
{

using cf_search_test = cfile_test;

TEST_F(cf_search_test, a_read_that_the_disk_cannot_answer_goes_on_to_the_virtual_directories)
{
    // The file lies two folders down, so the bare name "texture.peg" is not found on disk. The
    // directory entry supplies "art", and the prefix "data\\" completes the path expected below.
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

    // Now the bare name exists on disk as well. Its 4 bytes, against 6 for the other file, tell
    // which one was found.
    scratch_dir::write("texture.peg", "disk");
    cf_find_result found;
    ASSERT_TRUE(cf_find_file(&found, "texture.peg", false, -1));
    EXPECT_EQ(found.kind, CF_KIND_STANDARD) << "the disk comes first in the list";
    EXPECT_EQ(found.size, 4u);

    // Adding a location that is already listed, with true as the last argument, moves it to the
    // front.
    ASSERT_TRUE(cf_add_search_location(CF_KIND_YDIR, 0, true));
    ASSERT_TRUE(cf_find_file(&found, "texture.peg", false, -1));
    EXPECT_EQ(found.kind, CF_KIND_YDIR) << "moved to the front, it answers first";
    // Puts the disk first again, since the list carries over to the tests that follow.
    ASSERT_TRUE(cf_add_search_location(CF_KIND_STANDARD, 0, true));

    EXPECT_FALSE(cf_find_file(&found, "texture.peg", false, 1)) << "no location numbered 1 is listed";
    // A failed search also resets the result, so nothing of the previous hit remains in it.
    EXPECT_EQ(found.kind, CF_KIND_NONE);
    EXPECT_EQ(found.location, -1);
}

// The list never shrinks, so the full list is made in a child process of its own.
TEST_F(cf_search_test, the_list_holds_sixteen_locations)
{
    // In this style the child runs the program afresh for this one test, so its list starts with
    // the standard entry alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    scratch_dir::write("still.bin", "x");
    // Packfiles 100 to 114 fill the 15 places beside the standard entry; the bound of 100 ends the
    // loop if nothing is ever refused. In the full list, 100 can still be moved because it needs
    // no new place, while a new location is turned away.
    EXPECT_EXIT(
        {
            int32_t added = 0;
            while (added < 100 && cf_add_search_location(CF_KIND_PACKFILE, 100 + added, false))
            {
                ++added;
            }
            // The standard entry of cf_init was there already.
            bool full = added == static_cast<int32_t>(CF_MAX_SEARCH_LOCATIONS) - 1;
            bool listed_again = cf_add_search_location(CF_KIND_PACKFILE, 100, true);
            bool refused = !cf_add_search_location(CF_KIND_YDIR, 7, true);
            bool disk_still_answers = cf_exists("still.bin");
            std::_Exit(full && listed_again && refused && disk_still_answers ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
