/*
 * Loads a text file whole into the pool Ylib_temp_mempool and walks it with a cursor, copying one
 * line per call into the caller's array. A successful open sets the mark, buffer and cursor that
 * the other calls rely on; close rewinds the pool and clears the cursor, after which read_line
 * finds no text.
 */
#include "parse/text_parser.h"

#include "base/str.h"
#include "base/y_error.h"
#include "cfile/cfile.h"
#include "memory/y_allocator.h"
#include "memory/ylib_allocators.h"

#include <cstring>

namespace
{

bool is_line_end(char c)
{
    return c == '\r' || c == '\n';
}

void report(int line, const char* format, const char* file_name)
{
    if (y_error_report("parse/parse", line, format, file_name))
    {
        y_error_break();
    }
}

} // namespace

int text_parser::open(const char* file_name)
{
    y_allocator* pool = Ylib_temp_mempool;
    if (pool == nullptr)
    {
        report(413, "Parse cannot open file %s: Ylib temp mempool was not assigned", file_name);
        return -1;
    }
    if (file_name == nullptr || std::strlen(file_name) >= sizeof(file_name_))
    {
        return -1; // the name would not fit the name field
    }
    str_copy(file_name_, file_name, sizeof(file_name_));
    cf_handle* file = cf_open(file_name, "rb", 0, false, -1);
    if (file == nullptr)
    {
        return -1;
    }
    uint32_t length = cf_size(file);
    // The extra byte is for the terminator that stops the scan in read_line. Widening before the
    // addition keeps a length of 4294967295 from wrapping to 0.
    if (!pool->private_can_alloc(size_t{length} + 1, 0))
    {
        report(425, "Parse cannot open file %s: Ylib temp mempool not large enough", file_name);
        cf_close(file);
        return -1;
    }
    // The mark has to come before the allocation, or restoring to it would leave the buffer taken.
    pool_mark_ = pool->private_mark();
    buffer_ = static_cast<char*>(pool->private_alloc(size_t{length} + 1, pool->private_get_alignment()));
    uint32_t got = buffer_ != nullptr ? cf_read(buffer_, length, file) : 0;
    cf_close(file);
    if (buffer_ == nullptr)
    {
        return -1; // the pool has reported why
    }
    buffer_[got] = '\0';
    size_ = length;
    owns_buffer_ = true;
    cursor_ = buffer_;
    line_ = 1;
    return 0;
}

bool text_parser::read_line(char* output, size_t capacity)
{
    if (cursor_ == nullptr || *cursor_ == '\0')
    {
        if (output != nullptr && capacity > 0)
        {
            output[0] = '\0';
        }
        return false;
    }
    size_t length = 0;
    while (cursor_[length] != '\0' && !is_line_end(cursor_[length]))
    {
        ++length;
    }
    // The terminator needs room too: 255 characters fit a 256-byte array, 256 do not.
    if (output == nullptr || capacity <= length)
    {
        return false;
    }
    std::memcpy(output, cursor_, length);
    output[length] = '\0';
    cursor_ += length;
    // Only line feeds are counted, so a CR LF pair is one line. With "ab\r\n\r\ncd" the first call
    // returns "ab", skips four characters and moves line_ from 1 to 3.
    while (is_line_end(*cursor_))
    {
        if (*cursor_ == '\n')
        {
            ++line_;
        }
        ++cursor_;
    }
    return true;
}

void text_parser::close()
{
    if (owns_buffer_ && Ylib_temp_mempool != nullptr)
    {
        Ylib_temp_mempool->private_restore_to_mark(pool_mark_);
    }
    owns_buffer_ = false;
    buffer_ = nullptr;
    cursor_ = nullptr;
}
