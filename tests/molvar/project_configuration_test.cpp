// The project configuration: registry values, the project folder and the depot root.
#include "project_configuration.h"

#include "cfile/cfile.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// The tests change the working directory, an environment variable and the globals `Depot_root` and
// `Project_folder`, all of which belong to the process, so set-up clears the globals and tear-down
// undoes the rest.
class project_configuration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cf_init(nullptr, nullptr, nullptr, false));
        start_ = fs::current_path();
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folder.
        dir_ = fs::path(YLIB_TEST_BINARY_DIR) / ("project_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        Depot_root[0] = '\0';
        Project_folder[0] = '\0';
    }
    void TearDown() override
    {
        // A test may end inside `dir_`, so the working directory goes back before that folder is
        // deleted.
        fs::current_path(start_);
        fs::remove_all(dir_);
        ::unsetenv("YLIB_REGISTRY_FILE");
    }
    void registry(const std::string& working_dir, const std::string& config_file)
    {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the variable names it.
        std::ofstream(dir_ / "registry.reg") << "[HKEY_LOCAL_MACHINE\\Software\\Korvane\\Mirexa]\n"
                                             << "\"Working_dir\"=\"" << working_dir << "\"\n"
                                             << "\"Config_file\"=\"" << config_file << "\"\n";
        ::setenv("YLIB_REGISTRY_FILE", (dir_ / "registry.reg").string().c_str(), 1);
    }

    fs::path start_;
    fs::path dir_;
    error_capture errors_;
};

TEST_F(project_configuration, without_a_registry_key_nothing_changes)
{
    ::setenv("YLIB_REGISTRY_FILE", (dir_ / "none.reg").string().c_str(), 1);
    EXPECT_TRUE(read_project_configuration());
    EXPECT_EQ(fs::current_path(), start_);
    EXPECT_STREQ(Depot_root, "");
    EXPECT_EQ(errors_.count(), 0u);

    registry("", "cfg.xml"); // an empty value counts as no configuration
    EXPECT_TRUE(read_project_configuration());
    EXPECT_EQ(fs::current_path(), start_);
}

TEST_F(project_configuration, the_configuration_file_gives_the_depot_root_or_stops_the_tool)
{
    struct case_
    {
        const char* text; // null: no file
        bool answer;
        const char* depot;
        const char* report; // the end of the Y_ERROR message, or null
    } cases[] = {
        {"<Root><PROJECT><Depot>//depot/game</Depot></PROJECT></Root>", true, "//depot/game", nullptr},
        {nullptr, true, "", nullptr},
        {"<root/>", false, "", "is not configured correctly: project"},
        {"<root><project><depot></depot></project></root>", false, "", "is not configured correctly: depot"},
        {"<root><project/></root>", false, "", "is not configured correctly: depot"},
    };
    for (const case_& c : cases)
    {
        // Removed in each round so that the row without a file does not find the one written by
        // the row before.
        fs::remove(dir_ / "cfg.xml");
        if (c.text != nullptr)
        {
            std::ofstream(dir_ / "cfg.xml") << c.text;
        }
        registry(dir_.string() + "/", "cfg.xml");
        Depot_root[0] = '\0';
        errors_.clear();
        EXPECT_EQ(read_project_configuration(), c.answer) << (c.text ? c.text : "no file");
        // The folder is entered even when the answer is false: what the file lacks stops the tool
        // only after the change of folder.
        EXPECT_EQ(fs::current_path(), dir_);
        EXPECT_STREQ(Depot_root, c.depot);
        if (c.report == nullptr)
        {
            EXPECT_EQ(errors_.count(), 0u);
        }
        else
        {
            ASSERT_EQ(errors_.count(), 1u);
            EXPECT_EQ(errors_.last(), "mirexa config file '" + dir_.string() + "/cfg.xml' " + c.report);
            EXPECT_EQ(errors_.reports()[0].file, "molvar");
        }
        // Each round starts outside `dir_`, or the check of the current path would pass without
        // the call doing anything.
        fs::current_path(start_);
    }
}

TEST_F(project_configuration, a_folder_that_cannot_be_entered_is_reported_and_the_run_goes_on)
{
    // Only the folder is reported: a configuration file that cannot be loaded is no error, as in
    // the row without a file above, so the count stays 1.
    registry((dir_ / "missing").string() + "/", "cfg.xml");
    EXPECT_TRUE(read_project_configuration()); // its configuration file cannot be loaded either
    EXPECT_EQ(fs::current_path(), start_);
    ASSERT_EQ(errors_.count(), 1u);
    EXPECT_EQ(errors_.last(), "Failed to set path to project folder '" + (dir_ / "missing").string() + "/'.");
    EXPECT_EQ(errors_.reports()[0].line, 289);
}

TEST_F(project_configuration, values_longer_than_their_buffers_are_refused)
{
    // The folder is valid and the file name of 300 characters is not, so the unchanged working
    // directory shows that lengths are checked before the folder is entered.
    registry(dir_.string() + "/", std::string(300, 'c'));
    EXPECT_FALSE(read_project_configuration());
    EXPECT_EQ(errors_.count(), 1u);
    EXPECT_EQ(fs::current_path(), start_);
}

} // namespace
