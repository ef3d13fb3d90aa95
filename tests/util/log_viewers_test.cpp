/*
 * Checks the exact bytes that the windows, mirexa and zor listeners send to a viewer, and how the
 * zor listener finds, starts or gives up on one. The wire tests point a listener at a
 * loopback_peer, let it disconnect, then compare the recorded sessions. The start tests put a
 * Python script on PATH and read the files it leaves in the test folder. The fixture moves the
 * working directory and several environment variables into that folder, so its set-up must run
 * before a listener is made.
 */
#include "util/log_viewers.h"

#include "loopback_peer.h"
#include "support/private_network.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// The listener methods take a va_list, so this turns a plain argument list into one. The fixed
// arguments mark the message as not suppressible and name its channel "Unknown"; neither shows up
// in the expected streams.
void send_info(ylog_user_listener& listener, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    listener.info(false, "Unknown", format, args);
    va_end(args);
}

void send_error(ylog_user_listener& listener, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    listener.error(false, "Unknown", format, args);
    va_end(args);
}

void send_warning(ylog_user_listener& listener, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    listener.warning(false, "Unknown", format, args);
    va_end(args);
}

// Drives a listener through every operation at levels 0, 1 and 2.
void exercise(ylog_user_listener& listener)
{
    send_info(listener, "hello %d", 1);
    send_error(listener, "bad");
    send_warning(listener, "care");
    listener.status("s0");
    // From here the level is 1, so the same calls go out with the L tags: status gives LSTA and
    // progress gives LPRO, where level 0 gives STAT and GPRO.
    listener.push_level();
    listener.status("s1");
    listener.progress(5);
    listener.tick();
    listener.push_level();
    listener.status("s2"); // level 2: nothing goes out
    listener.progress(9);
    listener.tick();
    // Back at level 1, so "back" must go out as LSTA. This shows that the silence at level 2 ends
    // with its pop.
    listener.pop_level();
    listener.status("back");
    listener.pop_level();
    listener.progress(7);
    listener.tick();
}

// A folder of its own for each test, with the environment pointing into it.
class viewer_environment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ylog_reset_for_tests();
        // The process id keeps test processes that run side by side out of each other's folder.
        // Tests within one process reuse the name, which works because TearDown removes the
        // folder.
        folder_ = fs::temp_directory_path() / ("ylib_viewers_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        old_cwd_ = fs::current_path();
        fs::current_path(folder_);
        // getenv answers null for an unset variable, and a std::string must not be built from
        // null, hence the empty fallback.
        old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("YLIB_REGISTRY_FILE", (folder_ / "none.reg").c_str(), 1);
        // Mirexa only starts from an interactive session; tests stand for one.
        ::setenv("DISPLAY", ":0", 1);
        // A ZOR_UI mutex of this test's own: a test elsewhere that holds the machine's mutex while
        // its viewer never comes up must not use up this one's connect budget.
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    }

    void TearDown() override
    {
        ::setenv("PATH", old_path_.c_str(), 1);
        // The working directory is the test folder itself, so it is left before the folder is
        // deleted.
        fs::current_path(old_cwd_);
        fs::remove_all(folder_);
    }

    // A free port nobody listens on.
    static uint16_t free_port()
    {
        // The peer is only used to have the system pick a port. Its destructor closes the
        // listening socket on return, so a later connect finds nobody there.
        loopback_peer peer;
        return peer.port();
    }

    // Writes an executable viewer stand-in under the given name into the test folder.
    void write_script(const char* name, const std::string& body)
    {
        fs::path path = folder_ / name;
        // The temporary stream is closed at the end of this statement. The script is therefore
        // complete on disk, and no longer open for writing, before anything tries to run it.
        std::ofstream(path) << body;
        fs::permissions(path, fs::perms::owner_all);
        ::setenv("PATH", (folder_.string() + ":" + old_path_).c_str(), 1);
    }

    static std::string read_file(const fs::path& path, size_t at_least)
    {
        // Another process writes the file at its own pace, so it is polled: 100 rounds of 50 ms,
        // about 5 s in all. A missing or too short file just means another round, and running out
        // of rounds gives an empty string.
        for (int i = 0; i < 100; ++i)
        {
            std::ifstream in(path, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            if (text.str().size() >= at_least)
            {
                return text.str();
            }
            ::usleep(50000);
        }
        return "";
    }

    fs::path folder_;
    // Both old values are taken in SetUp before they are changed, and put back by TearDown.
    fs::path old_cwd_;
    std::string old_path_;
};

// A viewer stand-in: records what each of `count` connections sends into received.bin and
// appends one line to starts.txt per start.
const char* const RECORDING_VIEWER = R"(#!/usr/bin/env python3
import os, socket, sys
here = os.path.dirname(os.path.abspath(__file__))
open(os.path.join(here, "starts.txt"), "a").write("start\n")
port = int(os.environ["YLIB_TEST_VIEWER_PORT"])
count = int(os.environ.get("YLIB_TEST_VIEWER_CONNECTIONS", "1"))
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", port))
server.listen(8)
received = b""
for _ in range(count):
    connection, _ = server.accept()
    while True:
        data = connection.recv(4096)
        if not data:
            break
        received += data
    connection.close()
open(os.path.join(here, "received.bin"), "wb").write(received)
)";

TEST_F(viewer_environment, EachListenerSendsItsTagsByLevel)
{
    struct expectation
    {
        const char* listener;
        std::string stream;
    };
    loopback_peer peer;
    // The streams differ in two ways. Windows tags an error WARN and a warning UHOH, while the
    // other two do the reverse; and zor ends each line with the bell character instead of a
    // newline.
    const expectation cases[] = {
        {"windows",
         "SPAMhello 1\nWARNbad\nUHOHcare\nSTATs0\nLSTAs1\nLPRO 5\nLTIK\nLSTAback\nGPRO 7\nGTIK\nBYE!\n"},
        {"mirexa",
         "SPAMhello 1\nUHOHbad\nWARNcare\nSTATs0\nLSTAs1\nLPRO 5\nLTIK\nLSTAback\nGPRO 7\nGTIK\nBYE!\n"},
        {"zor",
         "SPAMhello 1\aUHOHbad\aWARNcare\aSTATs0\aLSTAs1\aLPRO 5\aLTIK\aLSTAback\aGPRO 7\aGTIK\aBYE!\a"},
    };
    // One peer serves all the cases and keeps every finished session, so case n waits for n
    // sessions and looks at the last one.
    size_t done = 0;
    for (const expectation& c : cases)
    {
        {
            // The inner scope destroys the listener before the sessions are read. That is what
            // sends BYE! and closes the connection; the peer only files a session once it has
            // closed.
            std::unique_ptr<ylog_user_listener> listener;
            if (std::string(c.listener) == "windows")
            {
                listener = std::make_unique<ylog_windows_listener>(peer.port());
            }
            else if (std::string(c.listener) == "mirexa")
            {
                listener = std::make_unique<ylog_mirexa_listener>(peer.port());
            }
            else
            {
                listener = std::make_unique<ylog_zor_listener>(peer.port());
            }
            exercise(*listener);
        }
        std::vector<std::string> sessions = peer.sessions(++done);
        ASSERT_EQ(sessions.size(), done) << c.listener;
        EXPECT_EQ(sessions.back(), c.stream) << c.listener;
    }
}

TEST_F(viewer_environment, MirexaGreetsWithTheToolName)
{
    loopback_peer peer;
    {
        ylog_mirexa_listener listener(peer.port());
        listener.status("TOOLNAME:molvar");
        // Without the colon the text is an ordinary status and goes out unchanged, with no HELO
        // line.
        listener.status("TOOLNAMEmolvar");
    }
    EXPECT_EQ(peer.sessions(1).at(0), "HELOmolvar\nSTATmolvar\nSTATTOOLNAMEmolvar\nBYE!\n");
}

TEST_F(viewer_environment, ZorSaysGoodbyeOnRemovalAndReconnectsWhenRegisteredAgain)
{
    loopback_peer peer;
    ylog_zor_listener listener(peer.port());
    ASSERT_TRUE(ylog_add_listener(&listener));
    ylog_info(false, ylog_default_channel(), "one");
    // Removal alone must say goodbye and disconnect, as the listener object lives on and is
    // registered a second time below.
    ylog_remove_listener(&listener);
    EXPECT_FALSE(listener.connected());
    ASSERT_TRUE(ylog_add_listener(&listener));
    ylog_error(false, ylog_default_channel(), "two %s", "2");
    ylog_remove_listener(&listener);
    std::vector<std::string> sessions = peer.sessions(2);
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0], std::string("SPAMone\aBYE!\a"));
    EXPECT_EQ(sessions[1], std::string("UHOHtwo 2\aBYE!\a"));
    // Exactly one connection for each registration, so none was opened and left without a message.
    EXPECT_EQ(peer.connections(), 2u);
}

TEST_F(viewer_environment, ZorDropsSuppressibleMessagesWhenAsked)
{
    loopback_peer peer;
    {
        ylog_zor_listener listener(peer.port());
        listener.drop_suppressible = true;
        ASSERT_TRUE(ylog_add_listener(&listener));
        // The first argument marks the message as suppressible. The next call differs only in that
        // flag and must still get through.
        ylog_info(true, ylog_default_channel(), "dropped");
        ylog_info(false, ylog_default_channel(), "kept");
        ylog_remove_listener(&listener);
    }
    EXPECT_EQ(peer.sessions(1).at(0), std::string("SPAMkept\aBYE!\a"));
}

TEST_F(viewer_environment, LongLinesAreCutAndStillTerminated)
{
    loopback_peer peer;
    std::string long_text(3000, 'x');
    {
        ylog_windows_listener windows(peer.port());
        send_info(windows, "%s", long_text.c_str());
    }
    {
        ylog_zor_listener zor(peer.port());
        send_info(zor, "%s", long_text.c_str());
    }
    std::vector<std::string> sessions = peer.sessions(2);
    ASSERT_EQ(sessions.size(), 2u);
    // The tag, the text and the newline make 4 + 1018 + 1 = 1023 characters. The cut takes from
    // the text, never from the line end, so the viewer can still split the lines.
    EXPECT_EQ(sessions[0], "SPAM" + std::string(1018, 'x') + "\nBYE!\n");
    // The message itself is formatted into 2048 characters, which the ZOR line holds whole.
    EXPECT_EQ(sessions[1], "SPAM" + std::string(2047, 'x') + "\aBYE!\a");
}

TEST_F(viewer_environment, MissingViewerIsReportedOnceAndNeverRetried)
{
    ::setenv("PATH", folder_.c_str(), 1);
    // PATH holds only the empty test folder and the port has no listener, so both connecting and
    // starting a viewer must fail.
    ylog_zor_listener listener(free_port());
    testing::internal::CaptureStdout();
    send_info(listener, "first");
    send_info(listener, "second");
    std::string printed = testing::internal::GetCapturedStdout();
    // Two messages were sent but the text appears once, so the second made no new attempt.
    EXPECT_EQ(printed,
              "Failed to connect to ZOR UI.  Trying to spawn UI client.\nCould not find UI executable!\n");
    EXPECT_TRUE(listener.failed());
}

TEST_F(viewer_environment, StartedViewerIsReachedThroughItsScript)
{
    write_script("ZOR_OutputWindow.py", RECORDING_VIEWER);
    uint16_t port = free_port();
    ::setenv("YLIB_TEST_VIEWER_PORT", std::to_string(port).c_str(), 1);
    {
        ylog_zor_listener listener(port);
        testing::internal::CaptureStdout();
        // This one call fails to connect, starts the script and retries until the script listens.
        // The message that set it off must not be lost, as the received bytes show.
        send_info(listener, "started");
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Failed to connect to ZOR UI.  Trying to spawn UI client.\n");
        EXPECT_TRUE(listener.connected());
    }
    // The script writes received.bin only after its connection has closed, so the listener has to
    // be gone before this read.
    EXPECT_EQ(read_file(folder_ / "received.bin", 1), std::string("SPAMstarted\aBYE!\a"));
}

TEST_F(viewer_environment, ViewerThatNeverListensIsGivenUpAfterTheBoundedRetry)
{
    // The script does start, but it sleeps and never opens a port. This reaches the retry limit
    // rather than the missing executable case.
    write_script("ZOR_OutputWindow.py", "#!/usr/bin/env python3\nimport time\ntime.sleep(8)\n");
    ylog_zor_listener listener(free_port());
    testing::internal::CaptureStdout();
    send_info(listener, "nobody");
    send_info(listener, "still nobody");
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Could not connect to "), std::string::npos) << printed;
    EXPECT_TRUE(listener.failed());
    EXPECT_FALSE(listener.connected());
}

TEST_F(viewer_environment, TheZorMutexLetsOnlyOneOfTwoToolsStartTheViewer)
{
    write_script("ZOR_OutputWindow.py", RECORDING_VIEWER);
    uint16_t port = free_port();
    ::setenv("YLIB_TEST_VIEWER_PORT", std::to_string(port).c_str(), 1);
    ::setenv("YLIB_TEST_VIEWER_CONNECTIONS", "2", 1);
    // Two separate tools at once: each opens the mutex itself, as real tools do.
    std::string port_text = std::to_string(port);
    pid_t children[2];
    for (int i = 0; i < 2; ++i)
    {
        std::string message = "tool " + std::to_string(i);
        // The child replaces itself with the ylog-send tool. If that fails it leaves at once with
        // 127, so it never runs on into the rest of the tests, and the parent sees the failure in
        // the exit status.
        children[i] = ::fork();
        if (children[i] == 0)
        {
            ::execl(YLIB_TOOL_YLOG_SEND, "ylog-send", "--port", port_text.c_str(), message.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    for (pid_t child : children)
    {
        int status = 0;
        ::waitpid(child, &status, 0);
        // The exit code only has a meaning when the child ended normally, so WIFEXITED is asked
        // first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    std::string received = read_file(folder_ / "received.bin", 1);
    // Either tool may connect first, so each session is searched for instead of comparing the
    // whole text.
    EXPECT_NE(received.find("SPAMtool 0\aBYE!\a"), std::string::npos) << received;
    EXPECT_NE(received.find("SPAMtool 1\aBYE!\a"), std::string::npos) << received;
    // The script appends a line at every start, so a single line proves that only one of the tools
    // started it.
    EXPECT_EQ(read_file(folder_ / "starts.txt", 1), "start\n");
}

} // namespace
