// The library's hard report channels: the Y_ERROR report and debug_print.
//
// Library code never logs; a failure a developer must see goes through y_error_report, which
// answers true when the caller is to break into the debugger:
//
//     if (y_error_report("os/spawn", __LINE__, "CreatePipe failed"))
//         platform::debug_break();
//
// The source path is message text: the library-relative path without extension.
#pragma once

#include <cstdarg>

bool y_error_report(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
bool y_error_vreport(const char* file, int line, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// Prints the formatted text to standard output and to the debugger output.
void debug_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reports through y_error_report and breaks into the debugger when the report asks for it.
#define Y_ERROR(file, ...)                                                                                   \
    do                                                                                                       \
    {                                                                                                        \
        if (y_error_report(file, __LINE__, __VA_ARGS__))                                                     \
        {                                                                                                    \
            y_error_break();                                                                                 \
        }                                                                                                    \
    } while (0)

void y_error_break();
