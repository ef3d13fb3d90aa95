// The tool in a studio: a registry file names the project folder and its configuration, the
// configuration names a depot root, and the client stand-in answers the checkout each way. The
// tool starts in a folder of its own and works in the project folder.
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

namespace
{

namespace fs = std::filesystem;

const std::string DEPOT_PATH = "//depot/game/data/tables/vehicles/coupe.cvtf_pc";
// The tool's messages spell the path with backslashes; target_file() and DEPOT_PATH name the same
// file with forward slashes.
const std::string TARGET = "data\\tables\\vehicles\\coupe.cvtf_pc";
const std::string PREVIOUS = "the previous target";
// This is 0760. A newly created ordinary file would hardly get the execute bit, so finding it
// afterwards shows that the mode was carried over.
const fs::perms PREVIOUS_MODE = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::group_write | fs::perms::owner_exec;

enum class expect_target
{
    golden,   // the crunch's bytes
    previous, // the file that was there before, byte for byte
    none,     // no file
};

// Rows fill the fields by position. more_arguments has a default and stands last, so the rows that
// need no extra arguments can leave it out.
struct studio_row
{
    const char* what;
    bool output_folder;   // project/data/tables/vehicles/ exists before the run
    bool previous_target; // a target is there already
    std::string p4_state; // the stand-in's state ("%F" stands for the target's depot path)
    // Two rows start the tool with SIGCHLD ignored. On Linux that setting survives exec, and
    // waiting for a child then yields no exit status, so the tool must still tell a failed client
    // from a successful one.
    run_setup setup;
    int exit_code;
    std::vector<std::string> messages; // standard output after the crunch lines ("%P": the client)
    expect_target target;
    std::vector<std::string> p4_commands; // the command of each client run, in order
    std::vector<std::string> more_arguments = {};
};

// The search goes on behind the inserted text, so a replacement that contains the marker is not
// expanded again. The marker must not be empty, or the loop would not end.
std::string substituted(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A row shows as its description when it fails.
void PrintTo(const studio_row& row, std::ostream* out)
{
    *out << row.what;
}

class studio : public ::testing::TestWithParam<studio_row>
{
protected:
    void SetUp() override
    {
        // Each row gets a fixture object of its own, so the counter has to be static to give each
        // a new folder.
        static int made = 0;
        folder_ = fs::temp_directory_path() /
                  ("molvar_studio_" + std::to_string(::getpid()) + "_" + std::to_string(++made));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "start");
        fs::create_directories(folder_ / "project");
        write_all(folder_ / "registry.reg", "Windows Registry Editor Version 5.00\n\n"
                                            "[HKEY_LOCAL_MACHINE\\Software\\Korvane\\Mirexa]\n"
                                            "\"Working_dir\"=\"" +
                                                (folder_ / "project").string() +
                                                "/\"\n"
                                                "\"Config_file\"=\"mirexa.xml\"\n");
        // This root joined to the target's path below the project folder gives DEPOT_PATH.
        write_all(folder_ / "project/mirexa.xml",
                  "<studio><project><depot>//depot/game</depot></project></studio>");
    }
    void TearDown() override
    {
        // Entries of a folder without write permission cannot be removed, so the bits come back
        // first. The error code keeps a missing folder from throwing here.
        std::error_code ignored;
        fs::permissions(folder_ / "project", fs::perms::owner_all, ignored); // a row may have taken them
        fs::remove_all(folder_);
    }

    fs::path target_file() const { return folder_ / "project/data/tables/vehicles/coupe.cvtf_pc"; }

    std::vector<std::string> p4_commands() const
    {
        std::vector<std::string> commands;
        std::istringstream log(read_all(folder_ / "p4_runs.log"));
        std::string line;
        while (std::getline(log, line))
        {
            // ["edit", "//depot/..."]: the command is the first word.
            size_t open = line.find('"');
            // For ["edit", ...] the quotes stand at 1 and 6, so four characters from position 2
            // are taken. A line without a quote wraps round to position 0 and comes back whole,
            // which then shows up in the comparison.
            commands.push_back(line.substr(open + 1, line.find('"', open + 1) - open - 1));
        }
        return commands;
    }

    fs::path folder_;
};

TEST_P(studio, RunsEndAsTheClientAnswers)
{
    const studio_row& row = GetParam();
    if (row.output_folder || row.previous_target)
    {
        fs::create_directories(target_file().parent_path());
    }
    if (row.previous_target)
    {
        write_all(target_file(), PREVIOUS);
        fs::permissions(target_file(), PREVIOUS_MODE); // an odd mode, which the replacement keeps
    }
    // The row is picked by its text, so both places must change together; std::string makes this a
    // comparison of characters, not of pointers. A plain file named data blocks the folder the
    // tool needs, hence the row's "Not a directory".
    if (row.what == std::string("the target's folder cannot be made"))
    {
        write_all(folder_ / "project/data", "a file where the folder would be");
    }
    // This comes after the files above are written, since the project folder accepts no new
    // entries once its write bits are gone. A non-empty answer from the helper skips the row
    // before the tool starts.
    if (row.setup.mode_bits_hold)
    {
        std::string skip = why_mode_bits_cannot_hold();
        if (!skip.empty())
        {
            GTEST_SKIP() << skip;
        }
        // The project folder takes no new entry: its first missing level cannot be made.
        fs::permissions(folder_ / "project", fs::perms::owner_read | fs::perms::owner_exec |
                                                 fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
    }
    write_all(folder_ / "p4_state.json", substituted(row.p4_state, "%F", DEPOT_PATH));
    const std::string client = fs::path(YLIB_TEST_SOURCE_ROOT) / "tests/source_control/p4";
    // The copy keeps the row's other settings while its environment list is rebuilt, with the
    // row's entries appended again at the end. The row that sets YLIB_P4 to ylib-no-such-client
    // thus ends up with two entries of that name, and its own wins.
    run_setup setup = row.setup;
    // A row's own settings come last: of one name the last counts.
    setup.environment = {{"YLIB_REGISTRY_FILE", (folder_ / "registry.reg").string()},
                         {"YLIB_P4", client},
                         {"P4_STANDIN_STATE", (folder_ / "p4_state.json").string()},
                         {"P4_STANDIN_LOG", (folder_ / "p4_runs.log").string()}};
    setup.environment.insert(setup.environment.end(), row.setup.environment.begin(),
                             row.setup.environment.end());
    const std::string tables = std::string(YLIB_TEST_SOURCE_ROOT) + "/examples/";
    std::vector<std::string> arguments = {"-vehicle",       "coupe",
                                          "-cust_table",    tables + "coupe_customization.xtbl",
                                          "-variant_table", tables + "coupe_variants.xtbl"};
    arguments.insert(arguments.end(), row.more_arguments.begin(), row.more_arguments.end());
    tool_run run = run_tool_with(YLIB_TOOL_MOLVAR, arguments, folder_ / "start", setup);

    EXPECT_EQ(run.status, row.exit_code) << run.output;
    // Rows that fail print these three lines too, because the checkout is tried after both tables
    // have been crunched.
    std::string expected = "ydir_restore: Ydir file 'ydir_pc' not found!.\n"
                           "molvar: Crunching customization table " +
                           tables +
                           "coupe_customization.xtbl.\n"
                           "molvar: Crunching variant table " +
                           tables + "coupe_variants.xtbl.\n";
    for (const std::string& message : row.messages)
    {
        expected += substituted(substituted(message, "%P", client), "%F", DEPOT_PATH) + "\n";
    }
    EXPECT_EQ(run.output, expected);
    switch (row.target)
    {
    case expect_target::golden:
        EXPECT_EQ(read_all(target_file()),
                  read_all(fs::path(YLIB_TEST_SOURCE_ROOT) / "tests/molvar/golden/coupe.cvtf_pc"));
        if (row.previous_target)
        {
            EXPECT_EQ(fs::status(target_file()).permissions(), PREVIOUS_MODE);
        }
        break;
    case expect_target::previous:
        EXPECT_EQ(read_all(target_file()), PREVIOUS);
        break;
    case expect_target::none:
        EXPECT_FALSE(fs::exists(target_file()));
        break;
    }
    EXPECT_EQ(p4_commands(), row.p4_commands);
    // The search is for plain text, and "add" also appears in the exit codes some rows set. Those
    // rows have a previous target that stays, so they do not get here; in the others it could come
    // only from an add that was not reverted.
    if (!fs::exists(target_file()))
    {
        EXPECT_EQ(read_all(folder_ / "p4_state.json").find("\"add\""), std::string::npos)
            << "no pending add of a file that was never written";
    }
    EXPECT_TRUE(fs::is_empty(folder_ / "start")) << "nothing is made in the start folder";
}

// Constants of this file are initialised in the order they are defined, so TARGET has to stay
// above this line.
const std::string WRITING = "molvar: Writing out target " + TARGET + ".";
const std::string NOT_CHECKED_OUT = "Could not check out the file '%F' from source control!";
// Goes inside the "files" object of a state: a file the depot has and the client has not opened.
const std::string IN_DEPOT = R"("%F": {"depot": true})";

// The expected commands trace the checkout. A file that is opened already needs nothing after
// "opened"; otherwise "sync" and "edit" follow, and "add" comes when the edit does not succeed. A
// failed "sync" leaves out the edit and goes straight to "add", as with the client that fails
// every command, and a client stopped for its time gets no further command. If the new file was
// added but could not be put in place, "revert" ends the list and takes the add back.
INSTANTIATE_TEST_SUITE_P(
    setups, studio,
    ::testing::Values(
        studio_row{"a fresh project folder: the folder is made, the new file added",
                   false,
                   false,
                   "{}",
                   {},
                   0,
                   {WRITING},
                   expect_target::golden,
                   {"opened", "sync", "edit", "add"}},
        studio_row{"a file of the depot: edited and replaced",
                   true,
                   true,
                   "{\"files\": {" + IN_DEPOT + "}}",
                   {},
                   0,
                   {WRITING},
                   expect_target::golden,
                   {"opened", "sync", "edit"}},
        studio_row{"a file opened already: nothing else asked",
                   true,
                   true,
                   R"({"files": {"%F": {"depot": true, "client": true, "opened": "edit"}}})",
                   {},
                   0,
                   {WRITING},
                   expect_target::golden,
                   {"opened"}},
        studio_row{"edit and add refused: the previous target stays",
                   true,
                   true,
                   "{\"files\": {" + IN_DEPOT + R"(}, "exit": {"edit": 1, "add": 1}})",
                   {},
                   1,
                   {NOT_CHECKED_OUT},
                   expect_target::previous,
                   {"opened", "sync", "edit", "add"}},
        studio_row{"a client that fails every command",
                   true,
                   true,
                   R"({"exit": {"opened": 1, "sync": 1, "edit": 1, "add": 1}})",
                   {},
                   1,
                   {NOT_CHECKED_OUT},
                   expect_target::previous,
                   {"opened", "sync", "add"}},
        studio_row{"a parent that ignores SIGCHLD: failures still count as failures",
                   true,
                   true,
                   R"({"exit": {"opened": 1, "sync": 1, "edit": 1, "add": 1}})",
                   run_setup{{}, true},
                   1,
                   {NOT_CHECKED_OUT},
                   expect_target::previous,
                   {"opened", "sync", "add"}},
        studio_row{"a parent that ignores SIGCHLD: successes still count as successes",
                   true,
                   true,
                   "{\"files\": {" + IN_DEPOT + "}}",
                   run_setup{{}, true},
                   0,
                   {WRITING},
                   expect_target::golden,
                   {"opened", "sync", "edit"}},
        studio_row{"a client that reads its standard input finds none",
                   true,
                   true,
                   "{\"files\": {" + IN_DEPOT +
                       R"(}, "stdin": {"opened": true, "sync": true, "edit": true}})",
                   {},
                   0,
                   {WRITING},
                   expect_target::golden,
                   {"opened", "sync", "edit"}},
        studio_row{
            "a client that sleeps past YLIB_P4_TIMEOUT: stopped, no further step",
            true,
            true,
            // The bound leaves the stand-in (a Python program) time to start and log its call even
            // on a loaded machine; a bound of one second stopped it before it had logged anything.
            R"({"sleep": {"opened": 60}})",
            run_setup{{{"YLIB_P4_TIMEOUT", "5"}}},
            1,
            {"The Perforce command '%P opened %F' did not end within 5 seconds (YLIB_P4_TIMEOUT) and was "
             "stopped.",
             NOT_CHECKED_OUT},
            expect_target::previous,
            {"opened"}},
        studio_row{"the target's folder cannot be made",
                   false,
                   false,
                   "{}",
                   {},
                   1,
                   {WRITING, "Error opening target file '" + TARGET + "'.", "Not a directory"},
                   expect_target::none,
                   {"opened", "sync", "edit", "add", "revert"}},
        studio_row{"a client that is not on PATH: said so",
                   true,
                   true,
                   "{}",
                   run_setup{{{"YLIB_P4", "ylib-no-such-client"}}},
                   1,
                   {"The Perforce client 'ylib-no-such-client' was not found on PATH.", NOT_CHECKED_OUT},
                   expect_target::previous,
                   {}},
        studio_row{
            "a bound that is no number: the default applies, and a warning says so",
            true,
            true,
            "{\"files\": {" + IN_DEPOT + "}}",
            run_setup{{{"YLIB_P4_TIMEOUT", "5s"}}},
            0,
            {"molvar: warning: YLIB_P4_TIMEOUT '5s' is no number of seconds above 0; 300 seconds apply",
             WRITING},
            expect_target::golden,
            {"opened", "sync", "edit"}},
        studio_row{"the target's folder may not be made: the folder's own reason",
                   false,
                   false,
                   "{}",
                   run_setup{{}, false, RLIM_INFINITY, 120, true},
                   1,
                   {WRITING, "Error opening target file '" + TARGET + "'.", "Permission denied"},
                   expect_target::none,
                   {"opened", "sync", "edit", "add", "revert"}},
        studio_row{"a depfile that cannot be written fails the run before the new file is put in place",
                   false,
                   false,
                   "{}",
                   {},
                   1,
                   {WRITING, "Error writing depfile 'no_such_folder/coupe.d'.", "No such file or directory"},
                   expect_target::none,
                   {"opened", "sync", "edit", "add", "revert"},
                   {"-depfile", "no_such_folder/coupe.d"}}),
    [](const ::testing::TestParamInfo<studio_row>& row)
    {
        // GoogleTest accepts letters, digits and underscores in a name and wants no duplicates.
        // The index keeps names apart that agree in their first 60 characters: the third row
        // becomes a_file_opened_already__nothing_else_asked_2.
        std::string name;
        for (const char* c = row.param.what; *c != '\0' && name.size() < 60; ++c)
        {
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name + "_" + std::to_string(row.index);
    });

} // namespace
