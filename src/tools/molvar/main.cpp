// molvar: crunches one vehicle's customization and variant tables into its target file.
//
//     molvar [-working_dir <dir>] -vehicle <name> -cust_table <file> -variant_table <file>
//            [-depfile <path>] [-quiet] [-check] [-Werror] [-W[no-]<class>]
//            [-diagnostics-format text|json|sarif] [-diagnostics-file <path>]
//     molvar -h | --help | --version
//
// -depfile writes a Make/Ninja depfile naming the target and every file the crunch read, when
// the crunch succeeded (see depfile.h). The options are in command_line.h.
//
// Exit 0 when the target was written (or the help or version printed), 1 otherwise (usage,
// start-up or crunch failure).
#include "command_line.h"
#include "crunch.h"
#include "crunch_diagnostics.h"
#include "depfile.h"
#include "quiet_listener.h"
#include "usage_problems.h"

#include "base/str.h"
#include "base/y_error.h"
#include "cfile/cfile.h"
#include "platform/tool_signals.h"
#include "system/ylib_system.h"
#include "util/log.h"
#include "util/log_listeners.h"

#include <cstdio>

namespace
{

// The settings of the findings from the command line; false, with the reason on standard error,
// for a format that is none of the three.
bool diagnostics_settings_of(const command_line& line, diagnostics_settings* settings)
{
    settings->warnings_are_errors = line.warnings_are_errors;
    settings->check_only = line.check_only;
    settings->disabled_classes = line.disabled_classes;
    settings->file = line.diagnostics_file != nullptr ? line.diagnostics_file : "";
    const char* format = line.diagnostics_format;
    if (format == nullptr || str_equal_nocase(format, "text"))
    {
        settings->format = diagnostics_format::text;
    }
    else if (str_equal_nocase(format, "json"))
    {
        settings->format = diagnostics_format::json;
    }
    else if (str_equal_nocase(format, "sarif"))
    {
        settings->format = diagnostics_format::sarif;
    }
    else
    {
        std::fprintf(stderr,
                     "molvar: error: -diagnostics-format '%s': the formats are text, json and sarif\n",
                     format);
        return false;
    }
    return true;
}

// Takes the place of the standard-output listener when "-quiet" is given.
quiet_stdio_listener Quiet_stdio_listener;

} // namespace

int main(int argc, char** argv)
{
    platform::tool_signals_init();
    ylog_listener_scope standard_output;
    standard_output.set(&Ylog_stdio_listener);
    const char* program = argc > 0 ? argv[0] : "molvar";
    command_line line = parse_command_line(argc, argv);
    // A mistyped option still lets the run go on, but no longer in silence.
    warn_about_ignored_arguments(line);
    if (line.request == command_request::HELP)
    {
        print_help(program);
        return 0;
    }
    if (line.request == command_request::VERSION)
    {
        print_version();
        return 0;
    }
    if (argc < 2 || report_usage_problems(line))
    {
        print_usage(program);
        return 1;
    }
    diagnostics_settings diagnostics;
    if (!diagnostics_settings_of(line, &diagnostics))
    {
        return 1;
    }
    crunch_diagnostics_begin(diagnostics);
    if (line.quiet)
    {
        standard_output.set(&Quiet_stdio_listener);
        debug_notices_to_stdout(false); // the library's "ydir_pc not found" line too
    }
    if (line.working_dir != nullptr)
    {
        Output_folder = line.working_dir;
    }
    if (!line.check_only)
    {
        create_directory(Output_folder); // one level; a failure shows when the target is written
    }
    if (line.depfile != nullptr && !line.check_only)
    {
        depfile_reset(); // before the project configuration may change the current directory
    }
    if (!initialize_tool())
    {
        return 1;
    }
    Depfile_path = line.check_only ? nullptr : line.depfile; // a check writes nothing
    bool crunched = crunch_vehicle(line.vehicle, line.customization_table, line.variant_table, 0);
    cf_shutdown();
    ylib_system_shutdown();
    return crunched ? 0 : 1;
}
