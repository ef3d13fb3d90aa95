// molvar's command line: the crunch options of every run, and the requests for help and the
// version.
//
// | argument (names ignore case)  | effect                                                    |
// |-------------------------------|-----------------------------------------------------------|
// | -working_dir, -vehicle,       | the next argument is the value, whatever it looks like;   |
// | -cust_table, -variant_table,  | a repeated option keeps its last value; as the last       |
// | -depfile                      | argument it has no value: a usage error                   |
// | -diagnostics-format,          | the next argument is the value, as above                  |
// | -diagnostics-file             |                                                           |
// | -quiet                        | no progress lines on standard output                      |
// | -Werror, -check               | findings fail the crunch; read and report only             |
// | -Wno-<class>, -W<class>       | silence a class of findings, or turn it back on            |
// | -h, --help / --version        | print the help / the version instead of crunching         |
// | anything else                 | skipped, and remembered for a warning                     |
#pragma once

#include <string>
#include <vector>

enum class command_request
{
    CRUNCH,
    HELP,
    VERSION,
};

struct command_line
{
    const char* working_dir = nullptr; // null: the default output folder stays
    const char* vehicle = nullptr;
    const char* customization_table = nullptr;
    const char* variant_table = nullptr;
    const char* depfile = nullptr;
    const char* diagnostics_format = nullptr; // null: text
    const char* diagnostics_file = nullptr;   // null: standard error
    bool quiet = false;
    bool warnings_are_errors = false;
    bool check_only = false;
    std::vector<std::string> disabled_classes;         // after every -Wno-<class> and -W<class> in order
    command_request request = command_request::CRUNCH; // the first request given wins
    std::vector<const char*> unknown_arguments;        // in the order given
    std::vector<const char*> options_without_value;    // value options given as the last argument
};

// Reads argv[1] to argv[argc - 1]; the texts are referred to, not copied.
command_line parse_command_line(int argc, char** argv);

// True when name is one of the options above, spelt as the table has it (any case).
bool command_line_knows_option(const char* name);
// True when name is one of the options that take the next argument as their value.
bool command_line_takes_value(const char* name);

// True when the three required options all have a value.
bool command_line_is_complete(const command_line& line);

// "Usage: <program> [-working_dir <dir>] -vehicle ... [-depfile <path>] [-quiet]" and a line end,
// on standard output.
void print_usage(const char* program);

// The usage line, then a line for every option, an example and the exit codes, on standard output.
void print_help(const char* program);

// "molvar <version>" on standard output.
void print_version();

// "molvar: warning: ignoring unknown argument '<arg>'" for each skipped argument, with a note
// when it is an option spelt another way (usage_problems.h), on standard error.
void warn_about_ignored_arguments(const command_line& line);
