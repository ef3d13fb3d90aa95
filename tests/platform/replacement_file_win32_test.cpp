// The Windows rows of the replacing writer: the target is replaced whole by a rename over it,
// the read-only attribute (a file source control left checked in) refuses it with the same
// reason as elsewhere, and nothing is left beside the target.
#include "platform/replacement_file.h"
#include "platform/system_error.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace
{

// Binary mode keeps the bytes as they are on disk, with no newline translation. A file that can't
// be opened reads as an empty string. The stream closes on return, so no open handle of the test
// is in the way of a later rename.
std::string read_all(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts the entries directly in the current folder, which is the scratch folder while a
// scratch_dir lives. Subfolders count as one entry each, and a leftover with a leading dot counts
// too.
size_t entries_here()
{
    return static_cast<size_t>(
        std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()));
}

TEST(replacement_file_win32, a_target_is_replaced_whole_with_slash_or_backslash_names)
{
    scratch_dir dir;
    std::filesystem::create_directory("out");
    scratch_dir::write("out/car.cvtf_pc", "the previous target");
    // Both spellings name one file, so the second pass replaces what the first pass wrote.
    for (const char* name : {"out\\car.cvtf_pc", "out/car.cvtf_pc"})
    {
        int error = -1;
        ASSERT_TRUE(platform::replace_file(name, "new bytes", 9, &error)) << name;
        EXPECT_EQ(read_all("out/car.cvtf_pc"), "new bytes");
    }
    // Counted in "out" and not with entries_here(), because a leftover would stand beside the
    // target.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator("out"), std::filesystem::directory_iterator()), 1)
        << "no aside file is left";
}

TEST(replacement_file_win32, a_read_only_target_or_a_folder_is_refused_and_left_as_it_was)
{
    scratch_dir dir;
    scratch_dir::write("checked_in.cvtf_pc", "checked in");
    ASSERT_TRUE(SetFileAttributesA("checked_in.cvtf_pc", FILE_ATTRIBUTE_READONLY));
    std::filesystem::create_directory("folder.cvtf_pc");
    // Taken after the setup, so it is 2 here: the read-only file and the folder.
    size_t before = entries_here();
    const struct
    {
        const char* name;
        int error;
    } cases[] = {{"checked_in.cvtf_pc", EACCES}, {"folder.cvtf_pc", EISDIR}, {"missing\\x.cvtf_pc", ENOENT}};
    for (const auto& c : cases)
    {
        platform::replacement_file out;
        // The chain stops at the first step that fails, so a refusal may come from any of the
        // three; error() must then hold its reason as an errno value.
        EXPECT_FALSE(out.open(c.name) && out.write("x", 1) && out.commit()) << c.name;
        EXPECT_EQ(out.error(), c.error) << c.name;
    }
    EXPECT_STREQ(platform::system_error_text(EACCES), "Permission denied");
    EXPECT_EQ(read_all("checked_in.cvtf_pc"), "checked in");
    EXPECT_EQ(entries_here(), before);
    // DeleteFile refuses a read-only file, so the attribute is cleared before the scratch folder
    // goes out of scope.
    SetFileAttributesA("checked_in.cvtf_pc", FILE_ATTRIBUTE_NORMAL);
}

TEST(replacement_file_win32, an_abandoned_file_leaves_the_target_and_nothing_beside_it)
{
    scratch_dir dir;
    scratch_dir::write("car.cvtf_pc", "the previous target");
    {
        platform::replacement_file out;
        ASSERT_TRUE(out.open("car.cvtf_pc"));
        // The block ends without a commit, so the destructor has run before the checks below.
        ASSERT_TRUE(out.write("half", 4));
    }
    EXPECT_EQ(read_all("car.cvtf_pc"), "the previous target");
    EXPECT_EQ(entries_here(), 1u);
}

// More writers of one target at once than it has hidden names: the one beyond them waits for a
// name to come free instead of failing the run.
TEST(replacement_file_win32, a_writer_beyond_the_hidden_names_waits_for_one_to_come_free)
{
    scratch_dir dir;
    std::vector<std::unique_ptr<platform::replacement_file>> holders;
    for (int i = 0; i < platform::REPLACEMENT_HIDDEN_SLOTS; ++i)
    {
        holders.push_back(std::make_unique<platform::replacement_file>());
        ASSERT_TRUE(holders.back()->open("car.cvtf_pc") && holders.back()->write("held", 4)) << i;
    }
    std::thread frees_one(
        [&]
        {
            // The delay gives the late writer time to find every name held before the first holder
            // commits.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_TRUE(holders[0]->commit());
        });
    platform::replacement_file late;
    // Kept in a variable and asserted only after the join: a failed ASSERT returns at once, and
    // destroying a thread that is still joinable ends the program.
    bool ready = late.open("car.cvtf_pc") && late.write("late", 4);
    frees_one.join();
    ASSERT_TRUE(ready) << late.error();
    for (size_t i = 1; i < holders.size(); ++i)
    {
        EXPECT_TRUE(holders[i]->commit()) << i;
    }
    // Committed last, so its bytes replace the "held" that each earlier commit put there.
    ASSERT_TRUE(late.commit());
    EXPECT_EQ(read_all("car.cvtf_pc"), "late");
    EXPECT_EQ(entries_here(), 1u);
}

} // namespace
