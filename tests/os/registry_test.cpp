/*
 * Feeds registry export files to the registry readers and checks what comes back. A test writes
 * its text with write(), which also points YLIB_REGISTRY_FILE at the file and sets the root key,
 * then reads values through registry_read_string, registry_read_string_n or registry_read_value.
 * The environment variable is shared by the whole process, so TearDown clears it and removes the
 * file. Some tests set the variable themselves to reach missing files, unsuitable kinds of file
 * and the default path.
 */
#include "os/registry.h"
#include "platform/registry_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Points YLIB_REGISTRY_FILE at a file with the given contents for the life of the fixture.
class registry_file_fixture : public ::testing::Test
{
protected:
    void write(const std::string& contents)
    {
        // Named after the running test, so tests of one program do not share a file.
        path_ = std::string(YLIB_TEST_BINARY_DIR) + "/registry_test_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".reg";
        FILE* file = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(contents.data(), 1, contents.size(), file);
        std::fclose(file);
        setenv("YLIB_REGISTRY_FILE", path_.c_str(), 1);
        // Comes after setenv, and makes Software\Korvane\Mirexa the key that a null subkey stands
        // for.
        registry_set_root("Korvane", "Mirexa");
    }
    void TearDown() override
    {
        unsetenv("YLIB_REGISTRY_FILE");
        // Empty when the test never called write(), and then there is nothing to delete.
        if (!path_.empty())
        {
            std::remove(path_.c_str());
        }
    }
    std::string path_;
};

const char* const Suite_file = "Windows Registry Editor Version 5.00\r\n"
                               "\r\n"
                               "; the suite\r\n"
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\korvane\\Mirexa]\r\n"
                               "\"Working_dir\"=\"C:\\\\proj\\\\\"\r\n"
                               "\"Quoted\"=\"say \\\"hi\\\"\"\r\n"
                               "\"Retries\"=dword:0000002a\r\n"
                               "\"Blob\"=hex:01,02,\\\r\n"
                               "  03\r\n"
                               "\"Gone\"=-\r\n"
                               "\"working_dir\"=\"second\"\r\n"
                               "@=\"unnamed\"\r\n"
                               "\r\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Korvane\\Mirexa\\Tools]\r\n"
                               "\"Viewer\"=\"/opt/viewer\"\r\n"
                               "\r\n"
                               "[-HKEY_LOCAL_MACHINE\\Software\\Korvane\\Old]\r\n"
                               "\"Ghost\"=\"x\"\r\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
                               "\"Name\"=\"other\"\r\n";

TEST_F(registry_file_fixture, values_of_every_type_are_found_ignoring_case_of_keys_and_names)
{
    write(Suite_file);
    char text[64];
    ASSERT_EQ(registry_read_string(nullptr, "WORKING_DIR", text), 0);
    EXPECT_STREQ(text, "C:\\proj\\"); // the first of two values with one name counts
    ASSERT_EQ(registry_read_string(nullptr, "Quoted", text), 0);
    EXPECT_STREQ(text, "say \"hi\"");
    // An empty name asks for the value written as "@".
    ASSERT_EQ(registry_read_string(nullptr, "", text), 0);
    EXPECT_STREQ(text, "unnamed");

    unsigned char bytes[8] = {};
    // Here the value name comes first and the subkey second, the reverse of registry_read_string.
    // The dword 0x0000002a is stored low byte first, giving 2a 00 00 00.
    ASSERT_EQ(registry_read_value("Retries", nullptr, sizeof bytes, bytes), 0);
    EXPECT_EQ(bytes[0], 0x2a);
    EXPECT_EQ(bytes[3], 0);
    ASSERT_EQ(registry_read_value("blob", nullptr, sizeof bytes, bytes), 0);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(registry_read_value("Gone", nullptr, sizeof bytes, bytes), -1);
}

TEST_F(registry_file_fixture, subkeys_select_the_key_by_their_form)
{
    write(Suite_file);
    char text[64];
    // Without the HKEY prefix the subkey is taken below the root, here
    // Software\Korvane\Mirexa\Tools.
    EXPECT_EQ(registry_read_string("Tools", "Viewer", text), 0);
    EXPECT_STREQ(text, "/opt/viewer");
    // A complete path: the subkey from its fifth character on, under the same root.
    EXPECT_EQ(registry_read_string("HKEY\\Software\\Other", "Name", text), -1); // "\Software..." is no key
    // The prefix matches in lower case too; dropping its four characters leaves Software\Other.
    EXPECT_EQ(registry_read_string("hkeySoftware\\Other", "Name", text), 0);
    EXPECT_STREQ(text, "other");
    EXPECT_EQ(registry_read_string("Missing", "Viewer", text), -1);
    // A deleted key has no values.
    EXPECT_EQ(registry_read_string("HKEYSoftware\\Korvane\\Old", "Ghost", text), -1);
}

TEST_F(registry_file_fixture, values_that_do_not_fit_are_refused_or_cut_as_each_reader_says)
{
    write(Suite_file);
    char small[5];
    // The value needs 9 bytes with its terminator and the buffer has 5. This reader refuses and
    // leaves an empty string, whereas registry_read_string_n keeps the first 4 characters and ends
    // them with a null.
    EXPECT_EQ(registry_read_string(nullptr, "Working_dir", small), -1);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(registry_read_string_n(nullptr, "Working_dir", small, sizeof small), 0);
    EXPECT_STREQ(small, "C:\\p");
    unsigned char two[2];
    // A dword takes 4 bytes, and this reader does not cut it to fit.
    EXPECT_EQ(registry_read_value("Retries", nullptr, sizeof two, two), -1);
}

TEST_F(registry_file_fixture, a_missing_file_or_key_fails_every_reader)
{
    setenv("YLIB_REGISTRY_FILE", "/nonexistent/registry.reg", 1);
    registry_set_root("Korvane", "Mirexa");
    char text[16];
    EXPECT_EQ(registry_read_string(nullptr, "Working_dir", text), -1);
    EXPECT_EQ(platform::registry_open_key("HKEY_LOCAL_MACHINE", "Software"), nullptr);
}

TEST_F(registry_file_fixture, a_utf16_export_reads_like_an_8bit_file)
{
    // The byte order mark of little-endian UTF-16; each ASCII character then becomes itself
    // followed by a zero byte. write() goes by the size of the string, so the zero bytes reach the
    // file.
    std::string narrow = "\xFF\xFE";
    for (const char* c = Suite_file; *c != '\0'; ++c)
    {
        narrow.push_back(*c);
        narrow.push_back('\0');
    }
    write(narrow);
    char text[64];
    ASSERT_EQ(registry_read_string("Tools", "Viewer", text), 0);
    EXPECT_STREQ(text, "/opt/viewer");
}

// The reader keeps every value of a long key and answers the first of a name, as for a short one;
// a hex value continued over many lines comes back whole.
TEST_F(registry_file_fixture, a_key_of_many_values_keeps_the_first_of_each_name)
{
    std::string file =
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Korvane\\Mirexa]\n";
    const int count = 20000;
    for (int i = 0; i < count; ++i)
    {
        file += "\"Name_" + std::to_string(i) + "\"=\"first " + std::to_string(i) + "\"\n";
    }
    // The same 20000 names again in capitals: these later values must not replace the earlier
    // ones.
    for (int i = 0; i < count; ++i)
    {
        file += "\"NAME_" + std::to_string(i) + "\"=\"second\"\n";
    }
    file += "\"Blob\"=hex:01,\\\n";
    for (int i = 0; i < count; ++i)
    {
        file += "  02,\\\n";
    }
    file += "  03\n";
    write(file);
    char text[64];
    for (int i : {0, 1, count / 2, count - 1})
    {
        ASSERT_EQ(registry_read_string(nullptr, ("name_" + std::to_string(i)).c_str(), text), 0);
        EXPECT_EQ(std::string(text), "first " + std::to_string(i));
    }
    // One byte 01, then 20000 times 02, then 03, which makes 20002 bytes.
    std::vector<unsigned char> blob(count + 2);
    ASSERT_EQ(registry_read_value("Blob", nullptr, static_cast<uint32_t>(blob.size()), blob.data()), 0);
    EXPECT_EQ(blob.front(), 1);
    EXPECT_EQ(blob[count / 2], 2);
    EXPECT_EQ(blob.back(), 3);
}

// Only a regular file of sane size is read; anything else is no registry, and says why without
// a byte being read or a writer waited for. A missing file is simply no registry.
TEST_F(registry_file_fixture, a_file_that_is_no_regular_file_of_sane_size_is_refused_with_its_reason)
{
    std::string folder =
        std::string(YLIB_TEST_BINARY_DIR) + "/registry_test_kinds_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    // No writer opens this pipe, so a reader that opened it in the ordinary blocking way would
    // hang here.
    ASSERT_EQ(::mkfifo((folder + "/pipe.reg").c_str(), 0600), 0);
    std::ofstream(folder + "/huge.reg");
    std::filesystem::resize_file(folder + "/huge.reg", platform::REGISTRY_FILE_MAX_SIZE + 1);
    struct
    {
        std::string path;
        const char* problem;
    } const cases[] = {
        {"/dev/zero", "is not a regular file (a device, pipe or socket)"},
        {folder + "/pipe.reg", "is not a regular file (a device, pipe or socket)"},
        {folder, "is a folder, not a file"},
        {folder + "/huge.reg", "is too large"},
        {folder + "/missing.reg", ""},
    };
    // The missing file comes right after the oversized one, so its empty text also shows that the
    // earlier problem is not carried over.
    for (const auto& c : cases)
    {
        setenv("YLIB_REGISTRY_FILE", c.path.c_str(), 1);
        EXPECT_EQ(platform::registry_open_key("HKEY_LOCAL_MACHINE", "Software\\Korvane\\Mirexa"), nullptr)
            << c.path;
        EXPECT_STREQ(platform::registry_file_problem(), c.problem) << c.path;
    }
    write(Suite_file);
    platform::registry_key* key =
        platform::registry_open_key("HKEY_LOCAL_MACHINE", "Software\\Korvane\\Mirexa");
    EXPECT_NE(key, nullptr);
    EXPECT_STREQ(platform::registry_file_problem(), "") << "a good read forgets the last problem";
    platform::registry_close_key(key);
    std::filesystem::remove_all(folder);
}

TEST(registry_file_path, falls_back_to_the_documented_default)
{
    unsetenv("YLIB_REGISTRY_FILE");
    EXPECT_STREQ(platform::registry_file_path(), platform::REGISTRY_FILE_DEFAULT_PATH);
    // A variable that is set but empty counts as not set.
    setenv("YLIB_REGISTRY_FILE", "", 1);
    EXPECT_STREQ(platform::registry_file_path(), platform::REGISTRY_FILE_DEFAULT_PATH);
    unsetenv("YLIB_REGISTRY_FILE");
}

} // namespace
