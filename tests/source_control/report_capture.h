// Catches what the library sends to the debugger output (every Y_ERROR report goes there) in a
// file of the test's own, for as long as the object lives.
#pragma once

#include "platform/debug_output.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

class report_capture
{
public:
    report_capture()
    {
        path_ = std::string(YLIB_TEST_BINARY_DIR) + "/reports_" + std::to_string(::getpid()) + ".txt";
        std::remove(path_.c_str());
        ::setenv("YLIB_DEBUG_OUTPUT", path_.c_str(), 1);
        platform::debug_output_reset();
    }
    ~report_capture()
    {
        ::unsetenv("YLIB_DEBUG_OUTPUT");
        platform::debug_output_reset();
        std::remove(path_.c_str());
    }
    report_capture(const report_capture&) = delete;
    report_capture& operator=(const report_capture&) = delete;

    std::string text() const
    {
        std::ifstream in(path_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    std::string path_;
};
