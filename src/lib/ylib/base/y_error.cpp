// The Y_ERROR report and debug_print. This is the minimal form that the lowest layers need;
// the error state, the handler list, the dialog and the assert log complete it.
#include "base/y_error.h"

#include "base/str.h"
#include "platform/debug_output.h"

#include <cstdio>
#include <mutex>

namespace
{
std::recursive_mutex Error_lock;
char Error_print_text[1024];
} // namespace

bool y_error_vreport(const char* file, int line, const char* format, va_list args)
{
    std::lock_guard<std::recursive_mutex> guard(Error_lock);
    int prefix = str_format(Error_print_text, sizeof(Error_print_text), "%s(%d): Y_ERROR: ", file, line);
    if (prefix >= 0)
    {
        str_vformat(Error_print_text + prefix, sizeof(Error_print_text) - static_cast<size_t>(prefix), format,
                    args);
    }
    str_append(Error_print_text, "\n", sizeof(Error_print_text));
    platform::debug_output_write(Error_print_text);
    return false;
}

bool y_error_report(const char* file, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bool result = y_error_vreport(file, line, format, args);
    va_end(args);
    return result;
}

void debug_print(const char* format, ...)
{
    std::lock_guard<std::recursive_mutex> guard(Error_lock);
    va_list args;
    va_start(args, format);
    str_vformat(Error_print_text, sizeof(Error_print_text), format, args);
    va_end(args);
    std::fputs(Error_print_text, stdout);
    platform::debug_output_write(Error_print_text);
}

void y_error_break()
{
    platform::debug_break();
}
