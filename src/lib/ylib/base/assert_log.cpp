// The assert log: one entry per Y_ERROR report while "log_asserts" is on, and the success
// marker when a run logged nothing.
#include "base/error_lock.h"
#include "base/error_switches.h"
#include "base/str.h"
#include "base/y_error.h"

#include <cstring>
#include <ctime>

// y_error_vreport tests this before it calls assert_log_write, which does not test it again.
bool Assert_log_enabled = false;
char Assert_log_name[ASSERT_LOG_NAME_SIZE];

namespace
{

// Only the pointer is kept, so the table must outlive its last use here, which can be as late as
// library exit.
const assert_log_file_ops* File_ops = nullptr;
void (*Add_exit_callback)(void (*)()) = nullptr;
// Null until an entry opens the log. open_log runs only while this is null, so a changed name
// counts at the next open.
void* Assert_log_file = nullptr;
bool Finish_registered = false;

void log_text(const char* text)
{
    File_ops->write(Assert_log_file, text, std::strlen(text));
}

// Drops the double quotes from the stored name, so "my run.log" typed with quotes opens my
// run.log. On failure the handle stays null, which is what makes the next report try again.
bool open_log()
{
    char path[1024];
    size_t length = 0;
    for (const char* c = Assert_log_name; *c != '\0' && length + 1 < sizeof(path); ++c)
    {
        if (*c != '"')
        {
            path[length++] = *c;
        }
    }
    path[length] = '\0';
    Assert_log_file = File_ops->open(path, "at");
    return Assert_log_file != nullptr;
}

// "Sun Dec 20 14:05:09 2026": the runtime's 24-character date form without its line end.
void local_time_text(char* text, size_t size)
{
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (const std::tm* local = std::localtime(&now)) // under the error lock: the buffer is shared
    {
        // Copied out at once because localtime returns a buffer that later calls overwrite. If it
        // answers null, parts stays zeroed and the stamp still formats, with day 0 of year 1900.
        parts = *local;
    }
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // %3d supplies the blank before the day, so day 5 becomes "Jan  5" and the text keeps its 24
    // characters. tm_year counts from 1900: 126 gives 2026.
    str_format(text, size, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", days[parts.tm_wday % 7],
               months[parts.tm_mon % 12], parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
               1900 + parts.tm_year);
}

} // namespace

void assert_log_set_file_ops(const assert_log_file_ops* ops)
{
    File_ops = ops;
}

void assert_log_set_exit_callback_hook(void (*add_exit_callback)(void (*callback)()))
{
    Add_exit_callback = add_exit_callback;
}

// Reads the Error_ globals, so the report must fill them first. An entry is a stamp line, the kind
// with the quoted text if there is any, then the location line.
void assert_log_write()
{
    error_lock_scope guard;
    if (File_ops == nullptr || (Assert_log_file == nullptr && !open_log()))
    {
        return; // no file layer, or the log cannot be opened: skipped silently
    }
    char time_text[64];
    local_time_text(time_text, sizeof(time_text));
    char line[ERROR_TEXT_SIZE + 64];
    str_format(line, sizeof(line), "[%s]:\r\nAssert/Error: ", time_text);
    log_text(line);
    log_text(Error_kind);
    if (Error_text[0] != '\0')
    {
        log_text(", \"");
        log_text(Error_text);
        log_text("\"");
    }
    str_format(line, sizeof(line), "\r\nLocation: %s, line %d\r\n", Error_file != nullptr ? Error_file : "",
               Error_line);
    log_text(line);
}

void assert_log_finish()
{
    error_lock_scope guard;
    if (!Assert_log_enabled)
    {
        return;
    }
    // A null ready counts as ready. When it answers false no file is touched and only the switch
    // is cleared.
    if (File_ops != nullptr && (File_ops->ready == nullptr || File_ops->ready()))
    {
        // A null handle means that no entry opened the log, so size is asked only of an open file.
        if (Assert_log_file == nullptr || File_ops->size(Assert_log_file) == 0)
        {
            if (void* marker = File_ops->open("Load_Successful.txt", "at"))
            {
                File_ops->close(marker);
            }
        }
        if (Assert_log_file != nullptr)
        {
            File_ops->close(Assert_log_file);
            Assert_log_file = nullptr;
        }
    }
    Assert_log_enabled = false;
}

void log_asserts_command(const char* file_name)
{
    error_lock_scope guard;
    str_copy(Assert_log_name, file_name != nullptr ? file_name : "", sizeof(Assert_log_name));
    // Registered once: the library runs each exit callback it was given.
    if (!Finish_registered && Add_exit_callback != nullptr)
    {
        Add_exit_callback(assert_log_finish);
        // Set only once a hook has taken the callback, so a command given before the hook exists
        // leaves registration to a later one.
        Finish_registered = true;
    }
    Assert_log_enabled = true;
}
