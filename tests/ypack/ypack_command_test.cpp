// ypack as a build engineer runs it: a real folder tree packed and unpacked again, packs with
// hostile names, a pack replaced only by a whole new one, entries that do not compress, and the
// answers to help, version and mistakes on the command line.
#include "cfile/cfile.h"
#include "cfile/packfile.h"
#include "cfile/packfile_format.h"
#include "molvar_cli/tool_runner.h"
#include "system/ylib_system.h"
#include "ylib_version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>

namespace
{

namespace fs = std::filesystem;

// Bytes that deflate cannot shrink.
std::string noise(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    for (char& c : bytes)
    {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// A plain little-endian pack written byte by byte, so names ypack itself refuses can be tried.
std::string hand_made_pack(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::string names;
    for (const auto& [name, bytes] : files)
    {
        names += name + '\0';
    }
    const uint32_t count = static_cast<uint32_t>(files.size());
    const uint32_t directory = 24 + 16 * count + static_cast<uint32_t>(names.size());
    const uint32_t first = (directory + PACKFILE_SECTOR_SIZE - 1) / PACKFILE_SECTOR_SIZE;
    std::string pack;
    auto u32 = [&pack](uint32_t v) { pack.append(reinterpret_cast<const char*>(&v), 4); };
    pack += "YPAK";
    for (uint32_t v : {PACKFILE_VERSION, 0u, count, static_cast<uint32_t>(names.size()), first})
    {
        u32(v);
    }
    uint32_t offset = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        u32(offset), u32(static_cast<uint32_t>(files[i].second.size())), u32(0), u32(first + i);
        offset += static_cast<uint32_t>(files[i].first.size() + 1);
    }
    pack += names;
    for (const auto& [name, bytes] : files)
    {
        pack.resize((pack.size() + PACKFILE_SECTOR_SIZE - 1) / PACKFILE_SECTOR_SIZE * PACKFILE_SECTOR_SIZE,
                    '\0');
        pack += bytes.empty() ? std::string(1, '\0') : bytes; // every entry its own sector
    }
    return pack;
}

class ypack_command : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "ypack_command_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    tool_run ypack(const std::vector<std::string>& arguments)
    {
        return run_tool(YLIB_TOOL_YPACK, arguments, folder_);
    }

    // Files at several depths, an empty one, one that does not compress, a name with a blank, and
    // links to a file and to a folder outside the tree (a pack holds their files).
    void make_tree(const fs::path& root)
    {
        fs::create_directories(folder_ / "common");
        write_all(folder_ / "common/shared.txt", "shared\n");
        fs::create_directories(root);
        fs::create_directory_symlink(folder_ / "common", root / "linked");
        fs::create_symlink(folder_ / "common/shared.txt", root / "shared_link.txt");
        fs::create_directories(root / "tables/cars/sport");
        fs::create_directories(root / "textures");
        write_all(root / "tables/cars/coupe.xtbl", std::string(5000, 'c') + "<Table/>");
        write_all(root / "tables/cars/sport/racer two.xtbl", "<Table>racer</Table>\n");
        write_all(root / "tables/empty.xtbl", "");
        write_all(root / "textures/noise.tga", noise(200000, 7));
        write_all(root / "README", "read me\n");
    }

    // Every file below the folder, by its path relative to it.
    static std::vector<std::string> files_below(const fs::path& root)
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root))
        {
            found.push_back(entry.path().lexically_relative(root).generic_string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path folder_;
};

TEST_F(ypack_command, a_folder_tree_comes_back_byte_for_byte_through_create_and_extract)
{
    make_tree(folder_ / "src");
    const struct
    {
        std::vector<std::string> create; // options in different places on the line
        const char* first_line;
    } cases[] = {
        {{"create", "tree.pack", "-C", "src", "."}, "plain, 7 entries\n"},
        {{"create", "tree.pack", ".", "-z", "-C", "src"}, "compressed, 7 entries\n"},
        {{"-b", "create", "-C", "src", "-z", "tree.pack", "."}, "compressed, big-endian, 7 entries\n"},
    };
    for (const auto& c : cases)
    {
        fs::remove_all(folder_ / "back");
        tool_run made = ypack(c.create);
        ASSERT_EQ(made.status, 0) << made.output;
        tool_run listed = ypack({"list", "tree.pack"});
        EXPECT_EQ(listed.output.rfind(c.first_line, 0), 0u) << listed.output;
        // Folder files come in name order, named relative to the folder given.
        EXPECT_NE(listed.output.find(" README\n"), std::string::npos) << listed.output;
        EXPECT_NE(listed.output.find(" linked/shared.txt\n"), std::string::npos) << listed.output;
        EXPECT_LT(listed.output.find(" tables/cars/coupe.xtbl\n"),
                  listed.output.find(" textures/noise.tga\n"));

        tool_run extracted = ypack({"extract", "-C", "back", "tree.pack"});
        ASSERT_EQ(extracted.status, 0) << extracted.output;
        EXPECT_EQ(
            std::system(("diff -r '" + (folder_ / "src").string() + "' '" + (folder_ / "back").string() + "'")
                            .c_str()),
            0)
            << c.first_line;
    }

    // A folder operand keeps its own name in front; the pack extracts into the current folder.
    ASSERT_EQ(ypack({"create", "named.pack", "src/tables"}).status, 0);
    fs::create_directories(folder_ / "here");
    EXPECT_EQ(run_tool(YLIB_TOOL_YPACK, {"extract", "../named.pack"}, folder_ / "here").status, 0);
    EXPECT_EQ(files_below(folder_ / "here"),
              (std::vector<std::string>{"src", "src/tables", "src/tables/cars", "src/tables/cars/coupe.xtbl",
                                        "src/tables/cars/sport", "src/tables/cars/sport/racer two.xtbl",
                                        "src/tables/empty.xtbl"}));
}

// Extracting over files that are there replaces their bytes and keeps their modes; a file without
// any write bit (one source control left read-only) is refused, for every user, and then no file
// is written.
TEST_F(ypack_command, extract_over_files_keeps_their_modes_and_refuses_read_only_ones)
{
    make_tree(folder_ / "src");
    ASSERT_EQ(ypack({"create", "tree.pack", "-C", "src", "."}).status, 0);
    ASSERT_EQ(ypack({"extract", "-C", "back", "tree.pack"}).status, 0);
    const fs::perms odd = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
    write_all(folder_ / "back/README", "changed");
    fs::permissions(folder_ / "back/README", odd);
    tool_run replaced = ypack({"extract", "-C", "back", "tree.pack"});
    ASSERT_EQ(replaced.status, 0) << replaced.output;
    EXPECT_EQ(read_all(folder_ / "back/README"), "read me\n");
    EXPECT_EQ(fs::status(folder_ / "back/README").permissions(), odd);

    write_all(folder_ / "back/README", "changed");
    write_all(folder_ / "back/tables/empty.xtbl", "changed too");
    fs::permissions(folder_ / "back/README", fs::perms::owner_read | fs::perms::group_read);
    tool_run refused = ypack({"extract", "-C", "back", "tree.pack"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("README: cannot be written (Permission denied)"), std::string::npos)
        << refused.output;
    EXPECT_EQ(read_all(folder_ / "back/README"), "changed");
    EXPECT_EQ(read_all(folder_ / "back/tables/empty.xtbl"), "changed too");
}

// A name near the system's limit of 255 bytes: the hidden names the files are written under
// first must still fit, for a new file and for one that replaces another.
TEST_F(ypack_command, a_name_of_240_characters_comes_back_through_create_and_extract)
{
    const std::string name = std::string(235, 'n') + ".xtbl";
    fs::create_directories(folder_ / "src");
    write_all(folder_ / "src" / name, "long named\n");
    tool_run made = ypack({"create", "long.pack", "-C", "src", "."});
    ASSERT_EQ(made.status, 0) << made.output;
    for (const char* round : {"new", "replacing"})
    {
        tool_run extracted = ypack({"extract", "-C", "back", "long.pack"});
        ASSERT_EQ(extracted.status, 0) << round << ": " << extracted.output;
        EXPECT_EQ(read_all(folder_ / "back" / name), "long named\n") << round;
        EXPECT_EQ(files_below(folder_ / "back"), std::vector<std::string>{name}) << round;
    }
}

// A pack from elsewhere may hold any name: extract refuses the whole pack before writing
// anything when one name would leave the folder or two would be one file.
TEST_F(ypack_command, extract_refuses_packs_whose_names_leave_the_folder_or_collide)
{
    const struct
    {
        std::vector<std::pair<std::string, std::string>> files;
        const char* message;
    } cases[] = {
        {{{"fine.txt", "a"}, {"../escaped.txt", "b"}}, "entry '../escaped.txt' has a '..' part"},
        {{{"fine.txt", "a"}, {"in/../../escaped.txt", "b"}}, "entry 'in/../../escaped.txt' has a '..' part"},
        {{{"fine.txt", "a"}, {"..\\escaped.txt", "b"}}, "entry '..\\escaped.txt' has a '..' part"},
        {{{"fine.txt", "a"}, {(folder_ / "escaped.txt").string(), "b"}}, "is absolute"},
        {{{"fine.txt", "a"}, {"C:\\escaped.txt", "b"}}, "entry 'C:\\escaped.txt' is absolute"},
        {{{"Fine.txt", "a"}, {"fine.TXT", "b"}}, "entries 'Fine.txt' and 'fine.TXT' name the same file"},
        {{{"fine.txt", "a"}, {"fine.txt/more", "b"}},
         "entry 'fine.txt' is a file, but entry 'fine.txt/more'"},
    };
    for (const auto& c : cases)
    {
        write_all(folder_ / "hostile.pack", hand_made_pack(c.files));
        fs::remove_all(folder_ / "out");
        tool_run run = ypack({"extract", "-C", "out", "hostile.pack"});
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("hostile.pack"), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(folder_ / "out/fine.txt")) << "nothing is written: " << c.message;
        EXPECT_FALSE(fs::exists(folder_ / "escaped.txt"));
    }

    // A link already in the folder is not followed to wherever it points.
    fs::create_directories(folder_ / "outside");
    fs::create_directories(folder_ / "out");
    fs::create_directory_symlink(folder_ / "outside", folder_ / "out/linked");
    fs::create_symlink(folder_ / "outside/file.txt", folder_ / "out/file.txt");
    for (const char* name : {"linked/file.txt", "file.txt"})
    {
        write_all(folder_ / "links.pack", hand_made_pack({{name, "through the link"}}));
        tool_run run = ypack({"extract", "-C", "out", "links.pack"});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_NE(run.output.find("a symbolic link; extracting does not follow links"), std::string::npos)
            << run.output;
        EXPECT_TRUE(fs::is_empty(folder_ / "outside")) << name;
    }
}

TEST_F(ypack_command, a_pack_is_replaced_only_by_a_whole_new_one)
{
    make_tree(folder_ / "src");
    ASSERT_EQ(ypack({"create", "-C", "src", "out.pack", "tables"}).status, 0);
    const std::string before = read_all(folder_ / "out.pack");
    for (const std::vector<std::string>& failing : {
             std::vector<std::string>{"create", "-C", "src", "out.pack", "tables", "missing.txt"},
             std::vector<std::string>{"create", "-C", "src", "out.pack", "tables", "TABLES/EMPTY.XTBL"},
         })
    {
        tool_run run = ypack(failing);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(read_all(folder_ / "out.pack"), before) << run.output;
    }
    for (const auto& entry : fs::directory_iterator(folder_))
    {
        EXPECT_NE(entry.path().filename().string()[0], '.') << "no file left aside: " << entry.path();
    }
}

class stored_entries : public ypack_command
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(ylib_system_init(nullptr, 0, true, nullptr));
        packfile_pool_settings pools{1 << 20, 4 << 20};
        ASSERT_TRUE(packfile_setup_pools(&pools));
    }
    void TearDown() override
    {
        packfile_shutdown();
        ypack_command::TearDown();
    }
};

// An entry that deflate would not shrink (and an empty one) is kept as it is in a compressed
// pack, with compressed size 0: its bytes stand at its sector, and the library reads it like an
// entry of a plain pack.
TEST_F(stored_entries, an_entry_that_does_not_compress_is_kept_as_it_is_and_reads_back_through_the_library)
{
    const std::string bytes = noise(200000, 3); // spans more than one streaming block of the reader
    write_all(folder_ / "noise.bin", bytes);
    write_all(folder_ / "text.txt", std::string(10000, 't'));
    write_all(folder_ / "empty.txt", "");
    ASSERT_EQ(ypack({"create", "-z", "z.pack", "noise.bin", "text.txt", "empty.txt"}).status, 0);
    tool_run listed = ypack({"list", "z.pack"});
    EXPECT_NE(listed.output.find("compressed, 3 entries\n200000 200000 1 noise.bin\n"), std::string::npos)
        << listed.output;
    EXPECT_NE(listed.output.find("\n0 0 "), std::string::npos) << listed.output;
    const std::string file = read_all(folder_ / "z.pack");
    for (uint32_t entry : {0u, 2u})
    {
        uint32_t compressed_size = 1;
        std::memcpy(&compressed_size, file.data() + 24 + 16 * entry + 8, 4);
        EXPECT_EQ(compressed_size, 0u) << entry;
    }
    EXPECT_EQ(file.compare(PACKFILE_SECTOR_SIZE, bytes.size(), bytes), 0);
    EXPECT_EQ(ypack({"extract", "-C", "back", "z.pack"}).status, 0);
    EXPECT_TRUE(read_all(folder_ / "back/noise.bin") == bytes);

    std::string pack = (folder_ / "z.pack").string();
    const struct
    {
        uint32_t type;
        int32_t location;
    } ways[] = {{PACKFILE_TYPE_DISK, 0}, {PACKFILE_TYPE_MEMORY, CF_MEMORY_LOCATION}};
    for (const auto& way : ways)
    {
        ASSERT_NE(packfile_mount(pack.c_str(), way.type), nullptr);
        ASSERT_TRUE(cf_add_search_location(CF_KIND_PACKFILE, way.location, true));
        cf_handle* handle = cf_open("noise.bin", "rb", 0, false, way.location);
        ASSERT_NE(handle, nullptr) << way.type;
        std::string back(cf_size(handle), '\0');
        EXPECT_EQ(cf_read(back.data(), static_cast<uint32_t>(back.size()), handle), back.size()) << way.type;
        cf_close(handle);
        EXPECT_TRUE(back == bytes) << way.type;
        packfile_shutdown();
    }
}

TEST_F(ypack_command, inputs_that_are_not_regular_files_are_refused_without_waiting)
{
    ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
    fs::create_directories(folder_ / "tree");
    ASSERT_EQ(::mkfifo((folder_ / "tree/pipe").c_str(), 0600), 0);
    fs::create_directories(folder_ / "loop/inner");
    fs::create_directory_symlink("..", folder_ / "loop/inner/up");
    const struct
    {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"list", "pipe"}, "ypack: pipe: is not a regular file"},
        {{"list", "/dev/zero"}, "ypack: /dev/zero: is not a regular file"},
        {{"list", "tree"}, "ypack: tree: is a folder"},
        {{"extract", "pipe"}, "ypack: pipe: is not a regular file"},
        {{"create", "out.pack", "pipe"}, "ypack: pipe: is not a regular file"},
        {{"create", "out.pack", "tree"}, "ypack: tree/pipe: not a regular file"},
        {{"create", "out.pack", "loop"}, "ypack: loop/inner/up: a link back to a folder that holds it"},
    };
    for (const auto& c : cases)
    {
        tool_run run = ypack(c.arguments);
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_EQ(run.output.rfind(c.message, 0), 0u) << run.output;
    }
}

// A header may claim 2^28 entries and 4 GiB of names; the file only has to be that large, which a
// sparse file is without using the disk. ypack must refuse it rather than try to hold it.
TEST_F(ypack_command, a_directory_larger_than_any_sane_pack_is_refused_not_read)
{
    const uint32_t count = 1u << 28, names = 0xFFFFFFF0u;
    const uint64_t directory = 24 + 16ull * count + names;
    const uint32_t first =
        static_cast<uint32_t>((directory + PACKFILE_SECTOR_SIZE - 1) / PACKFILE_SECTOR_SIZE);
    std::string header = "YPAK";
    for (uint32_t v : {PACKFILE_VERSION, 0u, count, names, first})
    {
        header.append(reinterpret_cast<const char*>(&v), 4);
    }
    write_all(folder_ / "huge.pack", header);
    fs::resize_file(folder_ / "huge.pack", uint64_t{first} * PACKFILE_SECTOR_SIZE + 1);
    for (const char* command : {"list", "extract"})
    {
        tool_run run = ypack({command, "huge.pack"});
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.output, "ypack: huge.pack: directory larger than ypack reads (256 MiB)\n");
    }
}

// An input larger than the memory the process may have (a sparse file of 1 GiB under a 512 MiB
// address-space limit) ends the run with a message and exit 1, never with an abort.
TEST_F(ypack_command, an_input_larger_than_the_memory_at_hand_fails_with_a_message)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    write_all(folder_ / "big.bin", "");
    fs::resize_file(folder_ / "big.bin", uint64_t{1} << 30);
    const std::string command = "cd '" + folder_.string() + "' && ulimit -v 524288 && '" + YLIB_TOOL_YPACK +
                                "' create out.pack big.bin 2> error.txt";
    int status = std::system(("/bin/sh -c \"" + command + "\"").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(read_all(folder_ / "error.txt"), "ypack: out of memory\n");
    EXPECT_FALSE(fs::exists(folder_ / "out.pack"));
}

TEST_F(ypack_command, help_version_and_usage_errors)
{
    tool_run help = ypack({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("Usage: ypack create ", 0), 0u) << help.output;
    for (const char* line : {"\n  create ", "\n  list ", "\n  extract ", "\n  -z ", "\n  -b ", "\n  -C dir ",
                             "\n  -h, --help ", "\n  --version ", "\nExamples:\n"})
    {
        EXPECT_NE(help.output.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(ypack({"list", "-h"}).output, help.output);

    tool_run version = ypack({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("ypack ") + YLIB_VERSION + "\n");

    const struct
    {
        std::vector<std::string> arguments;
        const char* message;
    } usage_errors[] = {
        {{}, "ypack: no command given\n"},
        {{"pack", "a.pack"}, "ypack: unknown command 'pack'\n"},
        {{"create", "-x", "a.pack", "f"}, "ypack: unknown option '-x'\n"},
        {{"create", "a.pack"}, "ypack: create needs the files or folders to put in the pack\n"},
        {{"create", "a.pack", "f", "-C"}, "ypack: option '-C' needs a folder\n"},
        {{"list"}, "ypack: list takes one pack\n"},
        {{"extract", "-z", "a.pack"}, "ypack: extract takes only -C"},
    };
    for (const auto& c : usage_errors)
    {
        tool_run run = ypack(c.arguments);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.output.rfind(c.message, 0), 0u) << run.output;
    }
    EXPECT_FALSE(fs::exists(folder_ / "a.pack"));
}

} // namespace

// Names come from the file: a control byte in one must not reach the terminal as it is.
TEST_F(ypack_command, list_and_messages_show_control_bytes_of_names_escaped)
{
    write_all(folder_ / "odd.pack", hand_made_pack({{"red\x1b[31m.txt", "a"},
                                                    {"bell\a.txt", "b"},
                                                    {"two\nlines \"q\".txt", "c"},
                                                    {"plain.txt", "d"}}));
    tool_run listed = ypack({"list", "odd.pack"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.output, "plain, 4 entries\n"
                             "1 1 1 red\\x1b[31m.txt\n"
                             "1 1 2 bell\\a.txt\n"
                             "1 1 3 two\\nlines \"q\".txt\n"
                             "1 1 4 plain.txt\n");

    write_all(folder_ / "climbs.pack", hand_made_pack({{"ok.txt", "a"}, {"\x1b]0;x\a/../y", "b"}}));
    tool_run refused = ypack({"extract", "-C", "out", "climbs.pack"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("entry '\\x1b]0;x\\a/../y' has a '..' part"), std::string::npos)
        << refused.output;
    EXPECT_EQ(refused.output.find('\x1b'), std::string::npos) << refused.output;
}

// An extract that fails on any entry leaves the folder as it was: no earlier entry written, no
// file it would have replaced changed, no folder it made and nothing hidden left behind.
TEST_F(ypack_command, a_failed_extract_writes_nothing)
{
    // The third entry claims compressed bytes that are no zlib stream.
    std::string bad_data = hand_made_pack({{"a.txt", "new a"}, {"sub/b.txt", "bee"}, {"c.txt", "not zlib!"}});
    const uint32_t compressed = PACKFILE_FLAG_COMPRESSED, size = 100, stored = 9;
    std::memcpy(bad_data.data() + 8, &compressed, 4);
    std::memcpy(bad_data.data() + 24 + 2 * 16 + 4, &size, 4);
    std::memcpy(bad_data.data() + 24 + 2 * 16 + 8, &stored, 4);
    write_all(folder_ / "bad_data.pack", bad_data);
    // The second entry's file is a link in the folder.
    write_all(folder_ / "link.pack", hand_made_pack({{"a.txt", "new a"}, {"b.txt", "bee"}}));

    const struct
    {
        const char* pack;
        const char* message;
        bool link;
    } cases[] = {
        {"bad_data.pack", "entry 'c.txt' is not a sound zlib stream", false},
        {"link.pack", "a symbolic link; extracting does not follow links", true},
    };
    for (const auto& c : cases)
    {
        for (bool folder_exists : {true, false})
        {
            fs::remove_all(folder_ / "out");
            fs::remove_all(folder_ / "elsewhere");
            fs::create_directories(folder_ / "elsewhere");
            if (folder_exists || c.link)
            {
                fs::create_directories(folder_ / "out");
                write_all(folder_ / "out/a.txt", "old a");
            }
            if (c.link)
            {
                fs::create_symlink(folder_ / "elsewhere/b.txt", folder_ / "out/b.txt");
            }
            const std::vector<std::string> before =
                fs::exists(folder_ / "out") ? files_below(folder_ / "out") : std::vector<std::string>{};

            tool_run run = ypack({"extract", "-C", "out", c.pack});
            EXPECT_EQ(run.status, 1) << c.pack;
            EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
            if (folder_exists || c.link)
            {
                EXPECT_EQ(files_below(folder_ / "out"), before) << c.pack;
                EXPECT_EQ(read_all(folder_ / "out/a.txt"), "old a") << c.pack;
            }
            else
            {
                EXPECT_FALSE(fs::exists(folder_ / "out")) << c.pack << ": the folder it made is gone";
            }
            EXPECT_TRUE(fs::is_empty(folder_ / "elsewhere")) << c.pack;
        }
    }
}

// A name table one byte short leaves the last name without its ending zero inside it: the pack
// is refused whole, whatever byte follows the table.
TEST_F(ypack_command, a_pack_whose_last_name_is_unterminated_is_refused)
{
    std::string pack = hand_made_pack({{"first.txt", "1"}, {"last.txt", "2"}});
    uint32_t names_size = 0;
    std::memcpy(&names_size, pack.data() + 16, 4);
    --names_size;
    std::memcpy(pack.data() + 16, &names_size, 4);
    write_all(folder_ / "unterminated.pack", pack);
    for (const char* command : {"list", "extract"})
    {
        tool_run run = ypack({command, "unterminated.pack"});
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.output.find("unterminated.pack"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("entry name outside the name table"), std::string::npos) << run.output;
    }
    EXPECT_FALSE(fs::exists(folder_ / "first.txt"));
}

// An extract replaces a file whole and keeps its mode, as the writer of packs does; a file
// without write bits (left read-only by source control) is not replaced, and then nothing is.
TEST_F(ypack_command, extract_keeps_modes_and_refuses_read_only_files)
{
    write_all(folder_ / "two.pack", hand_made_pack({{"run.sh", "new script"}, {"locked.txt", "new"}}));
    fs::create_directories(folder_ / "out");
    write_all(folder_ / "out/run.sh", "old script");
    ::chmod((folder_ / "out/run.sh").c_str(), 0750);
    write_all(folder_ / "out/locked.txt", "old");
    ::chmod((folder_ / "out/locked.txt").c_str(), 0444);
    tool_run refused = ypack({"extract", "-C", "out", "two.pack"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("locked.txt: cannot be written (Permission denied)"), std::string::npos)
        << refused.output;
    EXPECT_EQ(read_all(folder_ / "out/run.sh"), "old script");

    ::chmod((folder_ / "out/locked.txt").c_str(), 0644);
    ASSERT_EQ(ypack({"extract", "-C", "out", "two.pack"}).status, 0);
    EXPECT_EQ(read_all(folder_ / "out/run.sh"), "new script");
    EXPECT_EQ(read_all(folder_ / "out/locked.txt"), "new");
    struct stat status
    {
    };
    ASSERT_EQ(::stat((folder_ / "out/run.sh").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0750u);
    EXPECT_EQ(files_below(folder_ / "out"), (std::vector<std::string>{"locked.txt", "run.sh"}));
}
