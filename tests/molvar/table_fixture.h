// A crunch-ready process for reader tests: the file layer started, temp_pool as the XML node
// pool, a fresh zero-filled image with its root, the log recorded, and small tables written to
// files from text.
#pragma once

#include "data_image.h"
#include "vehicle_records.h"

#include "cfile/cfile.h"
#include "system/static_pools.h"
#include "util/fastxml.h"
#include "util/recording_listener.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

class table_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cf_init(nullptr, nullptr, nullptr, false));
        xml_set_node_pool(&temp_pool);
        temp_pool.private_clear(nullptr, 0);
        ylog_reset_for_tests();
        ylog_add_listener(&log_);
        data_image_reset();
        root_ = static_cast<vehicle_customization*>(image_alloc(sizeof(vehicle_customization)));
        dir_ = std::filesystem::path(YLIB_TEST_BINARY_DIR) / ("tables_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir_);
        ylog_reset_for_tests();
    }

    // Writes <root><Table>body</Table></root> to a file and answers its path.
    std::string table(const std::string& name, const std::string& body)
    {
        return file(name, "<root><Table>" + body + "</Table></root>");
    }
    std::string file(const std::string& name, const std::string& text)
    {
        std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Log lines of one kind ("error", "warning", "info") without their prefix.
    std::vector<std::string> logged(const std::string& kind) const
    {
        std::vector<std::string> out;
        std::string prefix = kind + "|Unknown|";
        for (const std::string& line : log_.lines())
        {
            if (line.rfind(prefix, 0) == 0)
            {
                out.push_back(line.substr(prefix.size()));
            }
        }
        return out;
    }

    recording_listener log_;
    vehicle_customization* root_ = nullptr;
    std::filesystem::path dir_;
};
