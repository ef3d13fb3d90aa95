/*
 * Turns the program's arguments into a command_line and prints the usage, help, version and
 * warning texts. parse_command_line offers each argument first to the table of options that take a
 * value, then to take_flag, and records what neither accepts instead of stopping. The result is
 * only a record: the caller asks command_line_is_complete whether a crunch has what it needs, and
 * warn_about_ignored_arguments reports the arguments that were skipped.
 */
#include "command_line.h"
#include "usage_problems.h"

#include "base/str.h"
#include "diagnostic.h"
#include "ylib_version.h"

#include <algorithm>
#include <cstdio>

namespace
{

// Ties an option's name to the command_line member that receives its value, so a further option of
// this kind needs only a row in the table and no parsing code.
struct value_option
{
    const char* name;
    const char* command_line::*value;
};

// Matched in this order; every one takes the next argument as its value.
constexpr value_option VALUE_OPTIONS[] = {
    {"-working_dir", &command_line::working_dir},
    {"-vehicle", &command_line::vehicle},
    {"-cust_table", &command_line::customization_table},
    {"-variant_table", &command_line::variant_table},
    {"-depfile", &command_line::depfile},
    {"-diagnostics-format", &command_line::diagnostics_format},
    {"-diagnostics-file", &command_line::diagnostics_file},
};

const value_option* find_value_option(const char* argument)
{
    for (const value_option& option : VALUE_OPTIONS)
    {
        if (str_equal_nocase(argument, option.name))
        {
            return &option;
        }
    }
    return nullptr;
}

// The first request wins: CRUNCH means that nothing else has been asked for yet, so "--version -h"
// keeps VERSION and ignores the later HELP.
void request(command_line& line, command_request wanted)
{
    if (line.request == command_request::CRUNCH)
    {
        line.request = wanted;
    }
}

// "-Wno-<class>" silences a class of findings and "-W<class>" turns it back on; false when the
// argument names no class.
bool take_class_switch(command_line& line, const char* argument)
{
    // The longer prefix is tested on its own because "-Wno-" also begins with "-W"; the result
    // decides how many characters come before the class name.
    bool off = str_equal_nocase(argument, "-Wno-", 5);
    const char* name = argument + (off ? 5 : 2);
    std::string lower;
    for (const char* c = name; *c != '\0'; ++c)
    {
        lower += (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
    }
    if (!str_equal_nocase(argument, "-W", 2) || !is_diagnostic_class(lower.c_str()))
    {
        return false;
    }
    // The old entry goes first, so a class is listed at most once and its last switch decides:
    // "-Wno-x -Wx" leaves x on, "-Wx -Wno-x" leaves it off. The list holds lower-case names, which
    // lets a switch undo an earlier one spelt in another case.
    std::vector<std::string>& disabled = line.disabled_classes;
    disabled.erase(std::remove(disabled.begin(), disabled.end(), lower), disabled.end());
    if (off)
    {
        disabled.push_back(lower);
    }
    return true;
}

// The options without a value; false when the argument is none of them.
bool take_flag(command_line& line, const char* argument)
{
    // Tested before the class switches, which share the "-W" prefix.
    if (str_equal_nocase(argument, "-Werror"))
    {
        line.warnings_are_errors = true;
    }
    else if (str_equal_nocase(argument, "-check"))
    {
        line.check_only = true;
    }
    else if (take_class_switch(line, argument))
    {
    }
    else if (str_equal_nocase(argument, "-quiet"))
    {
        line.quiet = true;
    }
    else if (str_equal_nocase(argument, "-h") || str_equal_nocase(argument, "--help"))
    {
        request(line, command_request::HELP);
    }
    else if (str_equal_nocase(argument, "--version"))
    {
        request(line, command_request::VERSION);
    }
    else
    {
        return false;
    }
    return true;
}

} // namespace

bool command_line_takes_value(const char* name)
{
    return find_value_option(name) != nullptr;
}

bool command_line_knows_option(const char* name)
{
    // take_flag recognises an option by applying it, so it gets a command_line that is thrown
    // away. A class switch is therefore known only when its class exists.
    command_line scratch;
    return find_value_option(name) != nullptr || take_flag(scratch, name);
}

command_line parse_command_line(int argc, char** argv)
{
    command_line line;
    for (int i = 1; i < argc; ++i)
    {
        if (const value_option* option = find_value_option(argv[i]))
        {
            if (i + 1 < argc)
            {
                // The next argument is taken whatever it looks like: "-vehicle -quiet" names the
                // vehicle "-quiet" and does not turn quiet on. The pointer goes into argv, which
                // must outlive the result, and a repeated option keeps its last value.
                line.*(option->value) = argv[++i];
            }
            else
            {
                // Only an option that is the very last argument gets here; its member keeps the
                // value it had.
                line.options_without_value.push_back(argv[i]);
            }
        }
        else if (!take_flag(line, argv[i]))
        {
            line.unknown_arguments.push_back(argv[i]);
        }
    }
    return line;
}

// Only the two tables and the vehicle are required. The test is for a null pointer, so an empty
// string given as a value counts as present.
bool command_line_is_complete(const command_line& line)
{
    return line.vehicle != nullptr && line.customization_table != nullptr && line.variant_table != nullptr;
}

void print_usage(const char* program)
{
    std::printf("Usage: %s [-working_dir <dir>] -vehicle <vehicle_name> -cust_table <customization table "
                "filename> -variant_table <variant table filename> [-depfile <path>] [-quiet]\n",
                program);
    std::fflush(stdout);
}

void print_help(const char* program)
{
    print_usage(program);
    std::fputs("\n"
               "Crunches one vehicle's customization and variant tables into <dir><name>.cvtf_pc, where\n"
               "<name> is the vehicle's last path component without its extension.\n"
               "\n"
               "Options (names ignore case):\n"
               "  -working_dir <dir>     folder of the target, given with its trailing separator\n"
               "                         (default data\\tables\\vehicles\\); one missing level is made\n"
               "  -vehicle <name>        the vehicle to crunch\n"
               "  -cust_table <file>     its customization table\n"
               "  -variant_table <file>  its variant table\n"
               "  -depfile <path>        after a successful run, write a Make/Ninja depfile: the target\n"
               "                         and every file the crunch read\n"
               "  -quiet                 no progress lines; warnings and errors still appear\n"
               "  -check                 read both tables and report what is wrong in them; write\n"
               "                         nothing, ask source control nothing; exit 1 on an error\n"
               "  -Werror                any finding fails the crunch: exit 1, no target written\n"
               "  -Wno-<class>, -W<class>\n"
               "                         silence a class of findings / turn it back on (all are on)\n"
               "  -diagnostics-format text|json|sarif\n"
               "                         how findings are written (default text, as compilers do)\n"
               "  -diagnostics-file <path>\n"
               "                         write the findings there instead of to standard error\n"
               "  -h, --help             print this help and exit\n"
               "  --version              print the version and exit\n"
               "\n"
               "Examples:\n"
               "  molvar -working_dir out/ -vehicle coupe -cust_table coupe_customization.xtbl \\\n"
               "         -variant_table coupe_variants.xtbl -depfile out/coupe.d\n"
               "\n"
               "Findings about the tables go to standard error as FILE:LINE:COL: warning: TEXT [-WCLASS]\n"
               "(the table format is in molvar-tables(5)). Classes:\n",
               stdout);
    // The classes are listed from diagnostic_classes(), so a class added there appears in the help
    // without an edit here. Names are padded to 22 characters; a longer one pushes its summary to
    // the right.
    for (const diagnostic_class& known : diagnostic_classes())
    {
        std::printf("  %-22s %s\n", known.name, known.summary);
    }
    std::fputs("\n"
               "Exit status: 0 when the target was written, 1 otherwise (a missing option, a table, the\n"
               "checkout or the write). Other arguments are skipped with a warning on standard error.\n",
               stdout);
    std::fflush(stdout);
}

void print_version()
{
    std::printf("molvar %s\n", YLIB_VERSION);
    // Flushed so that the text is out before anything the caller later writes to standard error,
    // as in print_usage and print_help.
    std::fflush(stdout);
}

void warn_about_ignored_arguments(const command_line& line)
{
    // Covers unknown arguments only; options that lack their value are kept in
    // options_without_value and are not reported here. note_misspelt_option is called straight
    // after each warning, so whatever it prints to standard error follows the argument it
    // concerns.
    for (const char* argument : line.unknown_arguments)
    {
        std::fprintf(stderr, "molvar: warning: ignoring unknown argument '%s'\n", argument);
        note_misspelt_option(argument);
    }
}
