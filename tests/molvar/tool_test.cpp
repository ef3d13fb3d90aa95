// The molvar program as a build runs it: command lines, standard output to the letter, exit
// codes, the target file against its golden copy, and the checkout through a client stand-in.
#include "crunch.h"
#include "support/private_network.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Reads the bytes untranslated, so it serves for the binary target as well as for text. A file
// that cannot be opened reads as an empty string; p4_commands() then returns an empty list.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct run_result
{
    // The tool's own exit code, or -1 when the shell that ran it did not exit normally.
    int exit_code;
    std::string out;
};

class molvar_tool : public ::testing::Test
{
protected:
    // The variables set here reach the tool because std::system starts a child process that
    // inherits them. Nothing here creates no_registry.reg, so a test runs without a configured
    // project until configure_project() points YLIB_REGISTRY_FILE at a real file.
    void SetUp() override
    {
        // The process id keeps test processes running at the same time apart. Tests within one
        // process share the name, so the folder is emptied before each of them.
        dir_ = fs::path(YLIB_TEST_BINARY_DIR) / ("molvar_tool_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ::setenv("YLIB_REGISTRY_FILE", (dir_ / "no_registry.reg").c_str(), 1);
        ::setenv("YLIB_P4", (fs::path(YLIB_TEST_SOURCE_ROOT) / "tests/source_control/p4").c_str(), 1);
        ::setenv("P4_STANDIN_STATE", (dir_ / "p4_state.json").c_str(), 1);
        ::setenv("P4_STANDIN_LOG", (dir_ / "p4_runs.log").c_str(), 1);
        customization_ = fs::path(YLIB_TEST_SOURCE_ROOT) / "examples/coupe_customization.xtbl";
        variants_ = fs::path(YLIB_TEST_SOURCE_ROOT) / "examples/coupe_variants.xtbl";
    }
    void TearDown() override
    {
        ::unsetenv("YLIB_REGISTRY_FILE");
        ::unsetenv("YLIB_P4");
        ::unsetenv("P4_STANDIN_STATE");
        ::unsetenv("P4_STANDIN_LOG");
        fs::remove_all(dir_);
    }

    // Runs the tool in dir_ (the arguments are not quoted: the tests use plain words).
    run_result run(const std::string& arguments)
    {
        std::string out = (dir_ / "stdout.txt").string();
        std::string command = "cd " + dir_.string() + " && " + YLIB_TOOL_MOLVAR + " " + arguments + " >" +
                              out + " 2>" + (dir_ / "stderr.txt").string() + " </dev/null";
        // std::system returns a wait status, not an exit code: on Linux an exit with 1 arrives as
        // 256, and WEXITSTATUS turns it back into 1.
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out)};
    }
    // Leaves out -working_dir, so a test that uses this alone writes to the default folder
    // data/tables/vehicles below dir_. Tests that want another folder put the option in front.
    std::string crunch_arguments(const std::string& vehicle = "coupe") const
    {
        return "-vehicle " + vehicle + " -cust_table " + customization_.string() + " -variant_table " +
               variants_.string();
    }
    // Each text gets its own newline, the last one too, so comparing with the result also checks
    // how the output ends.
    std::string lines(const std::vector<std::string>& texts) const
    {
        std::string all;
        for (const std::string& text : texts)
        {
            all += text + "\n";
        }
        return all;
    }
    // The project folder dir_ with its configuration file naming a depot.
    void configure_project(const std::string& configuration)
    {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the tool is started. The state files of the depot tests rely on the same
        // thing.
        std::ofstream(dir_ / "config.xml") << configuration;
        std::ofstream(dir_ / "registry.reg") << "Windows Registry Editor Version 5.00\n\n"
                                                "[HKEY_LOCAL_MACHINE\\Software\\Korvane\\Mirexa]\n"
                                             << "\"Working_dir\"=\"" << dir_.string() << "/\"\n"
                                             << "\"Config_file\"=\"config.xml\"\n";
        ::setenv("YLIB_REGISTRY_FILE", (dir_ / "registry.reg").c_str(), 1);
        fs::create_directories(dir_ / "data/tables/vehicles");
    }
    std::vector<std::string> p4_commands() const
    {
        std::vector<std::string> commands;
        std::istringstream log(read_file(dir_ / "p4_runs.log"));
        std::string line;
        while (std::getline(log, line))
        {
            commands.push_back(line);
        }
        return commands;
    }

    // The first line of standard output in the tests that compare a whole crunch, both for a run
    // that succeeds and for one that fails on a table.
    const std::string ydir_notice = "ydir_restore: Ydir file 'ydir_pc' not found!.";
    fs::path dir_;
    fs::path customization_;
    fs::path variants_;
};

TEST_F(molvar_tool, the_example_crunches_to_its_golden_target)
{
    // The folder is relative to dir_, because run() changes into it first. The slash at its end
    // matters: folder and file name are joined without a separator.
    run_result result = run("-working_dir out/ " + crunch_arguments());
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out,
              lines({ydir_notice, "molvar: Crunching customization table " + customization_.string() + ".",
                     "molvar: Crunching variant table " + variants_.string() + ".",
                     "molvar: Writing out target out/coupe.cvtf_pc."}));
    // The golden target, and its annotation (the inspector's reading of it, which checks every
    // reference and pad independently of the writer): a difference shows as a diff of the two.
    fs::path golden = fs::path(YLIB_TEST_DIR) / "golden";
    // This command does not go through run() and does not change folder, so it names its files by
    // their paths under dir_.
    std::string inspect = std::string(YLIB_TOOL_MOLVAR_INSPECT) + " " +
                          (dir_ / "out/coupe.cvtf_pc").string() + " > " + (dir_ / "actual.txt").string();
    EXPECT_EQ(std::system(inspect.c_str()), 0) << "the inspector rejects the target";
    // The annotations are compared first because their difference can be read. The failure is
    // added without leaving the test, so the bytes are still compared below.
    if (read_file(dir_ / "actual.txt") != read_file(golden / "coupe.txt"))
    {
        std::system(
            ("diff " + (golden / "coupe.txt").string() + " " + (dir_ / "actual.txt").string() + " | head -40")
                .c_str());
        ADD_FAILURE() << "the target's annotation differs from tests/molvar/golden/coupe.txt (diff above)";
    }
    // Comparing inside EXPECT_TRUE keeps the binary contents out of the failure message, where
    // EXPECT_EQ would print both strings.
    EXPECT_TRUE(read_file(dir_ / "out/coupe.cvtf_pc") == read_file(golden / "coupe.cvtf_pc"))
        << "the target differs from tests/molvar/golden/coupe.cvtf_pc";
}

TEST_F(molvar_tool, incomplete_command_lines_print_the_usage_and_create_nothing)
{
    // In the third case -vehicle takes the next word as its value whatever it looks like. That
    // leaves a.xtbl as a stray word and the customization table unnamed, hence the usage.
    const char* cases[] = {
        "", "-vehicle x",
        "-vehicle -cust_table a.xtbl -variant_table b.xtbl", // the vehicle is "-cust_table"
        "-cust_table a.xtbl -variant_table b.xtbl -vehicle", // an option without its value
    };
    for (const char* arguments : cases)
    {
        run_result result = run(arguments);
        EXPECT_EQ(result.exit_code, 1) << arguments;
        EXPECT_EQ(result.out,
                  std::string("Usage: ") + YLIB_TOOL_MOLVAR +
                      " [-working_dir <dir>] -vehicle <vehicle_name> -cust_table <customization table "
                      "filename> -variant_table <variant table filename> [-depfile <path>] [-quiet]\n")
            << arguments;
        // "data" is the top of the default output folder, so its absence shows that the command
        // line is judged before a folder is made.
        EXPECT_FALSE(fs::exists(dir_ / "data")) << arguments;
    }
}

TEST_F(molvar_tool, options_ignore_case_and_order_skip_strangers_and_keep_the_last_value)
{
    // The four backslashes in the source are two in the command, and the shell passes one on: the
    // tool receives vehicles/trucks\hauler.xtbl. This later -vehicle replaces "first", and its
    // last component without the extension gives "hauler".
    run_result result =
        run("stray -VARIANT_TABLE " + variants_.string() + " -Vehicle first -Working_Dir out -cust_TABLE " +
            customization_.string() + " -vehicle vehicles/trucks\\\\hauler.xtbl");
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_TRUE(fs::exists(dir_ / "outhauler.cvtf_pc")); // no separator is added after the folder
    EXPECT_NE(result.out.find("molvar: Writing out target outhauler.cvtf_pc."), std::string::npos);
}

TEST_F(molvar_tool, a_failed_table_fails_the_crunch_and_leaves_no_target)
{
    fs::path missing = dir_ / "missing.xtbl";
    run_result result = run("-working_dir out/ -vehicle coupe -cust_table " + missing.string() +
                            " -variant_table " + variants_.string());
    EXPECT_EQ(result.exit_code, 1);
    // The variant table is not read at all.
    EXPECT_EQ(result.out,
              lines({ydir_notice, "molvar: Crunching customization table " + missing.string() + ".",
                     "Could not parse customization table '" + missing.string() + "'.",
                     "File \"" + missing.string() + "\" does not exist.", "crunch of 'coupe' failed."}));
    EXPECT_TRUE(fs::exists(dir_ / "out")); // the folder is made before anything is read
    EXPECT_FALSE(fs::exists(dir_ / "out/coupe.cvtf_pc"));

    // Now the customization table is good and the variant table is missing, so the run gets one
    // step further before it fails. The out folder is still there from the first run.
    result = run("-working_dir out/ -vehicle coupe -cust_table " + customization_.string() +
                 " -variant_table " + missing.string());
    EXPECT_EQ(result.exit_code, 1);
    // The message carries a newline of its own and the output adds another, hence the empty line
    // after it.
    EXPECT_NE(result.out.find("Could not parse variant table " + missing.string() + ".\n\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "out/coupe.cvtf_pc"));
}

TEST_F(molvar_tool, a_missing_output_folder_is_made_at_every_level)
{
    // One golden copy serves both runs below, since the target's contents do not depend on the
    // folder it is written to.
    const std::string golden = read_file(fs::path(YLIB_TEST_DIR) / "golden/coupe.cvtf_pc");
    run_result result = run("-working_dir no_such_folder/deeper/ " + crunch_arguments());
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_EQ(read_file(dir_ / "no_such_folder/deeper/coupe.cvtf_pc"), golden);
    // The default folder in a fresh folder.
    result = run(crunch_arguments());
    EXPECT_EQ(result.exit_code, 0) << result.out;
    // The default folder is spelled with backslashes, as the target_names test shows, yet the file
    // must appear under real nested folders.
    EXPECT_EQ(read_file(dir_ / "data/tables/vehicles/coupe.cvtf_pc"), golden);
}

TEST_F(molvar_tool, an_unwritable_target_fails_the_run_with_the_reason)
{
    // A regular file stands where the folder should be, so opening a path below it fails with the
    // system's "Not a directory".
    std::ofstream(dir_ / "a_file") << "not a folder";
    run_result result = run("-working_dir a_file/ " + crunch_arguments());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.out.find("Error opening target file 'a_file/coupe.cvtf_pc'.\nNot a directory\n"),
              std::string::npos)
        << result.out;
}

TEST_F(molvar_tool, a_depfile_that_cannot_be_written_fails_the_run_and_takes_the_target_back)
{
    // The folder of the depfile is not made for it, unlike the one given by -working_dir, so this
    // path cannot be opened.
    run_result result = run("-working_dir out/ " + crunch_arguments() + " -depfile missing_folder/coupe.d");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.out.find("Error writing depfile 'missing_folder/coupe.d'."), std::string::npos)
        << result.out;
    // The target was due to be written by the same run. Left behind, it would look finished to a
    // build although the run failed.
    EXPECT_FALSE(fs::exists(dir_ / "out/coupe.cvtf_pc"));
}

TEST_F(molvar_tool, a_configured_depot_checks_the_target_out_first)
{
    // The element names are in mixed case here and in lower case in the tests below; both
    // spellings have to be found.
    configure_project("<Root><PROJECT><Depot>//depot/game</Depot></PROJECT></Root>");
    std::string depot_path = "//depot/game/data/tables/vehicles/coupe.cvtf_pc";
    // The depot knows the file, but the client neither has it nor has it opened. That is the state
    // that needs all three commands: the query, the sync, then the edit.
    std::ofstream(dir_ / "p4_state.json") << "{\"files\": {\"" << depot_path << "\": {\"depot\": true}}}";
    run_result result = run(crunch_arguments());
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_TRUE(fs::exists(dir_ / "data/tables/vehicles/coupe.cvtf_pc"));
    EXPECT_EQ(p4_commands(), (std::vector<std::string>{"[\"opened\", \"" + depot_path + "\"]",
                                                       "[\"sync\", \"" + depot_path + "\"]",
                                                       "[\"edit\", \"" + depot_path + "\"]"}));
}

TEST_F(molvar_tool, a_file_already_opened_is_not_edited_again)
{
    configure_project("<root><project><depot>//depot/game</depot></project></root>");
    std::string depot_path = "//depot/game/data/tables/vehicles/coupe.cvtf_pc";
    // Here the file is already opened for edit, so the query alone settles the matter and neither
    // sync nor edit may follow.
    std::ofstream(dir_ / "p4_state.json")
        << "{\"files\": {\"" << depot_path
        << "\": {\"depot\": true, \"client\": true, \"opened\": \"edit\"}}}";
    EXPECT_EQ(run(crunch_arguments()).exit_code, 0);
    EXPECT_EQ(p4_commands(), std::vector<std::string>{"[\"opened\", \"" + depot_path + "\"]"});
}

TEST_F(molvar_tool, a_target_that_cannot_be_checked_out_is_not_written)
{
    configure_project("<root><project><depot>//depot/game</depot></project></root>");
    // The state lists no files and makes "add" exit with 1, so checking out a target unknown to
    // the depot fails.
    std::ofstream(dir_ / "p4_state.json") << "{\"exit\": {\"add\": 1}}";
    run_result result = run(crunch_arguments());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(
        result.out.find("Could not check out the file '//depot/game/data/tables/vehicles/coupe.cvtf_pc' from "
                        "source control!\n"),
        std::string::npos)
        << result.out;
    // The checkout comes before the write, so a refused one must leave no file on disk.
    EXPECT_FALSE(fs::exists(dir_ / "data/tables/vehicles/coupe.cvtf_pc"));
}

TEST_F(molvar_tool, a_configuration_without_its_depot_stops_the_tool)
{
    // An empty depot element counts as a missing one: the tool stops before it crunches anything
    // and gives the reason on standard error, not standard output.
    configure_project("<root><project><depot></depot></project></root>");
    run_result result = run(crunch_arguments());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out.find("molvar: Crunching"), std::string::npos);
    EXPECT_NE(read_file(dir_ / "stderr.txt").find("is not configured correctly: depot"), std::string::npos);
}

TEST(target_names, come_from_the_last_path_component_without_its_extension)
{
    // Both slashes end a folder, and only a dot in the last component starts an extension:
    // "dir.v2/name" keeps "name", while "my.car" becomes "my". ".hidden" is all extension and
    // "cars/" has an empty last component, so both leave just ".cvtf_pc".
    struct case_
    {
        const char* folder;
        const char* vehicle;
        const char* path;
    } cases[] = {
        {"data\\tables\\vehicles\\", "cars\\sedan.xtbl", "data\\tables\\vehicles\\sedan.cvtf_pc"},
        {"out\\", "sedan", "out\\sedan.cvtf_pc"},
        {"out", "vehicles/trucks\\hauler.xtbl", "outhauler.cvtf_pc"},
        {"", "my.car", "my.cvtf_pc"},
        {"", "dir.v2/name", "name.cvtf_pc"},
        {"", ".hidden", ".cvtf_pc"},
        {"out/", "cars/", "out/.cvtf_pc"},
        {"", "cars\\", ".cvtf_pc"},
    };
    for (const case_& c : cases)
    {
        // build_target_path() takes the folder from this global. It is set back after the loop,
        // because the checks further down expect the default folder and other tests share the
        // process.
        Output_folder = c.folder;
        char path[TARGET_PATH_SIZE];
        ASSERT_TRUE(build_target_path(c.vehicle, 0, path, sizeof path)) << c.vehicle;
        EXPECT_STREQ(path, c.path);
    }
    Output_folder = DEFAULT_OUTPUT_FOLDER;
    char depot[DEPOT_PATH_SIZE];
    // The depot path is the depot, a slash and the target path, with every backslash turned into a
    // forward slash.
    ASSERT_TRUE(
        build_depot_path("//depot/game", "data\\tables\\vehicles\\sedan.cvtf_pc", depot, sizeof depot));
    EXPECT_STREQ(depot, "//depot/game/data/tables/vehicles/sedan.cvtf_pc");
    char path[TARGET_PATH_SIZE];
    // The second argument selects the platform ending: 0 gave "_pc" above, 4 gives "_xbox2".
    EXPECT_TRUE(build_target_path("x", 4, path, sizeof path));
    EXPECT_STREQ(path, "data\\tables\\vehicles\\x.cvtf_xbox2");
    // The 60 letters and the 8 characters of ".cvtf_pc" make 68 before the folder is even counted,
    // so the call has to refuse.
    EXPECT_FALSE(build_target_path(std::string(60, 'n').c_str(), 0, path, sizeof path)); // over 63 characters
}

} // namespace
