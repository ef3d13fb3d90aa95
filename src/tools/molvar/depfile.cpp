#include "depfile.h"

#include "cfile/cfile.h"

#include <filesystem>
#include <string>
#include <vector>

namespace
{

struct depfile_state
{
    std::string target;
    std::vector<std::string> inputs;
};

depfile_state& state()
{
    static depfile_state recorded;
    return recorded;
}

// The system's form of a name (backslashes are folder separators here), made absolute.
std::string resolve(const char* name)
{
    std::string path(name);
    for (char& c : path)
    {
        if (c == '\\')
        {
            c = '/';
        }
    }
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

std::string escape(const std::string& path)
{
    std::string out;
    for (char c : path)
    {
        if (c == ' ' || c == '#' || c == '\\')
        {
            out += '\\';
        }
        else if (c == '$')
        {
            out += '$';
        }
        out += c;
    }
    return out;
}

} // namespace

void depfile_reset()
{
    state() = depfile_state{};
}

void depfile_add_input(const char* name)
{
    if (name == nullptr || name[0] == '\0')
    {
        return;
    }
    std::string path = resolve(name);
    for (const std::string& known : state().inputs)
    {
        if (known == path)
        {
            return;
        }
    }
    state().inputs.push_back(path);
}

void depfile_set_target(const char* name)
{
    state().target = name != nullptr ? resolve(name) : std::string();
}

bool depfile_write(const char* path)
{
    if (state().target.empty())
    {
        return false;
    }
    std::string rule = escape(state().target) + ":";
    for (const std::string& input : state().inputs)
    {
        rule += " \\\n  " + escape(input);
    }
    rule += "\n";
    cf_handle* file = cf_open(path, "wb", 0, false, -1);
    if (file == nullptr)
    {
        return false;
    }
    uint32_t size = static_cast<uint32_t>(rule.size());
    bool written = cf_write(rule.data(), size, file) == size;
    return cf_close(file) && written;
}
