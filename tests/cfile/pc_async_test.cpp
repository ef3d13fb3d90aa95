// The asynchronous path of the disk backend: overlapped reads in sectors and blocks, the bounce
// buffer for the rest, and compressed streaming.
#include "cfile/cfile.h"
#include "cfile/compress.h"
#include "cfile/pc_cfile.h"
#include "platform/heap.h"
#include "support/error_capture.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <zlib.h>

namespace
{

// The fixed seed gives the same bytes on every run. Bit 31 of each step chooses between eight seed
// bits and a letter of a 17-character text, which leaves the data compressible yet above 131072
// bytes once packed, as the streaming test requires.
std::string sample_bytes(size_t size)
{
    std::string data(size, '\0');
    uint32_t seed = 5;
    for (size_t i = 0; i < size; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        data[i] = (seed >> 31) == 0 ? static_cast<char>(seed >> 16) : "exhaust tailpipe "[i % 17];
    }
    return data;
}

std::string zlib_pack(const std::string& raw)
{
    // compressBound gives the worst case; compress2 then stores the real length in size, and the
    // resize cuts off the unused tail.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 9);
    packed.resize(size);
    return packed;
}

// Owns its block and frees it on destruction, so one object should hold each block. The size is
// rounded up to whole pages plus one more: 400000 gives 99 * 4096 = 405504 bytes.
struct aligned_buffer
{
    explicit aligned_buffer(size_t size)
        : bytes(static_cast<char*>(platform::aligned_alloc_block((size + 8191) / 4096 * 4096, 4096)))
    {
    }
    ~aligned_buffer() { platform::aligned_free_block(bytes); }
    char* bytes;
};

class AsyncRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scratch folder exists by now, since members are built before SetUp runs. 400000
        // bytes are three blocks of 131072 and 6784 more.
        pc_init();
        data_ = sample_bytes(400000);
        scratch_dir::write("data.bin", data_);
    }

    scratch_dir dir_;
    std::string data_;
};

} // namespace

TEST_F(AsyncRead, ReadsWholeBlocksSectorsAndTheRestAtSectorPositions)
{
    pc_file* file = pc_open("data.bin", "rb", 0, true);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->attributes, PC_ATTRIBUTES_ASYNC);
    aligned_buffer buffer(400000);
    struct case_t
    {
        uint32_t position;
        uint32_t count;
        bool wait;
    };
    // 300000 is two blocks of 131072 and 37856 bytes more; the last case leaves 7 bytes beyond
    // whole sectors.
    const case_t cases[] = {
        {0, 131072 * 2, true},                    // two whole blocks
        {Sector_size, 300000, true},              // blocks, then the rest through the bounce buffer
        {Sector_size * 3, 100, true},             // less than a sector
        {0, 131072 + Sector_size * 2 + 7, false}, // sectors left outstanding, then the rest
    };
    for (const case_t& c : cases)
    {
        // Cleared so that bytes left by the case before cannot pass for freshly read ones.
        std::memset(buffer.bytes, 0, 400000);
        // The full count comes back even with wait false; the contents are checked after pc_wait,
        // when nothing may be pending.
        ASSERT_EQ(pc_read(file, buffer.bytes, c.count, c.position, c.wait), c.count) << c.position;
        pc_wait(file);
        EXPECT_EQ(std::memcmp(buffer.bytes, data_.data() + c.position, c.count), 0) << c.position;
        EXPECT_EQ(file->state & PC_STATE_PENDING, 0u);
    }
    EXPECT_EQ(pc_read(file, buffer.bytes, 1000, Sector_size + 1, true), 0u) << "off the sector";
    EXPECT_EQ(pc_read(file, buffer.bytes + 1, 1000, 0, true), 0u) << "destination off 4 bytes";
    EXPECT_TRUE(pc_close(file, 0));
    EXPECT_EQ(pc_open("data.bin", "wb", 0, true), nullptr) << "asynchronous writing is not offered";
    EXPECT_EQ(pc_open("missing.bin", "rb", 0, true), nullptr);
}

TEST_F(AsyncRead, CompressedStreamingDeliversTheRoomAskedForAfterTheSkippedBytes)
{
    const std::string packed = zlib_pack(data_);
    ASSERT_GT(packed.size(), 131072u) << "the stream should span several blocks";
    // The stream sits behind 2048 zero bytes, so the read has to start at the position it is
    // given.
    scratch_dir::write("packed.bin", std::string(2048, '\0') + packed);
    pc_file* file = pc_open("packed.bin", "rb", 0, true);
    ASSERT_NE(file, nullptr);
    struct case_t
    {
        uint32_t room;
        uint32_t skip;
        uint32_t expected;
    };
    // expected is the smaller of room and what lies behind skip: 400000 - 399950 leaves 50 for a
    // room of 100.
    const case_t cases[] = {
        {400000, 0, 400000},    {500000, 0, 400000}, // the data ends first
        {1000, 0, 1000},                             // the room ends first
        {50000, 333333, 50000},                      // skipped into a later block
        {100, 399950, 50},
    };
    std::string out(500000, '\0');
    for (const case_t& c : cases)
    {
        uint32_t got =
            pc_read_compressed(out.data(), static_cast<uint32_t>(packed.size()), file, 2048, c.room, c.skip);
        ASSERT_EQ(got, c.expected) << c.room << " " << c.skip;
        EXPECT_EQ(out.compare(0, got, data_, c.skip, got), 0) << c.room << " " << c.skip;
    }

    // No free decompressor: reported, nothing read.
    ylib_compress* taken[3] = {cf_get_decompressor(9), cf_get_decompressor(9), cf_get_decompressor(9)};
    {
        // Three decompressors are held at this point, so the read below must fail with a single
        // report.
        error_capture errors;
        EXPECT_EQ(pc_read_compressed(out.data(), static_cast<uint32_t>(packed.size()), file, 2048, 1000), 0u);
        ASSERT_EQ(errors.count(), 1u);
        EXPECT_EQ(errors.last(),
                  "Unable to allocate a free decompressor, we are attempting to decompress from too "
                  "many threads at once.");
        EXPECT_EQ(errors.reports()[0].file, "cfile/pc_cfile");
        EXPECT_EQ(errors.reports()[0].line, 584);
    }
    // Given back so that later compressed reads can get one.
    for (ylib_compress* stream : taken)
    {
        cf_release_decompressor(stream);
    }
    EXPECT_TRUE(pc_close(file, 0));
}

TEST_F(AsyncRead, AnAsynchronousHandleReadsThroughCfileAtSectorPositionsOnly)
{
    ASSERT_TRUE(cf_init(nullptr, nullptr, nullptr, false));
    cf_handle* handle = cf_open("data.bin", "rb", 0, true, -1);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->flags & CF_FLAG_ASYNC, CF_FLAG_ASYNC);
    aligned_buffer buffer(400000);
    // Leaves the position at 131072 + 5000 = 136072, where the next read would have to start.
    ASSERT_EQ(cf_read(buffer.bytes, 131072 + 5000, handle, true), 131072u + 5000u);
    EXPECT_EQ(std::memcmp(buffer.bytes, data_.data(), 131072 + 5000), 0);
    // The position is now off the sector: the read is refused and the handle is in error.
    EXPECT_EQ(cf_read(buffer.bytes, 100, handle, true), 0u);
    // The error stays on the handle, yet closing it still succeeds.
    EXPECT_EQ(cf_error(handle), CF_ERROR_READ);
    EXPECT_TRUE(cf_close(handle));
}
