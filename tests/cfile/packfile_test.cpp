// Packfiles end to end: packs made by the ypack tool, mounted, found through the search list
// and read through cfile, plain and compressed, from disk regions and from memory.
#include "cfile/cfile.h"
#include "cfile/packfile.h"
#include "support/pack_builder.h"
#include "support/scratch_dir.h"
#include "system/ylib_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The name is kept as the tests pass it to cf_open, so it may hold backslashes; bytes is the
// content every read is compared with.
struct source_file
{
    const char* name;
    std::string bytes;
};

// Each test starts from freshly written source files and builds its own packs from them. System
// and pools are set up once for the suite, while mounts belong to a single test and are dropped in
// TearDown.
class PackfileRead : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(ylib_system_init(nullptr, 0, true, nullptr));
        packfile_pool_settings pools{1 << 20, 4 << 20};
        ASSERT_TRUE(packfile_setup_pools(&pools));
    }

    void SetUp() override
    {
        // Tests refer to these by index: 0 is the seek target and 2 the large entry, so keep the
        // order. The paths in make_pack's command have to match this list as well.
        files_ = {
            {"packtest\\tables\\car.xtbl", sample_bytes(70000, 1)},
            {"packtest/one.bin", std::string(1, 'x')},
            // Compressed, this one spans several 131072-byte streaming blocks.
            {"packtest/noise.bin", sample_bytes(900000, 2)},
        };
        for (size_t i = 0; i < files_.size(); ++i)
        {
            std::string copy = files_[i].name;
            for (char& c : copy)
            {
                // Only the path on disk gets forward slashes. files_ keeps the backslashes, so
                // reading car.xtbl also looks up a name whose separators differ from those given
                // to ypack.
                c = c == '\\' ? '/' : c;
            }
            scratch_dir::write("src/" + copy, files_[i].bytes);
        }
    }

    void TearDown() override { packfile_shutdown(); }

    // Runs ypack; the names in the pack are those above, read from src/.
    std::string make_pack(const char* out, bool compressed, bool big_endian = false)
    {
        // With compressed set and out "z.pack" the arguments become "create -z -C src z.pack
        // packtest/tables/car.xtbl ...".
        std::string command = std::string(YLIB_TOOL_YPACK) + " create " + (compressed ? "-z " : "") +
                              (big_endian ? "-b " : "") + "-C src " + out +
                              " packtest/tables/car.xtbl packtest/one.bin packtest/noise.bin";
        // ASSERT needs a function returning void, so a failed run is only recorded here and the
        // caller goes on to its mount.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return out;
    }

    // Reads a file whole through cfile, in reads of the given size.
    static std::string read_through_cfile(const char* name, int32_t location, uint32_t step, int32_t* backend)
    {
        cf_handle* handle = cf_open(name, "rb", 0, false, location);
        if (handle == nullptr)
        {
            return "(not found)";
        }
        *backend = handle->backend;
        std::string bytes(cf_size(handle), '\0');
        uint32_t at = 0;
        while (at < bytes.size())
        {
            // The request is not cut to what remains, so this relies on cf_read stopping at the
            // end of the file. With 70000 bytes and a step of 65536, the second call asks for
            // 65536 and gets 4464.
            uint32_t got = cf_read(bytes.data() + at, step, handle);
            // A failing read returns 0 here and would otherwise repeat forever. The resize below
            // then leaves a short string, which fails the caller's comparison.
            if (got == 0)
            {
                break;
            }
            at += got;
        }
        bytes.resize(at);
        cf_close(handle);
        return bytes;
    }

    // Destroyed with the fixture object, after TearDown, so packs are unmounted before it goes.
    scratch_dir dir_;
    std::vector<source_file> files_;
};

} // namespace

TEST_F(PackfileRead, EntriesReadBackByteForByteFromEveryKindOfPack)
{
    // type and location must agree: disk packs are found at location 0, memory packs at
    // CF_MEMORY_LOCATION. Compressed entries of a memory pack are expected on the memory backend
    // too.
    struct case_t
    {
        bool compressed;
        uint32_t type;
        int32_t location;
        int32_t backend;
    };
    const case_t cases[] = {
        {false, PACKFILE_TYPE_DISK, 0, CF_BACKEND_PACKFILE},
        {true, PACKFILE_TYPE_DISK, 0, CF_BACKEND_PACKFILE},
        {false, PACKFILE_TYPE_MEMORY, CF_MEMORY_LOCATION, CF_BACKEND_MEMORY},
        {true, PACKFILE_TYPE_MEMORY, CF_MEMORY_LOCATION, CF_BACKEND_MEMORY},
    };
    for (const case_t& c : cases)
    {
        std::string pack = make_pack(c.compressed ? "z.pack" : "plain.pack", c.compressed);
        ASSERT_NE(packfile_mount(pack.c_str(), c.type), nullptr);
        ASSERT_TRUE(cf_add_search_location(CF_KIND_PACKFILE, c.location, true));
        for (const source_file& file : files_)
        {
            // The first step takes each file in one call. The second splits the 900000-byte file
            // into 13 full reads and a last one of 48032.
            for (uint32_t step : {1u << 24, 65536u})
            {
                int32_t backend = -1;
                std::string back = read_through_cfile(file.name, c.location, step, &backend);
                EXPECT_EQ(backend, c.backend) << file.name;
                EXPECT_TRUE(back == file.bytes) << file.name << " compressed " << c.compressed << " location "
                                                << c.location << " step " << step << " size " << back.size();
            }
        }
        // The next case may mount the same names under the same type, so this pack has to go first
        // or it could answer for it.
        packfile_shutdown();
    }
}

TEST_F(PackfileRead, LookupIgnoresCaseAndSeparatorAndHonoursTheTypeMask)
{
    std::string pack = make_pack("plain.pack", false);
    ASSERT_NE(packfile_mount(pack.c_str(), PACKFILE_TYPE_ALT), nullptr);
    const packfile_entry* entry = nullptr;
    uint32_t size = 0;
    // The pack is mounted as ALT only, so a mask without that bit finds nothing; the next lookup
    // succeeds because one matching bit is enough.
    EXPECT_FALSE(packfile_find_entry("packtest/one.bin", PACKFILE_TYPE_DISK, &entry, &size));
    ASSERT_TRUE(packfile_find_entry("PACKTEST\\Tables/CAR.XTBL", PACKFILE_TYPE_ALT | PACKFILE_TYPE_DISK,
                                    &entry, &size));
    EXPECT_EQ(size, 70000u);
    packfile_entry_info info = packfile_entry_describe(entry);
    EXPECT_EQ(info.offset % 2048, 0u);
    EXPECT_FALSE(info.compressed);
    EXPECT_EQ(info.compressed_size, 0u);
    EXPECT_FALSE(packfile_find_entry("packtest/two.bin", PACKFILE_TYPE_ALT, &entry, &size));

    // Location 1 selects the type 16 packs.
    ASSERT_TRUE(cf_add_search_location(CF_KIND_PACKFILE, 1, false));
    EXPECT_TRUE(cf_exists("packtest/one.bin"));
    cf_handle* handle = cf_open("packtest/one.bin", "rb", 0, false, 1);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->find_kind, CF_KIND_PACKFILE);
    cf_close(handle);
    // The only search location added is 1, so the same name is not found through location 0.
    EXPECT_EQ(cf_open("packtest/one.bin", "rb", 0, false, 0), nullptr);
}

TEST_F(PackfileRead, SeekingMovesPlainAndCompressedEntriesAlike)
{
    for (bool compressed : {false, true})
    {
        std::string pack = make_pack(compressed ? "z.pack" : "plain.pack", compressed);
        ASSERT_NE(packfile_mount(pack.c_str(), PACKFILE_TYPE_DISK), nullptr);
        ASSERT_TRUE(cf_add_search_location(CF_KIND_PACKFILE, 0, true));
        cf_handle* handle = cf_open("packtest/tables/car.xtbl", "rb", 0, false, 0);
        ASSERT_NE(handle, nullptr);
        // The position counts unpacked bytes for both packs, which is why one substr serves as the
        // expected value. 12345 is 57 bytes past a 2048 boundary, so the read does not start on a
        // sector.
        EXPECT_TRUE(cf_seek(handle, 12345, 0));
        char bytes[100];
        ASSERT_EQ(cf_read(bytes, sizeof(bytes), handle), sizeof(bytes));
        EXPECT_EQ(std::string(bytes, sizeof(bytes)), files_[0].bytes.substr(12345, sizeof(bytes)));
        cf_close(handle);
        packfile_shutdown();
    }
}

TEST_F(PackfileRead, DamagedPacksAreRefusedOrReadShort)
{
    EXPECT_EQ(packfile_mount("missing.pack", PACKFILE_TYPE_DISK), nullptr);
    scratch_dir::write("junk.pack", std::string(5000, 'j'));
    EXPECT_EQ(packfile_mount("junk.pack", PACKFILE_TYPE_DISK), nullptr);
    std::string pack = make_pack("z.pack", true);
    // The pack itself is good, as the mount below shows; only the type value is refused.
    EXPECT_EQ(packfile_mount(pack.c_str(), 64), nullptr) << "not a pack type";

    // Give the compressed noise entry a deflate block of the reserved type, just past its
    // zlib header.
    ASSERT_NE(packfile_mount(pack.c_str(), PACKFILE_TYPE_DISK), nullptr);
    const packfile_entry* entry = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(packfile_find_entry("packtest/noise.bin", PACKFILE_TYPE_DISK, &entry, &size));
    std::string bytes = scratch_dir::read(pack);
    uint32_t data_sector = 0;
    std::memcpy(&data_sector, bytes.data() + 20, 4);
    // The header's value at byte 20 counts 2048-byte sectors to the data area, and the entry's
    // offset is relative to that. With sector 3 and offset 4096 the byte changed is 6144 + 4096 +
    // 2 = 10242. In 0x07 the lowest bit marks the final block and the next two, both set, give the
    // reserved type 3.
    bytes[data_sector * 2048 + packfile_entry_describe(entry).offset + 2] = 0x07;
    packfile_shutdown();
    scratch_dir::write("broken.pack", bytes);
    // Mounting does not inflate anything, so the damage shows only when the entry is read.
    ASSERT_NE(packfile_mount("broken.pack", PACKFILE_TYPE_DISK), nullptr);
    ASSERT_TRUE(cf_add_search_location(CF_KIND_PACKFILE, 0, true));
    cf_handle* handle = cf_open("packtest/noise.bin", "rb", 0, false, 0);
    ASSERT_NE(handle, nullptr);
    std::string out(cf_size(handle), '\0');
    EXPECT_LT(cf_read(out.data(), cf_size(handle), handle), cf_size(handle));
    EXPECT_EQ(cf_error(handle), CF_ERROR_READ);
    cf_close(handle);

    // A pack cut short loses its last entries' data: refused at mount.
    scratch_dir::write("short.pack", bytes.substr(0, bytes.size() - 4096));
    // The same bytes at full length mounted above, so it is the missing 4096 bytes that cause the
    // refusal, not the bad deflate block.
    EXPECT_EQ(packfile_mount("short.pack", PACKFILE_TYPE_DISK), nullptr);

    // A name table one byte short: the last name has no ending zero inside it (the byte behind
    // the table happens to be zero, which must not count).
    pack_builder two;
    two.add_plain("first.txt", "1");
    two.add_plain("last.txt", "2");
    two.write("unterminated.pack");
    std::string unterminated = scratch_dir::read("unterminated.pack");
    uint32_t names_size = 0;
    std::memcpy(&names_size, unterminated.data() + 16, 4);
    --names_size;
    std::memcpy(unterminated.data() + 16, &names_size, 4);
    scratch_dir::write("unterminated.pack", unterminated);
    for (uint32_t type : {PACKFILE_TYPE_DISK, PACKFILE_TYPE_MEMORY})
    {
        EXPECT_EQ(packfile_mount("unterminated.pack", type), nullptr) << type;
    }
}

TEST_F(PackfileRead, APackForABigEndianPlatformMountsWhileThatPlatformIsTheTarget)
{
    std::string pack = make_pack("ps3.pack", true, true);
    EXPECT_EQ(packfile_mount(pack.c_str(), PACKFILE_TYPE_DISK), nullptr) << "read as a pc pack";
    cf_set_target_platform(2);
    packfile* mounted = packfile_mount(pack.c_str(), PACKFILE_TYPE_DISK);
    // Set back before the assertion, because a failing ASSERT leaves the test at once and the
    // platform would stay changed for later tests. It also means the read below runs with target
    // 0: only the mount needs the matching platform.
    cf_set_target_platform(0);
    ASSERT_NE(mounted, nullptr);
    ASSERT_TRUE(cf_add_search_location(CF_KIND_PACKFILE, 0, true));
    int32_t backend = -1;
    EXPECT_TRUE(read_through_cfile("packtest/noise.bin", 0, 1u << 24, &backend) == files_[2].bytes);
}
