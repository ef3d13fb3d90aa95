// Writes that cannot complete: the run fails with the system's reason, and the previous target
// stays byte for byte (or no target appears), with nothing left beside it.
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sched.h>
#include <sys/mount.h>

namespace
{

namespace fs = std::filesystem;

const std::string PREVIOUS = "the previous target";

// One way for a write to fail, with the exact messages it must end in. The test writes the
// previous target first, then calls prepare, then starts the tool under the size limit.
struct interrupted_row
{
    const char* what;
    // Prepares out/ (the previous target is written before); answers a reason to skip, or "".
    std::function<std::string(const fs::path& out)> prepare;
    // Also picks the final check: true compares the old bytes, false requires that no target
    // exists.
    bool previous_target;
    // Becomes the soft RLIMIT_FSIZE of the child alone. The limit holds for each file the child
    // writes, the captured output included, so the run's messages must stay below it too.
    rlim_t file_size_limit;
    std::vector<std::string> messages; // after "molvar: Writing out target ..."
};

void PrintTo(const interrupted_row& row, std::ostream* out)
{
    *out << row.what;
}

// A small file system of our own, filled up: mounted in a mount namespace of this test process
// only, so no other process ever sees it and it goes away with the process.
std::string mount_full_tmpfs(const fs::path& out)
{
    // The order matters: the namespace is split off first, then its mounts are made private so
    // that the tmpfs does not propagate back to the parent namespace. The || chain stops at the
    // first failure, so errno still belongs to that call. The tool, forked later, inherits the
    // namespace and sees the mount.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=64k") != 0)
    {
        return std::string("no private tmpfs can be mounted here: ") + std::strerror(errno);
    }
    // The mount hides the target the test wrote into out/, so it is written again here, before the
    // filler takes the space.
    write_all(out / "coupe.cvtf_pc", PREVIOUS);
    FILE* filler = std::fopen((out / "filler").c_str(), "wb");
    std::string block(4096, 'f');
    // Flushing after each block sends it to the kernel at once, so a full file system ends the
    // loop here. With 4096-byte pages, 64k is 16 pages: one holds the target and 15 filler blocks
    // fit.
    while (filler != nullptr && std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0)
    {
    }
    if (filler != nullptr)
    {
        std::fclose(filler);
    }
    return "";
}

class interrupted_writes : public ::testing::TestWithParam<interrupted_row>
{
protected:
    void SetUp() override
    {
        static int made = 0;
        folder_ = fs::temp_directory_path() /
                  ("molvar_interrupted_" + std::to_string(::getpid()) + "_" + std::to_string(++made));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "out");
    }
    // The mount has to go first, because a folder that is still a mount point cannot be removed.
    // Where nothing is mounted the call fails and its result is ignored.
    void TearDown() override
    {
        ::umount2((folder_ / "out").c_str(), MNT_DETACH); // when a row mounted one
        fs::remove_all(folder_);
    }

    fs::path folder_;
};

TEST_P(interrupted_writes, FailWithTheReasonAndLeaveThePreviousTarget)
{
    const interrupted_row& row = GetParam();
    const fs::path out = folder_ / "out";
    if (row.previous_target)
    {
        write_all(out / "coupe.cvtf_pc", PREVIOUS);
    }
    // Rows without a preparation hold an empty std::function, which would throw if called.
    std::string skip = row.prepare ? row.prepare(out) : "";
    if (!skip.empty())
    {
        GTEST_SKIP() << skip;
    }
    // Listed after prepare, so the filler counts as present before the run. Both lists are sorted
    // because directory_iterator gives no fixed order.
    std::vector<std::string> before;
    for (const auto& entry : fs::directory_iterator(out))
    {
        before.push_back(entry.path().filename().string());
    }
    std::sort(before.begin(), before.end());

    const std::string tables = std::string(YLIB_TEST_SOURCE_ROOT) + "/examples/";
    run_setup setup;
    setup.environment.push_back({"YLIB_REGISTRY_FILE", (folder_ / "no_registry.reg").string()});
    setup.file_size_limit = row.file_size_limit;
    // The tool starts in folder_, so out/ and coupe.d are both relative to it.
    tool_run run = run_tool_with(YLIB_TOOL_MOLVAR,
                                 {"-working_dir", "out/", "-vehicle", "coupe", "-cust_table",
                                  tables + "coupe_customization.xtbl", "-variant_table",
                                  tables + "coupe_variants.xtbl", "-depfile", "coupe.d"},
                                 folder_, setup);

    // Status 1 means the tool ended by itself. A death by signal, such as SIGXFSZ at the size
    // limit, would give -1, and the deadline -2.
    EXPECT_EQ(run.status, 1);
    std::string expected = "ydir_restore: Ydir file 'ydir_pc' not found!.\n"
                           "molvar: Crunching customization table " +
                           tables +
                           "coupe_customization.xtbl.\n"
                           "molvar: Crunching variant table " +
                           tables +
                           "coupe_variants.xtbl.\n"
                           "molvar: Writing out target out/coupe.cvtf_pc.\n";
    for (const std::string& message : row.messages)
    {
        expected += message + "\n";
    }
    EXPECT_EQ(run.output, expected);
    if (row.previous_target)
    {
        EXPECT_EQ(read_all(out / "coupe.cvtf_pc"), PREVIOUS);
    }
    else
    {
        EXPECT_FALSE(fs::exists(out / "coupe.cvtf_pc"));
    }
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(out))
    {
        after.push_back(entry.path().filename().string());
    }
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "nothing new is left beside the target";
    EXPECT_FALSE(fs::exists(folder_ / "coupe.d")) << "a failed run writes no depfile";
}

const std::vector<std::string> TOO_LARGE = {"Error writing target file 'out/coupe.cvtf_pc'.",
                                            "File too large"};

INSTANTIATE_TEST_SUITE_P(
    rows, interrupted_writes,
    ::testing::Values(
        // The target is 2276 bytes.
        interrupted_row{"a file size limit cuts the write over a previous target", nullptr, true, 1024,
                        TOO_LARGE},
        interrupted_row{"a file size limit cuts the write of a new target", nullptr, false, 1024, TOO_LARGE},
        interrupted_row{"a full small file system",
                        mount_full_tmpfs,
                        true,
                        RLIM_INFINITY,
                        {"Error writing target file 'out/coupe.cvtf_pc'.", "No space left on device"}},
        interrupted_row{"a read-only target (not checked out)",
                        [](const fs::path& out)
                        {
                            // Only read bits remain on the file while its folder stays writable,
                            // so this row also shows that the target is not simply swapped for a
                            // new file.
                            fs::permissions(out / "coupe.cvtf_pc",
                                            fs::perms::owner_read | fs::perms::group_read);
                            return std::string();
                        },
                        true,
                        RLIM_INFINITY,
                        {"Error opening target file 'out/coupe.cvtf_pc'.", "Permission denied"}}),
    [](const ::testing::TestParamInfo<interrupted_row>& row) { return "row_" + std::to_string(row.index); });

} // namespace
