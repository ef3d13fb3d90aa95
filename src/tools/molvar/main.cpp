// molvar: crunches one vehicle's customization and variant tables into its target file.
//
//     molvar [-working_dir <dir>] -vehicle <name> -cust_table <file> -variant_table <file>
//            [-depfile <path>]
//
// -depfile writes a Make/Ninja depfile naming the target and every file the crunch read, when
// the crunch succeeded (see depfile.h).
//
// Exit 0 when the target was written, 1 otherwise (usage, start-up or crunch failure).
#include "crunch.h"
#include "depfile.h"

#include "base/str.h"
#include "cfile/cfile.h"
#include "platform/tool_signals.h"
#include "system/ylib_system.h"
#include "util/log.h"
#include "util/log_listeners.h"

#include <cstdio>

namespace
{

struct command_line
{
    const char* vehicle = nullptr;
    const char* customization_table = nullptr;
    const char* variant_table = nullptr;
    const char* depfile = nullptr;
};

// Every option takes the next argument as its value, whatever it looks like; an argument that
// is no option is skipped. "-working_dir" as the last argument has no value and changes nothing.
command_line parse_command_line(int argc, char** argv)
{
    command_line line;
    const char* const options[] = {"-working_dir", "-vehicle", "-cust_table", "-variant_table", "-depfile"};
    const char** values[] = {&Output_folder, &line.vehicle, &line.customization_table, &line.variant_table,
                             &line.depfile};
    for (int i = 1; i < argc; ++i)
    {
        for (int k = 0; k < 5; ++k)
        {
            if (str_equal_nocase(argv[i], options[k]))
            {
                if (i + 1 < argc)
                {
                    *values[k] = argv[i + 1];
                    ++i;
                }
                break;
            }
        }
    }
    return line;
}

void print_usage(const char* program)
{
    std::printf("Usage: %s [-working_dir <dir>] -vehicle <vehicle_name> -cust_table <customization table "
                "filename> -variant_table <variant table filename>\n",
                program);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    platform::tool_signals_init();
    ylog_listener_scope standard_output;
    standard_output.set(&Ylog_stdio_listener);
    const char* program = argc > 0 ? argv[0] : "molvar";
    command_line line = parse_command_line(argc, argv);
    if (argc < 2 || line.vehicle == nullptr || line.customization_table == nullptr ||
        line.variant_table == nullptr)
    {
        print_usage(program);
        return 1;
    }
    create_directory(Output_folder); // one level; a failure shows when the target is written
    if (line.depfile != nullptr)
    {
        depfile_reset(); // before the project configuration may change the current directory
    }
    if (!initialize_tool())
    {
        return 1;
    }
    bool crunched = crunch_vehicle(line.vehicle, line.customization_table, line.variant_table, 0);
    if (crunched && line.depfile != nullptr && !depfile_write(line.depfile))
    {
        ylog_error(false, ylog_default_channel(), "Error writing depfile '%s'.", line.depfile);
        // A failed run leaves no target: a build would otherwise take it for up to date.
        take_back_target();
        crunched = false;
    }
    cf_shutdown();
    ylib_system_shutdown();
    return crunched ? 0 : 1;
}
