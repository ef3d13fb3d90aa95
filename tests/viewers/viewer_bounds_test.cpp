// A viewer that listens but does not behave (its queue of waiting connections full, never
// reading, resetting) must not hold a tool: the connect and the sends are bounded, so the tool
// goes on within the connect budget of 5 s, and ylog-send says the message was not taken.
#include "stubborn_peer.h"
#include "viewer_fixture.h"

#include "os/named_mutex.h"
#include "util/log_viewers.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{

using namespace viewer_test;
using clock_type = std::chrono::steady_clock;

// The connect budget is 5 s; a loaded machine gets some slack on top.
constexpr auto WITHIN_BUDGET = std::chrono::milliseconds(7000);
// How long a test waits for a listener that does hang before it unblocks it by closing the peer.
constexpr auto HANG_LIMIT = std::chrono::seconds(12);

const char* name_of(misbehaviour how)
{
    switch (how)
    {
    case misbehaviour::full_backlog:
        return "FullBacklog";
    case misbehaviour::never_reads:
        return "NeverReads";
    case misbehaviour::resets:
        return "Resets";
    case misbehaviour::reads_and_closes:
        return "ReadsAndCloses";
    }
    return "?";
}

class stubborn_viewer : public viewer_folder, public ::testing::WithParamInterface<misbehaviour>
{
};

using misbehaving_viewer = stubborn_viewer;

std::string param_name(const ::testing::TestParamInfo<misbehaviour>& param_info)
{
    return name_of(param_info.param);
}

// The tool logs as it does in a run: through the log, under its lock, with enough text to fill
// every buffer between it and a viewer that does not read (some megabytes on loopback).
TEST_P(misbehaving_viewer, ListenerGivesUpWithinTheBudget)
{
    stubborn_peer peer(GetParam());
    ylog_zor_listener listener(peer.port());
    std::string line(2000, 'x');
    testing::internal::CaptureStdout();
    clock_type::time_point start = clock_type::now();
    std::future<void> work =
        std::async(std::launch::async,
                   [&]
                   {
                       ylog_add_listener(&listener);
                       for (int i = 0; i < 6000; ++i)
                       {
                           ylog_info(false, ylog_default_channel(), "%d %s", i, line.c_str());
                       }
                       ylog_remove_listener(&listener);
                   });
    if (work.wait_for(HANG_LIMIT) != std::future_status::ready)
    {
        ADD_FAILURE() << "the listener still hangs after " << HANG_LIMIT.count() << " s";
        peer.close_all();
        work.wait();
    }
    auto took = clock_type::now() - start;
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_LT(took, WITHIN_BUDGET) << printed;
    EXPECT_TRUE(listener.failed()) << printed;
    EXPECT_FALSE(listener.connected());
    // A viewer that does not accept is not one more reason to start another: the tool only says
    // that it gave up. One that never reads took the connection and lost it on a send. (One that
    // resets may do so before the connect completes, which then reads as nobody listening.)
    if (GetParam() == misbehaviour::full_backlog)
    {
        EXPECT_EQ(printed, "Could not connect to 127.0.0.1:" + std::to_string(peer.port()) + ".\n");
    }
    if (GetParam() == misbehaviour::never_reads)
    {
        EXPECT_EQ(printed, "");
    }
}

// Ends a child that outlived the test's bound, by its pid, and answers its exit code (-1 when
// it had to be ended or did not exit normally).
int wait_bounded(pid_t child, std::chrono::milliseconds limit);

// A tool that holds the ZOR_UI mutex past a connect's budget (stuck, or stopped in a debugger)
// costs the others that budget, not their run: they give up without starting a viewer.
TEST_F(viewer_folder, AHeldZorMutexIsWaitedForWithinTheBudget)
{
    place_viewer(root_ / "bin" / "ZOR_OutputWindow.py");
    ::setenv("PATH", ((root_ / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    named_mutex held("ZOR_UI"); // in this test's own runtime folder, which the tool shares
    ASSERT_EQ(held.lock(false), NAMED_MUTEX_WAIT_OBJECT_0);
    std::string port = std::to_string(free_port());
    fs::path out = root_ / "out.txt";
    const char* argv[] = {"ylog-send", "--port", port.c_str(), "a message", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t child = 0;
    clock_type::time_point start = clock_type::now();
    ASSERT_EQ(
        ::posix_spawn(&child, YLIB_TOOL_YLOG_SEND, &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int code = wait_bounded(child, std::chrono::duration_cast<std::chrono::milliseconds>(HANG_LIMIT));
    EXPECT_LT(clock_type::now() - start, WITHIN_BUDGET);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(read_file(out), "Could not connect to 127.0.0.1:" + port + ".\n");
    EXPECT_FALSE(fs::exists(record_path().string() + ".pid")) << "a viewer was started";
    held.unlock();
}

int wait_bounded(pid_t child, std::chrono::milliseconds limit)
{
    clock_type::time_point end = clock_type::now() + limit;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0)
    {
        if (clock_type::now() > end)
        {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        ::usleep(20000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_P(stubborn_viewer, YlogSendExitsNonZeroUnlessTheViewerTookTheMessage)
{
    stubborn_peer peer(GetParam());
    std::string port = std::to_string(peer.port());
    const char* argv[] = {"ylog-send", "--port", port.c_str(), "a message", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    clock_type::time_point start = clock_type::now();
    ASSERT_EQ(
        ::posix_spawn(&child, YLIB_TOOL_YLOG_SEND, &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int code = wait_bounded(child, std::chrono::duration_cast<std::chrono::milliseconds>(HANG_LIMIT));
    EXPECT_LT(clock_type::now() - start, WITHIN_BUDGET);
    EXPECT_EQ(code, GetParam() == misbehaviour::reads_and_closes ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Peers, misbehaving_viewer,
                         ::testing::Values(misbehaviour::full_backlog, misbehaviour::never_reads,
                                           misbehaviour::resets),
                         param_name);
INSTANTIATE_TEST_SUITE_P(Peers, stubborn_viewer,
                         ::testing::Values(misbehaviour::full_backlog, misbehaviour::never_reads,
                                           misbehaviour::resets, misbehaviour::reads_and_closes),
                         param_name);

} // namespace
