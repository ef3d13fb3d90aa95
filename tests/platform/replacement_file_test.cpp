// Files replaced whole: the new bytes appear at once, or the old file stays byte for byte.
#include "platform/replacement_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

std::string read_all(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_all(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

mode_t mode_of(const fs::path& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Both ways a new file is made: unnamed until the commit, or hidden-named from the start.
class replacement_file_test : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        platform::replacement_file_force_hidden_names(GetParam());
        // Cases of one program may run in parallel processes: the process id keeps them apart.
        static int made = 0;
        folder_ = fs::temp_directory_path() /
                  ("replacement_file_" + std::to_string(::getpid()) + "_" + std::to_string(++made));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        target_ = folder_ / "car.cvtf_pc";
    }
    void TearDown() override
    {
        platform::replacement_file_force_hidden_names(false);
        fs::remove_all(folder_);
    }

    // Only the named files are left in the folder: no hidden file survives.
    void expect_folder_holds(std::initializer_list<std::string> names)
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_))
        {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        std::vector<std::string> wanted(names);
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(found, wanted);
    }

    fs::path folder_;
    fs::path target_;
};

TEST_P(replacement_file_test, NewAndExistingTargetsGetTheWholeNewBytesAndKeepTheOldMode)
{
    // A new file, written in pieces.
    platform::replacement_file out;
    ASSERT_TRUE(out.open(target_.c_str())) << out.error();
    EXPECT_TRUE(out.write("head-", 5));
    EXPECT_TRUE(out.write("body", 4));
    EXPECT_FALSE(fs::exists(target_)) << "nothing shows before the commit";
    // An unnamed file has no name at all yet; a hidden one is the folder's only entry.
    size_t entries =
        static_cast<size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    EXPECT_EQ(entries, GetParam() ? 1u : 0u);
    ASSERT_TRUE(out.commit()) << out.error();
    EXPECT_FALSE(out.is_open());
    EXPECT_EQ(read_all(target_), "head-body");
    mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mode_of(target_), 0666 & ~mask);

    // An existing file with an unusual mode: replaced, mode kept; a reader that held the old
    // file open still reads the old bytes.
    ::chmod(target_.c_str(), 0750);
    std::ifstream reader(target_, std::ios::binary);
    int error = -1;
    ASSERT_TRUE(platform::replace_file(target_.c_str(), "second", 6, &error));
    EXPECT_EQ(error, -1) << "a success leaves the error alone";
    EXPECT_EQ(read_all(target_), "second");
    EXPECT_EQ(mode_of(target_), 0750u);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), std::istreambuf_iterator<char>()),
              "head-body");

    // An empty file is a file too.
    ASSERT_TRUE(platform::replace_file(target_.c_str(), "", 0, nullptr));
    EXPECT_EQ(read_all(target_), "");
    expect_folder_holds({"car.cvtf_pc"});
}

TEST_P(replacement_file_test, DataStyleNamesAndLinksReachTheFileTheyName)
{
    fs::create_directories(folder_ / "sub");
    std::string windows_style = (folder_ / "sub").string() + "\\car.cvtf_pc";
    ASSERT_TRUE(platform::replace_file(windows_style.c_str(), "abc", 3, nullptr));
    EXPECT_EQ(read_all(folder_ / "sub" / "car.cvtf_pc"), "abc");

    // Through a link: the file it names gets the bytes, the link stays a link.
    fs::create_symlink(folder_ / "sub" / "car.cvtf_pc", target_);
    ASSERT_TRUE(platform::replace_file(target_.c_str(), "xyz", 3, nullptr));
    EXPECT_TRUE(fs::is_symlink(target_));
    EXPECT_EQ(read_all(folder_ / "sub" / "car.cvtf_pc"), "xyz");
}

TEST_P(replacement_file_test, RefusalsAtOpenNameTheReasonAndTouchNothing)
{
    write_all(target_, "checked in");
    ::chmod(target_.c_str(), 0444);
    fs::create_directories(folder_ / "folder.cvtf_pc");
    ASSERT_EQ(::mkfifo((folder_ / "pipe.cvtf_pc").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", folder_ / "null.cvtf_pc");
    struct case_t
    {
        fs::path path;
        int error;
    } const cases[] = {
        {target_, EACCES},                                // not checked out: no write bit, even for root
        {folder_ / "folder.cvtf_pc", EISDIR},             // a folder of that name
        {folder_ / "pipe.cvtf_pc", EPERM},                // never replaced by a file
        {folder_ / "null.cvtf_pc", EPERM},                // a link to a device: neither
        {folder_ / "missing" / "car.cvtf_pc", ENOENT},    // no such folder
        {fs::path(""), ENOENT},                           // no name
        {fs::path(std::string(5000, 'a')), ENAMETOOLONG}, // never cut into another name
    };
    for (const case_t& c : cases)
    {
        platform::replacement_file out;
        EXPECT_FALSE(out.open(c.path.c_str())) << c.path;
        EXPECT_EQ(out.error(), c.error) << c.path;
        EXPECT_FALSE(out.is_open());
        EXPECT_FALSE(out.write("x", 1)) << "a refused file takes no bytes";
        EXPECT_FALSE(out.commit());
        EXPECT_EQ(out.error(), c.error) << "the first reason is kept";
    }
    EXPECT_EQ(read_all(target_), "checked in");
    EXPECT_EQ(mode_of(target_), 0444u);
    EXPECT_TRUE(fs::is_fifo(folder_ / "pipe.cvtf_pc"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    expect_folder_holds({"car.cvtf_pc", "folder.cvtf_pc", "pipe.cvtf_pc", "null.cvtf_pc"});
}

TEST_P(replacement_file_test, AnAbandonedOrDestroyedFileLeavesTheOldOne)
{
    write_all(target_, "previous");
    {
        platform::replacement_file out;
        ASSERT_TRUE(out.open(target_.c_str()));
        ASSERT_TRUE(out.write("partial", 7));
        out.abandon();
        EXPECT_FALSE(out.commit());
    }
    {
        platform::replacement_file out;
        ASSERT_TRUE(out.open(target_.c_str()));
        ASSERT_TRUE(out.write("partial", 7));
    } // never committed
    EXPECT_EQ(read_all(target_), "previous");
    expect_folder_holds({"car.cvtf_pc"});
}

// The file size limit stands in for a full disk: the write that crosses it fails with the
// system's reason (with SIGXFSZ ignored, as the tools run), and the commit then refuses.
TEST_P(replacement_file_test, AFailedWriteNeverReachesTheTarget)
{
    write_all(target_, std::string(100, 'p'));
    struct rlimit old_limit;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {4096, old_limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    platform::replacement_file out;
    bool opened = out.open(target_.c_str());
    bool wrote = opened && out.write(std::string(8192, 'n').data(), 8192);
    bool wrote_after = out.write("more", 4);
    int write_error = out.error();
    bool committed = out.commit();
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    ASSERT_TRUE(opened);
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(wrote_after);
    EXPECT_EQ(write_error, EFBIG);
    EXPECT_FALSE(committed);
    EXPECT_EQ(out.error(), EFBIG);
    EXPECT_EQ(read_all(target_), std::string(100, 'p'));
    expect_folder_holds({"car.cvtf_pc"});
}

// Names near and at the system's limit of 255 bytes: the hidden name the new file has first must
// still fit, for a new target and for one that is replaced.
TEST_P(replacement_file_test, NamesUpToTheSystemsLimitAreWrittenAndReplaced)
{
    for (size_t length : {240u, 255u})
    {
        const fs::path target = folder_ / (std::string(length - 8, 'n') + ".cvtf_pc");
        ASSERT_EQ(target.filename().string().size(), length);
        for (const char* bytes : {"first", "second"})
        {
            int error = 0;
            EXPECT_TRUE(platform::replace_file(target.c_str(), bytes, std::strlen(bytes), &error))
                << length << ": " << std::strerror(error);
            EXPECT_EQ(read_all(target), bytes);
        }
        fs::remove(target);
    }
    expect_folder_holds({});
}

// From here on every close of this process fails with EIO, as a file system that reports a lost
// write only at the close does. False when the system refuses the filter.
bool make_every_close_fail()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

// Every byte was written, and then the close fails: that file must never take the target's place.
TEST_P(replacement_file_test, AFileWhoseCloseFailsNeverReplacesTheTarget)
{
    write_all(target_, "old");
    pid_t writer = ::fork();
    if (writer == 0)
    {
        platform::replacement_file out;
        if (!out.open(target_.c_str()) || !out.write("new", 3))
        {
            ::_exit(1);
        }
        if (!make_every_close_fail())
        {
            ::_exit(77);
        }
        bool committed = out.commit();
        ::_exit(committed ? 2 : out.error() == EIO ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
    {
        GTEST_SKIP() << "this system refuses a seccomp filter, which makes the close fail";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: open or write failed, 2: committed, 3: another reason than EIO";
    EXPECT_EQ(read_all(target_), "old");
    expect_folder_holds({"car.cvtf_pc"});
}

// The hidden files in the folder.
std::vector<fs::path> hidden_files(const fs::path& folder)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
    {
        if (entry.path().filename().string()[0] == '.')
        {
            found.push_back(entry.path());
        }
    }
    return found;
}

void make_old(const fs::path& path, std::chrono::seconds age = std::chrono::hours(2))
{
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

// A run killed after its file got its hidden name leaves that file; a later replacement in the
// folder removes it once it is older than a run could take, and never the file of a writer that
// is still at work, nor a file that only looks alike.
TEST_P(replacement_file_test, LeftoversOfKilledRunsAreRemovedByALaterRun)
{
    write_all(target_, "old");
    pid_t writer = ::fork();
    if (writer == 0)
    {
        platform::replacement_file out;
        // An unnamed file gets its name just before the rename: the kill comes in between.
        bool ready = out.open(target_.c_str()) && out.write("cut", 3) && (GetParam() || out.prepare());
        ::raise(ready ? SIGKILL : SIGTERM);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::vector<fs::path> left = hidden_files(folder_);
    ASSERT_EQ(left.size(), 1u) << "the killed run left its file";
    const std::string leftover = left[0].filename().string();
    EXPECT_EQ(leftover.rfind(".car.cvtf_pc.", 0), 0u) << leftover;

    // Files that only look alike, and the file of a writer at work, all as old.
    const std::string lookalikes[] = {".car.cvtf_pc.notes.tmp", ".bus.cvtf_pc.0.tmp", "car.cvtf_pc.0.tmp"};
    for (const std::string& name : lookalikes)
    {
        write_all(folder_ / name, "keep");
        make_old(folder_ / name);
    }
    platform::replacement_file_force_hidden_names(true);
    platform::replacement_file busy;
    ASSERT_TRUE(busy.open(target_.c_str()));
    ASSERT_TRUE(busy.write("busy", 4));
    platform::replacement_file_force_hidden_names(GetParam());
    std::string busy_name;
    for (const fs::path& path : hidden_files(folder_))
    {
        std::string name = path.filename().string();
        if (name != leftover && name.rfind(".car.cvtf_pc.", 0) == 0 && name != lookalikes[0])
        {
            busy_name = name;
        }
    }
    ASSERT_FALSE(busy_name.empty());
    make_old(folder_ / busy_name);
    // An old leftover at a slot no writer needs now goes at the next rename all the same.
    write_all(folder_ / ".car.cvtf_pc.5.tmp", "left");
    make_old(folder_ / ".car.cvtf_pc.5.tmp");
    // One a minute short of the age may still be a slow run's file: it stays.
    const std::string young = ".car.cvtf_pc.6.tmp";
    write_all(folder_ / young, "young");
    make_old(folder_ / young, std::chrono::seconds(platform::REPLACEMENT_LEFTOVER_AGE_SECONDS - 60));

    // Fresh, the leftover may still be a run at work: it stays.
    ASSERT_TRUE(platform::replace_file(target_.c_str(), "new", 3, nullptr));
    EXPECT_TRUE(fs::exists(folder_ / leftover));
    EXPECT_FALSE(fs::exists(folder_ / ".car.cvtf_pc.5.tmp"));
    make_old(folder_ / leftover);
    ASSERT_TRUE(platform::replace_file(target_.c_str(), "newer", 5, nullptr));
    EXPECT_EQ(read_all(target_), "newer");
    expect_folder_holds({"car.cvtf_pc", busy_name, young, lookalikes[0], lookalikes[1], lookalikes[2]});
    ASSERT_TRUE(busy.commit()) << "the busy writer was left alone";
    EXPECT_EQ(read_all(target_), "busy");
}

// More writers of one target at once than it has hidden names: a writer that finds every name
// held waits for one to come free (the others hold theirs only until their rename) instead of
// failing the run.
TEST_P(replacement_file_test, AWriterBeyondTheHiddenNamesWaitsForOneToComeFree)
{
    std::vector<std::unique_ptr<platform::replacement_file>> holders;
    for (int i = 0; i < platform::REPLACEMENT_HIDDEN_SLOTS; ++i)
    {
        holders.push_back(std::make_unique<platform::replacement_file>());
        ASSERT_TRUE(holders.back()->open(target_.c_str()) && holders.back()->write("held", 4) &&
                    holders.back()->prepare())
            << i;
    }
    std::thread frees_one(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_TRUE(holders[0]->commit());
        });
    platform::replacement_file late;
    bool ready = late.open(target_.c_str()) && late.write("late", 4) && late.prepare();
    frees_one.join();
    ASSERT_TRUE(ready) << std::strerror(late.error());
    for (size_t i = 1; i < holders.size(); ++i)
    {
        EXPECT_TRUE(holders[i]->commit()) << i;
    }
    ASSERT_TRUE(late.commit());
    EXPECT_EQ(read_all(target_), "late");
    expect_folder_holds({"car.cvtf_pc"});
}

INSTANTIATE_TEST_SUITE_P(ways, replacement_file_test, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& way)
                         { return way.param ? "hidden_name" : "unnamed"; });

} // namespace
