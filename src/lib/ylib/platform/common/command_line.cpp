#include "platform/command_line.h"

#include <cstring>

namespace platform
{
namespace
{

bool needs_quotes(const char* entry)
{
    return entry[0] == '\0' || std::strpbrk(entry, " \t\n\v\"") != nullptr;
}

void append_quoted(const char* entry, std::string* out)
{
    out->push_back('"');
    size_t backslashes = 0;
    for (const char* c = entry; *c != '\0'; ++c)
    {
        if (*c == '\\')
        {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote: then each one is doubled, and the
        // quote itself gets one more.
        out->append(*c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out->push_back(*c);
    }
    // The closing quote follows: the trailing backslashes must not escape it.
    out->append(backslashes * 2, '\\');
    out->push_back('"');
}

} // namespace

bool windows_command_line(const char* const* argv, std::string* out)
{
    if (argv == nullptr || argv[0] == nullptr || std::strchr(argv[0], '"') != nullptr)
    {
        return false;
    }
    std::string line;
    bool quote_program = argv[0][0] == '\0' || std::strpbrk(argv[0], " \t") != nullptr;
    line += quote_program ? std::string("\"") + argv[0] + "\"" : std::string(argv[0]);
    for (const char* const* entry = argv + 1; *entry != nullptr; ++entry)
    {
        line.push_back(' ');
        if (needs_quotes(*entry))
        {
            append_quoted(*entry, &line);
        }
        else
        {
            line += *entry;
        }
    }
    *out = std::move(line);
    return true;
}

} // namespace platform
