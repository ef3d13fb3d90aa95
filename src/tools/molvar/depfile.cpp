#include "depfile.h"

#include <filesystem>
#include <string>
#include <vector>

namespace
{

struct depfile_state
{
    bool recording = false; // from depfile_reset on: a run without a depfile resolves no name
    std::filesystem::path start_folder;
    std::string target;
    std::vector<std::string> inputs;
};

depfile_state& state()
{
    static depfile_state recorded;
    return recorded;
}

// The system's form of a name (backslashes are folder separators here).
std::string system_form(const char* name)
{
    std::string path(name);
    for (char& c : path)
    {
        if (c == '\\')
        {
            c = '/';
        }
    }
    return path;
}

// The name made absolute against the current directory.
std::string resolve(const char* name)
{
    std::string path = system_form(name);
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// An absolute path inside the start folder becomes relative to it.
std::string from_start_folder(const std::string& absolute)
{
    // Normalized like the paths it is compared with, since the test below is purely textual.
    std::string folder = state().start_folder.lexically_normal().string();
    // The closing slash limits the match to whole folder names: with the start folder "/work",
    // "/work/out/a" becomes "out/a" while "/workshop/a" stays absolute.
    if (!folder.empty() && folder.back() != '/')
    {
        folder += '/';
    }
    bool inside =
        !folder.empty() && absolute.size() > folder.size() && absolute.compare(0, folder.size(), folder) == 0;
    return inside ? absolute.substr(folder.size()) : absolute;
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
            // The append below adds the second one, so "a$b" comes out as "a$$b".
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
    state().recording = true;
    std::error_code error;
    state().start_folder = std::filesystem::current_path(error);
}

void depfile_add_input(const char* name)
{
    if (!state().recording || name == nullptr || name[0] == '\0')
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
    state().target = name != nullptr ? from_start_folder(resolve(name)) : std::string();
}

bool depfile_prepare(const char* path, platform::replacement_file* file, int* error)
{
    *error = 0;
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
    std::filesystem::path where = system_form(path);
    if (where.is_relative() && !state().start_folder.empty())
    {
        where = state().start_folder / where;
    }
    // Replaced whole, as the target is: a failed write leaves the previous depfile, never an
    // empty or cut one.
    bool ready =
        file->open(where.string().c_str()) && file->write(rule.data(), rule.size()) && file->prepare();
    if (!ready)
    {
        *error = file->error();
        file->abandon();
    }
    return ready;
}
