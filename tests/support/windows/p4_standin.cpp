// A stand-in for the source control client on Windows, for the studio run of the Windows tool
// (scripts/test-windows): Wine cannot start the Python stand-in as a Windows child and hand
// back its exit code, so this small program answers the few commands a crunch runs.
//
// Environment:
//   P4_STANDIN_LOG         one line per run: the arguments after the program name, tab-separated
//   P4_STANDIN_CLIENT      the local folder the depot root "//depot/game/" stands for
//   P4_STANDIN_FAIL        a command ("edit") that fails with exit code 1, doing nothing
//
// "opened" finds nothing opened, "sync" refreshes, "edit" opens the file by clearing its
// read-only attribute (what checking out does on Windows), "add" opens a new file; the texts
// are those the client prints.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

const char DEPOT_ROOT[] = "//depot/game/";

void log_run(int argc, char** argv)
{
    const char* log = std::getenv("P4_STANDIN_LOG");
    FILE* out = log != nullptr ? std::fopen(log, "ab") : nullptr;
    if (out == nullptr)
    {
        return;
    }
    for (int i = 1; i < argc; ++i)
    {
        std::fprintf(out, "%s%s", i > 1 ? "\t" : "", argv[i]);
    }
    std::fputc('\n', out);
    std::fclose(out);
}

// The local file of a depot name; other names are local already.
std::string local_name(const char* name)
{
    const char* client = std::getenv("P4_STANDIN_CLIENT");
    size_t root = sizeof DEPOT_ROOT - 1;
    if (client == nullptr || std::strncmp(name, DEPOT_ROOT, root) != 0)
    {
        return name;
    }
    std::string local = std::string(client) + "\\" + (name + root);
    for (char& c : local)
    {
        c = c == '/' ? '\\' : c;
    }
    return local;
}

int answer(const char* command, const char* name)
{
    if (std::strcmp(command, "opened") == 0)
    {
        std::fprintf(stderr, "%s - file(s) not opened on this client.\n", name);
    }
    else if (std::strcmp(command, "sync") == 0)
    {
        std::printf("%s#1 - refreshing %s\n", name, name);
    }
    else if (std::strcmp(command, "edit") == 0)
    {
        std::string local = local_name(name);
        DWORD attributes = GetFileAttributesA(local.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
        {
            std::fprintf(stderr, "%s - file(s) not on client.\n", name);
            return 0;
        }
        SetFileAttributesA(local.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        std::printf("%s#1 - opened for edit\n", name);
    }
    else if (std::strcmp(command, "add") == 0)
    {
        std::printf("%s#1 - opened for add\n", name);
    }
    else
    {
        std::fprintf(stderr, "Unknown command.  Try 'p4 help' for info.\n");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    log_run(argc, argv);
    if (argc < 2)
    {
        std::fprintf(stderr, "Usage: p4 command files\n");
        return 1;
    }
    const char* fail = std::getenv("P4_STANDIN_FAIL");
    if (fail != nullptr && std::strcmp(fail, argv[1]) == 0)
    {
        std::fprintf(stderr, "stand-in: %s fails as asked\n", argv[1]);
        return 1;
    }
    // Options ("-c 12") come before the files.
    int first = 2;
    while (first + 1 < argc && argv[first][0] == '-')
    {
        first += 2;
    }
    int code = 0;
    for (int i = first; i < argc; ++i)
    {
        code |= answer(argv[1], argv[i]);
    }
    return code;
}
