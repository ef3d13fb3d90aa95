#include "source_control/process_pool.h"
#include "source_control/spawn.h"

#include "platform/tool_signals.h"
#include "report_capture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using platform::handle_close;

// Builds a vector from a list, for the tests' own children.
struct args_of
{
    explicit args_of(std::initializer_list<const char*> list)
    {
        for (const char* a : list)
        {
            args.add(a);
        }
    }
    arg_vector args;
};

std::set<std::string> open_handles(const std::string& fd_folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fd_folder))
    {
        names.insert(entry.path().filename().string());
    }
    return names;
}

struct finished_child
{
    uint32_t code = 0;
    std::string out;
    size_t out_remaining = 0;
    std::string err;
    bool out_read = false;
    bool err_read = false;
};

// The whole calling order: spawn, wait, read both, close, close the ends.
finished_child run_child(const arg_vector& args, size_t buffer_size = 4096)
{
    finished_child result;
    int out = platform::INVALID_HANDLE;
    int err = platform::INVALID_HANDLE;
    process_record* child = spawn_process(args, nullptr, &out, &err);
    EXPECT_NE(child, nullptr);
    if (child == nullptr)
    {
        return result;
    }
    result.code = wait_for_exit(child);
    std::vector<char> buffer(buffer_size);
    result.out_read = read_pipe(buffer.data(), buffer.size(), out, &result.out_remaining);
    result.out = buffer.data();
    size_t err_remaining = 0;
    result.err_read = read_pipe(buffer.data(), buffer.size(), err, &err_remaining);
    result.err = buffer.data();
    close_process(child);
    handle_close(out);
    handle_close(err);
    return result;
}

TEST(Spawn, ChildFillingItsPipeNeitherHangsNorLosesItsExitCode)
{
    // A MiB is far more than a pipe holds: without draining, the child would block for ever.
    args_of child({"sh", "-c", "head -c 1048576 /dev/zero | tr '\\000' a; printf done >&2; exit 3"});
    finished_child done = run_child(child.args);
    EXPECT_EQ(done.code, 3u);
    EXPECT_TRUE(done.out_read);
    EXPECT_EQ(done.out, std::string(CAPTURE_SIZE, 'a'));
    EXPECT_EQ(done.out_remaining, 0u);
    EXPECT_EQ(done.err, "done");
}

TEST(Spawn, ReadsWhatTheChildPrintedBoundedByTheBuffer)
{
    struct
    {
        const char* script;
        size_t buffer_size;
        const char* out;
        size_t remaining;
        const char* err;
    } cases[] = {
        {"true", 64, "", 0, ""},
        {"printf 'hello world'; printf oops >&2", 64, "hello world", 0, "oops"},
        // Only size - 1 bytes fit; the rest is still waiting and counted.
        {"printf 'hello world'", 6, "hello", 6, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        args_of child({"sh", "-c", c.script});
        finished_child done = run_child(child.args, c.buffer_size);
        EXPECT_EQ(done.code, 0u);
        EXPECT_TRUE(done.out_read);
        EXPECT_TRUE(done.err_read);
        EXPECT_EQ(done.out, c.out);
        EXPECT_EQ(done.out_remaining, c.remaining);
        EXPECT_EQ(done.err, c.err);
    }
}

TEST(Spawn, ArgumentsReachTheChildUnsplitAndUninterpreted)
{
    // No shell is between us and the child: each entry arrives as one argument, as it is.
    args_of child({"printf", "[%s]", "a b", "\"q\"", "$HOME", "*", "x;y"});
    EXPECT_EQ(run_child(child.args).out, "[a b][\"q\"][$HOME][*][x;y]");
}

TEST(Spawn, MissingProgramAnswersNullQuietlyAndLeaksNothing)
{
    report_capture reports;
    std::set<std::string> before = open_handles("/proc/self/fd");
    args_of child({"ylib-test-no-such-program"});
    int in = 0;
    int out = 0;
    int err = 0;
    EXPECT_EQ(spawn_process(child.args, &in, &out, &err), nullptr);
    // The ends handed out stay the caller's; everything else is closed again.
    handle_close(in);
    handle_close(out);
    handle_close(err);
    EXPECT_EQ(spawn_process(child.args, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(open_handles("/proc/self/fd"), before);
    EXPECT_EQ(Process_pool.in_use(), 0);
    EXPECT_EQ(reports.text(), "");
}

TEST(Spawn, ChildInheritsNoPipeEndOfOurs)
{
    // An unrelated pipe of ours, and the spawn's own ends other than the child's three streams,
    // must not reach the child. (Descriptors this test process inherited itself may pass on.)
    pipe_pair unrelated = create_output_pipe();
    int in = platform::INVALID_HANDLE;
    int out = platform::INVALID_HANDLE;
    // The child says when it runs (exec closes descriptors only after it lets the parent go on),
    // then waits for the end of its input.
    args_of child({"sh", "-c", "echo ready; cat"});
    process_record* record = spawn_process(child.args, &in, &out, nullptr);
    ASSERT_NE(record, nullptr);
    char ready[8] = {};
    EXPECT_EQ(platform::handle_read(out, ready, 6), 6);
    std::set<std::string> child_handles = open_handles("/proc/" + std::to_string(record->process) + "/fd");
    std::vector<int> ours = {unrelated.read_end,         unrelated.write_end,
                             record->child_stdin_read,   record->parent_stdin_write,
                             record->parent_stdout_read, record->child_stdout_write,
                             record->parent_stderr_read, record->child_stderr_write};
    handle_close(in); // end of input: cat ends
    EXPECT_EQ(wait_for_exit(record), 0u);
    close_process(record);
    handle_close(out);
    handle_close(unrelated.read_end);
    handle_close(unrelated.write_end);
    for (const char* stream : {"0", "1", "2"})
    {
        EXPECT_EQ(child_handles.count(stream), 1u) << stream;
    }
    for (int handle : ours)
    {
        EXPECT_GT(handle, 2);
        EXPECT_EQ(child_handles.count(std::to_string(handle)), 0u) << handle;
    }
}

TEST(Spawn, ThirtyFirstChildIsRefusedUntilOneIsClosed)
{
    struct running
    {
        process_record* record;
        int in;
    };
    std::vector<running> children;
    args_of child({"cat"});
    for (int i = 0; i < PROCESS_POOL_SIZE; ++i)
    {
        running r{nullptr, platform::INVALID_HANDLE};
        r.record = spawn_process(child.args, &r.in, nullptr, nullptr);
        ASSERT_NE(r.record, nullptr) << "child " << i;
        children.push_back(r);
    }
    int in = platform::INVALID_HANDLE;
    EXPECT_EQ(spawn_process(child.args, &in, nullptr, nullptr), nullptr);
    handle_close(in);

    for (running& r : children)
    {
        handle_close(r.in);
        EXPECT_EQ(wait_for_exit(r.record), 0u);
        close_process(r.record);
    }
    EXPECT_EQ(Process_pool.in_use(), 0);
    args_of again({"true"});
    EXPECT_EQ(run_child(again.args).code, 0u);
}

TEST(Spawn, WaitingTwiceAnswersTheSameCodeWithoutAskingForAReusedId)
{
    args_of child({"sh", "-c", "exit 7"});
    process_record* record = spawn_process(child.args, nullptr, nullptr, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(wait_for_exit(record), 7u);
    EXPECT_EQ(wait_for_exit(record), 7u);
    close_process(record);
}

TEST(Spawn, CreateProcessRunsInTheGivenFolderWithTheGivenHandles)
{
    std::string folder = std::filesystem::canonical(YLIB_TEST_DIR).string();
    pipe_pair out = create_output_pipe();
    args_of child({"pwd"});
    process_record* record = create_process(child.args, platform::INVALID_HANDLE, out.write_end,
                                            platform::INVALID_HANDLE, 0, folder.c_str());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(wait_for_exit(record), 0u);
    close_process(record);
    char text[512];
    EXPECT_TRUE(read_pipe(text, sizeof(text), out.read_end, nullptr));
    EXPECT_EQ(std::string(text), folder + "\n");

    EXPECT_EQ(create_process(child.args, platform::INVALID_HANDLE, out.write_end, platform::INVALID_HANDLE, 0,
                             "/ylib-test-no-such-folder"),
              nullptr);
    handle_close(out.read_end);
    handle_close(out.write_end);
    EXPECT_EQ(Process_pool.in_use(), 0);
}

TEST(Spawn, NoPipeLeftIsReportedAndTheSpawnGoesOn)
{
    report_capture reports;
    // Let no new descriptor be made: the lowest free number becomes the limit.
    pipe_pair probe = create_output_pipe();
    handle_close(probe.read_end);
    handle_close(probe.write_end);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(probe.read_end);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);

    int in = 0;
    int out = 0;
    int err = 0;
    args_of child({"true"});
    process_record* record = spawn_process(child.args, &in, &out, &err);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_EQ(in, platform::INVALID_HANDLE);
    EXPECT_EQ(out, platform::INVALID_HANDLE);
    EXPECT_EQ(err, platform::INVALID_HANDLE);
    if (record != nullptr)
    {
        wait_for_exit(record);
        close_process(record);
    }
    EXPECT_EQ(reports.text(), "os/spawn(97): Failed to create input pipe!\n"
                              "os/spawn(58): Failed to create output pipe!\n"
                              "os/spawn(58): Failed to create output pipe!\n");
    EXPECT_EQ(Process_pool.in_use(), 0);
}

TEST(Spawn, ThreadsSpawnAtTheSameTime)
{
    // Takes and returns of records race here; each child must still get its own record.
    std::vector<std::thread> threads;
    std::vector<int> failures(6, 0);
    for (size_t t = 0; t < failures.size(); ++t)
    {
        threads.emplace_back(
            [&failures, t]
            {
                std::string word = "child" + std::to_string(t);
                args_of child({"printf", "%s", word.c_str()});
                for (int i = 0; i < 10; ++i)
                {
                    if (run_child(child.args).out != word)
                    {
                        ++failures[t];
                    }
                }
            });
    }
    for (std::thread& t : threads)
    {
        t.join();
    }
    EXPECT_EQ(failures, std::vector<int>(failures.size(), 0));
    EXPECT_EQ(Process_pool.in_use(), 0);
}

// A child that reads its standard input finds it at its end unless the caller hands it input,
// so it can never wait for input nobody will give.
TEST(Spawn, StandardInputIsEmptyUnlessTheCallerWritesIt)
{
    args_of reader({"sh", "-c", "cat; echo end"});
    finished_child done = run_child(reader.args);
    EXPECT_EQ(done.code, 0u);
    EXPECT_EQ(done.out, "end\n");

    int in = platform::INVALID_HANDLE;
    int out = platform::INVALID_HANDLE;
    process_record* record = spawn_process(reader.args, &in, &out, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(platform::handle_write(in, "given ", 6), 6);
    handle_close(in);
    EXPECT_EQ(wait_for_exit(record), 0u);
    char text[64];
    EXPECT_TRUE(read_pipe(text, sizeof text, out, nullptr));
    EXPECT_EQ(std::string(text), "given end\n");
    close_process(record);
    handle_close(out);
}

// What the parent ignores or blocks is no business of the child: it starts with every signal at
// its default and none blocked.
TEST(Spawn, ChildrenStartWithDefaultSignalsAndAnEmptyMask)
{
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigset_t saved_mask;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &saved_mask), 0);
    auto saved_pipe = std::signal(SIGPIPE, SIG_IGN);
    auto saved_xfsz = std::signal(SIGXFSZ, SIG_IGN);
    args_of child({"grep", "-E", "^Sig(Blk|Ign):", "/proc/self/status"});
    finished_child done = run_child(child.args);
    std::signal(SIGXFSZ, saved_xfsz);
    std::signal(SIGPIPE, saved_pipe);
    ::pthread_sigmask(SIG_SETMASK, &saved_mask, nullptr);
    EXPECT_EQ(done.code, 0u);
    unsigned long long blocked_bits = ~0ull;
    unsigned long long ignored_bits = ~0ull;
    ASSERT_EQ(std::sscanf(done.out.c_str(), "SigBlk:\t%llx\nSigIgn:\t%llx", &blocked_bits, &ignored_bits), 2)
        << done.out;
    EXPECT_EQ(blocked_bits, 0ull);
    // Signals 32 and 33 are the C library's own (thread cancellation, set-id broadcasts): it
    // keeps them from user code, and the system's spawn leaves them ignored until the program
    // takes them over.
    const unsigned long long library_signals = (1ull << 31) | (1ull << 32);
    EXPECT_EQ(ignored_bits & ~library_signals, 0ull) << done.out;
}

// With SIGCHLD ignored the system reaps children itself and their status is lost: that must
// never read as a success.
TEST(Spawn, AnExitStatusThatCannotBeReadIsNoSuccess)
{
    auto saved = std::signal(SIGCHLD, SIG_IGN);
    args_of child({"true"});
    finished_child done = run_child(child.args);
    std::signal(SIGCHLD, saved);
    EXPECT_EQ(done.code, EXIT_CODE_UNKNOWN);
}

TEST(Spawn, ABoundedWaitStopsAChildThatOutlivesIt)
{
    args_of sleeper({"sleep", "60"});
    process_record* record = spawn_process(sleeper.args, nullptr, nullptr, nullptr);
    ASSERT_NE(record, nullptr);
    int process = record->process;
    EXPECT_EQ(wait_for_exit_within(record, 100), EXIT_CODE_TIMED_OUT);
    EXPECT_EQ(wait_for_exit(record), EXIT_CODE_TIMED_OUT) << "asking again answers the same";
    EXPECT_NE(::kill(process, 0), 0) << "the child was ended and reaped";
    close_process(record);

    args_of quick({"sh", "-c", "exit 4"});
    record = spawn_process(quick.args, nullptr, nullptr, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(wait_for_exit_within(record, 60000), 4u);
    close_process(record);
    EXPECT_EQ(Process_pool.in_use(), 0);
}

// Runs body in a child process that must end within the seconds given: a wait that hangs fails
// the test instead of stalling the run.
::testing::AssertionResult ends_within(int seconds, void (*body)())
{
    pid_t runner = ::fork();
    if (runner == 0)
    {
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    for (int waited = 0; waited < seconds * 100; ++waited)
    {
        int status = 0;
        if (::waitpid(runner, &status, WNOHANG) == runner)
        {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0
                       ? ::testing::AssertionSuccess()
                       : ::testing::AssertionFailure() << "the runner failed (status " << status << ")";
        }
        ::usleep(10000);
    }
    ::kill(runner, SIGKILL);
    ::waitpid(runner, nullptr, 0);
    return ::testing::AssertionFailure() << "still waiting after " << seconds << " seconds";
}

// Ten clients stopped at a bound while what they started keeps both pipes full.
void stop_flooding_clients()
{
    for (int run = 0; run < 10; ++run)
    {
        args_of flood({"sh", "-c", "yes >&2 & yes & yes & exec yes"});
        int out = platform::INVALID_HANDLE;
        int err = platform::INVALID_HANDLE;
        process_record* record = spawn_process(flood.args, nullptr, &out, &err);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(wait_for_exit_within(record, 200), EXIT_CODE_TIMED_OUT);
        for (int end : {out, err})
        {
            char text[CAPTURE_SIZE + 1];
            size_t remaining = 1;
            EXPECT_TRUE(read_pipe(text, sizeof text, end, &remaining));
            std::string taken = text;
            std::string lines;
            while (lines.size() < taken.size())
            {
                lines += "y\n";
            }
            EXPECT_EQ(taken, lines.substr(0, taken.size())) << "what the clients printed, nothing else";
            EXPECT_EQ(remaining, 0u) << "only what was kept is handed on";
        }
        close_process(record);
        handle_close(out);
        handle_close(err);
    }
}

// Neither taking the output nor handing it to read_pipe may wait on pipes that processes the
// stopped client started keep full.
TEST(Spawn, ABoundedWaitEndsWhileWhatTheChildStartedKeepsItsPipesFull)
{
    EXPECT_TRUE(ends_within(30, stop_flooding_clients));
}

// True once the process is gone or only waits to be reaped by whoever inherited it.
bool has_ended(long process)
{
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
    {
        return true;
    }
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST(Spawn, ABoundedWaitStopsWhatTheChildStartedToo)
{
    args_of parent({"sh", "-c", "sleep 1000 & echo $!; wait"});
    int out = platform::INVALID_HANDLE;
    process_record* record = spawn_process(parent.args, nullptr, &out, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(wait_for_exit_within(record, 300), EXIT_CODE_TIMED_OUT);
    char text[64];
    EXPECT_TRUE(read_pipe(text, sizeof text, out, nullptr));
    close_process(record);
    handle_close(out);
    long sleeper = std::atol(text);
    ASSERT_GT(sleeper, 0) << "the child printed '" << text << "'";
    bool ended = false;
    for (int waited = 0; waited < 500 && !ended; ++waited)
    {
        ended = has_ended(sleeper);
        ::usleep(10000);
    }
    EXPECT_TRUE(ended) << "the client's own child " << sleeper << " still runs";
    if (!ended)
    {
        ::kill(static_cast<pid_t>(sleeper), SIGKILL);
    }
}

// Each client leads a process group of its own, which the terminal's Ctrl-C never reaches: the
// tool that is interrupted must end the clients it runs, and what they started, on its way out.
// The tool is a forked child, waited for by its id (a death test would wait for its output pipe,
// which the client's own child inherits).
TEST(Spawn, AnInterruptedToolEndsTheClientsItRunsFirst)
{
    platform::pipe_ends told;
    ASSERT_TRUE(platform::pipe_create(&told));
    pid_t tool = ::fork();
    ASSERT_GE(tool, 0);
    if (tool == 0)
    {
        platform::tool_signals_init();
        args_of parent({"sh", "-c", "sleep 1000 & echo $!; wait"});
        int out = platform::INVALID_HANDLE;
        if (spawn_process(parent.args, nullptr, &out, nullptr) == nullptr)
        {
            std::_Exit(3);
        }
        char text[64] = {};
        size_t used = 0;
        while (used + 1 < sizeof text && std::strchr(text, '\n') == nullptr)
        {
            long n = platform::handle_read(out, text + used, sizeof text - 1 - used);
            if (n <= 0)
            {
                std::_Exit(4);
            }
            used += static_cast<size_t>(n);
        }
        platform::handle_write(told.write_end, text, used);
        std::raise(SIGINT);
        std::_Exit(5); // not reached: the interrupt ends the tool
    }
    handle_close(told.write_end);
    int status = 0;
    ASSERT_EQ(::waitpid(tool, &status, 0), tool);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
    char text[64] = {};
    platform::handle_read(told.read_end, text, sizeof text - 1);
    handle_close(told.read_end);
    long sleeper = std::atol(text);
    ASSERT_GT(sleeper, 0) << "the tool told '" << text << "'";
    bool ended = false;
    for (int waited = 0; waited < 500 && !ended; ++waited)
    {
        ended = has_ended(sleeper);
        ::usleep(10000);
    }
    EXPECT_TRUE(ended) << "the client's own child " << sleeper << " outlived the interrupted tool";
    if (!ended)
    {
        ::kill(static_cast<pid_t>(sleeper), SIGKILL);
    }
}

// A tool started with interrupts ignored (nohup, a background job) keeps them ignored.
TEST(SpawnDeathTest, AnIgnoredInterruptStaysIgnored)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGINT, SIG_IGN);
            platform::tool_signals_init();
            std::raise(SIGINT);
            struct sigaction now
            {
            };
            ::sigaction(SIGINT, nullptr, &now);
            std::_Exit(now.sa_handler == SIG_IGN ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ProcessPool, RecordsComeBackAndAreTakenAgain)
{
    process_record* first = Process_pool.take();
    process_record* second = Process_pool.take();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(Process_pool.in_use(), 2);
    Process_pool.give_back(first);
    Process_pool.give_back(first); // not in use any more: left alone
    EXPECT_EQ(Process_pool.in_use(), 1);
    EXPECT_EQ(Process_pool.take(), first); // the free list hands out its head
    Process_pool.give_back(second);
    Process_pool.give_back(first);
    EXPECT_EQ(Process_pool.in_use(), 0);
}

} // namespace
