// Reads keys of the registry file (format in registry_file.h).
//
// The file is small and read rarely (a few values at tool start-up), so every open reads and
// scans the whole file once and keeps the values of the one key it was asked for.

#include "platform/registry_file.h"

#include "platform/input_file.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{

struct registry_value
{
    std::string name;
    std::vector<unsigned char> bytes;
};

struct registry_key
{
    std::vector<registry_value> values;
};

namespace
{

char lower_ascii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (lower_ascii(a[i]) != lower_ascii(b[i]))
        {
            return false;
        }
    }
    return true;
}

// The problem of the last open in this thread: none, or why a file that is there was not read.
thread_local input_problem Last_problem = input_problem::none;

bool read_whole_file(const char* path, std::string* contents)
{
    std::vector<uint8_t> bytes;
    input_problem problem = input_problem::none;
    bool loaded = input_file_load(path, REGISTRY_FILE_MAX_SIZE, &bytes, &problem);
    // A missing file is no problem: it means an empty registry.
    Last_problem = problem == input_problem::missing ? input_problem::none : problem;
    contents->assign(bytes.begin(), bytes.end());
    return loaded;
}

// A registry export from the Windows editor is UTF-16LE; hand-written files are 8-bit.
std::string to_8bit(const std::string& raw)
{
    if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF &&
        static_cast<unsigned char>(raw[1]) == 0xFE)
    {
        std::string narrow;
        for (size_t i = 2; i + 1 < raw.size(); i += 2)
        {
            unsigned code =
                static_cast<unsigned char>(raw[i]) | (static_cast<unsigned char>(raw[i + 1]) << 8);
            narrow.push_back(code < 256 ? static_cast<char>(code) : '?');
        }
        return narrow;
    }
    if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0)
    {
        return raw.substr(3);
    }
    return raw;
}

std::string_view trim(std::string_view text)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos)
    {
        return std::string_view();
    }
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// Hands each logical line to the visitor: a hex value continues while its line ends with a
// backslash, and only such a value is copied to be joined; every other line is a view of text.
template <typename Visitor>
void for_each_logical_line(std::string_view text, Visitor&& visit)
{
    std::string pending; // the hex value's lines so far; it has "=hex" in its first line
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
        {
            end = text.size();
        }
        std::string_view line = trim(text.substr(start, end - start));
        start = end + 1;
        bool continues = !line.empty() && line.back() == '\\' &&
                         (!pending.empty() || line.find("=hex") != std::string_view::npos);
        if (continues)
        {
            line.remove_suffix(1);
            pending += line;
            continue;
        }
        if (pending.empty())
        {
            visit(line);
            continue;
        }
        pending += line;
        visit(std::string_view(pending));
        pending.clear();
    }
    if (!pending.empty())
    {
        visit(std::string_view(pending));
    }
}

// Reads a quoted text starting at text[*at] == '"'; answers false when it is not closed.
bool parse_quoted(std::string_view text, size_t* at, std::string* out)
{
    size_t i = *at + 1;
    while (i < text.size())
    {
        char c = text[i];
        if (c == '"')
        {
            *at = i + 1;
            return true;
        }
        if (c == '\\' && i + 1 < text.size())
        {
            ++i;
            c = text[i];
        }
        out->push_back(c);
        ++i;
    }
    return false;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    c = lower_ascii(c);
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    return -1;
}

bool parse_hex_bytes(std::string_view list, std::vector<unsigned char>* bytes)
{
    int pending = -1;
    for (char c : list)
    {
        if (c == ',' || c == ' ' || c == '\t')
        {
            if (pending >= 0)
            {
                bytes->push_back(static_cast<unsigned char>(pending));
                pending = -1;
            }
            continue;
        }
        int digit = hex_digit(c);
        if (digit < 0 || pending > 0x0F)
        {
            return false;
        }
        pending = pending < 0 ? digit : pending * 16 + digit;
    }
    if (pending >= 0)
    {
        bytes->push_back(static_cast<unsigned char>(pending));
    }
    return true;
}

bool starts_ignoring_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

// Parses the data after '='. Answers false for a deleted value or data it does not understand.
bool parse_data(std::string_view data, std::vector<unsigned char>* bytes)
{
    if (!data.empty() && data[0] == '"')
    {
        size_t at = 0;
        std::string text;
        if (!parse_quoted(data, &at, &text))
        {
            return false;
        }
        bytes->assign(text.begin(), text.end());
        bytes->push_back(0);
        return true;
    }
    if (starts_ignoring_case(data, "dword:"))
    {
        std::string digits(data.substr(6));
        char* end = nullptr;
        unsigned long value = std::strtoul(digits.c_str(), &end, 16);
        if (end == digits.c_str() || value > 0xFFFFFFFFul)
        {
            return false;
        }
        for (int i = 0; i < 4; ++i)
        {
            bytes->push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
        }
        return true;
    }
    if (starts_ignoring_case(data, "hex"))
    {
        size_t colon = data.find(':');
        return colon != std::string_view::npos && parse_hex_bytes(data.substr(colon + 1), bytes);
    }
    return false;
}

// One value line: "name"=data or @=data.
bool parse_value_line(std::string_view line, registry_value* value)
{
    size_t at = 0;
    if (line[0] == '@')
    {
        at = 1;
    }
    else if (!parse_quoted(line, &at, &value->name))
    {
        return false;
    }
    std::string_view rest = trim(line.substr(at));
    if (rest.empty() || rest[0] != '=')
    {
        return false;
    }
    return parse_data(trim(rest.substr(1)), &value->bytes);
}

// Collects the values of the wanted key from every section that names it; false when none does.
bool scan_key(const std::string& text, const std::string& wanted, registry_key* found)
{
    bool seen = false;
    bool inside = false;
    for_each_logical_line(text,
                          [&](std::string_view line)
                          {
                              if (line.empty() || line[0] == ';')
                              {
                                  return;
                              }
                              if (line[0] == '[')
                              {
                                  size_t close = line.rfind(']');
                                  inside = close != std::string_view::npos &&
                                           equal_ignoring_case(line.substr(1, close - 1), wanted);
                                  seen = seen || inside;
                                  return;
                              }
                              registry_value value;
                              if (inside && (line[0] == '"' || line[0] == '@') &&
                                  parse_value_line(line, &value))
                              {
                                  // A name given twice is kept twice: the query answers the first,
                                  // so no value is ever compared with all the others.
                                  found->values.push_back(std::move(value));
                              }
                          });
    return seen;
}

} // namespace

const char* registry_file_path()
{
    const char* path = std::getenv("YLIB_REGISTRY_FILE");
    return (path != nullptr && path[0] != '\0') ? path : REGISTRY_FILE_DEFAULT_PATH;
}

const char* registry_file_problem()
{
    return Last_problem == input_problem::none ? "" : input_problem_text(Last_problem);
}

registry_key* registry_open_key(const char* root, const char* path)
{
    Last_problem = input_problem::none;
    if (root == nullptr || path == nullptr)
    {
        return nullptr;
    }
    // The file is bounded, but its copies may still not fit a process with little memory: that
    // is a file too large to read, never an exception out of this layer.
    try
    {
        std::string raw;
        if (!read_whole_file(registry_file_path(), &raw))
        {
            return nullptr;
        }
        registry_key found;
        return scan_key(to_8bit(raw), std::string(root) + "\\" + path, &found)
                   ? new registry_key(std::move(found))
                   : nullptr;
    }
    catch (const std::bad_alloc&)
    {
        Last_problem = input_problem::too_large;
        return nullptr;
    }
}

bool registry_query_value(const registry_key* key, const char* name, void* output, uint32_t* size)
{
    if (key == nullptr || size == nullptr)
    {
        return false;
    }
    std::string wanted = name != nullptr ? name : "";
    for (const registry_value& value : key->values)
    {
        if (!equal_ignoring_case(value.name, wanted))
        {
            continue;
        }
        uint32_t length = static_cast<uint32_t>(value.bytes.size());
        bool fits = output != nullptr && length <= *size;
        if (fits && length > 0)
        {
            std::memcpy(output, value.bytes.data(), length);
        }
        *size = length;
        return fits;
    }
    return false;
}

void registry_close_key(registry_key* key)
{
    delete key;
}

} // namespace platform
