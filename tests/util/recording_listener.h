// A log listener for tests: it keeps every call it receives as a line of text, in order,
// optionally also in a journal shared by several listeners (to see the order of delivery).
//
//     "error|Unknown|Could not find slot named X."   (kind|channel|formatted text; a leading
//                                                      "~" marks a suppressible message)
//     "push" "status:<text>" "progress:<n>" "tick" "pop" "remove"
#pragma once

#include "base/str.h"
#include "util/log.h"

#include <string>
#include <vector>

class recording_listener : public ylog_user_listener
{
public:
    explicit recording_listener(std::string name = "", std::vector<std::string>* journal = nullptr)
        : name_(std::move(name)), journal_(journal)
    {
    }

    void info(bool suppressible, const char* channel, const char* format, va_list args) override
    {
        message("info", suppressible, channel, format, args);
    }
    void error(bool suppressible, const char* channel, const char* format, va_list args) override
    {
        message("error", suppressible, channel, format, args);
    }
    void warning(bool suppressible, const char* channel, const char* format, va_list args) override
    {
        message("warning", suppressible, channel, format, args);
    }
    void push_level() override { record("push"); }
    void status(const char* text) override { record(std::string("status:") + text); }
    void progress(int32_t value) override { record("progress:" + std::to_string(value)); }
    void tick() override { record("tick"); }
    void pop_level() override { record("pop"); }
    void on_remove() override { record("remove"); }

    const std::vector<std::string>& lines() const { return lines_; }
    void forget() { lines_.clear(); }
    int32_t quiet_count() const { return quiet_counter; }

private:
    void message(const char* kind, bool suppressible, const char* channel, const char* format, va_list args)
    {
        std::string text(4096, '\0');
        str_vformat(text.data(), text.size(), format, args);
        text.resize(std::char_traits<char>::length(text.c_str()));
        record(std::string(suppressible ? "~" : "") + kind + "|" + channel + "|" + text);
    }
    void record(const std::string& line)
    {
        lines_.push_back(line);
        if (journal_ != nullptr)
        {
            journal_->push_back(name_ + ":" + line);
        }
    }

    std::string name_;
    std::vector<std::string>* journal_;
    std::vector<std::string> lines_;
};
