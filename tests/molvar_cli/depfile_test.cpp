// The depfile a successful run writes, and the none a failed run writes.
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Make's and Ninja's escapes, written out on their own here.
std::string escaped(const std::string& path)
{
    std::string out;
    for (char c : path)
    {
        out += c == ' ' ? "\\ " : c == '#' ? "\\#" : c == '$' ? "$$" : std::string(1, c);
    }
    return out;
}

// Makes one run that succeeds and one that fails in the same folder. The target must appear as the
// relative path the build uses, and the tables as absolute paths.
TEST(Depfile, NamesTheTargetAsTheBuildDoesAndEveryTableAbsolute)
{
    // A blank, a '$' and a '#' in the folder's name: each must reach the build as itself.
    fs::path folder = fs::temp_directory_path() / ("molvar depfile $x #1 " + std::to_string(::getpid()));
    fs::create_directories(folder / "tables");
    const fs::path examples = fs::path(YLIB_TEST_SOURCE_ROOT) / "examples";
    fs::copy_file(examples / "coupe_customization.xtbl", folder / "tables/coupe_customization.xtbl");
    fs::copy_file(examples / "coupe_variants.xtbl", folder / "tables/coupe_variants.xtbl");

    // The arguments mix backslashes and slashes on purpose. The expected depfile has slashes
    // throughout, so the tool must convert the separators before it writes the names.
    tool_run run = run_tool(YLIB_TOOL_MOLVAR,
                            {"-working_dir", "out\\", "-vehicle", "coupe", "-cust_table",
                             "tables/coupe_customization.xtbl", "-variant_table",
                             "tables\\coupe_variants.xtbl", "-depfile", "out/coupe.d"},
                            folder);
    // Fatal, because the depfile is worth comparing only after a successful run.
    ASSERT_EQ(run.status, 0) << run.output;
    // Each name but the last is followed by a backslash and a line break, and each table starts on
    // a new line behind two blanks. The test escapes just the folder, since the rest of the paths
    // has nothing to escape.
    EXPECT_EQ(read_all(folder / "out/coupe.d"), "out/coupe.cvtf_pc: \\\n  " + escaped(folder.string()) +
                                                    "/tables/coupe_customization.xtbl \\\n  " +
                                                    escaped(folder.string()) +
                                                    "/tables/coupe_variants.xtbl\n");

    // Without this, the depfile of the first run would still be there and the check after the
    // failed run would prove nothing.
    fs::remove(folder / "out/coupe.d");
    run = run_tool(YLIB_TOOL_MOLVAR,
                   {"-working_dir", "out/", "-vehicle", "coupe", "-cust_table", "tables/missing.xtbl",
                    "-variant_table", "tables/coupe_variants.xtbl", "-depfile", "out/coupe.d"},
                   folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(folder / "out/coupe.d")) << "a failed run writes no depfile";
    fs::remove_all(folder);
}

enum class previous_kind
{
    // The trace prints the values as numbers: 0 for none, 1 for file and 2 for link.
    none,
    file,
    link, // a symbolic link to a file in another folder
};

// A depfile that cannot be written fails the run, and the run leaves the previous target as it
// was: no file where there was none, the same bytes, a link still a link to the same bytes.
TEST(Depfile, OneThatCannotBeWrittenLeavesThePreviousTarget)
{
    fs::path folder = fs::temp_directory_path() / ("molvar_depfile_fails_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    const fs::path examples = fs::path(YLIB_TEST_SOURCE_ROOT) / "examples";
    // Both names fail whatever rights the user has. "out" is a folder that each round creates, and
    // 300 characters plus ".d" exceed the 255 bytes that common file systems allow for a name.
    const struct
    {
        const char* what;
        std::string depfile;
    } depfiles[] = {
        {"a folder", "out"},
        {"a name too long for the system", "out/" + std::string(300, 'd') + ".d"},
    };
    for (const auto& d : depfiles)
    {
        for (previous_kind kind : {previous_kind::none, previous_kind::file, previous_kind::link})
        {
            SCOPED_TRACE(std::string(d.what) + ", previous target " + std::to_string(static_cast<int>(kind)));
            // Starts each of the six combinations from an empty folder. Removing a symbolic link
            // does not touch the file it points to, but that file lies in the same folder and goes
            // too.
            fs::remove_all(folder);
            fs::create_directories(folder / "out");
            fs::create_directories(folder / "elsewhere");
            const fs::path target = folder / "out/coupe.cvtf_pc";
            if (kind == previous_kind::file)
            {
                write_all(target, "previous");
            }
            if (kind == previous_kind::link)
            {
                write_all(folder / "elsewhere/real.cvtf_pc", "previous");
                fs::create_symlink(folder / "elsewhere/real.cvtf_pc", target);
            }
            // The tables are named by absolute path and not copied in, so the folder holds nothing
            // but what the test and the tool put there. The listing below depends on that.
            tool_run run = run_tool(YLIB_TOOL_MOLVAR,
                                    {"-working_dir", "out/", "-vehicle", "coupe", "-cust_table",
                                     (examples / "coupe_customization.xtbl").string(), "-variant_table",
                                     (examples / "coupe_variants.xtbl").string(), "-depfile", d.depfile},
                                    folder);
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_NE(run.output.find("Error writing depfile '" + d.depfile + "'."), std::string::npos)
                << run.output;
            switch (kind)
            {
            case previous_kind::none:
                // symlink_status does not follow links, so a dangling link left at the target's
                // place would be noticed as well.
                EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
                break;
            case previous_kind::file:
                EXPECT_TRUE(read_all(target) == "previous") << "the previous bytes, unchanged";
                break;
            case previous_kind::link:
                // Moving a new file over the link would turn it into a regular file, and writing
                // through it would change the linked file. The two checks cover one of these each.
                EXPECT_TRUE(fs::is_symlink(target));
                EXPECT_TRUE(read_all(folder / "elsewhere/real.cvtf_pc") == "previous")
                    << "the linked file, unchanged";
                break;
            }
            // Lists everything below the folder, relative to it. The iterator gives no fixed
            // order, so the list is sorted before it is compared.
            std::vector<std::string> left;
            for (const auto& entry : fs::recursive_directory_iterator(folder))
            {
                left.push_back(entry.path().lexically_relative(folder).string());
            }
            std::sort(left.begin(), left.end());
            // The expected names are given in sorted order. For the link the list is replaced as a
            // whole, because the linked file sorts between the two folders and cannot just be
            // appended.
            std::vector<std::string> expected = {"elsewhere", "out"};
            if (kind == previous_kind::file)
            {
                expected.push_back("out/coupe.cvtf_pc");
            }
            if (kind == previous_kind::link)
            {
                expected = {"elsewhere", "elsewhere/real.cvtf_pc", "out", "out/coupe.cvtf_pc"};
            }
            EXPECT_EQ(left, expected) << "no file aside is left behind";
        }
    }
    fs::remove_all(folder);
}

} // namespace
