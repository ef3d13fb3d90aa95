/*
 * Writes small ydir files, restores them into the in-memory index and looks names up to see what
 * the restore kept. The usual path is write_ydir_file, then ydir_restore, then ydir_find through
 * the find helper; some tests alter bytes of a written file in between. Records and the index are
 * global state, so ydir_start runs before each test and again wherever a loop needs an empty
 * index. The cases cover byte order, header versions, damaged input, replacing records, the record
 * limit and path handling.
 */
#include "base/ylib_settings.h"
#include "cfile/ydir.h"
#include "cfile_fixture.h"
#include "support/ydir_file_writer.h"

#include <cstring>

namespace
{

class ydir_test : public cfile_test
{
protected:
    // Small blocks keep ten records cheap; the settings are put back afterwards.
    void SetUp() override
    {
        cfile_test::SetUp();
        // The settings are saved before they are changed, and changed before ydir_start, which
        // gets a null pointer here and so no settings of its own.
        saved = Ylib_settings;
        Ylib_settings.ydir_data_size = 4096;
        Ylib_settings.ydir_directory_pool_size = 1024;
        Ylib_settings.ydir_filename_pool_size = 1024;
        Ylib_settings.ydir_extension_pool_size = 1024;
        ASSERT_TRUE(ydir_start(nullptr));
    }
    void TearDown() override
    {
        Ylib_settings = saved;
        cfile_test::TearDown();
    }

    ylib_settings saved;

    struct found
    {
        bool ok = false;
        uint32_t size = 0;
        uint64_t time = 0;
        std::string path;
    };

    // The path buffer starts as "unchanged", so a test can tell a lookup that wrote no path from
    // one that wrote an empty one. On a miss the size stays 0 unless ydir_find sets it.
    static found find(const char* name, bool name_only = false)
    {
        found result;
        char path[256] = "unchanged";
        result.ok = ydir_find(path, sizeof(path), name, &result.size, name_only, &result.time);
        result.path = path;
        return result;
    }

    // The three entries cover a folder with an extension, neither of the two, and a nested folder.
    // The last time has all of its low 27 bits set, to show that no bits are lost in the shift on
    // lookup.
    const std::vector<ydir_test_file> tree = {
        {"art", "texture", "peg", 1234, 3},
        {"", "readme", "", 7, 0},
        {"tables\\vehicles", "sedan", "xtbl", 99, 0x7FFFFFF},
    };
};

TEST_F(ydir_test, restores_files_of_either_byte_order)
{
    for (bool big_endian : {false, true})
    {
        // Emptied for each pass, so entries from the little-endian file cannot answer for the
        // big-endian one.
        ASSERT_TRUE(ydir_start(nullptr));
        int32_t platform = big_endian ? 2 : 0;
        ASSERT_TRUE(write_ydir_file("ydir_test", tree, big_endian));
        // Platform 3 differs from both values passed to the restore, so a target platform that was
        // not put back would show.
        cf_set_target_platform(3);
        ASSERT_TRUE(ydir_restore("ydir_test", platform, false, "data\\")) << big_endian;
        EXPECT_EQ(cf_get_target_platform(), 3) << "the target platform is put back";

        found texture = find("TEXTURE.PEG");
        EXPECT_TRUE(texture.ok);
        EXPECT_EQ(texture.size, 1234u);
        // The stored time comes back shifted left by 25 bits: 3 becomes 100663296. The 64-bit type
        // matters for the sedan entry, whose shifted time needs 52 bits.
        EXPECT_EQ(texture.time, uint64_t{3} << 25);
        EXPECT_EQ(texture.path, "data\\art\\texture.peg");

        found readme = find("some\\folder\\readme");
        EXPECT_TRUE(readme.ok) << "only the file-name part is looked up";
        EXPECT_EQ(readme.path, "data\\readme");

        found sedan = find("sedan.xtbl", true);
        EXPECT_EQ(sedan.path, "tables\\vehicles\\sedan.xtbl") << "name only leaves the root out";
        EXPECT_EQ(sedan.time, uint64_t{0x7FFFFFF} << 25);

        EXPECT_FALSE(find("texture.dds").ok);
        EXPECT_EQ(find("texture.dds").path, "unchanged");
    }
}

// For each byte the hash adds it, multiplies by 127 and keeps the bits below the index size. "a"
// gives 97 * 127 = 12319; "ab" gives (12319 + 98) * 127 = 1576959, which leaves 4095 after the
// mask. Byte 0xff must give 32385; read as a signed -1 it would give 32641.
TEST_F(ydir_test, the_index_hash_multiplies_by_127_in_the_index)
{
    EXPECT_EQ(ydir_hash("a", 32768), 12319u);
    EXPECT_EQ(ydir_hash("ab", 32768), ((12319u + 98u) * 127u) & 32767u);
    EXPECT_EQ(ydir_hash("", 32768), 0u);
    EXPECT_EQ(ydir_hash("\xff", 32768), (255u * 127u) & 32767u) << "bytes count as 0 to 255";
}

TEST_F(ydir_test, names_that_share_a_chain_are_told_apart)
{
    // A one-entry index puts every name on the same chain.
    ydir_settings one_chain;
    // The mask is the index size less one, so a size of 1 masks each hash to 0 and only the
    // comparison of names can separate the entries.
    one_chain.index_size = 1;
    ASSERT_TRUE(ydir_start(&one_chain));
    ASSERT_TRUE(write_ydir_file("ydir_test", tree, false));
    ASSERT_TRUE(ydir_restore("ydir_test", 0, false, nullptr));
    EXPECT_EQ(find("texture.peg").size, 1234u);
    EXPECT_EQ(find("readme").size, 7u);
    EXPECT_EQ(find("sedan.xtbl").size, 99u);
}

struct header_case
{
    ydir_test_header header;
    bool restores;
    const char* why;
};

// A file restores when its version is at least 4, its compatible version at most 4 and its header
// at least 32 bytes long. Version 5 with a 40-byte header passes if it is compatible with 4 and
// fails if it needs 5. Header bytes beyond the known 32 must be stepped over, or the texts would
// be read from the wrong place.
TEST_F(ydir_test, versions_and_header_forms)
{
    const header_case cases[] = {
        {{4, 32, 4}, true, "the current version"},
        {{3, 32, 3}, false, "an older version"},
        {{5, 40, 4}, true, "a newer compatible file: 8 header bytes skipped"},
        {{6, 32 + 600, 2}, true, "more header bytes than one skip piece"},
        {{5, 40, 5}, false, "a newer incompatible file"},
        {{5, 28, 4}, false, "a header smaller than its known part"},
    };
    for (const header_case& c : cases)
    {
        for (bool big_endian : {false, true})
        {
            ASSERT_TRUE(ydir_start(nullptr));
            ASSERT_TRUE(write_ydir_file("ydir_test", tree, big_endian, c.header));
            EXPECT_EQ(ydir_restore("ydir_test", big_endian ? 4 : 1, false, nullptr), c.restores) << c.why;
            // A refused file must also leave nothing behind in the index, so the lookup has to
            // agree with the restore result.
            EXPECT_EQ(find("sedan.xtbl").ok, c.restores) << c.why;
        }
    }
}

TEST_F(ydir_test, damaged_files_are_refused)
{
    // The length is given explicitly because the text contains zero bytes, which would otherwise
    // end it after the first character.
    scratch_dir::write("ydir_short", std::string("\x04\0\0\0\x20\0\0", 7));
    EXPECT_FALSE(ydir_restore("ydir_short", 0, false, nullptr)) << "a header cut short";

    ASSERT_TRUE(write_ydir_file("ydir_test", tree, false));
    std::string whole = scratch_dir::read("ydir_test");
    scratch_dir::write("ydir_cut", whole.substr(0, whole.size() - 1));
    EXPECT_FALSE(ydir_restore("ydir_cut", 0, false, nullptr)) << "entries cut short";

    // More entry bytes than the entry block holds: refused, never written past the block.
    std::string oversized = whole;
    uint32_t huge = 0x7FFFFFF0u;
    // Offset 28 is the last word of the 32-byte header. The value stays positive even as a signed
    // 32-bit number, so a check for negative sizes alone would let it through.
    std::memcpy(&oversized[28], &huge, 4);
    scratch_dir::write("ydir_oversized", oversized);
    EXPECT_FALSE(ydir_restore("ydir_oversized", 0, false, nullptr));

    // Texts larger than their pool: refused without a report.
    std::string big_texts = whole;
    uint32_t many = 0x7FFFFFF0u;
    std::memcpy(&big_texts[20], &many, 4);
    scratch_dir::write("ydir_big_texts", big_texts);
    EXPECT_FALSE(ydir_restore("ydir_big_texts", 0, false, nullptr));
}

TEST_F(ydir_test, text_offsets_outside_their_table_make_an_entry_unusable)
{
    ASSERT_TRUE(write_ydir_file("ydir_test", tree, false));
    std::string bytes = scratch_dir::read("ydir_test");
    // The first entry's name offset (word 4 of the entry block) pointed far outside the texts.
    size_t entries = bytes.size() - 3 * 24;
    // The entry block ends the file with 24 bytes per entry, so three entries start 72 bytes
    // before the end. This offset is about a million, far beyond the 1024-byte name pool set up
    // for these tests. The restore itself still succeeds.
    uint32_t outside = 0x00100000u;
    std::memcpy(&bytes[entries + 16], &outside, 4);
    scratch_dir::write("ydir_bad_offset", bytes);
    EXPECT_TRUE(ydir_restore("ydir_bad_offset", 0, false, nullptr));
    EXPECT_FALSE(find("texture.peg").ok);
    EXPECT_FALSE(find("sedan.xtbl").ok) << "an unusable entry ends the indexing";
}

TEST_F(ydir_test, an_unusable_entry_ends_the_indexing)
{
    // An empty base name writes the unusable marker, placed between two good entries to show that
    // only those before it are indexed.
    std::vector<ydir_test_file> files = {
        {"", "first", "a", 1, 0}, {"", "", "", 0, 0}, {"", "third", "c", 3, 0}};
    ASSERT_TRUE(write_ydir_file("ydir_test", files, false));
    ASSERT_TRUE(ydir_restore("ydir_test", 0, false, nullptr));
    EXPECT_TRUE(find("first.a").ok);
    EXPECT_FALSE(find("third.c").ok);
}

TEST_F(ydir_test, a_second_restore_of_the_same_name_replaces_the_first)
{
    ASSERT_TRUE(
        write_ydir_file("ydir_test", {{"old", "old", "txt", 1, 0}, {"", "both", "txt", 1, 0}}, false));
    ASSERT_TRUE(ydir_restore("ydir_test", 0, false, nullptr));
    ASSERT_TRUE(write_ydir_file("ydir_other", {{"", "other", "txt", 5, 0}}, false));
    ASSERT_TRUE(ydir_restore("ydir_other", 0, false, nullptr));
    // The count is of restored files, not of entries: three entries are present here, but two
    // records.
    EXPECT_EQ(ydir_record_count(), 2u);

    ASSERT_TRUE(write_ydir_file("ydir_test", {{"", "new", "txt", 2, 0}, {"", "both", "txt", 2, 0}}, false));
    ASSERT_TRUE(ydir_restore("ydir_test", 0, true, nullptr));
    EXPECT_EQ(ydir_record_count(), 2u);
    EXPECT_FALSE(find("old.txt").ok);
    EXPECT_EQ(find("new.txt").size, 2u);
    EXPECT_EQ(find("both.txt").size, 2u);
    EXPECT_EQ(find("other.txt").size, 5u) << "the other record's entries stay";
}

TEST_F(ydir_test, ten_records_at_most)
{
    // Eleven files are tried and the last must be refused. Each file's entry bears the file's own
    // name and has the loop number as its size, so the lookups below can tell the records apart.
    // Odd numbers are big-endian, which mixes both byte orders in one index.
    for (int i = 0; i <= 10; ++i)
    {
        std::string name = "ydir_" + std::to_string(i);
        ASSERT_TRUE(write_ydir_file(name, {{"", name, "", static_cast<uint32_t>(i), 0}}, i % 2 == 1));
        EXPECT_EQ(ydir_restore(name.c_str(), i % 2 == 1 ? 2 : 0, false, nullptr), i < 10) << name;
    }
    EXPECT_EQ(ydir_record_count(), 10u);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(find(("ydir_" + std::to_string(i)).c_str()).size, static_cast<uint32_t>(i))
            << "every record's entries share the one index";
    }
    EXPECT_FALSE(find("ydir_10").ok);
}

TEST_F(ydir_test, a_folder_step_up_goes_with_the_folder_before_it)
{
    ASSERT_TRUE(write_ydir_file("ydir_test", tree, false));
    // The step up is resolved in the text of the name, since no folder called "nowhere" is created
    // here. The root prefix is reduced in the same way, to "data\".
    EXPECT_TRUE(ydir_restore("nowhere\\..\\ydir_test", 0, false, "data\\old\\..\\"));
    EXPECT_EQ(find("readme").path, "data\\readme");
    EXPECT_TRUE(ydir_restore("a\\b\\..\\..\\ydir_test", 0, false, nullptr));
    EXPECT_EQ(ydir_record_count(), 1u) << "both names are the same file";
}

TEST_F(ydir_test, a_missing_file_prints_its_not_found_line)
{
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(ydir_restore_platform(0, false, nullptr));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ydir_restore: Ydir file 'ydir_pc' not found!.\n");
    ASSERT_TRUE(write_ydir_file("ydir_ps3", tree, true));
    EXPECT_TRUE(ydir_restore_platform(2, false, nullptr));
    EXPECT_TRUE(find("sedan.xtbl").ok);
    EXPECT_FALSE(ydir_restore_platform(5, false, nullptr));
}

// The root, folder and name take 5 + 4 + 11 = 20 characters, and the terminator makes 21 bytes.
TEST_F(ydir_test, a_path_that_does_not_fit_leaves_the_buffer_alone)
{
    ASSERT_TRUE(write_ydir_file("ydir_test", tree, false));
    ASSERT_TRUE(ydir_restore("ydir_test", 0, false, "data\\"));
    char path[21] = "unchanged";
    uint32_t size = 0;
    EXPECT_TRUE(ydir_find(path, sizeof(path), "texture.peg", &size, false, nullptr));
    EXPECT_STREQ(path, "data\\art\\texture.peg") << "20 characters fit 21 bytes";
    char small[20] = "unchanged";
    // True means the entry was found, not that the path was written. A caller has to size its
    // buffer properly, as the result does not reveal a path that was too long.
    EXPECT_TRUE(ydir_find(small, sizeof(small), "texture.peg", &size, false, nullptr));
    EXPECT_STREQ(small, "unchanged");
}

} // namespace
