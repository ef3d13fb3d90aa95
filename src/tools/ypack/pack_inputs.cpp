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

bool add_folder(const std::string& base, const std::string& operand, std::vector<pack_input>* inputs,
                std::string* error)
{
    const fs::path root = fs::path(base + operand);
    std::vector<pack_input> found;
    std::error_code failure;
    for (fs::recursive_directory_iterator it(root, failure), end; !failure && it != end;
         it.increment(failure))
    {
        const fs::directory_entry& entry = *it;
        const std::string shown =
            (fs::path(operand) / entry.path().lexically_relative(root)).generic_string();
        std::error_code ignored;
        if (entry.is_symlink(ignored) && entry.is_directory(ignored))
        {
            *error = shown + ": a link to a folder; links to folders are not followed";
            return false;
        }
        if (entry.is_directory(ignored))
        {
            continue;
        }
        if (!entry.is_regular_file(ignored))
        {
            *error = shown + ": not a regular file (a device, pipe, socket or broken link)";
            return false;
        }
        found.push_back({folder_prefix(operand) + entry.path().lexically_relative(root).generic_string(),
                         entry.path().string()});
    }
    if (failure)
    {
        *error = root.string() + ": folder cannot be read (" + failure.message() + ")";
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
