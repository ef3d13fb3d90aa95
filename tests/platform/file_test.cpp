// Files and folders on disk: what a reader is given, and folders made level by level.
#include "platform/file.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>

namespace
{

// A reader gets regular files only; a pipe without a writer is refused at once rather than
// waited on, and a device is never read. Writers are not concerned.
TEST(file, readers_are_given_regular_files_only_and_never_wait)
{
    scratch_dir dir;
    scratch_dir::write("table.xtbl", "<root/>");
    ASSERT_EQ(::mkfifo("pipe.xtbl", 0600), 0);
    std::filesystem::create_directory("folder.xtbl");
    const struct
    {
        const char* path;
        bool opens;
    } cases[] = {
        {"table.xtbl", true},   {"pipe.xtbl", false}, {"/dev/zero", false},
        {"folder.xtbl", false}, {"missing", false},
    };
    for (const auto& c : cases)
    {
        int fd =
            platform::file_open(c.path, platform::file_access::read, platform::file_creation::open_existing);
        EXPECT_EQ(fd >= 0, c.opens) << c.path;
        if (fd >= 0)
        {
            char text[16] = {};
            EXPECT_EQ(platform::file_read(fd, text, sizeof text), 7) << "reads as usual";
            EXPECT_STREQ(text, "<root/>");
            platform::file_close(fd);
        }
    }
    platform::file_attributes attributes;
    ASSERT_TRUE(platform::file_get_attributes("pipe.xtbl", &attributes));
    EXPECT_FALSE(attributes.is_regular);
    EXPECT_FALSE(attributes.is_directory);
    ASSERT_TRUE(platform::file_get_attributes("table.xtbl", &attributes));
    EXPECT_TRUE(attributes.is_regular);
    int writer =
        platform::file_open("/dev/null", platform::file_access::write, platform::file_creation::open_always);
    EXPECT_GE(writer, 0) << "a writer may still write to a device";
    platform::file_close(writer);
}

TEST(file, every_missing_folder_level_is_made)
{
    scratch_dir dir;
    scratch_dir::write("a_file", "not a folder");
    const std::string absolute = (dir.path() / "abs/olute").string();
    const struct
    {
        const char* path;
        bool made;
        const char* check; // a folder that must exist afterwards
        int error;         // the reason given when it was not made
    } cases[] = {
        {"one\\two/three\\", true, "one/two/three", 0},
        {"one//two/four", true, "one/two/four", 0}, // repeated separators, levels already there
        {"", true, ".", 0},
        {"a_file/below", false, ".", ENOTDIR},        // a level is a file
        {"a_file/below/deeper", false, ".", ENOTDIR}, // the first failing level's reason, not a later one's
        {"a_file", false, ".", ENOTDIR},              // the last level is a file
        {"one/two/three", true, "one/two/three", 0},  // every level there already
        {absolute.c_str(), true, "abs/olute", 0},
    };
    for (const auto& c : cases)
    {
        int error = -1;
        EXPECT_EQ(platform::make_directory_levels(c.path, &error), c.made) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
        EXPECT_TRUE(std::filesystem::is_directory(c.check)) << c.path;
    }
    // One level: made, found, or refused where a file stands.
    EXPECT_TRUE(platform::make_directory("single"));
    EXPECT_TRUE(platform::make_directory("single"));
    EXPECT_FALSE(platform::make_directory("a_file"));
    EXPECT_TRUE(std::filesystem::is_regular_file("a_file"));
}

} // namespace
