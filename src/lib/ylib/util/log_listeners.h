// Listeners that render log messages as plain text lines.
//
// | operation  | ylog_stdio_listener        | ylog_incredibuild_listener    | ylog_file_listener |
// |------------|----------------------------|-------------------------------|--------------------------------|
// | info       | the message on a line      | the message on a line         | [info][channel]message | |
// error      | the message on a line      | ": error : " and the message  | [error][channel]message        |
// | warning    | the message on a line      | ": warning : " and the message| [warning][channel]message | |
// push_level | indent + 1                 | nothing                       | indent + 1                     |
// | status     | at indent 0: text on a line| text on a line, verbatim      | [status]text, line left open |
// | progress   | nothing                    | nothing                       | nothing | | tick       | at
// indent 0: "." left open | nothing                       | "." left open                  | | pop_level  |
// indent - 1                 | nothing                       | indent - 1                     |
//
// Lines are indented with one tab per level. Standard output ignores the suppressible flag and
// the channel; the file listener ignores the flag, and folds each message into one line (inner
// line feeds become ".", trailing ones are dropped). Write failures are ignored.
//
// All operations run under the log's lock; the listeners have no locks of their own.
#pragma once

#include "base/printf_format.h"
#include "util/log.h"

#include <cstdint>

// The words the listeners print; writable, so a tool may translate them.
enum log_word
{
    LOG_WORD_INFO,
    LOG_WORD_ERROR,
    LOG_WORD_WARNING,
    LOG_WORD_TICK,
    LOG_WORD_ERROR_PREFIX,
    LOG_WORD_WARNING_PREFIX,
    LOG_WORD_COUNT
};
extern char Log_kind_words[LOG_WORD_COUNT][16];

class ylog_stdio_listener : public ylog_user_listener
{
public:
    void info(bool suppressible, const char* channel, const char* format, va_list args) override;
    void error(bool suppressible, const char* channel, const char* format, va_list args) override;
    void warning(bool suppressible, const char* channel, const char* format, va_list args) override;
    void push_level() override;
    void status(const char* text) override;
    void progress(int32_t value) override;
    void tick() override;
    void pop_level() override;

protected:
    // Closes an open tick row, indents, prints the message and ends the line.
    void print_line(const char* format, va_list args);
    void print_line_formatted(const char* format, ...) Y_PRINTF_FORMAT(2, 3);

    int32_t indent_level_ = 0;
    bool line_open_ = false;
};

// Standard output in the form a build monitor picks errors and warnings out of.
class ylog_incredibuild_listener : public ylog_stdio_listener
{
public:
    void error(bool suppressible, const char* channel, const char* format, va_list args) override;
    void warning(bool suppressible, const char* channel, const char* format, va_list args) override;
    void push_level() override;
    void status(const char* text) override;
    void tick() override;
    void pop_level() override;

private:
    void print_prefixed(const char* prefix, const char* format, va_list args);
};

// Writes into a text file once it has one: until open succeeds, every operation does nothing.
//
// | call               | answers                                                                |
// |--------------------|------------------------------------------------------------------------|
// | open(name, mode)   | true when the file opened and the 1 MiB line buffer was obtained;      |
// |                    | mode "w" empties the file, "a" appends to it; false (other modes, a    |
// |                    | missing folder, a file another writer holds) leaves the listener closed |
// | close()            | closes the file and frees the buffer; safe when closed                 |
//
// A file already open is closed first. Names may be Windows-style, as everywhere in the data.
// Each line goes to the file in one write, so nothing waits in a buffer when the process ends.
class ylog_file_listener : public ylog_user_listener
{
public:
    static constexpr uint32_t LINE_BUFFER_SIZE = 1048576;

    ylog_file_listener() = default;
    ~ylog_file_listener() override;

    bool open(const char* name, const char* mode);
    void close();
    bool is_open() const { return file_ >= 0; }

    void info(bool suppressible, const char* channel, const char* format, va_list args) override;
    void error(bool suppressible, const char* channel, const char* format, va_list args) override;
    void warning(bool suppressible, const char* channel, const char* format, va_list args) override;
    void push_level() override;
    void status(const char* text) override;
    void progress(int32_t value) override;
    void tick() override;
    void pop_level() override;

private:
    void write(bool fresh_line, bool end_line, const char* first_tag, const char* second_tag,
               const char* format, va_list args);
    void write_formatted(bool fresh_line, bool end_line, const char* first_tag, const char* second_tag,
                         const char* format, ...) Y_PRINTF_FORMAT(6, 7);

    int file_ = -1; // descriptor of the platform file layer
    int32_t indent_level_ = 0;
    bool line_open_ = false;
    char* line_buffer_ = nullptr;
    uint32_t line_buffer_size_ = LINE_BUFFER_SIZE;
};

// The process-wide instances; none is registered until someone registers it.
extern ylog_stdio_listener Ylog_stdio_listener;
extern ylog_incredibuild_listener Ylog_incredibuild_listener;
extern ylog_file_listener Ylog_file_listener;
