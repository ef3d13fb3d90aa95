/*
 * Checks the disk backend through plain synchronous handles, mostly by calling the pc_ functions
 * directly and once through cf_open. Each test creates its files by relative name, opens or looks
 * them up, and compares both the results and the refusals. The sharing tests depend on the order
 * of opens and closes, because a writer's claim on a file lasts until its handle is closed. The
 * rest cover seeking, folder separators, size limits and arguments that must be turned down.
 */
#include "cfile/pc_cfile.h"
#include "cfile_fixture.h"

#include <filesystem>

namespace
{

using pc_cfile_test = cfile_test;

TEST_F(pc_cfile_test, a_file_being_written_admits_readers_but_no_second_writer)
{
    pc_file* writer = pc_open("shared.bin", "wb", 0, false);
    ASSERT_NE(writer, nullptr);
    ASSERT_EQ(pc_write("first", 5, writer, 0), 5u);

    // Opening with "wb" normally empties a file, so the refusal has to come before any truncation.
    // The read further down proves it by still finding the five bytes.
    EXPECT_EQ(pc_open("shared.bin", "wb", 0, false), nullptr);
    EXPECT_EQ(pc_open("shared.bin", "ab", 0, false), nullptr);
    pc_file* reader = pc_open("shared.bin", "rb", 0, false);
    ASSERT_NE(reader, nullptr);
    char buffer[8] = {};
    // Eight bytes are asked for and five exist, so the count is short. The zeroed buffer supplies
    // the terminator for the string comparison.
    EXPECT_EQ(pc_read(reader, buffer, 8, 0, false), 5u);
    EXPECT_STREQ(buffer, "first") << "the refused writer must not have emptied the file";
    EXPECT_TRUE(pc_close(reader, 0));

    EXPECT_TRUE(pc_close(writer, 0));
    pc_file* next = pc_open("shared.bin", "wb", 0, false);
    EXPECT_NE(next, nullptr) << "the lock goes with the first writer";
    pc_close(next, 0);
}

TEST_F(pc_cfile_test, the_same_rule_holds_through_cf_open)
{
    cf_handle* writer = cf_open("target.bin", "wb", 0, false, -1);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(cf_open("target.bin", "wb", 0, false, -1), nullptr);
    cf_handle* reader = cf_open("target.bin", "rb", 0, false, -1);
    EXPECT_NE(reader, nullptr);
    cf_close(reader);
    cf_close(writer);
}

TEST_F(pc_cfile_test, seeking_back_from_the_end)
{
    scratch_dir::write("ten.bin", "0123456789");
    pc_file* file = pc_open("ten.bin", "rb", 0, false);
    // Origin 2 counts from the end: 10 - 4 = 6, the offset of '6'. With -11 the target would be
    // -1, and origin 3 is not accepted.
    ASSERT_TRUE(pc_seek(file, -4, 2, 0));
    char c = 0;
    // The position argument of 0 does not rewind a synchronous handle: the byte comes from where
    // the seek left it.
    EXPECT_EQ(pc_read(file, &c, 1, 0, false), 1u);
    EXPECT_EQ(c, '6');
    EXPECT_FALSE(pc_seek(file, -11, 2, 0)) << "before the start";
    EXPECT_FALSE(pc_seek(file, 0, 3, 0));
    EXPECT_FALSE(pc_seek(nullptr, 0, 0, 0));
    pc_close(file, 0);
}

TEST_F(pc_cfile_test, backslashes_separate_folders)
{
    scratch_dir::write("a/b/c.txt", "abc");
    cf_find_result found;
    ASSERT_TRUE(pc_find(&found, "a\\b\\c.txt", 0));
    EXPECT_EQ(found.size, 3u);
    EXPECT_STREQ(found.path, "a\\b\\c.txt") << "the caller's spelling is kept";
    pc_file* file = pc_open("a\\b\\c.txt", "rb", 0, false);
    EXPECT_NE(file, nullptr);
    pc_close(file, 0);
    EXPECT_TRUE(create_directory("a\\new"));
    EXPECT_TRUE(create_directory("a\\new")) << "already there counts as done";
    EXPECT_TRUE(std::filesystem::is_directory("a/new"));
    EXPECT_FALSE(create_directory("a\\missing\\deeper")) << "one level at a time";
}

TEST_F(pc_cfile_test, what_the_disk_does_not_find)
{
    scratch_dir::write("small.bin", "x");
    cf_find_result found;
    EXPECT_FALSE(pc_find(&found, "absent.bin", 0));
    EXPECT_FALSE(pc_find(&found, "small.bin", 1)) << "only location 0 is on disk";
    EXPECT_TRUE(pc_find(&found, "small.bin", -1)) << "-1 is the default location";
    EXPECT_EQ(pc_open("small.bin", "rb", 1, false), nullptr);
    // A sparse file of 4 GiB costs no disk space but no longer fits the 32-bit size.
    std::filesystem::resize_file("small.bin", 0x100000000ull);
    EXPECT_FALSE(pc_find(&found, "small.bin", 0));
    // One byte less than before is the largest size 32 bits can hold, and it must be reported as a
    // real size, not taken for a failure.
    std::filesystem::resize_file("small.bin", 0xFFFFFFFFull);
    EXPECT_TRUE(pc_find(&found, "small.bin", 0));
    EXPECT_EQ(found.size, 0xFFFFFFFFu);
}

TEST_F(pc_cfile_test, refusals_without_a_file)
{
    EXPECT_EQ(pc_read(nullptr, nullptr, 1, 0, false), 0u);
    EXPECT_EQ(pc_write("x", 1, nullptr, 0), 0u);
    EXPECT_FALSE(pc_close(nullptr, 0));
    pc_file* file = pc_open("w.bin", "wb", 0, false);
    EXPECT_EQ(pc_write(nullptr, 1, file, 0), 0u);
    EXPECT_EQ(pc_write("x", 0, file, 0), 0u);
    // A refused close leaves the handle open, which is why the next close with location 0 still
    // succeeds.
    EXPECT_FALSE(pc_close(file, 1)) << "another location refuses";
    EXPECT_TRUE(pc_close(file, 0));
}

} // namespace
