// ylib-console: a person's way into the library's console commands and variables.
//
//     ylib-console [script]
//
// With a script name, runs that script (".txt", else ".script") and ends. Without, reads console
// lines from standard input and runs each through the dispatcher; when standard input is a
// terminal, every line is asked for with the prompt "> ". Blank lines are passed over. The
// input ends at its end or with "console_close".
//
// Console text goes to the controlling terminal (stderr without one, or with
// YLIB_CONSOLE_OUTPUT=stderr). The program ends through the library's exit, so its exit handlers
// run: after "log_asserts" the assert log is closed, or the success marker written.
// Exit code 0; 1 when the script cannot be found; 2 for a usage error.
#include "base/str.h"
#include "base/ylib_exit.h"
#include "console/console_execute.h"
#include "console/console_output.h"
#include "console/console_script.h"
#include "console/console_window.h"
#include "platform/terminal.h"
#include "system/ylib_system.h"

#include <cstdio>
#include <cstring>

namespace
{

constexpr size_t INPUT_LINE_SIZE = 1024;

// Reads one line without its line end; a longer line is cut (the dispatcher takes 259
// characters anyway) and its rest skipped. False at the end of the input.
bool read_input_line(char* line, size_t size)
{
    if (std::fgets(line, static_cast<int>(size), stdin) == nullptr)
    {
        return false;
    }
    size_t length = std::strlen(line);
    bool complete = length > 0 && line[length - 1] == '\n';
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
    {
        line[--length] = '\0';
    }
    if (!complete)
    {
        int c = 0;
        while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        {
        }
    }
    return true;
}

void run_input()
{
    bool interactive = platform::stdin_is_terminal();
    char line[INPUT_LINE_SIZE];
    char trimmed[INPUT_LINE_SIZE];
    while (Console_window_open)
    {
        if (interactive)
        {
            console_print("> ");
        }
        if (!read_input_line(line, sizeof(line)))
        {
            break;
        }
        str_trim_copy(trimmed, line);
        if (trimmed[0] == '\0')
        {
            continue;
        }
        console_history_add(trimmed);
        console_execute(trimmed);
    }
    if (interactive)
    {
        console_print("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2)
    {
        std::fprintf(stderr, "Usage: %s [script]\n", argv[0]);
        return 2;
    }
    ylib_system_init("ylib-console", 0, true, nullptr);
    Console_window_open = true;
    int code = 0;
    if (argc == 2)
    {
        code = console_run_script(argv[1]) ? 0 : 1;
    }
    else
    {
        run_input();
    }
    std::fflush(stdout);
    ylib_exit(code);
}
