// Runs the client stand-in (the "p4" script beside this file) for a test: a fresh folder with
// its state file and its log, the stand-in first on PATH, the module's switches at their start
// values. runs() answers every argument vector the stand-in received, without the program name.
#pragma once

#include "source_control/source_control.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using run_list = std::vector<std::vector<std::string>>;

// Fixture that changes state of the whole process: the working folder, the environment and the
// module's globals. Tests that use it must not run at the same time within one process.
class p4_standin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp puts the name it made in place of the X characters.
        char pattern[] = "/tmp/ylib_p4_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // Copied into a string because the setenv below may invalidate the pointer from getenv.
        old_path_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        old_folder_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        ::setenv("PATH", (std::string(YLIB_TEST_DIR) + ":" + old_path_).c_str(), 1);
        ::setenv("P4_STANDIN_STATE", (folder_ + "/state.json").c_str(), 1);
        ::setenv("P4_STANDIN_LOG", (folder_ + "/runs.log").c_str(), 1);
        ::unsetenv("YLIB_P4");
        P4_changelist = -1;
        P4_client_root[0] = '\0';
    }

    void TearDown() override
    {
        // Leaves the scratch folder before it is deleted, so the process does not stay in a folder
        // that is gone.
        std::filesystem::current_path(old_folder_);
        ::setenv("PATH", old_path_.c_str(), 1);
        ::unsetenv("P4_STANDIN_STATE");
        ::unsetenv("P4_STANDIN_LOG");
        ::unsetenv("YLIB_P4");
        P4_changelist = -1;
        P4_client_root[0] = '\0';
        // With an error code the removal does not throw for a file system error, so a failed
        // cleanup does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    void write_state(const std::string& json) { std::ofstream(folder_ + "/state.json") << json; }

    std::string state() const
    {
        std::ifstream in(folder_ + "/state.json");
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    // Gives one entry per log line, in the order of the log; without a log file the list is empty.
    run_list runs() const
    {
        run_list all;
        std::ifstream in(folder_ + "/runs.log");
        std::string line;
        while (std::getline(in, line))
        {
            all.push_back(parse_strings(line));
        }
        return all;
    }

    const std::string& folder() const { return folder_; }

private:
    // The log holds one JSON array of strings per line.
    static std::vector<std::string> parse_strings(const std::string& line)
    {
        // Takes the text between each pair of quotes and skips what lies outside, so brackets and
        // commas need no handling. The line ["edit", "a\"b"] gives edit and a"b.
        std::vector<std::string> items;
        size_t i = 0;
        while ((i = line.find('"', i)) != std::string::npos)
        {
            std::string item;
            for (++i; i < line.size() && line[i] != '"'; ++i)
            {
                if (line[i] == '\\' && i + 1 < line.size())
                {
                    char e = line[++i];
                    if (e == 'u' && i + 4 < line.size())
                    {
                        item += static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16));
                        i += 4;
                        continue;
                    }
                    // Besides n and t, an escaped character stands for itself, which covers the
                    // quote and the backslash.
                    item += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    continue;
                }
                item += line[i];
            }
            items.push_back(item);
            // Steps over the closing quote; otherwise the next search would take it for the start
            // of another item.
            ++i;
        }
        return items;
    }

    std::string folder_;
    std::string old_path_;
    std::filesystem::path old_folder_;
};
