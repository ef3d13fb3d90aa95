// The file layer, a temporary pool of the test's own and a capture of Y_ERROR reports.
#pragma once

#include "base/y_error.h"
#include "cfile/cfile.h"
#include "memory/mempool.h"
#include "memory/ylib_allocators.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class parse_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cf_init(nullptr, nullptr, nullptr, false));
        // TearDown undoes this swap, so later tests find the dialog handler in place.
        y_error_remove_handler(y_error_dialog, 0);
        y_error_add_handler(capture, 0);
        // Static because the handler is a plain function without an object, so it outlives each
        // test and is cleared here.
        Reports.clear();
        ylib_set_temp_mempool(&pool);
    }
    void TearDown() override
    {
        ylib_set_temp_mempool(nullptr);
        y_error_remove_handler(capture, 0);
        y_error_add_handler(y_error_dialog, 0);
    }

    static bool capture(const char* message, const char* file, int line, uint32_t)
    {
        Reports.push_back(std::string(file) + "(" + std::to_string(line) + "): " + message);
        return false;
    }

    static inline std::vector<std::string> Reports;
    // Declared before pool, which takes its address and hands out its memory. Its 4096 bytes are a
    // limit that a test can exceed with a larger file.
    alignas(16) unsigned char block[4096];
    mempool pool{block, sizeof(block), "test temp", 4, 0};
    scratch_dir dir;
};
