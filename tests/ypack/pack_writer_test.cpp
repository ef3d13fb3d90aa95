/*
 * Runs the pack writer and the directory checks against each other: a written pack must pass the
 * checks and hold its source bytes at the sectors it names, and a damaged copy must fail them. The
 * fixture makes a fresh folder with three small files before each test and keeps their names and
 * bytes in files_. inputs() turns that list into writer input, and expect_pack_holds() compares
 * the pack with the same list by index. The remaining tests cover refused inputs and the ypack
 * command run through the shell.
 */
#include "cfile/packfile_directory.h"
#include "pack_reader.h"
#include "pack_writer.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <zlib.h>

namespace
{

namespace fs = std::filesystem;

std::vector<unsigned char> read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty vector, so a missing file shows up only in
    // the checks made on the bytes.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class PackWriter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's own name is part of the path, so tests in this fixture do not share files.
        dir_ = fs::path(YLIB_TEST_BINARY_DIR) / "ypack_test" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // There is no TearDown, so a previous run's files are still here; an old a.pack, for one,
        // would break the check that nothing was written.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        std::vector<unsigned char> text;
        for (int i = 0; i < 5000; ++i)
        {
            // The text has 18 characters and repeats, which gives deflate something to shrink.
            text.push_back(static_cast<unsigned char>("wheel paint grime "[i % 18]));
        }
        std::vector<unsigned char> binary(2049);
        for (size_t i = 0; i < binary.size(); ++i)
        {
            // The shifted term keeps the bytes from repeating every 256: byte 0 is 0, but byte 256
            // is 32, since 256 * 131 has a zero low byte and 256 >> 3 adds 32. Data read from a
            // shifted place therefore compares unequal.
            binary[i] = static_cast<unsigned char>(i * 131 + (i >> 3));
        }
        files_ = {{"data/car.xtbl", text}, {"data/empty.bin", {}}, {"Binary.DAT", binary}};
        for (const auto& [name, bytes] : files_)
        {
            write_file(dir_ / name, bytes);
        }
    }

    std::vector<pack_input> inputs() const
    {
        std::vector<pack_input> list;
        for (const auto& [name, bytes] : files_)
        {
            // The first value is the name stored in the pack, the second the path the bytes are
            // read from.
            list.push_back({name, (dir_ / name).string()});
        }
        return list;
    }

    fs::path dir_;
    // Names are relative to dir_. The order matters: entry i of a pack is compared with element i.
    std::vector<std::pair<std::string, std::vector<unsigned char>>> files_;
};

// Reads the pack back through the directory checks and compares every entry with its source.
void expect_pack_holds(const std::vector<unsigned char>& pack,
                       const std::vector<std::pair<std::string, std::vector<unsigned char>>>& files,
                       bool compressed)
{
    packfile_header header;
    // The checks return null when all is well and a message otherwise. A failed ASSERT leaves only
    // this helper; the calling test goes on.
    ASSERT_EQ(packfile_check_header(pack.data(), pack.size(), pack.size(), false, &header), nullptr);
    EXPECT_EQ(header.flags & PACKFILE_FLAG_COMPRESSED, compressed ? 1u : 0u);
    // Must stop here on a mismatch, because the loop uses the entry number to index files.
    ASSERT_EQ(header.entry_count, files.size());
    for (uint32_t i = 0; i < header.entry_count; ++i)
    {
        packfile_disk_entry entry;
        const char* name = nullptr;
        ASSERT_EQ(packfile_check_entry(pack.data(), header, i, pack.size(), false, &entry, &name), nullptr);
        EXPECT_STREQ(name, files[i].first.c_str());
        ASSERT_EQ(entry.size, files[i].second.size());
        // Widened before multiplying, so that a high sector number cannot overflow 32 bits.
        const unsigned char* stored = pack.data() + uint64_t{entry.sector} * PACKFILE_SECTOR_SIZE;
        std::vector<unsigned char> back(entry.size);
        if (compressed && entry.compressed_size != 0) // 0: kept as it is
        {
            // uncompress takes the room in the buffer through size and returns the bytes produced,
            // so the check after it catches a stream that ends early.
            uLongf size = entry.size;
            ASSERT_EQ(uncompress(back.data(), &size, stored, entry.compressed_size), Z_OK) << name;
            EXPECT_EQ(size, entry.size);
        }
        else
        {
            back.assign(stored, stored + entry.size);
        }
        // Compared as a bool so that a failure prints the name and not thousands of bytes.
        EXPECT_TRUE(back == files[i].second) << name;
    }
}

} // namespace

TEST_F(PackWriter, PlainAndCompressedPacksHoldEveryFileAtItsSector)
{
    for (bool compressed : {false, true})
    {
        // Both rounds use one path, so the compressed pack also has to replace the plain one.
        fs::path pack = dir_ / "out.pack";
        std::string error;
        ASSERT_TRUE(pack_write(pack.string().c_str(), inputs(), {compressed, false}, &error)) << error;
        std::vector<unsigned char> bytes = read_file(pack);
        EXPECT_EQ(bytes.size() % PACKFILE_SECTOR_SIZE, 0u);
        expect_pack_holds(bytes, files_, compressed);
    }
}

// Every name must be a file under the folder the pack is extracted into, and no two may be one
// file there; inputs must be regular files. Nothing is written when one is not.
TEST_F(PackWriter, RefusesNamesThatCannotBeExtractedSafelyAndInputsThatAreNotFiles)
{
    const std::string car = (dir_ / "data/car.xtbl").string();
    // Only a system without FIFOs skips the test; another failure here surfaces in the pipe case
    // below.
    if (::mkfifo((dir_ / "pipe").string().c_str(), 0600) != 0 && errno == ENOSYS)
    {
        GTEST_SKIP() << "no FIFOs on this system";
    }
    // The name cases all read the existing car.xtbl, so only the name can cause the refusal. Names
    // are compared with case ignored, backslashes taken as separators, and '.' and empty parts
    // dropped: './data//Car.xtbl' becomes data/car.xtbl and collides with the first entry.
    const struct
    {
        std::vector<pack_input> inputs;
        const char* message;
    } cases[] = {
        {{{"../car.xtbl", car}}, "entry '../car.xtbl' has a '..' part"},
        {{{"data/../../car.xtbl", car}}, "entry 'data/../../car.xtbl' has a '..' part"},
        {{{"/etc/car.xtbl", car}}, "entry '/etc/car.xtbl' is absolute"},
        {{{"\\car.xtbl", car}}, "entry '\\car.xtbl' is absolute"},
        {{{"C:car.xtbl", car}}, "entry 'C:car.xtbl' is absolute"},
        {{{"data/", car}}, "entry 'data/' ends in a separator"},
        {{{"./", car}}, "entry './' ends in a separator"},
        {{{"", car}}, "entry '' is empty"},
        {{{"data/car.xtbl", car}, {"DATA\\CAR.XTBL", car}},
         "entries 'data/car.xtbl' and 'DATA\\CAR.XTBL' name the same file"},
        {{{"data/car.xtbl", car}, {"./data//Car.xtbl", car}},
         "entries 'data/car.xtbl' and './data//Car.xtbl' name the same file"},
        {{{"data/car.xtbl/x", car}, {"Data/Car.xtbl", car}},
         "entry 'Data/Car.xtbl' is a file, but entry 'data/car.xtbl/x' needs a folder of that name"},
        {{{"gone", (dir_ / "gone").string()}}, "gone: does not exist"},
        {{{"data", (dir_ / "data").string()}}, "data: is a folder, not a file"},
        {{{"pipe", (dir_ / "pipe").string()}}, "pipe: is not a regular file"}, // must not wait for a writer
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(pack_write((dir_ / "a.pack").string().c_str(), c.inputs, {}, &error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(dir_ / "a.pack")) << c.message;
    }
}

TEST_F(PackWriter, DirectoryChecksRefuseDamagedPacks)
{
    fs::path pack = dir_ / "out.pack";
    std::string error;
    ASSERT_TRUE(pack_write(pack.string().c_str(), inputs(), {}, &error)) << error;
    const std::vector<unsigned char> good = read_file(pack);
    // Takes the bytes by value, so each case damages its own copy and good stays whole. The value
    // is written in the machine's own byte order.
    auto put = [](std::vector<unsigned char> bytes, size_t offset, uint32_t value)
    {
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    // The entry table follows the header; within an entry the name offset is at 0, the compressed
    // size at 8 and the sector at 12.
    const size_t first_entry = sizeof(packfile_header);
    struct case_t
    {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    // Each case breaks one thing. For example, the three names with their ending zeros take 14 +
    // 15 + 11 = 40 bytes, so a name offset of 5000 lies far outside the table.
    const case_t cases[] = {
        {"short", std::vector<unsigned char>(good.begin(), good.begin() + 10)},
        {"magic", put(good, 0, 0x4B415058)},
        {"version", put(good, 4, 2)},
        {"entry count past the data", put(good, 12, 1000)},
        {"name offset", put(good, first_entry, 5000)},
        {"entry past the end", put(good, first_entry + 12, 4000)},
        {"compressed size in a plain pack", put(good, first_entry + 8, 1)},
        {"truncated data", std::vector<unsigned char>(good.begin(), good.end() - PACKFILE_SECTOR_SIZE * 2)},
    };
    for (const case_t& c : cases)
    {
        packfile_header header;
        const char* problem =
            packfile_check_header(c.bytes.data(), c.bytes.size(), c.bytes.size(), false, &header);
        // The header is read only once its check has passed, and the loop stops at the first
        // problem. Either check may be the one that reports the damage.
        for (uint32_t i = 0; problem == nullptr && i < header.entry_count; ++i)
        {
            packfile_disk_entry entry;
            const char* name = nullptr;
            problem = packfile_check_entry(c.bytes.data(), header, i, c.bytes.size(), false, &entry, &name);
        }
        EXPECT_NE(problem, nullptr) << c.what;
    }
}

TEST_F(PackWriter, CommandLineCreatesAndListsAPack)
{
    fs::path pack = dir_ / "cli.pack";
    fs::path listing = dir_ / "list.txt";
    std::string create = std::string(YLIB_TOOL_YPACK) + " create -z -C " + dir_.string() + " " +
                         pack.string() + " data/car.xtbl Binary.DAT";
    ASSERT_EQ(std::system(create.c_str()), 0);
    std::string list = std::string(YLIB_TOOL_YPACK) + " list " + pack.string() + " > " + listing.string();
    ASSERT_EQ(std::system(list.c_str()), 0);
    std::vector<unsigned char> text = read_file(listing);
    std::string shown(text.begin(), text.end());
    // rfind with position 0 tests for a prefix. The 5000 is the size of car.xtbl, listed first
    // because it was given first.
    EXPECT_EQ(shown.rfind("compressed, 2 entries\n5000 ", 0), 0u) << shown;
    // The blank before and the newline after make sure the whole name is matched, as the last
    // column.
    EXPECT_NE(shown.find(" data/car.xtbl\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("2049 "), std::string::npos) << shown;

    // The listing is plain text and so no pack; the command must answer with a non-zero status.
    std::string bad = std::string(YLIB_TOOL_YPACK) + " list " + listing.string() + " 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
}
