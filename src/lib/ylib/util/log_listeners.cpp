// Index: words and instances, standard output, build monitor, file.
#include "util/log_listeners.h"

#include "base/str.h"
#include "platform/file.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

// Indexed by the LOG_WORD_ constants, so the order here and theirs must change together. Each row
// has room for 15 characters and the terminator.
char Log_kind_words[LOG_WORD_COUNT][16] = {"info", "error", "warning", ".", ": error :", ": warning :"};

// Built in this order, so at exit the file listener leaves the registry first and standard
// output last.
ylog_stdio_listener Ylog_stdio_listener;
ylog_incredibuild_listener Ylog_incredibuild_listener;
ylog_file_listener Ylog_file_listener;

namespace
{

constexpr size_t FORMAT_SIZE = 1024;

} // namespace

// ---- standard output -----------------------------------------------------------------------

void ylog_stdio_listener::print_line(const char* format, va_list args)
{
    // Ticks leave the cursor behind their dots, so the pending line is ended first: two ticks and
    // then "Done" at level 0 print "..", a line feed, and "Done" on its own line.
    if (line_open_)
    {
        std::fputs("\n", stdout);
        line_open_ = false;
    }
    for (int32_t level = 0; level < indent_level_; ++level)
    {
        std::fputc('\t', stdout);
    }
    std::vfprintf(stdout, format, args);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

void ylog_stdio_listener::print_line_formatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    print_line(format, args);
    va_end(args);
}

// Kind and channel are dropped here: the three kinds take the same path and look alike on standard
// output.
void ylog_stdio_listener::info(bool, const char*, const char* format, va_list args)
{
    print_line(format, args);
}

void ylog_stdio_listener::error(bool, const char*, const char* format, va_list args)
{
    print_line(format, args);
}

void ylog_stdio_listener::warning(bool, const char*, const char* format, va_list args)
{
    print_line(format, args);
}

void ylog_stdio_listener::push_level()
{
    ++indent_level_;
}

void ylog_stdio_listener::status(const char* text)
{
    // Status and ticks show only at level 0; messages still print inside nested tasks, indented by
    // print_line.
    if (indent_level_ != 0)
    {
        return;
    }
    if (line_open_)
    {
        std::fputs("\n", stdout);
        line_open_ = false;
    }
    std::fprintf(stdout, "%s\n", text);
    std::fflush(stdout);
}

void ylog_stdio_listener::progress(int32_t) {}

void ylog_stdio_listener::tick()
{
    if (indent_level_ != 0)
    {
        return;
    }
    std::fputs(Log_kind_words[LOG_WORD_TICK], stdout);
    line_open_ = true;
    std::fflush(stdout);
}

void ylog_stdio_listener::pop_level()
{
    --indent_level_;
}

// ---- build monitor -------------------------------------------------------------------------

void ylog_incredibuild_listener::print_prefixed(const char* prefix, const char* format, va_list args)
{
    char prefixed[FORMAT_SIZE];
    // The prefix becomes part of the format, so it must hold no percent sign of its own: ": error
    // :" and "Missing %s" join to ": error : Missing %s", which print_line then expands with the
    // untouched args.
    str_format(prefixed, sizeof(prefixed), "%s %s", prefix, format);
    print_line(prefixed, args);
}

void ylog_incredibuild_listener::error(bool, const char*, const char* format, va_list args)
{
    print_prefixed(Log_kind_words[LOG_WORD_ERROR_PREFIX], format, args);
}

void ylog_incredibuild_listener::warning(bool, const char*, const char* format, va_list args)
{
    print_prefixed(Log_kind_words[LOG_WORD_WARNING_PREFIX], format, args);
}

// Levels are not counted, so nesting neither puts tabs before the prefix nor holds back status
// lines.
void ylog_incredibuild_listener::push_level() {}

void ylog_incredibuild_listener::status(const char* text)
{
    print_line_formatted("%s", text);
}

void ylog_incredibuild_listener::tick() {}

void ylog_incredibuild_listener::pop_level() {}

// ---- file ----------------------------------------------------------------------------------

ylog_file_listener::~ylog_file_listener()
{
    close();
}

bool ylog_file_listener::open(const char* name, const char* mode)
{
    // Closing comes before the checks, so a refused or failed open also ends the earlier file, and
    // file_ stays -1 from here until success.
    close();
    if (name == nullptr || mode == nullptr || (mode[0] != 'w' && mode[0] != 'a'))
    {
        return false;
    }
    bool append = mode[0] == 'a';
    int file = platform::file_open(name, platform::file_access::write,
                                   append ? platform::file_creation::open_always
                                          : platform::file_creation::create_always);
    if (file < 0)
    {
        return false;
    }
    line_buffer_ = new (std::nothrow) char[line_buffer_size_];
    if (line_buffer_ == nullptr ||
        (append && !platform::file_seek(file, 0, platform::seek_origin::end, nullptr)))
    {
        // file_ does not hold this handle yet, so close() below would miss it and only frees the
        // buffer.
        platform::file_close(file);
        close();
        return false;
    }
    file_ = file;
    line_open_ = false;
    return true;
}

void ylog_file_listener::close()
{
    if (file_ >= 0)
    {
        platform::file_close(file_);
        file_ = -1;
    }
    delete[] line_buffer_;
    line_buffer_ = nullptr;
}

// One message is always one line of the file: inner line feeds become ".", trailing ones go.
void ylog_file_listener::write(bool fresh_line, bool end_line, const char* first_tag, const char* second_tag,
                               const char* format, va_list args)
{
    if (file_ < 0)
    {
        return;
    }
    // The whole line is built in the buffer and goes out in one write. With a status line open at
    // level 1, the error "bad\nfile\n" on channel "Net" becomes a line feed, a tab,
    // "[error][Net]bad.file" and a line feed.
    char* buffer = line_buffer_;
    const size_t size = line_buffer_size_;
    size_t length = 0;
    auto append = [&](const char* piece)
    {
        str_copy(buffer + length, piece, size - length);
        // Measured from the buffer and not from the piece, since a piece may have been cut to fit.
        length += std::strlen(buffer + length);
    };
    buffer[0] = '\0';
    if (line_open_ && fresh_line)
    {
        append("\n");
    }
    for (int32_t level = 0; level < indent_level_; ++level)
    {
        append("\t");
    }
    for (const char* tag : {first_tag, second_tag})
    {
        if (tag != nullptr)
        {
            str_format(buffer + length, size - length, "[%s]", tag);
            length += std::strlen(buffer + length);
        }
    }

    // The next two loops stop or start here, so the line feed put in front to end an open line
    // survives them.
    const size_t message_start = length;
    // When the arguments cannot be formatted, the raw format text is written instead, which needs
    // no arguments; a fixed text is the last resort.
    if (str_vformat(buffer + length, size - length, format, args) < 0 &&
        str_format(buffer + length, size - length, "!!error_printing_message!! %s", format) < 0)
    {
        str_copy(buffer + length, "!!!error_printing_message!!!", size - length);
    }
    length += std::strlen(buffer + length);
    // Trailing line feeds go before the inner ones are replaced; otherwise "a\nb\n" would end as
    // "a.b." and not as "a.b".
    while (length > message_start && buffer[length - 1] == '\n')
    {
        buffer[--length] = '\0';
    }
    for (size_t i = message_start; i < length; ++i)
    {
        if (buffer[i] == '\n')
        {
            buffer[i] = '.';
        }
    }
    while (length > 0 && buffer[length - 1] == '\n')
    {
        buffer[--length] = '\0';
    }

    if (end_line)
    {
        // One place must stay for the terminator: with a size of 8, length 6 still takes the line
        // feed at index 6, while at length 7 it replaces the character at index 6.
        if (length + 1 < size)
        {
            buffer[length++] = '\n';
            buffer[length] = '\0';
        }
        else
        {
            buffer[length - 1] = '\n'; // exactly full: the last character gives way
        }
        line_open_ = false;
    }
    else
    {
        line_open_ = true;
    }
    platform::file_write(file_, buffer, length); // a failed write is ignored: the log cannot report it
}

void ylog_file_listener::write_formatted(bool fresh_line, bool end_line, const char* first_tag,
                                         const char* second_tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write(fresh_line, end_line, first_tag, second_tag, format, args);
    va_end(args);
}

void ylog_file_listener::info(bool, const char* channel, const char* format, va_list args)
{
    write(true, true, Log_kind_words[LOG_WORD_INFO], channel, format, args);
}

void ylog_file_listener::error(bool, const char* channel, const char* format, va_list args)
{
    write(true, true, Log_kind_words[LOG_WORD_ERROR], channel, format, args);
}

void ylog_file_listener::warning(bool, const char* channel, const char* format, va_list args)
{
    write(true, true, Log_kind_words[LOG_WORD_WARNING], channel, format, args);
}

void ylog_file_listener::push_level()
{
    ++indent_level_;
}

void ylog_file_listener::status(const char* text)
{
    // The line stays open so that ticks can follow it: at level 0, "Load" and three ticks give
    // "[status]Load...".
    write_formatted(true, false, "status", nullptr, "%s", text);
}

void ylog_file_listener::progress(int32_t) {}

void ylog_file_listener::tick()
{
    write_formatted(false, false, nullptr, nullptr, "%s", Log_kind_words[LOG_WORD_TICK]);
}

void ylog_file_listener::pop_level()
{
    --indent_level_;
}
