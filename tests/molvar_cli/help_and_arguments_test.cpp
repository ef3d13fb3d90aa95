// What a user sees of molvar's command line: the help and the version, warnings for arguments
// it skips, and "-quiet". Standard output and standard error are captured apart, since the
// warnings must never reach standard output, which build scripts read.
#include "support/separate_capture.h"
#include "ylib_version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Starts the molvar program with one command line after another and compares its exit status, its
// two output streams and the files it leaves with what is expected. Each test gets an empty
// scratch folder, where the relative "out/" of the argument lists lands, so a folder "out" is the
// sign that a crunch began. The list helpers build a complete command line from the example
// tables, to which a test adds the arguments it is about.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class molvar_command_line : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time apart. Tests within one
        // process share the path, so the folder is emptied before and after each of them.
        folder_ = fs::temp_directory_path() / ("molvar_command_line_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ::setenv("YLIB_REGISTRY_FILE", (folder_ / "no_registry.reg").c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("YLIB_REGISTRY_FILE");
        fs::remove_all(folder_);
    }

    separate_run run(const std::vector<std::string>& arguments) const
    {
        return run_separately(YLIB_TOOL_MOLVAR, YLIB_TOOL_MOLVAR, arguments, folder_, folder_);
    }

    static std::vector<std::string> crunch(const std::string& customization_table)
    {
        const fs::path examples = fs::path(YLIB_TEST_SOURCE_ROOT) / "examples";
        return {"-working_dir",   "out/",
                "-vehicle",       "coupe",
                "-cust_table",    customization_table,
                "-variant_table", (examples / "coupe_variants.xtbl").string()};
    }
    static std::vector<std::string> crunch_example()
    {
        return crunch((fs::path(YLIB_TEST_SOURCE_ROOT) / "examples/coupe_customization.xtbl").string());
    }

    // The first list is taken by value, so the caller's stays as it was. Additions go last, which
    // is how an option ends up without a value in the usage tests.
    static std::vector<std::string> with(std::vector<std::string> arguments,
                                         const std::vector<std::string>& more)
    {
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }

    static std::string usage_line()
    {
        return std::string("Usage: ") + YLIB_TOOL_MOLVAR +
               " [-working_dir <dir>] -vehicle <vehicle_name> -cust_table <customization table filename> "
               "-variant_table <variant table filename> [-depfile <path>] [-quiet]\n";
    }

    fs::path folder_;
};

TEST_F(molvar_command_line, help_lists_every_option_with_an_example_and_crunches_nothing)
{
    // The last request is a command line that could run: "-H" at its end still gives help instead
    // of a crunch. The capitals check that letter case does not count.
    const std::vector<std::vector<std::string>> requests = {
        {"-h"}, {"--help"}, {"--HELP"}, with(crunch_example(), {"-H"})};
    for (const std::vector<std::string>& arguments : requests)
    {
        separate_run result = run(arguments);
        EXPECT_EQ(result.status, 0) << arguments.back();
        EXPECT_EQ(result.err, "") << arguments.back();
        // rfind with position 0 can match at the start alone, so this asks whether the output
        // begins with the usage line.
        EXPECT_EQ(result.out.rfind(usage_line(), 0), 0u) << result.out;
        // The leading newline and indent tie each match to the list: "-quiet" by itself would
        // already be found in the usage line.
        for (const char* option : {"\n  -working_dir <dir>", "\n  -vehicle <name>", "\n  -cust_table <file>",
                                   "\n  -variant_table <file>", "\n  -depfile <path>", "\n  -quiet",
                                   "\n  -h, --help", "\n  --version", "\nExamples:\n  molvar -working_dir"})
        {
            EXPECT_NE(result.out.find(option), std::string::npos) << option << " is missing:\n" << result.out;
        }
        EXPECT_FALSE(fs::exists(folder_ / "out")) << arguments.back();
    }
    // An option's value is whatever follows it, "-h" too: this names the vehicle "-h".
    separate_run value = run({"-vehicle", "-h"});
    EXPECT_EQ(value.status, 1);
    EXPECT_EQ(value.out, usage_line());
}

TEST_F(molvar_command_line, version_prints_the_project_version)
{
    for (const char* spelling : {"--version", "--Version"})
    {
        separate_run result = run({spelling});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, std::string("molvar ") + YLIB_VERSION + "\n");
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(molvar_command_line, skipped_arguments_are_warned_about_on_stderr_and_the_run_is_unchanged)
{
    separate_run plain = run(crunch_example());
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    const std::string target = read_file(folder_ / "out/coupe.cvtf_pc");
    // With the first target gone, the comparison below can succeed only if the second run writes
    // the file again.
    fs::remove(folder_ / "out/coupe.cvtf_pc");

    // A mistyped depfile option: the option and its value are each skipped by themselves.
    separate_run typo = run(with(crunch_example(), {"-dep_file", "x.d", "--quiet"}));
    EXPECT_EQ(typo.status, 0) << typo.err;
    EXPECT_EQ(typo.out, plain.out);
    // '--quiet' alone gets a note: without its extra dash it is an option, while '-dep_file'
    // matches none. Being skipped, it leaves the progress lines in place, so the output above
    // equals the plain run's.
    EXPECT_EQ(typo.err, "molvar: warning: ignoring unknown argument '-dep_file'\n"
                        "molvar: warning: ignoring unknown argument 'x.d'\n"
                        "molvar: warning: ignoring unknown argument '--quiet'\n"
                        "molvar: note: options take one dash: '-quiet'\n");
    EXPECT_EQ(read_file(folder_ / "out/coupe.cvtf_pc"), target);
    EXPECT_FALSE(fs::exists(folder_ / "x.d"));
}

// A command line that cannot run says why on standard error, then prints the usage line on
// standard output and exits 1, as a missing option always did; nothing is crunched.
TEST_F(molvar_command_line, usage_errors_name_the_missing_options_and_the_spelling_that_was_meant)
{
    const std::string example =
        (fs::path(YLIB_TEST_SOURCE_ROOT) / "examples/coupe_customization.xtbl").string();
    // Each row pairs a command line with the whole of standard error. In the second, -CUST_TABLE
    // takes a.xtbl whatever its case, so two options remain missing; the note for
    // --Variant_table=b.xtbl drops a dash, splits at the equals sign and keeps the capital V. In
    // the third, -quiet=1 gets no note, since -quiet takes no value, and with one option missing
    // the wording turns singular.
    const struct
    {
        std::vector<std::string> arguments;
        const char* err;
    } cases[] = {
        {{"-vehicel", "coupe"},
         "molvar: warning: ignoring unknown argument '-vehicel'\n"
         "molvar: warning: ignoring unknown argument 'coupe'\n"
         "molvar: required options -vehicle, -cust_table and -variant_table are missing\n"},
        {{"--vehicle", "coupe", "-CUST_TABLE", "a.xtbl", "--Variant_table=b.xtbl"},
         "molvar: warning: ignoring unknown argument '--vehicle'\n"
         "molvar: note: options take one dash: '-vehicle'\n"
         "molvar: warning: ignoring unknown argument 'coupe'\n"
         "molvar: warning: ignoring unknown argument '--Variant_table=b.xtbl'\n"
         "molvar: note: an option and its value are two arguments: '-Variant_table b.xtbl'\n"
         "molvar: required options -vehicle and -variant_table are missing\n"},
        {{"-vehicle=coupe", "-cust_table", "a.xtbl", "-variant_table", "b.xtbl", "-quiet=1"},
         "molvar: warning: ignoring unknown argument '-vehicle=coupe'\n"
         "molvar: note: an option and its value are two arguments: '-vehicle coupe'\n"
         "molvar: warning: ignoring unknown argument '-quiet=1'\n"
         "molvar: required option -vehicle is missing\n"},
        // A value option given last has no value: a depfile asked for and never written would
        // pass for a success.
        {with(crunch(example), {"-depfile"}), "molvar: option '-depfile' needs a value\n"},
        {with(crunch(example), {"-working_dir"}), "molvar: option '-working_dir' needs a value\n"},
    };
    for (const auto& c : cases)
    {
        separate_run result = run(c.arguments);
        EXPECT_EQ(result.status, 1) << c.err;
        EXPECT_EQ(result.out, usage_line()) << c.err;
        EXPECT_EQ(result.err, c.err);
        // The last two rows name the example tables and an output folder, so the missing value
        // must stop the run before that folder is made.
        EXPECT_FALSE(fs::exists(folder_ / "out")) << c.err;
    }
}

TEST_F(molvar_command_line, quiet_drops_the_progress_lines_but_no_warning_or_error)
{
    separate_run quiet = run(with(crunch_example(), {"-QUIET"}));
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, ""); // nor the library's notice that there is no ydir file
    EXPECT_EQ(quiet.err, "");
    EXPECT_TRUE(fs::exists(folder_ / "out/coupe.cvtf_pc"));

    // A failed run keeps every line but the progress lines, in the same order.
    const std::string missing = (folder_ / "missing.xtbl").string();
    // The same failing run with its progress lines supplies the expected text; what the quiet run
    // drops is cut out of it below.
    separate_run loud = run(crunch(missing));
    separate_run failed = run(with(crunch(missing), {"-quiet"}));
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(loud.status, 1);
    std::string expected = loud.out;
    const std::string progress = "molvar: Crunching customization table " + missing + ".\n";
    // This has to stop the test: erase throws when it is given npos as its position.
    ASSERT_NE(expected.find(progress), std::string::npos) << expected;
    expected.erase(expected.find(progress), progress.size());
    const std::string notice = "ydir_restore: Ydir file 'ydir_pc' not found!.\n";
    // The notice must open the output, since the erase below cuts its length from the front.
    ASSERT_EQ(expected.find(notice), 0u) << expected;
    expected.erase(0, notice.size());
    EXPECT_EQ(failed.out, expected);
    // The comparison would pass as well if both runs lost their error, so its text is checked by
    // itself.
    EXPECT_NE(failed.out.find("crunch of 'coupe' failed.\n"), std::string::npos) << failed.out;
}

} // namespace
