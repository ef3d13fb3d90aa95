// The file layer started once per test program, and a scratch folder per test.
#pragma once

#include "cfile/cfile.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class cfile_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cf_init(nullptr, nullptr, nullptr, false));
        cf_set_target_platform(0);
    }
    void TearDown() override { cf_set_target_platform(0); }

    // Bytes written through a memory file by the given steps.
    template <typename Steps>
    static std::vector<unsigned char> written(Steps steps)
    {
        cf_handle* file = cf_open_memory(nullptr, 16, "wb", 0, nullptr);
        steps(file);
        const unsigned char* data = cf_memory_data(file);
        std::vector<unsigned char> bytes(data, data + cf_size(file));
        cf_close(file);
        return bytes;
    }

    scratch_dir dir;
};
