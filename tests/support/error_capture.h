// Replaces the dialog by a handler that records every Y_ERROR report while it lives, so a test
// can assert what was reported without anybody being asked.
#pragma once

#include "base/y_error.h"

#include <string>
#include <vector>

// Handlers are plain functions without an object, so reports find their way through current().
// Keep only one alive at a time: a second takes over the reports, and its end disconnects both.
class error_capture
{
public:
    struct report
    {
        std::string message;
        std::string file;
        int line;
    };

    // The answer is what every report gets back from the handler.
    explicit error_capture(bool answer = false) : answer_(answer)
    {
        y_error_remove_handler(y_error_dialog, 0);
        y_error_add_handler(&error_capture::handle, 0);
        current() = this;
    }
    ~error_capture()
    {
        // Cleared first, so that a report arriving from here on finds no object.
        current() = nullptr;
        y_error_reset_handlers();
    }
    // current() holds this object's address, which a copy would not share.
    error_capture(const error_capture&) = delete;
    error_capture& operator=(const error_capture&) = delete;

    const std::vector<report>& reports() const { return reports_; }
    size_t count() const { return reports_.size(); }
    std::string last() const { return reports_.empty() ? std::string() : reports_.back().message; }
    void clear() { reports_.clear(); }

private:
    static error_capture*& current()
    {
        static error_capture* capture = nullptr;
        return capture;
    }
    static bool handle(const char* message, const char* file, int line, uint32_t)
    {
        error_capture* self = current();
        if (self == nullptr)
        {
            return false;
        }
        // Message and file are copied, so they outlast the reporter's buffers; a null file becomes
        // an empty string.
        self->reports_.push_back({message, file != nullptr ? file : "", line});
        return self->answer_;
    }

    bool answer_;
    std::vector<report> reports_;
};
