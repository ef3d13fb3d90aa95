#include "pack_inputs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace
{

namespace fs = std::filesystem;

// The operand's name as the prefix of its files' names: without "." parts and trailing
// separators, "" for the folder itself.
std::string folder_prefix(const std::string& operand)
{
    std::string prefix = fs::path(operand).lexically_normal().generic_string();
    while (!prefix.empty() && prefix.back() == '/')
    {
        prefix.pop_back();
    }
    return prefix == "." ? "" : prefix + "/";
}

// The folders being walked, by their real paths: a link back to one of them would never end.
using walk_stack = std::vector<fs::path>;

bool walk(const fs::path& folder, const std::string& prefix, walk_stack& stack,
          std::vector<pack_input>* found, std::string* error)
{
    std::error_code failure;
    for (fs::directory_iterator it(folder, failure), end; !failure && it != end; it.increment(failure))
    {
        const fs::path& path = it->path();
        const std::string name = prefix + path.filename().string();
        std::error_code ignored;
        fs::file_status status = fs::status(path, ignored); // through links, as a copy of the file would
        if (fs::is_regular_file(status))
        {
            found->push_back({name, path.string()});
            continue;
        }
        if (!fs::is_directory(status))
        {
            *error = path.string() + ": not a regular file (a device, pipe, socket or broken link)";
            return false;
        }
        fs::path real = fs::canonical(path, ignored);
        if (std::find(stack.begin(), stack.end(), real) != stack.end())
        {
            *error = path.string() + ": a link back to a folder that holds it";
            return false;
        }
        stack.push_back(real);
        if (!walk(path, name + "/", stack, found, error))
        {
            return false;
        }
        stack.pop_back();
    }
    if (failure)
    {
        *error = folder.string() + ": folder cannot be read (" + failure.message() + ")";
        return false;
    }
    return true;
}

bool add_folder(const std::string& base, const std::string& operand, std::vector<pack_input>* inputs,
                std::string* error)
{
    const fs::path root = fs::path(base + operand);
    std::error_code ignored;
    walk_stack stack = {fs::canonical(root, ignored)};
    std::vector<pack_input> found;
    if (!walk(root, folder_prefix(operand), stack, &found, error))
    {
        return false;
    }
    std::sort(found.begin(), found.end(),
              [](const pack_input& a, const pack_input& b) { return a.name < b.name; });
    inputs->insert(inputs->end(), found.begin(), found.end());
    return true;
}

} // namespace

bool pack_collect_inputs(const std::string& base, const std::vector<std::string>& operands,
                         std::vector<pack_input>* inputs, std::string* error)
{
    for (const std::string& operand : operands)
    {
        std::error_code ignored;
        if (fs::is_directory(base + operand, ignored))
        {
            if (!add_folder(base, operand, inputs, error))
            {
                return false;
            }
            continue;
        }
        // Anything else is read as a file, which says what is wrong when it is not one.
        inputs->push_back({operand, base + operand});
    }
    return true;
}
