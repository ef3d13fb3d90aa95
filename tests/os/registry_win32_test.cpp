// The Windows rows of the registry: the machine registry itself, its values set with the
// system's reg tool (run as a child of the same kind as the test, so it writes the view that a
// program of this kind reads: 32-bit for the 32-bit build).
#include "os/registry.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

namespace
{

const char* const Key = "HKLM\\Software\\Korvane\\Mirexa_test";

// Runs reg with the arguments; answers its exit code.
uint32_t reg(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "reg");
    arguments.push_back(nullptr);
    int child = platform::process_start(arguments.data(), platform::INVALID_HANDLE, platform::INVALID_HANDLE,
                                        platform::INVALID_HANDLE, nullptr);
    EXPECT_NE(child, platform::INVALID_HANDLE);
    uint32_t code = 99;
    for (int waited = 0; platform::process_poll(child, &code) == platform::PROCESS_RUNNING && waited < 30000;
         waited += 5)
    {
        Sleep(5);
    }
    return code;
}

class machine_registry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(reg({"add", Key, "/v", "Working_dir", "/d", "C:\\proj\\", "/f"}), 0u);
        ASSERT_EQ(reg({"add", Key, "/v", "Retries", "/t", "REG_DWORD", "/d", "42", "/f"}), 0u);
        ASSERT_EQ(reg({"add", std::string(Key).append("\\Tools").c_str(), "/v", "Viewer", "/d", "C:\\viewer",
                       "/f"}),
                  0u);
        registry_set_root("Korvane", "Mirexa_test");
    }
    void TearDown() override { reg({"delete", Key, "/f"}); }
};

TEST_F(machine_registry, values_are_read_from_the_machine_registry_by_every_reader)
{
    char text[64];
    ASSERT_EQ(registry_read_string(nullptr, "working_dir", text), 0) << "value names ignore case";
    EXPECT_STREQ(text, "C:\\proj\\");
    unsigned char bytes[4] = {};
    ASSERT_EQ(registry_read_value("Retries", nullptr, sizeof bytes, bytes), 0);
    EXPECT_EQ(bytes[0], 42);
    EXPECT_EQ(registry_read_string("Tools", "Viewer", text), 0);
    EXPECT_STREQ(text, "C:\\viewer");
    EXPECT_EQ(registry_read_string("hkeySoftware\\Korvane\\Mirexa_test\\Tools", "Viewer", text), 0);
    EXPECT_EQ(registry_read_string("Missing", "Viewer", text), -1);
    EXPECT_EQ(registry_read_string(nullptr, "Absent", text), -1);
}

TEST_F(machine_registry, a_value_that_does_not_fit_is_refused_and_leaves_the_output)
{
    char small[5];
    EXPECT_EQ(registry_read_string(nullptr, "Working_dir", small), -1);
    EXPECT_STREQ(small, "");
    unsigned char two[2] = {7, 7};
    EXPECT_EQ(registry_read_value("Retries", nullptr, sizeof two, two), -1);
    EXPECT_EQ(two[0], 7);
}

} // namespace
