// molvar-lsp: a language server for vehicle tables (.xtbl), over standard input and output.
//
//     molvar-lsp              serve one client on standard input and output
//     molvar-lsp --classes    the classes of findings, one a line (the editors' settings list them)
//     molvar-lsp -h | --help | --version
//
// Editors start it themselves (editors/ holds their set-ups). Exit 0 after the client's
// shutdown and exit, 1 when the input ends without them, 2 for an unknown option.
#include "server_loop.h"

#include "diagnostic.h"

#include "platform/tool_signals.h"

#include "ylib_version.h"

#include <cstdio>
#include <cstring>

namespace
{

void print_help(const char* program)
{
    std::printf("Usage: %s [--stdio]\n"
                "Serves the Language Server Protocol for vehicle tables (.xtbl) on standard input and\n"
                "output: the table checks as findings while you type, hover, completion, definition and\n"
                "references between the customization and the variant table, the outline, quick fixes.\n"
                "An editor starts it (editors/ in the source tree); settings come from the client:\n"
                "debounce, buildFiles, pairs, disabledClasses.\n"
                "\n"
                "  --stdio         serve on standard input and output (what it does anyway)\n"
                "  --classes       print the classes of findings, one a line, and exit\n"
                "  -h, --help      print this help and exit\n"
                "  --version       print the version and exit\n"
                "\n"
                "Examples:\n"
                "  %s                  (as an editor's language server command)\n"
                "  %s --classes        (the names the disabledClasses setting takes)\n"
                "\n"
                "Exit status: 0 after the client's shutdown and exit, 1 when the input ends or exit comes\n"
                "without shutdown, 2 usage error.\n",
                program, program, program);
}

} // namespace

int main(int argc, char** argv)
{
    const char* program = argc > 0 ? argv[0] : "molvar-lsp";
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
        {
            print_help(program);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0)
        {
            std::printf("molvar-lsp %s\n", YLIB_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--classes") == 0)
        {
            for (const diagnostic_class& kind : diagnostic_classes())
            {
                std::printf("%s\n", kind.name);
            }
            return 0;
        }
        if (std::strcmp(argv[i], "--stdio") != 0) // what some clients add
        {
            std::fprintf(stderr, "molvar-lsp: unknown option '%s'\nTry 'molvar-lsp --help'.\n", argv[i]);
            return 2;
        }
    }
    platform::tool_signals_init();
    return lsp::serve();
}
