#include "platform/replacement_file.h"

#include <cctype>
#include <cstring>
#include <string>

namespace platform
{
namespace
{

bool all_of(const char* begin, const char* end, int (*kind)(int))
{
    if (begin == end)
    {
        return false;
    }
    for (const char* c = begin; c != end; ++c)
    {
        if (kind(static_cast<unsigned char>(*c)) == 0)
        {
            return false;
        }
    }
    return true;
}

// "<digits>.<digits>.<hex digits>", the unique part of a hidden name.
bool is_unique_part(const char* begin, const char* end)
{
    const char* first = static_cast<const char*>(std::memchr(begin, '.', static_cast<size_t>(end - begin)));
    if (first == nullptr)
    {
        return false;
    }
    const char* second =
        static_cast<const char*>(std::memchr(first + 1, '.', static_cast<size_t>(end - first - 1)));
    return second != nullptr && all_of(begin, first, ::isdigit) && all_of(first + 1, second, ::isdigit) &&
           all_of(second + 1, end, ::isxdigit);
}

} // namespace

bool is_replacement_hidden_name(const char* entry, const char* base)
{
    std::string prefix = "." + std::string(base).substr(0, REPLACEMENT_BASE_LENGTH) + ".";
    constexpr const char* SUFFIX = ".tmp";
    size_t length = std::strlen(entry);
    size_t suffix = std::strlen(SUFFIX);
    return length > prefix.size() + suffix && std::strncmp(entry, prefix.c_str(), prefix.size()) == 0 &&
           std::strcmp(entry + length - suffix, SUFFIX) == 0 &&
           is_unique_part(entry + prefix.size(), entry + length - suffix);
}

} // namespace platform
