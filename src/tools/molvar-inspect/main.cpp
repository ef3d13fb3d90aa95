// molvar-inspect: reads a vehicle target file, verifies it and prints its record tree.
//
//     molvar-inspect FILE.cvtf_pc [--json]
//
// Exit 0 when the file is a well-formed target (the tree goes to standard output), 1 when it is
// not (the file offset and the problem go to standard error), 2 on a usage error.
#include "target_inspector.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    const char* path = nullptr;
    bool json = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--json") == 0)
        {
            json = true;
        }
        else if (path == nullptr)
        {
            path = argv[i];
        }
        else
        {
            path = nullptr;
            break;
        }
    }
    if (path == nullptr)
    {
        std::fprintf(stderr, "Usage: %s <target file> [--json]\n", argc > 0 ? argv[0] : "molvar-inspect");
        return 2;
    }

    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "molvar-inspect: cannot read '%s'\n", path);
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
    {
        std::fprintf(stderr, "molvar-inspect: cannot read '%s'\n", path);
        return 1;
    }

    inspect::inspection result = inspect::inspect_target(bytes.data(), bytes.size());
    if (!result.ok)
    {
        std::fprintf(stderr, "molvar-inspect: '%s' is corrupt at offset %llu: %s\n", path,
                     static_cast<unsigned long long>(result.offset), result.problem.c_str());
        return 1;
    }
    std::string out = json ? inspect::print_json(result.tree) : inspect::print_text(result.tree);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
