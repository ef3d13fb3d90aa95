// The depfile a successful run writes, and the none a failed run writes.
#include "tool_runner.h"

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;

TEST(Depfile, NamesTheTargetAsTheBuildDoesAndEveryTableAbsolute)
{
    // The blanks in the folder name are deliberate, as they put the escaping of the depfile to the
    // test.
    fs::path folder = fs::temp_directory_path() / ("molvar depfile " + std::to_string(::getpid()));
    fs::create_directories(folder / "tables");
    const fs::path examples = fs::path(YLIB_TEST_SOURCE_ROOT) / "examples";
    fs::copy_file(examples / "coupe_customization.xtbl", folder / "tables/coupe_customization.xtbl");
    fs::copy_file(examples / "coupe_variants.xtbl", folder / "tables/coupe_variants.xtbl");

    // Two of the paths are given with backslashes and two with forward slashes. The text expected
    // below has forward slashes throughout, and the target stays relative while the tables become
    // absolute.
    tool_run run = run_tool(YLIB_TOOL_MOLVAR,
                            {"-working_dir", "out\\", "-vehicle", "coupe", "-cust_table",
                             "tables/coupe_customization.xtbl", "-variant_table",
                             "tables\\coupe_variants.xtbl", "-depfile", "out/coupe.d"},
                            folder);
    ASSERT_EQ(run.status, 0) << run.output;
    // The folder name holds a blank, which the depfile escapes.
    std::string escaped = folder.string();
    // After an insertion the blank sits one place further on, so the search resumes at at + 2. For
    // "a b" the blank at 1 moves to 2 and the next search begins at 3; starting any earlier would
    // find the same blank again without end.
    for (size_t at = escaped.find(' '); at != std::string::npos; at = escaped.find(' ', at + 2))
    {
        escaped.insert(at, "\\");
    }
    EXPECT_EQ(read_all(folder / "out/coupe.d"), "out/coupe.cvtf_pc: \\\n  " + escaped +
                                                    "/tables/coupe_customization.xtbl \\\n  " + escaped +
                                                    "/tables/coupe_variants.xtbl\n");

    // The depfile of the first run has to go, or its presence would hide whether the failed run
    // wrote one.
    fs::remove(folder / "out/coupe.d");
    run = run_tool(YLIB_TOOL_MOLVAR,
                   {"-working_dir", "out/", "-vehicle", "coupe", "-cust_table", "tables/missing.xtbl",
                    "-variant_table", "tables/coupe_variants.xtbl", "-depfile", "out/coupe.d"},
                   folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(folder / "out/coupe.d")) << "a failed run writes no depfile";
    fs::remove_all(folder);
}

} // namespace
