// Catches every Y_ERROR report for as long as the object lives, in place of the dialog, as lines
// "<file>(<line>): <message>". Reports never ask anybody and never ask for a break meanwhile.
#pragma once

#include "base/y_error.h"

#include <string>

class report_capture
{
public:
    report_capture()
    {
        text_.clear();
        y_error_remove_handler(y_error_dialog, 0);
        y_error_add_handler(catch_report, 0);
    }
    ~report_capture() { y_error_reset_handlers(); }
    report_capture(const report_capture&) = delete;
    report_capture& operator=(const report_capture&) = delete;

    std::string text() const { return text_; }

private:
    static bool catch_report(const char* message, const char* file, int line, uint32_t)
    {
        text_ += std::string(file) + "(" + std::to_string(line) + "): " + message + "\n";
        return false;
    }

    static inline std::string text_;
};
