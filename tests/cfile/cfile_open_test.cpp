/*
 * Checks how files are opened and closed: which modes and names are accepted, what a handle
 * records, and how the table of 64 handles behaves when it is full, shared by threads or shut
 * down. Disk and memory files draw on the same table. Several tests take all 64 handles at the end
 * to show that none was lost, so each test must close what it opens. The last one ends its process
 * on purpose and runs in a child.
 */
#include "cfile_fixture.h"

#include "platform/debug_output.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace
{

using cf_open_test = cfile_test;

struct mode_case
{
    const char* mode;
    bool opens;
};

TEST_F(cf_open_test, accepts_only_well_formed_mode_texts)
{
    // The file exists beforehand, so a refused open can only be due to the mode.
    scratch_dir::write("file.bin", "0123456789");
    // A valid mode is one of r, w and a, then b or t, then at most one e. "r" alone lacks the
    // second letter, "rbee" has one too many.
    const mode_case cases[] = {
        {"rb", true},   {"rt", true}, {"rbe", true}, {"wb", true},    {"ab", true},
        {"wt", true},   {"r", false}, {"rw", false}, {"xb", false},   {"rbx", false},
        {"rb+", false}, {"", false},  {"bb", false}, {"rbee", false},
    };
    for (const mode_case& c : cases)
    {
        cf_handle* file = cf_open("file.bin", c.mode, 0, false, -1);
        EXPECT_EQ(file != nullptr, c.opens) << c.mode;
        // Refused modes pass null here, which cf_close answers with false and no other effect.
        cf_close(file);
    }
}

TEST_F(cf_open_test, reading_needs_the_file_writing_creates_or_empties_it)
{
    EXPECT_EQ(cf_open("missing.bin", "rb", 0, false, -1), nullptr);

    cf_handle* created = cf_open("missing.bin", "wb", 0, false, -1);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(cf_write_text("hello", created));
    EXPECT_TRUE(cf_close(created));
    EXPECT_EQ(scratch_dir::read("missing.bin"), "hello");

    cf_handle* emptied = cf_open("missing.bin", "wb", 0, false, -1);
    ASSERT_NE(emptied, nullptr);
    // The old five bytes are gone as soon as the file is opened, before anything is written.
    EXPECT_EQ(cf_size(emptied), 0u);
    cf_close(emptied);
    EXPECT_EQ(scratch_dir::read("missing.bin"), "");
}

TEST_F(cf_open_test, append_starts_at_the_end_of_what_is_there)
{
    scratch_dir::write("log.txt", "abc");
    cf_handle* file = cf_open("log.txt", "ab", 0, false, -1);
    ASSERT_NE(file, nullptr);
    // Position and size both count the three bytes already there, so the next write goes behind
    // them.
    EXPECT_EQ(cf_tell(file), 3u);
    EXPECT_EQ(cf_size(file), 3u);
    EXPECT_TRUE(cf_write_text("de", file));
    cf_close(file);
    EXPECT_EQ(scratch_dir::read("log.txt"), "abcde");
}

TEST_F(cf_open_test, a_handle_remembers_where_and_how_it_was_found)
{
    scratch_dir::write("sub/car.xtbl", "12345");
    cf_handle* file = cf_open("sub\\car.xtbl", "rb", 2, false, -1);
    ASSERT_NE(file, nullptr);
    // The name is the last part alone, while the path stays as it was passed, backslash included.
    EXPECT_STREQ(file->name, "car.xtbl");
    EXPECT_STREQ(file->path, "sub\\car.xtbl");
    EXPECT_EQ(file->find_kind, CF_KIND_STANDARD);
    EXPECT_EQ(file->backend, CF_BACKEND_DISK);
    EXPECT_EQ(file->location, -1);
    EXPECT_EQ(file->size, 5u);
    EXPECT_EQ(file->mode, CF_MODE_READ);
    EXPECT_EQ(file->flags & CF_FLAG_SWAP, CF_FLAG_SWAP) << "platform 2 differs in byte order from pc";
    cf_close(file);
}

TEST_F(cf_open_test, a_long_file_name_part_keeps_its_first_64_characters)
{
    std::string part(80, 'n');
    for (size_t i = 0; i < part.size(); ++i)
    {
        // A repeating alphabet instead of one letter, so the comparison can tell the first 64
        // characters from any other 64.
        part[i] = static_cast<char>('a' + i % 26);
    }
    scratch_dir::write("d/" + part, "x");
    cf_handle* file = cf_open(("d\\" + part).c_str(), "rb", 0, false, -1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(file->name), part.substr(0, 64));
    cf_close(file);
}

TEST_F(cf_open_test, the_65th_open_handle_is_refused_until_one_is_closed)
{
    std::vector<cf_handle*> open;
    for (int i = 0; i < 64; ++i)
    {
        open.push_back(cf_open_memory(nullptr, 4, "wb", 0, nullptr));
        ASSERT_NE(open.back(), nullptr) << i;
    }
    scratch_dir::write("file.bin", "x");
    // The memory files have used up the table, so a disk file is refused too.
    EXPECT_EQ(cf_open("file.bin", "rb", 0, false, -1), nullptr);
    EXPECT_EQ(cf_open_memory(nullptr, 4, "wb", 0, nullptr), nullptr);
    // A single close is enough to make room for the next open.
    cf_close(open.back());
    open.pop_back();
    cf_handle* file = cf_open("file.bin", "rb", 0, false, -1);
    EXPECT_NE(file, nullptr);
    cf_close(file);
    for (cf_handle* handle : open)
    {
        cf_close(handle);
    }
}

// Eight threads hold at most two handles each, 16 of the 64, so an open that fails in the loop is
// not due to a full table.
TEST_F(cf_open_test, threads_share_the_handle_table_without_losing_handles)
{
    scratch_dir::write("shared.bin", "0123456789");
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back(
            [&failures]
            {
                for (int i = 0; i < 200; ++i)
                {
                    cf_handle* file = cf_open("shared.bin", "rb", 0, false, -1);
                    cf_handle* memory = cf_open_memory(nullptr, 4, "wb", 0, nullptr);
                    char byte = 0;
                    // The null checks stand first so that no read is tried without a file. Reading
                    // '0' shows that each handle has a position of its own, and six bytes into a
                    // memory file of four make it grow in every round.
                    if (file == nullptr || memory == nullptr || cf_read(&byte, 1, file) != 1 || byte != '0' ||
                        !cf_write_text("abcdef", memory))
                    {
                        ++failures;
                    }
                    cf_close(file);
                    cf_close(memory);
                }
            });
    }
    for (std::thread& thread : threads)
    {
        // The threads must be done before the count below, or handles still in use would look
        // lost.
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    std::vector<cf_handle*> all;
    // 3200 opens and closes lie behind this point. If even one handle had not come back, the 64th
    // open would fail.
    for (int i = 0; i < 64; ++i)
    {
        all.push_back(cf_open_memory(nullptr, 4, "wb", 0, nullptr));
        EXPECT_NE(all.back(), nullptr) << "handle " << i << " went missing";
    }
    for (cf_handle* handle : all)
    {
        cf_close(handle);
    }
}

TEST_F(cf_open_test, names_that_cannot_be_opened)
{
    std::filesystem::create_directory("folder");
    EXPECT_EQ(cf_open(nullptr, "rb", 0, false, -1), nullptr);
    EXPECT_EQ(cf_open("", "rb", 0, false, -1), nullptr);
    EXPECT_EQ(cf_open("x", nullptr, 0, false, -1), nullptr);
    EXPECT_EQ(cf_open("folder", "rb", 0, false, -1), nullptr) << "a folder is found but is no file";
    EXPECT_TRUE(cf_exists("folder"));
    // A named pipe without a writer: refused at once, never waited on.
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    EXPECT_EQ(cf_open("pipe", "rb", 0, false, -1), nullptr);
    // Through a Windows-style name, a file opens with its length, and reads.
    scratch_dir::write("tables/car.xtbl", "<root/>");
    cf_handle* file = cf_open("tables\\car.xtbl", "rb", 0, false, -1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(cf_size(file), 7u);
    char text[8] = {};
    EXPECT_EQ(cf_read(text, 7, file), 7u);
    EXPECT_STREQ(text, "<root/>");
    cf_close(file);
    // Writing creates a missing file but not a missing folder.
    EXPECT_EQ(cf_open("no_folder\\out.bin", "wb", 0, false, -1), nullptr);
    EXPECT_EQ(cf_open("out.bin", "wb", 0, false, 1), nullptr) << "only location 0 is on disk";
}

TEST_F(cf_open_test, nothing_opens_while_the_layer_is_stopped)
{
    scratch_dir::write("file.bin", "x");
    ASSERT_NE(cf_open("file.bin", "rb", 0, false, -1), nullptr); // still open at the shutdown
    // One handle is still open and its pointer was not kept. The shutdown has to give it back, and
    // the 64 opens below would fall one short if it did not.
    cf_shutdown();
    EXPECT_FALSE(cf_initialized());
    EXPECT_EQ(cf_open("file.bin", "rb", 0, false, -1), nullptr);
    EXPECT_EQ(cf_open_memory(nullptr, 4, "wb", 0, nullptr), nullptr);
    // A new start after the shutdown makes the layer usable again for this test and those after
    // it.
    ASSERT_TRUE(cf_init(nullptr, nullptr, nullptr, false));
    cf_handle* file = cf_open("file.bin", "rb", 0, false, -1);
    EXPECT_NE(file, nullptr);
    cf_close(file);
    std::vector<cf_handle*> all;
    for (int i = 0; i < 64; ++i)
    {
        all.push_back(cf_open_memory(nullptr, 4, "wb", 0, nullptr));
        EXPECT_NE(all.back(), nullptr) << "the shutdown gave every handle back";
    }
    for (cf_handle* handle : all)
    {
        cf_close(handle);
    }
}

TEST_F(cf_open_test, queries_on_no_handle)
{
    EXPECT_EQ(cf_size(nullptr), 0u);
    EXPECT_EQ(cf_tell(nullptr), 0u);
    // No handle counts as being at the end, so a loop that reads until the end stops at once.
    EXPECT_TRUE(cf_eof(nullptr));
    // A missing handle has an error code of its own, distinct from the read and write errors.
    EXPECT_EQ(cf_error(nullptr), CF_ERROR_NO_HANDLE);
    EXPECT_FALSE(cf_close(nullptr));
    EXPECT_FALSE(cf_seek(nullptr, 0, 0));
    EXPECT_EQ(cf_read(nullptr, 1, nullptr), 0u);
}

using cf_open_death_test = cfile_test;

TEST_F(cf_open_death_test, a_synchronous_open_while_locked_is_a_fatal_misuse)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The lock and the variable are set only in the child. The debug output must go to stderr,
    // because that is where the pattern is looked for, and the reset makes the new setting take
    // effect before the open.
    EXPECT_EXIT(
        {
            ::setenv("YLIB_DEBUG_OUTPUT", "stderr", 1);
            platform::debug_output_reset();
            cf_set_sync_access_locked(true);
            cf_open("file.bin", "rb", 0, false, -1);
        },
        ::testing::ExitedWithCode(3),
        "Someone is accessing cfile synchronously, but it is locked!\nAssertion Failed! \\(0\\)\nFile: "
        "cfile/cfile - Line:1549\n");
}

} // namespace
