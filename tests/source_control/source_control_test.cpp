#include "source_control/source_control.h"

#include "base/str.h"
#include "source_control/process_pool.h"

#include "p4_standin.h"
#include "report_capture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace
{

// Holds no blank and no backslash, so it passes through the depot path conversion unchanged and
// the expected vectors can repeat it.
const char* const TARGET = "//depot/game/data/tables/vehicles/car.cvtf_pc";

using SourceControl = p4_standin;

// What each operation hands the client, argument by argument.
TEST_F(SourceControl, OperationsRunTheseArgumentVectors)
{
    struct
    {
        const char* name;
        // -1 means no changelist, so no "-c" is expected; 12 adds "-c 12" to the commands that
        // take one.
        int changelist;
        // Only a lambda without captures converts to this pointer, so an operation cannot see its
        // own case: the changelist has to reach it through P4_changelist.
        bool (*operation)();
        run_list expected;
    } cases[] = {
        {"opened", -1, [] { return p4_is_opened(TARGET, false); }, {{"opened", TARGET}}},
        {"opened in a changelist",
         12,
         [] { return p4_is_opened(TARGET, true); },
         {{"opened", "-c", "12", TARGET}}},
        {"opened, changelist not asked for",
         12,
         [] { return p4_is_opened(TARGET, false); },
         {{"opened", TARGET}}},
        {"sync never carries the changelist",
         12,
         [] { return p4_edit(TARGET, true, true); },
         {{"sync", TARGET}, {"edit", "-c", "12", TARGET}, {"lock", "-c", "12", TARGET}}},
        {"edit without sync", -1, [] { return p4_edit(TARGET, false, false); }, {{"edit", TARGET}}},
        // The plain add gives the name as it is: no depot path, backslashes kept.
        {"plain add",
         -1,
         [] { return p4_add("data\\new.cvtf_pc", 0, false); },
         {{"add", "data\\new.cvtf_pc"}}},
        {"plain add in a changelist",
         12,
         [] { return p4_add("new.cvtf_pc", 0, false); },
         {{"add", "-c", "12", "new.cvtf_pc"}}},
        {"locked add of type 0 is text",
         -1,
         [] { return p4_add("new.cvtf_pc", 0, true); },
         {{"add", "-t", "text+l", "new.cvtf_pc"}}},
        {"typed add",
         12,
         [] { return p4_add("new.cvtf_pc", 2, false); },
         {{"add", "-c", "12", "-t", "binary", "new.cvtf_pc"}}},
        {"type index 9 starts nothing", -1, [] { return p4_add("new.cvtf_pc", 9, false); }, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Written anew for each case, because the edit and add cases leave files opened in the
        // state. The path repeats TARGET by hand, so the two must change together.
        write_state(R"({"files": {"//depot/game/data/tables/vehicles/car.cvtf_pc": {"depot": true}}})");
        // Without this, runs() would also return the runs of the cases before: the second case
        // would see two "opened" vectors instead of one. Removing a log that does not exist yet is
        // no error.
        std::filesystem::remove(folder() + "/runs.log");
        P4_changelist = c.changelist;
        // The answer is dropped on purpose, since only the argument vectors are compared here;
        // success and failure are judged in the tests below.
        c.operation();
        EXPECT_EQ(runs(), c.expected);
    }
}

TEST_F(SourceControl, OddFileNamesReachTheClientAsOneArgument)
{
    // A plain add passes the name whole; a leading dash would otherwise be read as an option.
    EXPECT_TRUE(p4_add("my \"odd\" file.txt", 0, false));
    EXPECT_TRUE(p4_add("-rf.txt", 0, false));
    // Type 1 with a lock gives "text+l", the same as the locked type 0 in the table above.
    EXPECT_TRUE(p4_add("-l", 1, true));
    EXPECT_EQ(
        runs(),
        (run_list{{"add", "my \"odd\" file.txt"}, {"add", "./-rf.txt"}, {"add", "-t", "text+l", "./-l"}}));
    std::string state_text = state();
    // The state is JSON, so the quotes of the name are searched for with a backslash before them.
    // The folder in front shows that the client took the name relative to the test folder.
    EXPECT_NE(state_text.find(folder() + "/my \\\"odd\\\" file.txt"), std::string::npos);
    EXPECT_NE(state_text.find(folder() + "/-rf.txt"), std::string::npos);
    // This is the command as one readable line joined by blanks; it is not what the client is
    // started from, which is the argument vector.
    EXPECT_STREQ(P4_last_command, "p4 add -t text+l ./-l");

    // The depot path of an edit ends at the first blank.
    std::filesystem::remove(folder() + "/runs.log");
    // The second argument asks for the lock and the third for the sync, so this call makes two
    // runs and no "lock".
    p4_edit("//depot/a b.txt", false, true);
    EXPECT_EQ(runs(), (run_list{{"sync", "//depot/a"}, {"edit", "//depot/a"}}));
}

TEST_F(SourceControl, OpenedIsJudgedByStandardOutput)
{
    // The two entries differ only in "opened", so nothing else can explain the different answers.
    write_state(R"({"files": {"//depot/open.txt": {"depot": true, "client": true, "opened": "edit"},
                              "//depot/closed.txt": {"depot": true, "client": true}}})");
    EXPECT_TRUE(p4_is_opened("//depot/open.txt", false));
    EXPECT_FALSE(p4_is_opened("//depot/closed.txt", false));
    // The client printed its refusal, but on the error output.
    EXPECT_NE(std::string(P4_stderr_text).find("file(s) not opened on this client"), std::string::npos);
    // The output of the query before is gone: each query is judged by its own output, and an empty
    // one means not opened.
    EXPECT_STREQ(P4_stdout_text, "");
}

TEST_F(SourceControl, EditFailsOnRefusalsThatExitWithZero)
{
    write_state(R"({"files": {
        "//depot/mine.txt": {"depot": true},
        "//depot/theirs.txt": {"depot": true, "client": true, "exclusive": true, "opened_elsewhere": true}}})");
    // Not in the depot: "file(s) not on client" on the error output.
    EXPECT_FALSE(p4_edit("//depot/new.txt", true, true));
    // Exclusive and opened elsewhere: the refusal comes on standard output.
    EXPECT_FALSE(p4_edit("//depot/theirs.txt", true, true));
    // The refusal can still be read because the edit was the last run; a lock after it would have
    // replaced the text.
    EXPECT_NE(std::string(P4_stdout_text).find("can't edit exclusive file already opened"),
              std::string::npos);
    // Neither refusal was followed by a lock.
    for (const auto& run : runs())
    {
        EXPECT_NE(run.front(), "lock");
    }
    // Comes after the loop above because this edit does lock, and its "lock" run would fail that
    // check.
    EXPECT_TRUE(p4_edit("//depot/mine.txt", true, true));
    // No entry written above has "locked", so a match anywhere in the state must come from this
    // lock.
    EXPECT_NE(state().find("\"locked\": true"), std::string::npos);
}

TEST_F(SourceControl, NonZeroExitFailsTheStepAndStopsTheRest)
{
    struct
    {
        const char* failing;
        // Counts the failing run too: the order is sync, edit, lock, so a failing edit leaves two
        // runs and the lock is never started.
        size_t runs_made;
    } cases[] = {{"sync", 1}, {"edit", 2}, {"lock", 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.failing);
        // The command name is spliced into the JSON, giving for example "exit": {"sync": 1}, which
        // makes that one command end with 1.
        write_state(std::string(R"({"files": {"//depot/a.txt": {"depot": true}}, "exit": {")") + c.failing +
                    R"(": 1}})");
        std::filesystem::remove(folder() + "/runs.log");
        EXPECT_FALSE(p4_edit("//depot/a.txt", true, true));
        EXPECT_EQ(runs().size(), c.runs_made);
    }
    write_state(R"({"exit": {"add": 2}})");
    EXPECT_FALSE(p4_add("x.txt", 0, false));
    EXPECT_FALSE(p4_add("x.txt", 3, true));
}

TEST_F(SourceControl, CheckoutOfANewTargetFallsThroughToAdd)
{
    // The order the crunch uses: opened?, else edit with sync, else add.
    EXPECT_FALSE(p4_is_opened(TARGET, false));
    EXPECT_FALSE(p4_edit(TARGET, false, true));
    // This add is what turns the answer of the next query to true; the same query was false at the
    // start.
    EXPECT_TRUE(p4_add(TARGET, 0, false));
    EXPECT_TRUE(p4_is_opened(TARGET, false));
    EXPECT_NE(std::string(P4_stdout_text).find("add default change"), std::string::npos);
}

TEST_F(SourceControl, ClientProgramCanBeNamedAndMissingOneFailsQuietly)
{
    report_capture reports;
    ::setenv("PATH", "/usr/bin:/bin", 1); // the stand-in is no longer found by name
    EXPECT_FALSE(p4_is_opened(TARGET, false));
    EXPECT_FALSE(p4_add("x.txt", 0, false));
    EXPECT_STREQ(P4_failure_text, "The Perforce client 'p4' was not found on PATH.");
    // A client that is not found is told through P4_failure_text alone, and no Y_ERROR report is
    // raised for it.
    EXPECT_EQ(reports.text(), "");
    EXPECT_EQ(Process_pool.in_use(), 0);

    ::setenv("YLIB_P4", (std::string(YLIB_TEST_DIR) + "/p4").c_str(), 1);
    // PATH is still the short one, so the client can only have been found through YLIB_P4.
    EXPECT_TRUE(p4_add("x.txt", 0, false));
    // The two adds and queries that found no client left nothing in the log, so this add is the
    // only run.
    EXPECT_EQ(runs().size(), 1u);
    EXPECT_STREQ(P4_failure_text, "");

    ::setenv("YLIB_P4", folder().c_str(), 1); // a folder: found, but no program to start
    EXPECT_FALSE(p4_add("x.txt", 0, false));
    EXPECT_STREQ(P4_failure_text, ("The Perforce client '" + folder() + "' could not be started.").c_str());
}

// Each way a client run can break without answering: the step fails, says why when the client's
// own answer does not, and nothing waits for ever.
TEST_F(SourceControl, ABrokenRunIsNeverASuccessAndNeverWaitsForEver)
{
    write_state(R"({"files": {"//depot/a.txt": {"depot": true}}, "stdin": {"sync": true},
                    "sleep": {"edit": 60}})");
    // A client that reads its standard input finds none and goes on.
    EXPECT_TRUE(p4_run("sync", "//depot/a.txt"));
    EXPECT_STREQ(P4_failure_text, "");

    ::setenv("YLIB_P4_TIMEOUT", "1", 1);
    // Neither lock nor sync is asked for, so the sleeping edit is the only run, and its 60 seconds
    // far exceed the bound of one second.
    EXPECT_FALSE(p4_edit("//depot/a.txt", false, false));
    ::unsetenv("YLIB_P4_TIMEOUT");
    EXPECT_STREQ(P4_failure_text, "The Perforce command 'p4 edit //depot/a.txt' did not end within 1 seconds "
                                  "(YLIB_P4_TIMEOUT) and was stopped.");
    EXPECT_EQ(state().find("\"opened\": \"edit\""), std::string::npos) << "the edit never happened";

    // With SIGCHLD ignored the system reaps the child itself and no exit status is left to read.
    // The old handler is put back straight after the run, since later runs need their status.
    auto saved = std::signal(SIGCHLD, SIG_IGN);
    bool opened = p4_run("opened", nullptr);
    std::signal(SIGCHLD, saved);
    EXPECT_FALSE(opened);
    EXPECT_STREQ(P4_failure_text, "The exit status of the Perforce command 'p4 opened' could not be read.");

    EXPECT_TRUE(p4_run("opened", nullptr));
    EXPECT_STREQ(P4_failure_text, "") << "a run that ends forgets the last failure";
    // The timed-out run and the one with the lost status must return their pool records as well.
    EXPECT_EQ(Process_pool.in_use(), 0);
}

TEST_F(SourceControl, TheBoundComesFromTheEnvironment)
{
    struct
    {
        const char* value;
        double seconds;
        // Unset and empty both count as usable and mean 300 seconds. Zero, negative numbers and
        // text that is not wholly a number, such as "5s", fall back to 300 and are not usable.
        bool usable; // false: the tool warns that the default applies
    } const cases[] = {
        {nullptr, 300, true}, {"", 300, true},    {"12", 12, true},    {"0.5", 0.5, true},
        {"0", 300, false},    {"-3", 300, false}, {"ten", 300, false}, {"5s", 300, false},
    };
    for (const auto& c : cases)
    {
        if (c.value != nullptr)
        {
            ::setenv("YLIB_P4_TIMEOUT", c.value, 1);
        }
        // Comparing doubles exactly works here because 0.5 and the whole numbers have exact binary
        // values.
        EXPECT_EQ(p4_timeout_seconds(), c.seconds) << (c.value != nullptr ? c.value : "unset");
        EXPECT_EQ(p4_timeout_setting_is_usable(), c.usable) << (c.value != nullptr ? c.value : "unset");
        ::unsetenv("YLIB_P4_TIMEOUT");
    }
}

TEST_F(SourceControl, RevertTakesBackAnAdd)
{
    P4_changelist = 12;
    EXPECT_TRUE(p4_add(TARGET, 0, false));
    EXPECT_TRUE(p4_is_opened(TARGET, false));
    EXPECT_TRUE(p4_revert(TARGET));
    EXPECT_FALSE(p4_is_opened(TARGET, false));
    // The add and the revert carry changelist 12, but the queries do not, because they pass false
    // for it.
    EXPECT_EQ(runs(), (run_list{{"add", "-c", "12", TARGET},
                                {"opened", TARGET},
                                {"revert", "-c", "12", TARGET},
                                {"opened", TARGET}}));
}

TEST_F(SourceControl, RunWithoutAFileTakesNoChangelist)
{
    P4_changelist = 12;
    EXPECT_TRUE(p4_run("opened", nullptr));
    EXPECT_TRUE(p4_run("edit", "//depot/a.txt"));
    EXPECT_EQ(runs(), (run_list{{"opened"}, {"edit", "-c", "12", "//depot/a.txt"}}));
}

TEST(SourceControlText, ChangelistOptionText)
{
    P4_changelist = -1;
    const char* edit = "edit";
    // Compares the pointers, not the text: without a changelist the caller's own string comes
    // back.
    EXPECT_EQ(p4_with_changelist(edit), edit);
    P4_changelist = 12;
    EXPECT_STREQ(p4_with_changelist("edit"), "edit -c 12");
    // Sync takes no changelist, and the command is recognised whatever the case of its letters.
    EXPECT_STREQ(p4_with_changelist("SyNc"), "SyNc");
    P4_changelist = -1;
}

TEST(SourceControlText, DepotPathOfAName)
{
    struct
    {
        const char* root;
        const char* file;
        // Number of leading characters of the name to skip: 2 turns "xx//depot/car.xtbl" into
        // "//depot/car.xtbl".
        size_t offset;
        const char* path;
    } cases[] = {
        {"", "data\\tables\\car.xtbl", 0, "/data/tables/car.xtbl"},
        {"", "//depot/game\\car.xtbl", 0, "//depot/game/car.xtbl"},
        {"", "c:\\work\\car.xtbl", 0, "c:/work/car.xtbl"},
        {"", "//depot/my car.xtbl", 0, "//depot/my"},
        {"/ws", "data\\car.xtbl", 0, "/ws/data/car.xtbl"},
        // Only what follows the root is turned: the root stays as it was given.
        {"c:\\ws", "data\\car.xtbl", 0, "c:\\ws/data/car.xtbl"},
        {"", "xx//depot/car.xtbl", 2, "//depot/car.xtbl"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        // get_depot_path reads the root from this global. With an empty root a relative name still
        // gets a leading slash, while names starting with "//" or a drive letter get nothing in
        // front.
        str_copy(P4_client_root, c.root, sizeof(P4_client_root));
        char out[260];
        get_depot_path(c.file, c.offset, out, sizeof(out));
        EXPECT_STREQ(out, c.path);
    }
    P4_client_root[0] = '\0';
}

TEST(SourceControlText, DepotPathTooLongIsReportedAndEmpty)
{
    report_capture reports;
    P4_client_root[0] = '\0';
    // 8 characters of "//depot/" and 300 more make 308, too many for the 260 bytes of the buffer.
    std::string name = "//depot/" + std::string(300, 'n');
    // Filled beforehand, so that the empty result shows the buffer was cleared and not just left
    // alone.
    char out[260] = "stale";
    get_depot_path(name.c_str(), 0, out, sizeof(out));
    EXPECT_STREQ(out, "");
    // The name appears twice because it has nothing to convert, so name and path are equal. The
    // last newline is added by report_capture; the one before it belongs to the message.
    EXPECT_EQ(reports.text(), "source_control/source_control(142): Buffer overrrun in get_depot_path "
                              "(source_control).  filename: " +
                                  name + "\ndepot_path:" + name + "\n\n");

    // One character less than the buffer fits.
    std::string fits = "//depot/" + std::string(259 - 8, 'n');
    // 8 + 251 makes 259 characters, and the terminating zero takes the last of the 260 bytes.
    get_depot_path(fits.c_str(), 0, out, sizeof(out));
    EXPECT_EQ(std::string(out), fits);
}

} // namespace
