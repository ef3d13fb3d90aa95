// The library starts once per process, so every case that starts it runs in a child process of
// its own (a death test that ends with the exit code of its checks).
#include "base/str.h"
#include "base/ylib_exit.h"
#include "cfile/cfile.h"
#include "cfile/ydir.h"
#include "memory/y_allocator.h"
#include "memory/ylib_allocators.h"
#include "platform/debug_output.h"
#include "support/scratch_dir.h"
#include "support/ydir_file_writer.h"
#include "system/static_pools.h"
#include "system/ylib_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

// Checks inside a child: a failure is written to stderr and makes the child's exit code 1.
int Child_failures = 0;

// A failed check does not stop the child: later checks still run, so one run reports all that went
// wrong. The count reaches the parent only through the exit code chosen in finish_child, so a
// child that uses check has to end there.
void check(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "failed: %s\n", what);
        ++Child_failures;
    }
}

// Ends the child without returning into the test body. _Exit runs no atexit handlers and no static
// destructors, so nothing after the checks can add output or change the exit code.
[[noreturn]] void finish_child()
{
    // _Exit need not write out buffered stdio data, so both streams are flushed by hand first.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(Child_failures == 0 ? 0 : 1);
}

// The library's debug output goes to stderr, which the test reads.
void debug_output_to_stderr()
{
    ::setenv("YLIB_DEBUG_OUTPUT", "stderr", 1);
    platform::debug_output_reset();
}

// A death test matches only what the child writes to stderr. Pointing the stdout descriptor at
// stderr brings text printed with printf under the same match.
void stdout_to_stderr()
{
    // Text already buffered must leave through the old descriptor, or it would turn up in the
    // matched output after the switch.
    std::fflush(stdout);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    // Without a buffer each print goes out at once, so text from both streams keeps its order.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

// The working directory is process-wide and the file layer uses relative names, so each case gets
// an empty folder of its own before its body runs.
class ylib_system : public ::testing::Test
{
protected:
    // The threadsafe style starts the test program again for each death test instead of only
    // forking. The child repeats the fixture setup and the body up to its own EXPECT_EXIT, so it
    // sees library globals untouched by earlier tests.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    scratch_dir dir; // holds no ydir_pc
};

// Null settings select the defaults, for example a pool of 10 * 1024 * 1024 = 10485760 bytes. The
// second start asks for another name, another size and the file layer; it answers true yet applies
// none of them, so true does not mean that the settings passed in are in force.
TEST_F(ylib_system, starts_with_the_default_settings_and_only_once)
{
    EXPECT_EXIT(
        {
            check(std::strcmp(Ylib_mempool.get_name(), "Untitled Pool") == 0, "empty pool before the start");
            check(ylib_system_init(nullptr, 0, false, nullptr), "first start");
            check(std::strcmp(Ylib_mempool.get_name(), "YLIB mempool") == 0, "pool name");
            check(Ylib_mempool.private_get_space_max() == 10485760, "pool size");
            check(Ylib_mempool.private_get_alignment() == 4, "pool alignment");
            check(reinterpret_cast<uintptr_t>(Ylib_mempool.private_get_base()) % 4 == 0, "block alignment");
            check(Ylib_default_allocator == &Ylib_mempool, "default allocator");
            check(Ylib_temp_mempool == &Ylib_mempool, "temporary pool");
            check(Ylib_app_name != nullptr && Ylib_app_name[0] == '\0', "no application name");
            check(Ylib_settings.cfile_max_files == 64 && Ylib_settings.ydir_data_size == 31457280,
                  "settings defaults");
            check(!cf_initialized(), "no file layer unless asked");

            ylib_settings other;
            str_copy(other.mempool_name, "other", sizeof(other.mempool_name));
            other.mempool_size = 4096;
            check(ylib_system_init("again", 0, true, &other), "second start answers true");
            check(std::strcmp(Ylib_mempool.get_name(), "YLIB mempool") == 0, "second start changes nothing");
            check(Ylib_settings.mempool_size == 10485760, "settings kept");
            check(!cf_initialized(), "second start does not start the file layer");
            ylib_system_shutdown();
            finish_child();
        },
        ::testing::ExitedWithCode(0), "");
}

// The six letters of "molvar" and their terminator make 7 bytes. The exact count also shows that
// this start takes nothing else from the pool and that an alignment of 16 adds no padding to the
// name.
TEST_F(ylib_system, copies_the_application_name_into_the_library_pool)
{
    EXPECT_EXIT(
        {
            ylib_settings settings;
            settings.mempool_alignment = 16;
            check(ylib_system_init("molvar", 0, false, &settings), "start");
            check(std::strcmp(Ylib_app_name, "molvar") == 0, "name copied");
            check(Ylib_mempool.private_contains(Ylib_app_name), "copy lives in the library pool");
            check(Ylib_mempool.private_get_space_used() == 7, "name and terminator");
            check(reinterpret_cast<uintptr_t>(Ylib_mempool.private_get_base()) % 16 == 0, "block alignment");
            finish_child();
        },
        ::testing::ExitedWithCode(0), "");
}

// The whole of stderr is compared, so a second message from the second start would fail the case
// even though it passes the same settings. Debug output has to be redirected before the first
// start, which prints the line.
TEST_F(ylib_system, a_request_for_the_retired_parser_is_printed_once_and_cleared)
{
    EXPECT_EXIT(
        {
            debug_output_to_stderr();
            ylib_settings settings;
            settings.xml_bits = static_cast<uint8_t>(settings.xml_bits | YLIB_XML_USE_EXPAT);
            check(ylib_system_init(nullptr, 0, false, &settings), "start");
            check((Ylib_settings.xml_bits & YLIB_XML_USE_EXPAT) == 0, "bit cleared in the library's copy");
            check((Ylib_settings.xml_bits & YLIB_XML_DEFAULT) != 0, "other bits kept");
            check(ylib_system_init(nullptr, 0, false, &settings), "second start");
            finish_child();
        },
        ::testing::ExitedWithCode(0),
        ::testing::StrEq("ylib_system_init: xml_use_expat flag deprecated - forcing to false (please remove "
                         "from code)\n"));
}

// The exact match allows the missing-file line once: neither the second start nor the two shutdown
// calls may print anything. A failed check would break the match as well as the exit code.
TEST_F(ylib_system, a_start_with_the_file_layer_says_only_that_there_is_no_ydir)
{
    EXPECT_EXIT(
        {
            stdout_to_stderr();
            check(ylib_system_init(nullptr, 0, true, nullptr), "start");
            check(cf_initialized(), "file layer started");
            check(ylib_system_init(nullptr, 0, true, nullptr), "second start");
            cf_shutdown();
            ylib_system_shutdown();
            finish_child();
        },
        ::testing::ExitedWithCode(0), ::testing::StrEq("ydir_restore: Ydir file 'ydir_pc' not found!.\n"));
}

// The entry is stored in three parts, directory, base name and extension, and comes back joined
// with a backslash and a dot: art, texture and peg give art\texture.peg.
TEST_F(ylib_system, a_start_beside_a_ydir_file_restores_it_silently)
{
    // The child repeats this line in its own scratch folder, so the file exists there before the
    // library starts. The false selects little-endian words.
    ASSERT_TRUE(write_ydir_file("ydir_pc", {{"art", "texture", "peg", 42, 0}}, false));
    EXPECT_EXIT(
        {
            stdout_to_stderr();
            check(ylib_system_init(nullptr, 0, true, nullptr), "start");
            uint32_t size = 0;
            char path[64] = "";
            check(ydir_find(path, sizeof(path), "texture.peg", &size, false, nullptr), "restored");
            check(size == 42 && std::strcmp(path, "art\\texture.peg") == 0, "its entry");
            finish_child();
        },
        ::testing::ExitedWithCode(0), ::testing::StrEq(""));
}

// The library is marked as started even though the file layer failed, so the next call takes the
// already-started way and answers true. Only the first answer tells a caller about the failure.
TEST_F(ylib_system, a_failed_file_layer_start_fails_the_start_once)
{
    EXPECT_EXIT(
        {
            ylib_settings settings;
            settings.cfile_default_location = -1;
            check(!ylib_system_init(nullptr, 0, true, &settings), "the file layer refuses location -1");
            check(Ylib_initialized, "the library counts as started");
            check(Ylib_default_allocator == &Ylib_mempool, "earlier steps stay");
            check(ylib_system_init(nullptr, 0, true, nullptr), "no retry");
            finish_child();
        },
        ::testing::ExitedWithCode(0), "");
}

// The manager can come into being in two ways: on the first ylib_get_system_memmgr call, or during
// the start when the settings request it. Later calls must hand out the same object.
TEST_F(ylib_system, the_system_memory_manager_is_made_once_and_on_request)
{
    EXPECT_EXIT(
        {
            check(ylib_system_init(nullptr, 0, false, nullptr), "start");
            check(Ylib_system_memmgr == nullptr, "not requested by default");
            y_allocator* manager = ylib_get_system_memmgr();
            check(manager != nullptr && std::strcmp(manager->get_name(), "ylib system memmgr") == 0, "name");
            check(ylib_get_system_memmgr() == manager && Ylib_system_memmgr == manager, "the same object");
            void* block = manager->private_alloc(100, 16);
            check(block != nullptr && reinterpret_cast<uintptr_t>(block) % 16 == 0, "it allocates");
            manager->private_free(block);
            finish_child();
        },
        ::testing::ExitedWithCode(0), "");
    // A second child is needed because the library starts once per process; in the first one these
    // settings would be ignored.
    EXPECT_EXIT(
        {
            ylib_settings settings;
            settings.system_memmgr_request[1] = 1;
            check(ylib_system_init(nullptr, 0, false, &settings), "start");
            check(Ylib_system_memmgr != nullptr, "made at start when the settings ask");
            finish_child();
        },
        ::testing::ExitedWithCode(0), "");
}

// Registered as first, second, third, the handlers must print in the opposite order, before the
// library's own line. There is no finish_child here: ylib_exit itself ends the child, and its
// argument 7 is the exit code expected.
TEST_F(ylib_system, exit_runs_the_handlers_newest_first_then_ends_at_once)
{
    EXPECT_EXIT(
        {
            debug_output_to_stderr();
            ylib_register_exit_handler([] { std::fputs("first ", stderr); });
            ylib_register_exit_handler([] { std::fputs("second ", stderr); });
            ylib_register_exit_handler([] { std::fputs("third ", stderr); });
            static struct destructor_probe
            {
                // The object is constructed when control reaches it, so a normal exit would run
                // this destructor. Its text is absent from the expected output, which shows that
                // ylib_exit skips static destruction.
                ~destructor_probe() { std::fputs("static destructor ran", stderr); }
            } probe;
            (void)probe;
            ylib_exit(7);
        },
        ::testing::ExitedWithCode(7),
        ::testing::StrEq("third second first \n\nylib_exit: Calling _exit(7)...\n\n"));
}

// Handlers may already be registered when the case begins, so the count before the loop is added
// to those accepted by it. The loop ends only when a registration is refused, and it leaves the
// table full, hence the child process.
TEST_F(ylib_system, the_exit_handler_table_refuses_beyond_its_room)
{
    EXPECT_EXIT(
        {
            uint32_t before = ylib_exit_handler_count();
            uint32_t added = 0;
            while (ylib_register_exit_handler([] {}))
            {
                ++added;
            }
            check(before + added == YLIB_MAX_EXIT_HANDLERS, "room for 314 handlers");
            finish_child();
        },
        ::testing::ExitedWithCode(0), "");
}

// These pools are usable without starting the library, so no child is needed. The sizes are 50 *
// 1048576 = 52428800 bytes and 1048576 bytes.
TEST(static_pools, sizes_alignments_and_names)
{
    EXPECT_STREQ(temp_pool.get_name(), "temp_pool");
    EXPECT_EQ(temp_pool.private_get_space_max(), 52428800u);
    EXPECT_EQ(temp_pool.private_get_alignment(), 4u);
    EXPECT_STREQ(data_pool.get_name(), "data");
    EXPECT_EQ(data_pool.private_get_space_max(), 1048576u);
    EXPECT_EQ(data_pool.private_get_alignment(), 1u);
    // The pool's own alignment is 1, yet its block starts on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data_pool.private_get_base()) % 16, 0u);
}

// The first allocation covers bytes 0 to 99 and the second starts at 100, growing from 10 to 5000
// bytes and so ending before 5100. A clear that trusted a mark of 110 would leave 0xCD in bytes
// 110 to 5099.
TEST(static_pools, clearing_data_leaves_every_byte_it_handed_out_zero)
{
    unsigned char* block = static_cast<unsigned char*>(data_pool.private_get_base());
    data_pool_clear_zeroed();
    void* first = data_pool.private_alloc(100, 1);
    std::memset(first, 0xAB, 100);
    // Growing the last block in place goes past the high-water mark of the allocations.
    unsigned char* grown = static_cast<unsigned char*>(data_pool.private_alloc(10, 1));
    // The same address must come back: a moved block would not exercise growth in place, and the
    // fill below relies on the 5000 bytes being there.
    ASSERT_EQ(data_pool.private_extend(grown, 5000, 1), grown);
    std::memset(grown, 0xCD, 5000);
    data_pool_clear_zeroed();
    EXPECT_EQ(data_pool.private_get_space_used(), 0u);
    for (size_t i = 0; i < DATA_POOL_SIZE; ++i)
    {
        // An assertion stops at the first byte that is not zero instead of reporting up to a
        // million of them.
        ASSERT_EQ(block[i], 0) << "byte " << i;
    }
}

} // namespace
