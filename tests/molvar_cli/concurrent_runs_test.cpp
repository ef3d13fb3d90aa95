// Many crunches at once, as a parallel build runs them.
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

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
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, run.output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    EXPECT_EQ(posix_spawn(&run.pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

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
        ASSERT_GT(expected_.size(), 48u);
    }

    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    std::string expected_;
};

TEST_F(concurrent_runs, TwoHundredDistinctVehiclesAtOnceAllSucceed)
{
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

TEST_F(concurrent_runs, TwoCrunchesOfOneVehicleNeverLeaveAMixedFile)
{
    int refused = 0;
    for (int round = 0; round < 25; ++round)
    {
        fs::remove(folder_ / "out/same.cvtf_pc");
        started first = start_molvar(folder_, "same", "a");
        started second = start_molvar(folder_, "same", "b");
        int codes[2] = {wait_exit(first.pid), wait_exit(second.pid)};
        for (int k = 0; k < 2; ++k)
        {
            const fs::path& output = k == 0 ? first.output : second.output;
            if (codes[k] != 0)
            {
                // The one that lost the race is refused at the open, before it writes anything.
                ++refused;
                EXPECT_EQ(codes[k], 1);
                EXPECT_NE(read_all(output).find("Error opening target file 'out/same.cvtf_pc'."),
                          std::string::npos)
                    << read_all(output);
            }
        }
        EXPECT_TRUE(codes[0] == 0 || codes[1] == 0) << "round " << round << ": one of the two must succeed";
        EXPECT_EQ(read_all(folder_ / "out/same.cvtf_pc"), expected_) << "round " << round;
    }
    std::printf("%d of 50 runs were refused because the other held the target\n", refused);
}

} // namespace
