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
// Exit code 0; 1 when the script cannot be found or one of its lines failed; 2 for a usage error.
#include "base/str.h"
#include "base/y_error.h"
#include "base/ylib_exit.h"
#include "cfile/cfile.h"
#include "console/console_execute.h"
#include "console/console_output.h"
#include "console/console_script.h"
#include "console/console_window.h"
#include "memory/y_allocator.h"
#include "memory/ylib_allocators.h"
#include "platform/file.h"
#include "platform/input_file.h"
#include "platform/standard_streams.h"
#include "platform/terminal.h"
#include "system/ylib_system.h"
#include "ylib_version.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{

constexpr size_t INPUT_LINE_SIZE = 1024;
constexpr size_t SCRIPT_NAME_SIZE = 260;

const char Help[] =
    "Usage: ylib-console [options] [script]\n"
    "Runs a console script, or the console lines of standard input, through the library's console.\n"
    "\n"
    "  script          run script.txt (script.script when there is no .txt) and end\n"
    "  -v, --verbose   also print the library's notices on standard output (that there is\n"
    "                  no ydir file, the exit line)\n"
    "  -h, --help      print this help and exit\n"
    "  --version       print the version and exit\n"
    "  --              end of options: a script name that begins with '-' follows\n"
    "\n"
    "Without a script, every line of standard input is run (with a \"> \" prompt on a terminal)\n"
    "until the input ends or \"console_close\". Console text goes to the terminal;\n"
    "YLIB_CONSOLE_OUTPUT=stderr sends it to standard error. A script line of 256 characters or\n"
    "more ends the script, with an error.\n"
    "\n"
    "Examples:\n"
    "  ylib-console setup                        # runs setup.txt\n"
    "  echo 'log_asserts asserts.log' | ylib-console\n"
    "\n"
    "Exit status: 0 done, 1 the script is missing or too large, or a line of it or of standard\n"
    "input failed, 2 usage error.\n";

// A usage error: what is wrong, and where to read more, on standard error.
int usage_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
int usage_error(const char* format, ...)
{
    std::fputs("ylib-console: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputs("\nTry 'ylib-console --help'.\n", stderr);
    return 2;
}

// What the command line asks for.
struct request
{
    const char* script = nullptr;
    bool verbose = false;
    int exit_code = -1; // set when the command line itself ends the run (help, version, errors)
};

request parse_arguments(int argc, char** argv)
{
    request asked;
    bool options = true;
    int operands = 0;
    for (int i = 1; i < argc && asked.exit_code < 0; ++i)
    {
        const char* argument = argv[i];
        if (options && std::strcmp(argument, "--") == 0)
        {
            options = false;
        }
        else if (options && (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0))
        {
            std::fputs(Help, stdout);
            asked.exit_code = 0;
        }
        else if (options && (std::strcmp(argument, "-v") == 0 || std::strcmp(argument, "--verbose") == 0))
        {
            asked.verbose = true;
        }
        else if (options && std::strcmp(argument, "--version") == 0)
        {
            std::printf("ylib-console %s\n", YLIB_VERSION);
            asked.exit_code = 0;
        }
        else if (options && argument[0] == '-' && argument[1] != '\0')
        {
            asked.exit_code = usage_error("unknown option '%s'", argument);
        }
        else if (++operands == 1)
        {
            asked.script = argument;
        }
        else
        {
            asked.exit_code = usage_error("one script at a time ('%s' is a second one)", argument);
        }
    }
    return asked;
}

// The most bytes a script may have: the console reads it whole into the library's temporary
// pool, with a terminator.
uint64_t script_size_limit()
{
    size_t free = Ylib_temp_mempool != nullptr ? Ylib_temp_mempool->private_get_space_free() : 0;
    return free > 0 ? free - 1 : 0;
}

// What is under the name the console tries for the script with that extension.
platform::input_problem script_problem(const char* script, const char* extension, char* name, size_t size,
                                       uint64_t* bytes)
{
    path_set_extension(name, size, script, extension);
    platform::input_problem problem = platform::input_problem::none;
    int fd = platform::input_file_open(name, UINT64_MAX, bytes, &problem);
    if (fd >= 0)
    {
        platform::file_close(fd);
    }
    return problem == platform::input_problem::none && *bytes > script_size_limit()
               ? platform::input_problem::too_large
               : problem;
}

// True after saying why the console must not be asked to run the script; false when it may go
// ahead.
// The console passes over a name it cannot open (a folder, no permission) and tries the next,
// so only a file it would choke on stops the search: a pipe or a device, which its reader
// would wait on for ever, and a file too large for its memory.
bool script_is_refused(const char* script)
{
    const char* extensions[] = {".txt", ".script"};
    char names[2][SCRIPT_NAME_SIZE];
    platform::input_problem problems[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        uint64_t bytes = 0;
        problems[i] = script_problem(script, extensions[i], names[i], sizeof(names[i]), &bytes);
        if (problems[i] == platform::input_problem::none)
        {
            return false;
        }
        if (problems[i] == platform::input_problem::too_large)
        {
            std::fprintf(stderr,
                         "ylib-console: script '%s' is too large (%llu bytes; the limit is %llu bytes)\n",
                         names[i], static_cast<unsigned long long>(bytes),
                         static_cast<unsigned long long>(script_size_limit()));
            return true;
        }
        if (problems[i] == platform::input_problem::not_regular)
        {
            std::fprintf(stderr, "ylib-console: script '%s' %s\n", names[i],
                         platform::input_problem_text(problems[i]));
            return true;
        }
    }
    bool explained = false;
    for (int i = 0; i < 2; ++i)
    {
        if (problems[i] != platform::input_problem::missing)
        {
            std::fprintf(stderr, "ylib-console: script '%s' %s\n", names[i],
                         platform::input_problem_text(problems[i]));
            explained = true;
        }
    }
    if (!explained)
    {
        std::fprintf(stderr, "ylib-console: no script '%s' or '%s'\n", names[0], names[1]);
    }
    return true;
}

// The script's own errors and those of the scripts it ran, as one exit code.
int report_script_errors(const char* what, unsigned errors)
{
    if (errors == 0)
    {
        return 0;
    }
    std::fprintf(stderr, "ylib-console: %s had %u error%s\n", what, errors, errors == 1 ? "" : "s");
    return 1;
}

// 0 when the script was found and every line of it (and of the scripts it ran) went through.
int run_script(const char* script)
{
    // Checked before the console is asked, which would answer a missing script with its own
    // older message and a script it cannot hold with "not found".
    if (script_is_refused(script))
    {
        return 1;
    }
    unsigned errors_before = console_script_error_count();
    if (!console_run_script(script))
    {
        std::fprintf(stderr, "ylib-console: script '%s' could not be opened\n", script);
        return 1;
    }
    char what[SCRIPT_NAME_SIZE + 16];
    str_format(what, sizeof(what), "script '%s'", script);
    return report_script_errors(what, console_script_error_count() - errors_before);
}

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

// Exit code 1 when a line failed, as for the same line in a script.
int run_input()
{
    bool interactive = platform::stdin_is_terminal();
    char line[INPUT_LINE_SIZE];
    char trimmed[INPUT_LINE_SIZE];
    unsigned errors_before = console_script_error_count();
    unsigned failed_lines = 0;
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
        if (console_execute(trimmed) != 0)
        {
            ++failed_lines;
        }
    }
    if (interactive)
    {
        console_print("\n");
    }
    return report_script_errors("standard input",
                                failed_lines + console_script_error_count() - errors_before);
}

} // namespace

int main(int argc, char** argv)
{
    platform::standard_streams_binary();
    request asked = parse_arguments(argc, argv);
    if (asked.exit_code >= 0)
    {
        return asked.exit_code;
    }
    // The library's notices (no ydir file, the exit line) are for whoever debugs the library.
    debug_notices_to_stdout(asked.verbose);
    ylib_system_init("ylib-console", 0, true, nullptr);
    Console_window_open = true;
    int code = 0;
    if (asked.script != nullptr)
    {
        code = run_script(asked.script);
    }
    else
    {
        code = run_input();
    }
    std::fflush(stdout);
    ylib_exit(code);
}
