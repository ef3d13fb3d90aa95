// ypack: makes packfiles, lists what they hold and unpacks them.
//
//   ypack create [-z] [-b] [-C dir] out.pack file-or-folder...
//       -z      store the entries compressed with zlib (kept as they are when that does not shrink one)
//       -b      big-endian numbers, for the big-endian platforms ("ps3", "xbox2")
//       -C dir  read the files from dir; their names in the pack stay as given
//   ypack list pack
//   ypack extract [-C dir] pack
//       -C dir  write the files under dir (made when missing; default: the current folder)
//
// Options may come anywhere on the line; "--" ends them. Exit 0 when done, 1 when the work
// failed (the message names the file and the problem), 2 for a usage error.
#include "pack_extract.h"
#include "pack_inputs.h"
#include "pack_reader.h"
#include "pack_writer.h"

#include "platform/standard_streams.h"
#include "ylib_version.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{

const char Help[] =
    "Usage: ypack create [-z] [-b] [-C dir] out.pack file-or-folder...\n"
    "       ypack list pack\n"
    "       ypack extract [-C dir] pack\n"
    "Makes packfiles, lists what they hold and unpacks them.\n"
    "\n"
    "Commands:\n"
    "  create          write out.pack from the files, and from every file below each folder\n"
    "  list            print the pack's kind, then \"<size> <stored size> <sector> <name>\" per entry\n"
    "  extract         write every entry of the pack as a file below the folder\n"
    "\n"
    "Options (anywhere on the line; -- ends them):\n"
    "  -z              compress the entries with zlib; an entry it does not shrink is kept as it is\n"
    "  -b              big-endian numbers, for the big-endian platforms (\"ps3\", \"xbox2\")\n"
    "  -C dir          create: read the files from dir, named in the pack relative to it;\n"
    "                  extract: write the files below dir (default: the current folder)\n"
    "  -h, --help      print this help and exit\n"
    "  --version       print the version and exit\n"
    "\n"
    "Entry names must stay inside the folder they are extracted into: absolute names, '..' parts\n"
    "and names that collide ignoring case are refused by create and by extract.\n"
    "\n"
    "Examples:\n"
    "  ypack create -z -C build/data vehicles.pack tables textures/coupe.tga\n"
    "  ypack list vehicles.pack\n"
    "  ypack extract -C unpacked vehicles.pack\n"
    "\n"
    "Exit status: 0 done, 1 the work failed, 2 usage error.\n";

struct request
{
    std::vector<std::string> operands; // the command first
    pack_options options{false, false};
    const char* folder = nullptr; // -C
    int exit_code = -1;           // set when the command line itself ends the run
};

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "ypack: %s\nTry 'ypack --help'.\n", message.c_str());
    return 2;
}

// Reads one option; false when it ends the run (help, version, a usage error).
bool read_option(int argc, char** argv, int* i, request* asked)
{
    const char* option = argv[*i];
    if (std::strcmp(option, "-h") == 0 || std::strcmp(option, "--help") == 0)
    {
        std::fputs(Help, stdout);
        asked->exit_code = 0;
    }
    else if (std::strcmp(option, "--version") == 0)
    {
        std::printf("ypack %s\n", YLIB_VERSION);
        asked->exit_code = 0;
    }
    else if (std::strcmp(option, "-z") == 0)
    {
        asked->options.compress = true;
    }
    else if (std::strcmp(option, "-b") == 0)
    {
        asked->options.big_endian = true;
    }
    else if (std::strcmp(option, "-C") == 0 && *i + 1 < argc)
    {
        asked->folder = argv[++*i];
    }
    else if (std::strcmp(option, "-C") == 0)
    {
        asked->exit_code = usage_error("option '-C' needs a folder");
    }
    else
    {
        asked->exit_code = usage_error("unknown option '" + std::string(option) + "'");
    }
    return asked->exit_code < 0;
}

request parse_arguments(int argc, char** argv)
{
    request asked;
    bool options = true;
    for (int i = 1; i < argc; ++i)
    {
        if (options && std::strcmp(argv[i], "--") == 0)
        {
            options = false;
        }
        else if (options && argv[i][0] == '-' && argv[i][1] != '\0')
        {
            if (!read_option(argc, argv, &i, &asked))
            {
                break;
            }
        }
        else
        {
            asked.operands.push_back(argv[i]);
        }
    }
    return asked;
}

int failed(const std::string& error)
{
    std::fprintf(stderr, "ypack: %s\n", error.c_str());
    return 1;
}

int create(const request& asked)
{
    if (asked.operands.size() < 3)
    {
        return usage_error(asked.operands.size() < 2
                               ? "create needs the pack to write and what to put in it"
                               : "create needs the files or folders to put in the pack");
    }
    std::string base;
    if (asked.folder != nullptr)
    {
        base = std::string(asked.folder) + "/";
    }
    std::vector<std::string> sources(asked.operands.begin() + 2, asked.operands.end());
    std::vector<pack_input> inputs;
    std::string error;
    if (!pack_collect_inputs(base, sources, &inputs, &error) ||
        !pack_write(asked.operands[1].c_str(), inputs, asked.options, &error))
    {
        return failed(error);
    }
    return 0;
}

int list(const request& asked)
{
    if (asked.operands.size() != 2 || asked.folder != nullptr || asked.options.compress ||
        asked.options.big_endian)
    {
        return usage_error(asked.operands.size() != 2 ? "list takes one pack" : "list takes no options");
    }
    std::string error;
    return pack_list(asked.operands[1].c_str(), stdout, &error) ? 0 : failed(error);
}

int extract(const request& asked)
{
    if (asked.operands.size() != 2 || asked.options.compress || asked.options.big_endian)
    {
        return usage_error(asked.operands.size() != 2
                               ? "extract takes one pack"
                               : "extract takes only -C (the pack says how it is stored)");
    }
    std::string error;
    return pack_extract(asked.operands[1].c_str(), asked.folder != nullptr ? asked.folder : ".", &error)
               ? 0
               : failed(error);
}

int run(int argc, char** argv)
{
    request asked = parse_arguments(argc, argv);
    if (asked.exit_code >= 0)
    {
        return asked.exit_code;
    }
    if (asked.operands.empty())
    {
        return usage_error("no command given");
    }
    const std::string& command = asked.operands[0];
    if (command == "create")
    {
        return create(asked);
    }
    if (command == "list")
    {
        return list(asked);
    }
    if (command == "extract")
    {
        return extract(asked);
    }
    return usage_error("unknown command '" + command + "'");
}

} // namespace

// An input too large for the memory at hand ends the run with a message, not an abort.
int main(int argc, char** argv)
{
    platform::standard_streams_binary();
    try
    {
        return run(argc, argv);
    }
    catch (const std::bad_alloc&)
    {
        std::fputs("ypack: out of memory\n", stderr);
        return 1;
    }
}
