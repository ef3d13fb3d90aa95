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
#include "base/ylib_exit.h"
#include "cfile/cfile.h"
#include "console/console_execute.h"
#include "console/console_output.h"
#include "console/console_script.h"
#include "console/console_window.h"
#include "platform/file.h"
#include "platform/input_file.h"
#include "platform/terminal.h"
#include "system/ylib_system.h"
#include "ylib_version.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{

constexpr size_t INPUT_LINE_SIZE = 1024;
constexpr size_t SCRIPT_NAME_SIZE = 260;

const char Help[] =
    "usage: ylib-console [options] [script]\n"
    "Runs a console script, or the console lines of standard input, through the library's console.\n"
    "\n"
    "  script          run script.txt (script.script when there is no .txt) and end\n"
    "  -h, --help      show this help and exit\n"
    "  --version       show the version and exit\n"
    "  --              end of options: a script name that begins with '-' follows\n"
    "\n"
    "Without a script, every line of standard input is run (with a \"> \" prompt on a terminal)\n"
    "until the input ends or \"console_close\". Console text goes to the terminal;\n"
    "YLIB_CONSOLE_OUTPUT=stderr sends it to standard error.\n"
    "Exit status: 0 done, 1 the script is missing or one of its lines failed, 2 usage error.\n"
    "\n"
    "example:\n"
    "  ylib-console setup                        # runs setup.txt\n"
    "  echo 'log_asserts asserts.log' | ylib-console\n";

const char Usage[] = "usage: ylib-console [options] [script] (ylib-console --help for more)\n";

// What the command line asks for.
struct request
{
    const char* script = nullptr;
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
        else if (options && std::strcmp(argument, "--version") == 0)
        {
            std::printf("ylib-console %s\n", YLIB_VERSION);
            asked.exit_code = 0;
        }
        else if (options && argument[0] == '-' && argument[1] != '\0')
        {
            std::fprintf(stderr, "ylib-console: unknown option '%s'\n%s", argument, Usage);
            asked.exit_code = 2;
        }
        else if (++operands == 1)
        {
            asked.script = argument;
        }
        else
        {
            std::fprintf(stderr, "ylib-console: one script at a time ('%s' is a second one)\n%s", argument,
                         Usage);
            asked.exit_code = 2;
        }
    }
    return asked;
}

// What is under the name the console tries for the script with that extension.
platform::input_problem script_problem(const char* script, const char* extension, char* name, size_t size)
{
    path_set_extension(name, size, script, extension);
    uint64_t bytes = 0;
    platform::input_problem problem = platform::input_problem::none;
    int fd = platform::input_file_open(name, UINT64_MAX, &bytes, &problem);
    if (fd >= 0)
    {
        platform::file_close(fd);
    }
    return problem;
}

// The library's console says which name it tried last; the caller learns about both here, and
// why a name that is there could not be run.
void report_missing_script(const char* script)
{
    char text[SCRIPT_NAME_SIZE];
    char other[SCRIPT_NAME_SIZE];
    platform::input_problem problems[] = {script_problem(script, ".txt", text, sizeof(text)),
                                          script_problem(script, ".script", other, sizeof(other))};
    bool explained = false;
    for (int i = 0; i < 2; ++i)
    {
        if (problems[i] != platform::input_problem::missing && problems[i] != platform::input_problem::none)
        {
            std::fprintf(stderr, "ylib-console: script '%s' %s\n", i == 0 ? text : other,
                         platform::input_problem_text(problems[i]));
            explained = true;
        }
    }
    if (!explained)
    {
        std::fprintf(stderr, "ylib-console: no script '%s' or '%s'\n", text, other);
    }
}

// A pipe, a device or a socket under a name the console tries ends the run before the console
// opens it: its reader would wait on a pipe for a writer for ever. (A folder the console passes
// over by itself, as it does a file it cannot open.) False after saying what it is.
bool script_can_be_opened(const char* script)
{
    for (const char* extension : {".txt", ".script"})
    {
        char name[SCRIPT_NAME_SIZE];
        platform::input_problem problem = script_problem(script, extension, name, sizeof(name));
        if (problem == platform::input_problem::none)
        {
            return true;
        }
        if (problem == platform::input_problem::not_regular)
        {
            std::fprintf(stderr, "ylib-console: script '%s' %s\n", name,
                         platform::input_problem_text(problem));
            return false;
        }
    }
    return true; // the console reports what it does not find
}

// 0 when the script was found and every line of it (and of the scripts it ran) went through.
int run_script(const char* script)
{
    if (!script_can_be_opened(script))
    {
        return 1;
    }
    unsigned errors_before = console_script_error_count();
    if (!console_run_script(script))
    {
        report_missing_script(script);
        return 1;
    }
    unsigned errors = console_script_error_count() - errors_before;
    if (errors != 0)
    {
        std::fprintf(stderr, "ylib-console: script '%s' had %u error%s\n", script, errors,
                     errors == 1 ? "" : "s");
        return 1;
    }
    return 0;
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
    request asked = parse_arguments(argc, argv);
    if (asked.exit_code >= 0)
    {
        return asked.exit_code;
    }
    ylib_system_init("ylib-console", 0, true, nullptr);
    Console_window_open = true;
    int code = 0;
    if (asked.script != nullptr)
    {
        code = run_script(asked.script);
    }
    else
    {
        run_input();
    }
    std::fflush(stdout);
    ylib_exit(code);
}
