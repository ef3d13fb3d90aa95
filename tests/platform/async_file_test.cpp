/*
 * Checks asynchronous reads against a known 300000-byte pattern kept both in a file and in memory.
 * For each test the fixture writes the file and allocates an aligned buffer; the reading tests
 * then open the file, start a read, finish it and compare the bytes with the copy in memory. One
 * request object serves a whole table of cases, so each read is finished before the next one
 * starts.
 */
#include "platform/async_file.h"
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

class AsyncFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The build folder sits on a disk file system, where direct transfers are possible.
        // One file per test process: CTest runs the cases of this fixture in parallel.
        path_ = fs::path(YLIB_TEST_BINARY_DIR) / ("async_file_test_" + std::to_string(getpid()) + ".bin");
        bytes_.resize(300000);
        for (size_t i = 0; i < bytes_.size(); ++i)
        {
            // The product repeats every 256 bytes, so the shifted term marks each 2048-byte block:
            // byte 0 is 0, byte 2048 is 1. A read that lands a whole block off therefore does not
            // match.
            bytes_[i] = static_cast<unsigned char>(i * 7 + (i >> 11));
        }
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a test opens the file.
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
        // The largest read is 131072 bytes, and the spare room lets a case shift the start off the
        // 4096 alignment without overrunning.
        buffer_ = static_cast<unsigned char*>(platform::aligned_alloc_block(262144 + 4096, 4096));
    }
    void TearDown() override
    {
        platform::aligned_free_block(buffer_);
        fs::remove(path_);
    }

    fs::path path_;
    std::vector<unsigned char> bytes_;
    unsigned char* buffer_ = nullptr;
};

} // namespace

TEST_F(AsyncFile, ReadsAlignedAndUnalignedRangesAndStopsAtTheEnd)
{
    platform::async_file file;
    ASSERT_TRUE(platform::async_file_open(path_.string().c_str(), &file));
    struct case_t
    {
        size_t buffer_offset;
        uint64_t offset;
        size_t count;
        size_t expected;
    };
    // The fifth case asks for bytes 262144 to 393216 of a 300000-byte file, so 37856 arrive. A
    // short count at the end is a success, not an error.
    const case_t cases[] = {
        {0, 0, 131072, 131072}, // whole sectors into an aligned buffer
        {0, 131072, 131072, 131072},
        {4, 2048, 131072, 131072},            // a buffer off the direct alignment
        {0, 1000, 5000, 5000},                // an offset off the sector
        {0, 262144, 131072, 300000 - 262144}, // past the end: what is there
        {0, 400000, 4096, 0},
    };
    platform::async_request request{};
    for (const case_t& c : cases)
    {
        ASSERT_TRUE(
            platform::async_read_start(&file, &request, buffer_ + c.buffer_offset, c.count, c.offset));
        // Starts at 1 so that the case expecting 0 passes only if the finish call writes the
        // count.
        size_t moved = 1;
        ASSERT_TRUE(platform::async_read_finish(&request, &moved));
        ASSERT_EQ(moved, c.expected) << c.offset;
        EXPECT_EQ(0, std::memcmp(buffer_ + c.buffer_offset, bytes_.data() + c.offset, moved)) << c.offset;
    }
    // The last read is already finished; a further finish succeeds and reports 0 bytes,
    // overwriting the 1.
    size_t moved = 1;
    EXPECT_TRUE(platform::async_read_finish(&request, &moved)) << "nothing outstanding";
    EXPECT_EQ(moved, 0u);
    EXPECT_TRUE(platform::async_file_close(&file));
    // A second close of the same file object reports failure.
    EXPECT_FALSE(platform::async_file_close(&file));
}

TEST_F(AsyncFile, MissingFilesAndFoldersDoNotOpen)
{
    platform::async_file file;
    EXPECT_FALSE(platform::async_file_open((path_.string() + ".missing").c_str(), &file));
    EXPECT_FALSE(platform::async_file_open(YLIB_TEST_BINARY_DIR, &file));
}

TEST_F(AsyncFile, ATransferThroughTheCacheOfCachedBytesIsDoneByItsStart)
{
    platform::async_file file;
    ASSERT_TRUE(platform::async_file_open(path_.string().c_str(), &file));
    struct case_t
    {
        uint64_t offset;
        size_t count;
        size_t expected;
    };
    // The file was just written, so its bytes are in the cache.
    const case_t cases[] = {{0, 131072, 131072}, {1000, 5000, 5000}, {262144, 131072, 300000 - 262144}};
    platform::async_request request{};
    for (const case_t& c : cases)
    {
        // Clears what the previous case left, so that the comparison before the finish sees only
        // bytes of this read.
        std::memset(buffer_, 0, c.count);
        ASSERT_TRUE(platform::async_read_start(&file, &request, buffer_, c.count, c.offset,
                                               platform::async_cache::use));
        EXPECT_TRUE(request.done_at_once) << c.offset;
        EXPECT_EQ(0, std::memcmp(buffer_, bytes_.data() + c.offset, c.expected)) << "there before the finish";
        size_t moved = 0;
        // Even a read done by its start is finished, which is where its byte count comes from.
        ASSERT_TRUE(platform::async_read_finish(&request, &moved));
        EXPECT_EQ(moved, c.expected) << c.offset;
    }
    EXPECT_TRUE(platform::async_file_close(&file));
}
