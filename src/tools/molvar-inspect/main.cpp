// molvar-inspect: reads a vehicle target file, verifies it and prints its record tree, or tells
// what differs between two targets.
//
//     molvar-inspect [--json] FILE.cvtf_pc
//     molvar-inspect --diff OLD.cvtf_pc NEW.cvtf_pc
//
// Showing a file: exit 0 when it is a well-formed target (the tree goes to standard output), 1
// when it is not (the file offset and the problem go to standard error). Comparing: exit 0 when
// both hold the same records, 1 when they differ (one line per difference), 2 when either cannot
// be read or is not a well-formed target. Usage errors exit 2.
#include "target_diff.h"
#include "target_inspector.h"

#include "platform/input_file.h"
#include "platform/standard_streams.h"
#include "ylib_version.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{

// A target holds the image of one pool of 1 MiB and the writer's pads; anything much larger is
// not a target, and is refused before it is read.
constexpr uint64_t MAX_TARGET_SIZE = 16u << 20;

const char Help[] = "Usage: molvar-inspect [--json] FILE.cvtf_pc\n"
                    "       molvar-inspect --diff OLD.cvtf_pc NEW.cvtf_pc\n"
                    "Verifies a vehicle target file and prints its record tree, or compares two targets.\n"
                    "\n"
                    "  --json          print the tree as JSON instead of indented text\n"
                    "  --diff OLD NEW  print what differs, one line per record path and field;\n"
                    "                  exit 0 when equal, 1 when they differ, 2 when a file is unreadable\n"
                    "  -h, --help      print this help and exit\n"
                    "  --version       print the version and exit\n"
                    "  --              end of options: a file name that begins with '-' follows\n"
                    "\n"
                    "Examples:\n"
                    "  molvar-inspect data/tables/vehicles/coupe.cvtf_pc\n"
                    "  molvar-inspect --diff old/coupe.cvtf_pc data/tables/vehicles/coupe.cvtf_pc\n"
                    "\n"
                    "Exit status: 0 a sound target, 1 a corrupt or unreadable one (the problem, and the\n"
                    "offset of a corrupt one, on standard error), 2 usage error.\n";

enum class action
{
    show,
    diff,
    done, // the command line itself answered (help, version, a usage error)
};

struct request
{
    action what = action::show;
    bool json = false;
    std::vector<const char*> files;
    int exit_code = 0;
};

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "molvar-inspect: %s\nTry 'molvar-inspect --help'.\n", message.c_str());
    return 2;
}

request parse_arguments(int argc, char** argv)
{
    request asked;
    bool options = true;
    for (int i = 1; i < argc && asked.what != action::done; ++i)
    {
        const char* argument = argv[i];
        if (options && std::strcmp(argument, "--") == 0)
        {
            options = false;
        }
        else if (options && (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0))
        {
            std::fputs(Help, stdout);
            asked.what = action::done;
        }
        else if (options && std::strcmp(argument, "--version") == 0)
        {
            std::printf("molvar-inspect %s\n", YLIB_VERSION);
            asked.what = action::done;
        }
        else if (options && std::strcmp(argument, "--json") == 0)
        {
            asked.json = true;
        }
        else if (options && std::strcmp(argument, "--diff") == 0)
        {
            asked.what = action::diff;
        }
        else if (options && argument[0] == '-' && argument[1] != '\0')
        {
            asked.exit_code = usage_error("unknown option '" + std::string(argument) + "'");
            asked.what = action::done;
        }
        else
        {
            asked.files.push_back(argument);
        }
    }
    if (asked.what == action::show && asked.files.size() != 1)
    {
        asked.exit_code =
            usage_error(asked.files.empty() ? "no target file given" : "one target file at a time");
        asked.what = action::done;
    }
    else if (asked.what == action::diff && (asked.files.size() != 2 || asked.json))
    {
        asked.exit_code =
            usage_error(asked.json ? "--diff prints text only" : "--diff compares two target files");
        asked.what = action::done;
    }
    return asked;
}

// Reads and verifies one target; false after a message naming the file and the problem.
bool load_target(const char* path, inspect::inspection* result)
{
    std::vector<uint8_t> bytes;
    platform::input_problem problem = platform::input_problem::none;
    if (!platform::input_file_load(path, MAX_TARGET_SIZE, &bytes, &problem))
    {
        if (problem == platform::input_problem::too_large)
        {
            std::fprintf(stderr, "molvar-inspect: '%s' is larger than %llu bytes: not a vehicle target\n",
                         path, static_cast<unsigned long long>(MAX_TARGET_SIZE));
        }
        else
        {
            std::fprintf(stderr, "molvar-inspect: cannot read '%s': %s\n", path,
                         platform::input_problem_text(problem));
        }
        return false;
    }
    *result = inspect::inspect_target(bytes.data(), bytes.size());
    if (!result->ok)
    {
        std::fprintf(stderr, "molvar-inspect: '%s' is corrupt at offset %llu: %s\n", path,
                     static_cast<unsigned long long>(result->offset), result->problem.c_str());
        return false;
    }
    return true;
}

int show(const request& asked)
{
    inspect::inspection result;
    if (!load_target(asked.files[0], &result))
    {
        return 1;
    }
    std::string out = asked.json ? inspect::print_json(result.tree) : inspect::print_text(result.tree);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int diff(const request& asked)
{
    inspect::inspection old_target, new_target;
    if (!load_target(asked.files[0], &old_target) || !load_target(asked.files[1], &new_target))
    {
        return 2;
    }
    std::string out = inspect::diff_trees(old_target.tree, new_target.tree);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return out.empty() ? 0 : 1;
}

int run(int argc, char** argv)
{
    request asked = parse_arguments(argc, argv);
    switch (asked.what)
    {
    case action::show:
        return show(asked);
    case action::diff:
        return diff(asked);
    case action::done:
        break;
    }
    return asked.exit_code;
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
        std::fputs("molvar-inspect: out of memory\n", stderr);
        return 1;
    }
}
