/*
 * Converts between file: URIs and paths in both directions, with the leading slash that a URI puts
 * before a drive letter removed one way and added the other. Neither function touches the disk.
 */
#include "file_uri.h"

#include <cctype>

namespace lsp
{

namespace
{

// Returns -1 for a byte that is not a hex digit, which path_of_uri uses to tell an escape from a
// plain '%'.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool is_drive_path(std::string_view path)
{
    return path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) &&
           path[2] == ':';
}

} // namespace

std::string path_of_uri(std::string_view uri)
{
    constexpr std::string_view scheme = "file://";
    if (uri.substr(0, scheme.size()) != scheme)
    {
        return {};
    }
    std::string_view rest = uri.substr(scheme.size());
    size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
    {
        return {};
    }
    rest = rest.substr(slash); // an authority ("localhost") names this machine
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i)
    {
        // "%20" becomes 2 * 16 + 0 = 32, a space. A '%' without two hex digits after it is kept as
        // it stands.
        if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 &&
            hex_value(rest[i + 2]) >= 0)
        {
            path.push_back(static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2])));
            i += 2;
        }
        else if (rest[i] == '?' || rest[i] == '#')
        {
            break;
        }
        else
        {
            path.push_back(rest[i]);
        }
    }
    // Tested after decoding, so that "/C%3A/x" is recognised as "/C:/x" and gives "C:/x".
    if (is_drive_path(path))
    {
        path.erase(0, 1);
    }
    return path;
}

std::string uri_of_path(std::string_view path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string uri = "file://";
    if (!path.empty() && path[0] != '/')
    {
        uri.push_back('/'); // "C:/x" -> "file:///C:/x"
    }
    for (char c : path)
    {
        auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~' ||
            (c == ':' && uri.size() == 9))
        {
            uri.push_back(c);
        }
        else
        {
            uri.push_back('%');
            uri.push_back(digits[byte >> 4]);
            uri.push_back(digits[byte & 15]);
        }
    }
    return uri;
}

} // namespace lsp
