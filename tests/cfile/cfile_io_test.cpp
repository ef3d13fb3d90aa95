/*
 * Runs the file layer's reads, writes, seeks, padding and byte order on disk files in a scratch
 * folder and on memory files, and checks the bytes, size, position and error left on the handle.
 * Most write tests go through the fixture's written(), which opens a growing memory file, runs the
 * given steps and returns the bytes. The target platform is one setting for the whole process,
 * which the fixture sets to 0 around each test; tests that change it rely on that. An error stays
 * on its handle, so each failing case uses a fresh one or ends with the failure.
 */
#include "cfile_fixture.h"

#include <algorithm>
#include <cstring>

namespace
{

using bytes = std::vector<unsigned char>;
using cf_io_test = cfile_test;

TEST_F(cf_io_test, a_read_past_the_end_delivers_what_is_left_then_nothing)
{
    scratch_dir::write("ten.bin", "0123456789");
    cf_handle* file = cf_open("ten.bin", "rb", 0, false, -1);
    ASSERT_NE(file, nullptr);
    char buffer[16] = {};
    EXPECT_EQ(cf_read(buffer, 4, file), 4u);
    EXPECT_EQ(cf_error(file), CF_ERROR_NONE);
    // Six of the ten bytes asked for are left. They are delivered, and the short count also sets
    // the read error.
    EXPECT_EQ(cf_read(buffer, 10, file), 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(cf_error(file), CF_ERROR_READ);
    EXPECT_TRUE(cf_eof(file));
    EXPECT_EQ(cf_read(buffer, 1, file), 0u);
    cf_close(file);
}

TEST_F(cf_io_test, a_read_at_the_end_sets_the_error_even_for_an_exact_fit)
{
    char buffer[4];
    // The cast only satisfies the parameter type; the file is opened for reading, so the literal
    // is not written to.
    cf_handle* file = cf_open_memory(const_cast<char*>("abcd"), 4, "rb", 0, nullptr);
    // Taking the last 4 of 4 bytes is no error. Only the next read, which finds nothing left, sets
    // it.
    EXPECT_EQ(cf_read(buffer, 4, file), 4u);
    EXPECT_EQ(cf_error(file), CF_ERROR_NONE);
    EXPECT_EQ(cf_read(buffer, 1, file), 0u);
    EXPECT_EQ(cf_error(file), CF_ERROR_READ);
    cf_close(file);
}

TEST_F(cf_io_test, writing_a_reader_fails_and_the_error_sticks)
{
    scratch_dir::write("in.bin", "abc");
    cf_handle* reader = cf_open("in.bin", "rb", 0, false, -1);
    EXPECT_EQ(cf_write("x", 1, reader), 0u);
    EXPECT_EQ(cf_error(reader), CF_ERROR_WRITE);
    char c;
    // All three bytes of the file are still unread, so 0 comes from the error and not from the end
    // of the file.
    EXPECT_EQ(cf_read(&c, 1, reader), 0u) << "a handle in error reads nothing either";
    cf_close(reader);

    cf_handle* writer = cf_open_memory(nullptr, 4, "wb", 0, nullptr);
    char buffer[4];
    EXPECT_EQ(cf_read(buffer, 1, writer), 0u);
    EXPECT_EQ(cf_error(writer), CF_ERROR_READ);
    // The file is empty with room for 4 bytes, so the refusal comes from the earlier failed read
    // and not from lack of space.
    EXPECT_EQ(cf_write("x", 1, writer), 0u) << "a handle in error writes nothing";
    EXPECT_FALSE(cf_write_string("x", writer));
    cf_close(writer);
}

struct order_case
{
    int32_t platform;
    // The bytes of 0x63767466 as they should lie in the file: 66 first for a little-endian target,
    // 63 first for a big-endian one.
    bytes expected;
};

TEST_F(cf_io_test, numbers_take_the_byte_order_of_the_target_platform)
{
    const order_case cases[] = {
        {0, {0x66, 0x74, 0x76, 0x63}}, {1, {0x66, 0x74, 0x76, 0x63}}, {2, {0x63, 0x76, 0x74, 0x66}},
        {3, {0x66, 0x74, 0x76, 0x63}}, {4, {0x63, 0x76, 0x74, 0x66}},
    };
    for (const order_case& c : cases)
    {
        cf_set_target_platform(c.platform);
        EXPECT_EQ(cf_get_target_platform(), c.platform);
        // written() opens its handle with platform 0 throughout, so the order that changes here
        // comes from the target setting alone. Platforms 2 and 4 are the big-endian ones.
        EXPECT_EQ(written([](cf_handle* f) { EXPECT_EQ(cf_write_u32(0x63767466, f), 4u); }), c.expected)
            << "platform " << c.platform;
    }
}

TEST_F(cf_io_test, file_order_follows_the_platform_the_handle_was_opened_with)
{
    // A big-endian target is set on purpose: the handle opened with 0 must still write 04 03 02
    // 01, which shows that this call looks at the handle and not at the setting.
    cf_set_target_platform(2);
    cf_handle* file = cf_open_memory(nullptr, 8, "wb", 0, nullptr);
    EXPECT_TRUE(cf_write_u32_file_order(0x01020304, file));
    cf_handle* big = cf_open_memory(nullptr, 8, "wb", 4, nullptr);
    EXPECT_TRUE(cf_write_u32_file_order(0x01020304, big));
    EXPECT_EQ(bytes(cf_memory_data(file), cf_memory_data(file) + 4), (bytes{4, 3, 2, 1}));
    EXPECT_EQ(bytes(cf_memory_data(big), cf_memory_data(big) + 4), (bytes{1, 2, 3, 4}));
    cf_close(file);
    cf_close(big);
}

TEST_F(cf_io_test, texts_are_written_with_or_without_their_terminator)
{
    EXPECT_EQ(written([](cf_handle* f) { EXPECT_TRUE(cf_write_string("ab", f)); }), (bytes{'a', 'b', 0}));
    EXPECT_EQ(written([](cf_handle* f) { EXPECT_TRUE(cf_write_text("ab", f)); }), (bytes{'a', 'b'}));
    EXPECT_EQ(written([](cf_handle* f) { EXPECT_TRUE(cf_printf(f, "%d-%s", 7, "x")); }),
              (bytes{'7', '-', 'x'}));
    EXPECT_EQ(written(
                  [](cf_handle* f)
                  {
                      // A null text is refused without writing a byte, where an empty string would
                      // have left its terminator.
                      EXPECT_FALSE(cf_write_string(nullptr, f));
                      EXPECT_FALSE(cf_write_text(nullptr, f));
                  }),
              bytes{});
    EXPECT_FALSE(cf_write_string("ab", nullptr));
    EXPECT_FALSE(cf_printf(nullptr, "x"));
    // Longer than the formatting buffer: 15999 characters and the terminator fill the 16000, the
    // rest is dropped, and the call still reports success.
    std::string long_text(20000, 'p');
    EXPECT_EQ(written([&](cf_handle* f) { EXPECT_TRUE(cf_printf(f, "%s", long_text.c_str())); }).size(),
              15999u)
        << "formatted in a buffer of 16000";
}

struct align_case
{
    uint32_t position;
    uint32_t alignment;
    // The smallest count that makes position plus pad a multiple of alignment: 5 and 3 make 8, 17
    // and 15 make 32. A position already on a multiple gets 0, not a whole alignment.
    uint32_t pad;
};

TEST_F(cf_io_test, align_pads_with_zero_bytes_to_the_next_multiple)
{
    const align_case cases[] = {{5, 4, 3}, {8, 4, 0}, {0, 16, 0}, {1, 3, 2}, {17, 16, 15}, {3, 1, 0}};
    for (const align_case& c : cases)
    {
        bytes out = written(
            [&](cf_handle* f)
            {
                cf_write(std::string(c.position, 'x').data(), c.position, f);
                EXPECT_EQ(cf_align(c.alignment, f), c.pad) << c.position << " to " << c.alignment;
            });
        // Position many x's and then pad zeros, so both the count and the value of the padding are
        // compared.
        bytes expected(c.position, 'x');
        expected.insert(expected.end(), c.pad, 0);
        EXPECT_EQ(out, expected) << c.position << " to " << c.alignment;
    }
    EXPECT_EQ(cf_align(4, nullptr), 0u) << "no handle counts as position 0";
}

TEST_F(cf_io_test, a_memory_file_of_its_own_grows_by_doubling)
{
    cf_handle* file = cf_open_memory(nullptr, 16, "wb", 0, nullptr);
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 70; ++i)
    {
        unsigned char byte = static_cast<unsigned char>(i);
        ASSERT_EQ(cf_write(&byte, 1, file), 1u);
        // Records a capacity only when it changes. The 17th, 33rd and 65th bytes are the ones that
        // do not fit, which gives 16, 32, 64 and 128 for 70 bytes.
        if (capacities.empty() || capacities.back() != file->capacity)
        {
            capacities.push_back(file->capacity);
        }
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{16, 32, 64, 128}));
    EXPECT_EQ(cf_size(file), 70u);
    for (int i = 0; i < 70; ++i)
    {
        ASSERT_EQ(cf_memory_data(file)[i], i) << "growing kept the bytes";
    }
    cf_close(file);
}

TEST_F(cf_io_test, a_memory_file_with_no_room_at_all_still_grows)
{
    // Doubling a capacity of 0 would stay at 0, so growth needs a smallest step of its own.
    cf_handle* file = cf_open_memory(nullptr, 0, "wb", 0, nullptr);
    EXPECT_TRUE(cf_write_text("abc", file));
    EXPECT_EQ(cf_size(file), 3u);
    cf_close(file);
}

TEST_F(cf_io_test, a_memory_file_over_the_callers_block_never_grows)
{
    unsigned char block[16] = {};
    cf_handle* file = cf_open_memory(block, sizeof(block), "wb", 0, "mine");
    EXPECT_STREQ(file->name, "mine");
    for (int i = 0; i < 16; ++i)
    {
        ASSERT_EQ(cf_write("z", 1, file), 1u);
    }
    // The 17th byte. The block belongs to the caller and cannot be exchanged for a larger one, so
    // the write fails and the data pointer stays the same.
    EXPECT_EQ(cf_write("z", 1, file), 0u);
    EXPECT_EQ(cf_error(file), CF_ERROR_WRITE);
    EXPECT_EQ(cf_memory_data(file), block);
    EXPECT_EQ(block[15], 'z');
    EXPECT_TRUE(cf_close(file));
}

TEST_F(cf_io_test, a_memory_file_is_named_after_what_it_is)
{
    cf_handle* file = cf_open_memory(nullptr, 4, "rb", 0, nullptr);
    EXPECT_STREQ(file->name, "mem mapped file");
    EXPECT_STREQ(file->path, "mem mapped file");
    EXPECT_EQ(file->location, CF_MEMORY_LOCATION);
    // A file opened for reading has its full length as its size from the start, while one opened
    // for writing counts only what was written.
    EXPECT_EQ(cf_size(file), 4u);
    cf_close(file);
}

struct seek_case
{
    int32_t offset;
    // 0 counts from the start, 1 from the current position and 2 from the end; anything else, such
    // as 3 below, is refused.
    int32_t origin;
    bool moves;
    uint32_t position; // after the seek; the read then starts there
};

TEST_F(cf_io_test, seeking_in_a_file_being_read)
{
    scratch_dir::write("ten.bin", "0123456789");
    // Each case starts at position 2, after the two bytes read first. So 2 from the current
    // position gives 4, -4 from the end gives 6, and -3 from the current position would be -1 and
    // is refused. The end itself, 10, is allowed, but 11 is not. A refused seek leaves the
    // position at 2.
    const seek_case cases[] = {
        {4, 0, true, 4},   {-4, 2, true, 6}, {2, 1, true, 4},   {0, 2, true, 10}, {11, 0, false, 2},
        {-1, 0, false, 2}, {1, 2, false, 2}, {-3, 1, false, 2}, {0, 3, false, 2}, {2, 0, true, 2},
    };
    for (const seek_case& c : cases)
    {
        cf_handle* file = cf_open("ten.bin", "rb", 0, false, -1);
        char first[2];
        ASSERT_EQ(cf_read(first, 2, file), 2u);
        EXPECT_EQ(cf_seek(file, c.offset, c.origin), c.moves) << c.offset << " from " << c.origin;
        EXPECT_EQ(cf_tell(file), c.position) << c.offset << " from " << c.origin;
        char next = '?';
        // At position 10 there is nothing left to read.
        if (c.position < 10)
        {
            EXPECT_EQ(cf_read(&next, 1, file), 1u);
            // The digit at each position is the position itself, so the byte read proves where the
            // file really stands, beyond what cf_tell reports.
            EXPECT_EQ(next, static_cast<char>('0' + c.position)) << "the disk file moved along";
        }
        cf_close(file);
    }
}

TEST_F(cf_io_test, seeking_back_in_a_written_file_overwrites_and_keeps_the_size)
{
    cf_handle* file = cf_open("out.bin", "wb", 0, false, -1);
    cf_write_text("abcdef", file);
    EXPECT_TRUE(cf_seek(file, 1, 0));
    // Replaces bytes 1 and 2, giving aXYdef, and leaves the position at 3.
    cf_write_text("XY", file);
    EXPECT_EQ(cf_size(file), 6u);
    // Moves to 8, two past the size of 6. The '!' lands there and makes the size 9; bytes 6 and 7
    // were never written and must read as zeros.
    EXPECT_TRUE(cf_seek(file, 2, 2)) << "a writer may move past its end";
    cf_write_text("!", file);
    EXPECT_EQ(cf_size(file), 9u);
    cf_close(file);
    // The length is given because the expected text holds zero bytes.
    EXPECT_EQ(scratch_dir::read("out.bin"), std::string("aXYdef\0\0!", 9));
}

// A memory file with room takes a short way for its writes; a disk file and a memory file that
// has to grow take the whole one. The same steps must leave the same bytes, size and position
// in all three, in both byte orders.
TEST_F(cf_io_test, every_write_leaves_the_same_bytes_whichever_way_it_goes)
{
    const uint32_t words[] = {0x01020304u, 0xA0B0C0D0u, 7u};
    // Positions: 5 after the text, 8 after the pad, 12 after the number, 24 after the array, 27
    // after the string with its terminator and 32 after the second pad. The seek back to 2 then
    // overwrites up to 8 without changing the size, and the last seek goes to 35, so the final
    // number ends at 39.
    auto steps = [&](cf_handle* f)
    {
        cf_write_text("abcde", f);
        EXPECT_EQ(cf_align(4, f), 3u);
        EXPECT_EQ(cf_write_u32(0x11223344u, f), 4u);
        EXPECT_EQ(cf_write_u32_array(words, 3, f), 12u);
        EXPECT_EQ(cf_write_u32_array(words, 0, f), 0u);
        // Neither an empty array nor a null one counts as a failure; the error checked at the end
        // of the steps must still be none.
        EXPECT_EQ(cf_write_u32_array(nullptr, 3, f), 0u);
        EXPECT_TRUE(cf_write_string("xy", f));
        EXPECT_EQ(cf_align(16, f), 5u);
        EXPECT_TRUE(cf_seek(f, 2, 0));
        EXPECT_EQ(cf_write_u32_array(words + 1, 1, f), 4u);
        // The pad is reckoned from the position, 6, and not from the size, which is 32 here.
        EXPECT_EQ(cf_align(8, f), 2u);
        EXPECT_TRUE(cf_seek(f, 3, 2));
        EXPECT_EQ(cf_write_u32(0x55667788u, f), 4u);
        EXPECT_EQ(cf_error(f), CF_ERROR_NONE);
        EXPECT_EQ(cf_tell(f), 39u);
        EXPECT_EQ(cf_size(f), 39u);
    };
    for (int32_t platform : {0, 2})
    {
        cf_set_target_platform(platform);
        // A block of the same size given back dirty first: the heap tends to hand it out again,
        // and the gap a seek past the end leaves must not show what it held.
        cf_handle* dirty = cf_open_memory(nullptr, 512, "wb", 0, nullptr);
        const std::string stale(512, '\xAA');
        cf_write(stale.data(), 512, dirty);
        cf_close(dirty);
        // 512 bytes hold all 39, so this file does not have to grow, while the next one starts
        // with room for a single byte and must.
        cf_handle* roomy = cf_open_memory(nullptr, 512, "wb", 0, nullptr);
        cf_handle* growing = cf_open_memory(nullptr, 1, "wb", 0, nullptr);
        cf_handle* disk = cf_open("steps.bin", "wb", 0, false, -1);
        ASSERT_NE(disk, nullptr);
        steps(roomy);
        steps(growing);
        steps(disk);
        cf_close(disk);
        // Read after closing, so that the whole file is on disk. It then serves as the reference
        // for both memory files.
        const std::string on_disk = scratch_dir::read("steps.bin");
        const bytes expected(on_disk.begin(), on_disk.end());
        EXPECT_EQ(bytes(cf_memory_data(roomy), cf_memory_data(roomy) + cf_size(roomy)), expected) << platform;
        EXPECT_EQ(bytes(cf_memory_data(growing), cf_memory_data(growing) + cf_size(growing)), expected)
            << platform;
        // Comparing the three files only shows that they agree. The number written at offset 8 is
        // checked against fixed bytes so that a wrong order shared by all of them is noticed too.
        const unsigned char first_word[] = {0x44, 0x33, 0x22, 0x11};
        bytes word(first_word, first_word + 4);
        if (platform == 2)
        {
            std::reverse(word.begin(), word.end());
        }
        EXPECT_EQ(bytes(expected.begin() + 8, expected.begin() + 12), word) << platform;
        cf_close(roomy);
        cf_close(growing);
    }
    cf_set_target_platform(0);
}

// Over the caller's block, which never grows, a write that does not fit fails whole and ends
// the file's writing; an array and a pad keep the words and zeros that fitted before it.
TEST_F(cf_io_test, a_full_callers_block_keeps_what_fitted_of_an_array_or_a_pad)
{
    const uint32_t words[] = {1u, 2u, 3u, 4u};
    unsigned char block[10];
    std::memset(block, '?', sizeof block);
    cf_handle* file = cf_open_memory(block, sizeof block, "wb", 0, nullptr);
    // Two words take 8 of the 10 bytes. The third would need 12, so none of it is written and the
    // last two bytes keep their '?'.
    EXPECT_EQ(cf_write_u32_array(words, 4, file), 8u);
    EXPECT_EQ(cf_error(file), CF_ERROR_WRITE);
    EXPECT_EQ(cf_size(file), 8u);
    EXPECT_EQ(bytes(block, block + 10), (bytes{1, 0, 0, 0, 2, 0, 0, 0, '?', '?'}));
    cf_close(file);

    std::memset(block, '?', sizeof block);
    file = cf_open_memory(block, sizeof block, "wb", 0, nullptr);
    cf_write_text("ab", file);
    EXPECT_EQ(cf_align(8, file), 6u);
    EXPECT_EQ(bytes(block, block + 9), (bytes{'a', 'b', 0, 0, 0, 0, 0, 0, '?'}))
        << "a pad that fits is zeros";
    cf_close(file);

    std::memset(block, '?', sizeof block);
    // The file is told of 6 bytes although the block has 10, so a write past its end would show in
    // block[6].
    file = cf_open_memory(block, 6, "wb", 0, nullptr);
    cf_write_text("abcde", file);
    // From 5 to 8 takes three zeros and only one fits. It stays, which makes the size 6, and the
    // error tells the caller that the pad is incomplete.
    EXPECT_EQ(cf_align(4, file), 3u) << "the pad's length, whether or not it was written";
    EXPECT_EQ(cf_error(file), CF_ERROR_WRITE);
    EXPECT_EQ(cf_size(file), 6u);
    EXPECT_EQ(bytes(block, block + 7), (bytes{'a', 'b', 'c', 'd', 'e', 0, '?'}));
    cf_close(file);
}

TEST_F(cf_io_test, swaps_reverse_bytes_only_for_a_target_of_the_other_byte_order)
{
    for (int32_t platform : {0, 2})
    {
        cf_set_target_platform(platform);
        // The expectations assume a little-endian host, where platform 2 is the target of the
        // other order.
        bool swaps = platform == 2;
        uint16_t half = 0x0102;
        uint32_t word = 0x01020304;
        float value = 1.0f; // 0x3F800000
        float vector[4] = {1.0f, 2.0f, 3.0f, 4.0f};
        cf_swap_u16(&half);
        cf_swap_u32(&word);
        cf_swap_float(&value);
        cf_swap_vector4(vector);
        EXPECT_EQ(half, swaps ? 0x0201 : 0x0102);
        EXPECT_EQ(word, swaps ? 0x04030201u : 0x01020304u);
        uint32_t value_bits;
        // The bits are copied out and compared as a number, because a swapped float is no longer a
        // meaningful value to compare.
        std::memcpy(&value_bits, &value, 4);
        EXPECT_EQ(value_bits, swaps ? 0x0000803Fu : 0x3F800000u);
        uint32_t last_bits;
        std::memcpy(&last_bits, &vector[3], 4);
        // 4.0f is 0x40800000. Reversing all 16 bytes as one block would put the bytes of 1.0f in
        // this place, so the last element tells that apart from swapping each float on its own.
        EXPECT_EQ(last_bits, swaps ? 0x00008040u : 0x40800000u) << "each of the four floats is reversed";
    }
}

} // namespace
