// The Y_ERROR report, the handler list, the dialog and debug_print.
#include "base/y_error.h"

#include "base/error_lock.h"
#include "base/error_switches.h"
#include "base/str.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "platform/thread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

char Error_text[ERROR_TEXT_SIZE];
char Error_kind[ERROR_TEXT_SIZE];
// Only the pointer is stored, so the path must stay valid as long as the last report may be read;
// a __FILE__ literal does.
const char* Error_file = nullptr;
int32_t Error_line = 0;
// Shared by write_debugger_line, debug_print and the dialog, each of which fills it under the
// error lock. It is separate from Error_text, so handlers can format here while they read the
// message.
char Error_print_text[ERROR_TEXT_SIZE];

bool Suppress_errors = false;
bool Exit_on_error = false;

namespace
{

struct error_handler_entry
{
    y_error_handler handler;
    uint32_t user_data;
};

// Constant-initialized, so the list is complete before any static constructor reports.
error_handler_entry Error_handlers[MAX_ERROR_HANDLERS] = {{y_error_dialog, 0}};
int Error_handler_count = 1;

void (*Console_shutdown_hook)() = nullptr;
void (*Library_exit_hook)(int) = nullptr;
void (*Process_exit_hook)(int) = nullptr;

[[noreturn]] void exit_process(void (*hook)(int), int code)
{
    if (hook != nullptr)
    {
        hook(code);
    }
    std::exit(code); // the hook is not expected to return; if it does, end here
}

// Formats the message directly behind the prefix: "a.cpp(12): Y_ERROR: " is 20 characters, so the
// message starts at offset 20.
void write_debugger_line(const char* file, int line, const char* format, va_list args)
{
    error_lock_scope guard;
    int prefix = str_format(Error_print_text, sizeof(Error_print_text), "%s(%d): Y_ERROR: ", file, line);
    // A prefix of -1 means the location alone filled the buffer; used as an offset it would point
    // before the buffer.
    if (prefix >= 0)
    {
        str_vformat(Error_print_text + prefix, sizeof(Error_print_text) - static_cast<size_t>(prefix), format,
                    args);
    }
    str_append(Error_print_text, "\n", sizeof(Error_print_text));
    platform::debug_output_write(Error_print_text);
}

// Walks the handlers in list order and combines their answers: one true is enough to ask for a
// break.
bool call_handlers()
{
    error_lock_scope guard;
    if (Error_handler_count == 0)
    {
        // With no handler left to ask, the report requests the break itself.
        return true;
    }
    bool do_break = false;
    for (int i = 0; i < Error_handler_count; ++i)
    {
        if (Error_text[0] != '\0')
        {
            // The call stands left of ||, so every handler runs even after an earlier one answered
            // true.
            do_break =
                Error_handlers[i].handler(Error_text, Error_file, Error_line, Error_handlers[i].user_data) ||
                do_break;
        }
    }
    return do_break;
}

struct dialog_request
{
    const char* text;
    platform::message_box_answer answer;
};

// Must not take the error lock: y_error_dialog holds it while it waits for this thread, so both
// would wait forever.
void dialog_thread(void* argument)
{
    auto* request = static_cast<dialog_request*>(argument);
    request->answer = platform::message_box_yes_no_cancel("Y_ERROR!", request->text);
}

} // namespace

platform::recursive_mutex& error_lock()
{
    // Never destroyed: static destructors that run after this file's may still report.
    alignas(platform::recursive_mutex) static unsigned char storage[sizeof(platform::recursive_mutex)];
    // Built on the first call, so a static constructor in another file can lock before this file's
    // own statics are set up. Concurrent first calls wait for the one construction.
    static platform::recursive_mutex* lock = new (storage) platform::recursive_mutex();
    return *lock;
}

// Fills the Error_ globals first, since the log and the handlers read them. The answer is the
// handlers' wish for a debugger break; the break itself is not made here.
bool y_error_vreport(const char* file, int line, const char* format, va_list args)
{
    va_list for_print;
    // The message is formatted twice, and the first str_vformat uses up args.
    va_copy(for_print, args);
    str_vformat(Error_text, sizeof(Error_text), format, args);
    Error_file = file;
    Error_line = line;
    str_copy(Error_kind, "Error", sizeof(Error_kind));

    if (Assert_log_enabled)
    {
        assert_log_write();
    }
    write_debugger_line(file, line, format, for_print);
    va_end(for_print);

    // Tested after the log and the debugger line, so suppressed reports still appear there. It
    // also comes before Exit_on_error and so wins when both are set.
    if (Suppress_errors)
    {
        return false;
    }
    if (Exit_on_error)
    {
        if (Console_shutdown_hook != nullptr)
        {
            Console_shutdown_hook();
        }
        exit_process(Library_exit_hook, 1);
    }
    return call_handlers();
}

bool y_error_report(const char* file, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bool result = y_error_vreport(file, line, format, args);
    va_end(args);
    return result;
}

namespace
{

std::atomic<bool> Debug_notices_to_stdout{true};

void debug_vprint(bool to_stdout, const char* format, va_list args)
{
    error_lock_scope guard;
    str_vformat(Error_print_text, sizeof(Error_print_text), format, args);
    if (to_stdout)
    {
        std::fputs(Error_print_text, stdout);
        std::fflush(stdout); // keeps the order with writers that bypass the stream
    }
    platform::debug_output_write(Error_print_text);
}

} // namespace

void debug_print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    debug_vprint(true, format, args);
    va_end(args);
}

void debug_notice(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    debug_vprint(Debug_notices_to_stdout.load(std::memory_order_relaxed), format, args);
    va_end(args);
}

void debug_notices_to_stdout(bool on)
{
    Debug_notices_to_stdout.store(on, std::memory_order_relaxed);
}

void y_error_break()
{
    platform::debug_break();
}

// Answers true for YES and false for NO; CANCEL does not return. The message must not lie in
// Error_print_text, which is overwritten here.
bool y_error_dialog(const char* message, const char* file, int line, uint32_t)
{
    error_lock_scope guard; // the report holds it already; the text buffer is shared
    str_format(Error_print_text, sizeof(Error_print_text), "Y_ERROR! \"%s\"\nFile: %s - Line: %d\n\n",
               message, file != nullptr ? file : "", line);
    str_append(Error_print_text,
               "Do you wish to debug?  Use YES to break into debugger, NO to continue.\nand CANCEL to quit\n",
               sizeof(Error_print_text));

    // The question runs on a thread of its own, as the message box did; the caller waits.
    dialog_request request{Error_print_text, platform::message_box_answer::no};
    // The request lives on this stack frame, which the join keeps alive until the thread has
    // stored its answer.
    if (platform::thread_handle* thread = platform::thread_start(dialog_thread, &request))
    {
        platform::thread_join(thread);
    }
    else
    {
        // Without a thread the box runs on the calling one, so the question is still asked.
        dialog_thread(&request);
    }

    switch (request.answer)
    {
    case platform::message_box_answer::cancel:
        // exit_process is noreturn, so this case cannot fall through to YES.
        exit_process(Process_exit_hook, 1);
    case platform::message_box_answer::yes:
        return true;
    case platform::message_box_answer::no:
        break;
    }
    return false;
}

// Does not look for duplicates: a handler added twice is called twice per report and needs two
// removals.
bool y_error_add_handler(y_error_handler handler, uint32_t user_data)
{
    error_lock_scope guard;
    if (Error_handler_count >= MAX_ERROR_HANDLERS)
    {
        return false;
    }
    Error_handlers[Error_handler_count++] = {handler, user_data};
    return true;
}

// Handler and user_data must both match, and only the first such entry goes.
bool y_error_remove_handler(y_error_handler handler, uint32_t user_data)
{
    error_lock_scope guard;
    for (int i = 0; i < Error_handler_count; ++i)
    {
        if (Error_handlers[i].handler == handler && Error_handlers[i].user_data == user_data)
        {
            // Closes the gap and keeps the call order: removing B from A, B, C moves C to index 1
            // and leaves a count of 2.
            for (int j = i + 1; j < Error_handler_count; ++j)
            {
                Error_handlers[j - 1] = Error_handlers[j];
            }
            --Error_handler_count;
            return true;
        }
    }
    return false;
}

void y_error_reset_handlers()
{
    error_lock_scope guard;
    Error_handlers[0] = {y_error_dialog, 0};
    // Entries past the count stay in the array but are no longer read.
    Error_handler_count = 1;
}

int y_error_handler_count()
{
    error_lock_scope guard;
    return Error_handler_count;
}

// Used only when Exit_on_error ends a report, before the library exit hook runs; null skips it.
void y_error_set_console_shutdown_hook(void (*shutdown)())
{
    Console_shutdown_hook = shutdown;
}

void y_error_set_library_exit_hook(void (*library_exit)(int))
{
    Library_exit_hook = library_exit;
}

void y_error_set_process_exit_hook(void (*process_exit)(int))
{
    Process_exit_hook = process_exit;
}
