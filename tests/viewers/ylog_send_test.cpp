// ylog-send as a shell script uses it: help and version on standard output, usage errors with
// exit 2 on standard error, and a started viewer told the port it must listen on.
#include "viewer_fixture.h"

#include "support/separate_capture.h"
#include "ylib_version.h"

#include <vector>

namespace
{

using namespace viewer_test;

// Runs ylog-send as a separate process and checks its exit status, standard output and standard
// error apart from each other. The inherited fixture gives each test a private folder and a PATH
// of system folders only, so the test that needs a viewer places one and puts its folder in front.
// Status 0 stands for success, 1 for no viewer reached and 2 for a usage error.
class ylog_send : public viewer_folder
{
protected:
    separate_run run(const std::vector<std::string>& arguments) const
    {
        return run_separately(YLIB_TOOL_YLOG_SEND, "ylog-send", arguments, root_);
    }
};

TEST_F(ylog_send, AnswersHelpAndVersionOnStandardOutput)
{
    for (const char* option : {"-h", "--help"})
    {
        separate_run r = run({option});
        EXPECT_EQ(r.status, 0) << option;
        // A backward search from position 0 can match only at the start, so this checks a prefix
        // and leaves the rest of the help free.
        EXPECT_EQ(r.out.rfind("Usage: ylog-send [options] [--] TEXT...\n", 0), 0u) << r.out;
        for (const char* listed :
             {"--viewer", "--port", "--error", "--warning", "--status", "--version", "Examples:"})
        {
            EXPECT_NE(r.out.find(listed), std::string::npos) << listed;
        }
        EXPECT_EQ(r.err, "");
    }
    separate_run version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("ylog-send ") + YLIB_VERSION + "\n");
}

TEST_F(ylog_send, RejectsUsageErrorsWithExitTwo)
{
    struct usage_case
    {
        std::vector<std::string> arguments;
        const char* first_line;
    };
    const usage_case cases[] = {
        {{"--bogus", "text"}, "ylog-send: unknown option '--bogus'\n"},
        {{"-x"}, "ylog-send: unknown option '-x'\n"},
        {{"--port", "0", "text"}, "ylog-send: bad port '0'\n"},
        {{"--port", "12ab", "text"}, "ylog-send: bad port '12ab'\n"},
        {{"text", "--port"}, "ylog-send: option '--port' needs a value\n"},
        {{"--viewer", "nope", "text"}, "ylog-send: unknown viewer 'nope'\n"},
        {{}, "ylog-send: no text to post\n"},
    };
    for (const usage_case& c : cases)
    {
        separate_run r = run(c.arguments);
        EXPECT_EQ(r.status, 2) << c.first_line;
        // Only the first line is compared, its newline included. Without a newline, npos + 1 wraps
        // to 0 and the empty string fails the check.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.first_line);
        EXPECT_EQ(r.out, "") << c.first_line;
    }
}

TEST_F(ylog_send, SaysWhenNoViewerCouldBeReached)
{
    std::string port = std::to_string(free_port());
    separate_run r = run({"--port", port, "text"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Failed to connect to ZOR UI.  Trying to spawn UI client.\nCould not find UI executable!\n");
    EXPECT_EQ(r.err, "ylog-send: no viewer could be reached on port " + port + "\n");
}

// The started viewer must listen where ylog-send will connect; after "--" a dash is text.
TEST_F(ylog_send, TellsTheViewerItStartsThePort)
{
    place_viewer(root_ / "bin" / "ZOR_OutputWindow.py");
    ::setenv("PATH", ((root_ / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    std::string port = std::to_string(free_port());
    separate_run r = run({"--port", port, "--", "--help"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(recorded(), "['" + (root_ / "bin" / "ZOR_OutputWindow.py").string() + "', '--port', '" + port +
                              "']\nSPAM--help\aBYE!\a");
}

} // namespace
