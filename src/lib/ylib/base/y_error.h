// The library's hard report channels: the Y_ERROR report and debug_print.
//
// Library code never logs; a failure a developer must see goes through y_error_report, which
// answers true when the caller is to break into the debugger:
//
//     if (y_error_report("os/spawn", __LINE__, "CreatePipe failed"))
//         platform::debug_break();
//
// The source path is message text: the library-relative path without extension.
//
// One report, in order:
//   1. the message goes to Error_text (cut to 1023 characters), with Error_file, Error_line and
//      Error_kind "Error";
//   2. the assert log gets an entry when it is on (base/error_switches.h);
//   3. "<file>(<line>): Y_ERROR: <message>\n" goes to the debugger output;
//   4. with Suppress_errors the answer is false; with Exit_on_error the process ends (code 1);
//   5. every entry of the handler list is called in order (none when the message is empty) and
//      the answers are or-ed; an empty list answers true.
//
// The list starts with y_error_dialog. Tests and tools that must not ask anybody replace it:
//
//     y_error_remove_handler(y_error_dialog, 0);
//     y_error_add_handler(my_capture, my_data);
#pragma once

#include "base/printf_format.h"
#include <cstdarg>
#include <cstddef>
#include <cstdint>

bool y_error_report(const char* file, int line, const char* format, ...) Y_PRINTF_FORMAT(3, 4);
bool y_error_vreport(const char* file, int line, const char* format, va_list args) Y_PRINTF_FORMAT(3, 0);

// Prints the formatted text to standard output and to the debugger output.
void debug_print(const char* format, ...) Y_PRINTF_FORMAT(1, 2);

// debug_print for lines that only say what the library did (a missing ydir file, the exit
// line): a tool asked to be quiet turns their standard-output copy off, while reports of
// faults (asserts, allocator traces) keep printing. The debugger output always gets them.
void debug_notice(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debug_notices_to_stdout(bool on); // on at start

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

// --- error state of the last report (last writer wins) ----------------------------------------
constexpr size_t ERROR_TEXT_SIZE = 1024;
extern char Error_text[ERROR_TEXT_SIZE];
extern char Error_kind[ERROR_TEXT_SIZE];
extern const char* Error_file;
extern int32_t Error_line;
// Shared by the debugger output line, the dialog text and debug_print; only under the error lock.
extern char Error_print_text[ERROR_TEXT_SIZE];

// --- the handler list ------------------------------------------------------------------------
// A handler gets the message, the source file, the line and the user data of its entry; true
// asks for a debugger break.
using y_error_handler = bool (*)(const char* message, const char* file, int line, uint32_t user_data);
constexpr int MAX_ERROR_HANDLERS = 10;

// Appends an entry. False when the list already holds MAX_ERROR_HANDLERS entries.
bool y_error_add_handler(y_error_handler handler, uint32_t user_data);
// Removes the first entry with this handler and user data; false when there is none.
bool y_error_remove_handler(y_error_handler handler, uint32_t user_data);
// Puts the list back to its start: y_error_dialog with user data 0 (for tests).
void y_error_reset_handlers();
int y_error_handler_count();

// The handler the list starts with: the Yes/No/Cancel question. Yes answers true, No false,
// Cancel ends the process with code 1 through the normal exit.
bool y_error_dialog(const char* message, const char* file, int line, uint32_t user_data);

// --- what the layers above provide at start-up -------------------------------------------------
// The base layer cannot call the console or the library's exit itself; each hook defaults to
// a plain form that works without them.

// Exit_on_error: the console's shutdown (history saved, text cleared) runs first, then the
// library exit with code 1. Defaults: no console shutdown; std::exit.
void y_error_set_console_shutdown_hook(void (*shutdown)());
void y_error_set_library_exit_hook(void (*library_exit)(int code));
// Cancel in the dialog: the normal process exit with code 1 (default std::exit).
void y_error_set_process_exit_hook(void (*process_exit)(int code));
