// Console tests: console text captured instead of going to the terminal, the library and the file
// layer started, and a scratch folder as the current directory for the files the console writes.
#pragma once

#include "console/console_command.h"
#include "console/console_execute.h"
#include "console/console_output.h"
#include "support/scratch_dir.h"
#include "system/ylib_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class console_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ylib_system_init("test_console", 0, true, nullptr));
        console_set_output_sink(&console_test::capture, &output_);
    }
    void TearDown() override
    {
        console_set_output_sink(nullptr, nullptr);
        for (console_command* record : registered_)
        {
            console_unregister(record);
        }
    }

    // The console text one line produced.
    std::string run(const std::string& line, int* result = nullptr)
    {
        output_.clear();
        int answer = console_execute(line.c_str());
        if (result != nullptr)
        {
            *result = answer;
        }
        return output_;
    }

    // Registers a record of the test's own; it is taken out again after the test.
    bool add(console_command& record, const char* name, const char* help, void (*function)(),
             uint32_t kind = CONSOLE_KIND_COMMAND)
    {
        record = {};
        if (!console_register_function(&record, name, help, kind, function))
        {
            return false;
        }
        registered_.push_back(&record);
        return true;
    }

    std::string output_;

private:
    static void capture(const char* text, void* user_data)
    {
        static_cast<std::string*>(user_data)->append(text);
    }

    std::vector<console_command*> registered_;
};
