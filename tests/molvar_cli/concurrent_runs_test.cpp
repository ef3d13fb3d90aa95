// Many crunches at once, as a parallel build runs them.
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// A child that has been started but not yet waited for. Its process id has to go to wait_exit
// once, and its output file is complete only after that.
struct started
{
    pid_t pid;
    fs::path output;
};

// Starts molvar without waiting; its output goes to a file of its own.
started start_molvar(const fs::path& folder, const std::string& vehicle, const std::string& tag)
{
    started run{0, folder / ("run_" + tag + ".txt")};
    const std::string program = YLIB_TOOL_MOLVAR;
    const std::string tables = std::string(YLIB_TEST_SOURCE_ROOT) + "/examples/";
    std::vector<std::string> arguments = {program,
                                          "-working_dir",
                                          "out/",
                                          "-vehicle",
                                          vehicle,
                                          "-cust_table",
                                          tables + "coupe_customization.xtbl",
                                          "-variant_table",
                                          tables + "coupe_variants.xtbl"};
    std::vector<char*> argv;
    for (std::string& a : arguments)
    {
        // The pointers lead into the strings of arguments, so that vector must stay unchanged
        // until the child has been spawned. The list ends with a null pointer, as posix_spawn
        // requires.
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child changes to the folder before the program starts, so the relative "out/" lies in
    // the test folder while the directory of the test process stays as it is.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, run.output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order they were added. Standard error is joined after standard output
    // has been opened on the file; the other way round it would still go to the output of the test
    // process.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_EQ(posix_spawn(&run.pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// Waits for the child and thereby also removes its process entry. A child ended by a signal gives
// -1, which no check for exit 0 can mistake for success.
int wait_exit(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class concurrent_runs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("molvar_concurrent_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "out");
        // The target holds no vehicle name, so every crunch of these tables gives these bytes.
        started reference = start_molvar(folder_, "reference", "reference");
        ASSERT_EQ(wait_exit(reference.pid), 0) << read_all(reference.output);
        expected_ = read_all(folder_ / "out/reference.cvtf_pc");
        // A reference that is empty or very short would make the later comparisons worth little,
        // so the tests do not start with one.
        ASSERT_GT(expected_.size(), 48u);
    }

    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    std::string expected_;
};

TEST_F(concurrent_runs, TwoHundredDistinctVehiclesAtOnceAllSucceed)
{
    // All runs are started before the first wait, so that they overlap. The tag gives each its own
    // output file, and the vehicle name its own target.
    std::vector<started> runs;
    for (int i = 0; i < 200; ++i)
    {
        runs.push_back(start_molvar(folder_, "car" + std::to_string(i), std::to_string(i)));
    }
    for (size_t i = 0; i < runs.size(); ++i)
    {
        EXPECT_EQ(wait_exit(runs[i].pid), 0) << read_all(runs[i].output);
    }
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(read_all(folder_ / ("out/car" + std::to_string(i) + ".cvtf_pc")), expected_) << "car" << i;
    }
}

// Runs of one vehicle at once each write their own new file; the last one put in place wins. A
// reader beside them only ever sees a whole file: the previous one or a run's whole output.
TEST_F(concurrent_runs, FiftyRunsOfOneVehicleAllSucceedAndReadersSeeOnlyWholeFiles)
{
    const fs::path target = folder_ / "out/same.cvtf_pc";
    const std::string previous = "the previous target";
    // With a file already in place, the reader has a whole file to find from its first read on,
    // before any run has finished.
    write_all(target, previous);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::string torn_example;
    std::thread reader(
        [&]
        {
            while (!done.load())
            {
                std::string seen = read_all(target);
                ++reads;
                // The counter returns its old value, so only the first torn read is kept as the
                // example. The string needs no lock: only the reader thread writes it, and the
                // test looks at it after the join.
                if (seen != previous && seen != expected_ && torn.fetch_add(1) == 0)
                {
                    torn_example = seen;
                }
            }
        });
    std::vector<started> runs;
    for (int i = 0; i < 50; ++i)
    {
        runs.push_back(start_molvar(folder_, "same", std::to_string(i)));
    }
    for (started& run : runs)
    {
        EXPECT_EQ(wait_exit(run.pid), 0) << read_all(run.output);
    }
    // The reader is stopped only after the last child has ended, so it covers every replacement of
    // the target.
    done.store(true);
    reader.join();
    EXPECT_EQ(torn.load(), 0) << "a reader saw " << torn_example.size() << " bytes";
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(read_all(target), expected_);
    size_t entries =
        static_cast<size_t>(std::distance(fs::directory_iterator(folder_ / "out"), fs::directory_iterator()));
    EXPECT_EQ(entries, 2u) << "only the reference and the target: no new file is left behind";
}

} // namespace
