#include "pack_extract.h"

#include "pack_names.h"
#include "pack_reader.h"

#include "platform/replacement_file.h"
#include "platform/system_error.h"

#include <filesystem>
#include <system_error>

namespace
{

namespace fs = std::filesystem;

// A folder that exists as a real folder (not through a link), or is made here.
bool enter_folder(const fs::path& folder, std::string* error)
{
    std::error_code failure;
    fs::file_status status = fs::symlink_status(folder, failure);
    if (fs::is_symlink(status))
    {
        *error = folder.string() + ": a symbolic link; extracting does not follow links";
        return false;
    }
    if (fs::is_directory(status))
    {
        return true;
    }
    if (fs::exists(status))
    {
        *error = folder.string() + ": a file is in the way of a folder of the pack";
        return false;
    }
    if (!fs::create_directory(folder, failure))
    {
        *error = folder.string() + ": folder cannot be made (" + failure.message() + ")";
        return false;
    }
    return true;
}

// The path of the entry's file under the folder, with every folder on the way ready.
bool prepare_path(const fs::path& folder, const std::string& name, fs::path* file, std::string* error)
{
    std::vector<std::string> parts = pack_name_parts(name);
    fs::path at = folder;
    for (size_t i = 0; i + 1 < parts.size(); ++i)
    {
        at /= parts[i];
        if (!enter_folder(at, error))
        {
            return false;
        }
    }
    at /= parts.back();
    std::error_code ignored;
    fs::file_status status = fs::symlink_status(at, ignored);
    if (fs::is_symlink(status) || fs::is_directory(status))
    {
        *error = at.string() + (fs::is_symlink(status) ? ": a symbolic link; extracting does not follow links"
                                                       : ": a folder is in the way of a file of the pack");
        return false;
    }
    *file = at;
    return true;
}

bool extract_entry(const pack_reader& pack, const pack_entry& entry, const fs::path& folder,
                   std::string* error)
{
    fs::path file;
    if (!prepare_path(folder, entry.name, &file, error))
    {
        return false;
    }
    platform::replacement_file out;
    if (!out.open(file.string().c_str()))
    {
        *error = file.string() + ": cannot be written (" + platform::system_error_text(out.error()) + ")";
        return false;
    }
    bool sink_failed = false;
    bool read = pack.read_entry(
        entry,
        [&](const void* bytes, size_t count)
        {
            sink_failed = !out.write(bytes, count);
            return !sink_failed;
        },
        error);
    if (!read && !sink_failed)
    {
        return false; // the reader's message names the pack and the entry; out is abandoned
    }
    if (sink_failed || !out.commit())
    {
        *error = file.string() + ": cannot be written (" + platform::system_error_text(out.error()) + ")";
        return false;
    }
    return true;
}

} // namespace

bool pack_extract(const char* pack_path, const std::string& folder, std::string* error)
{
    pack_reader pack;
    if (!pack.open(pack_path, error))
    {
        return false;
    }
    std::vector<std::string> names;
    for (const pack_entry& entry : pack.entries())
    {
        names.push_back(entry.name);
    }
    std::string problem;
    if (!pack_names_check(names, &problem))
    {
        *error = std::string(pack_path) + ": " + problem + "; nothing was extracted";
        return false;
    }
    std::error_code failure;
    if (!fs::is_directory(folder, failure) && !fs::create_directories(folder, failure))
    {
        *error = folder + ": folder cannot be made (" + failure.message() + ")";
        return false;
    }
    for (const pack_entry& entry : pack.entries())
    {
        if (!extract_entry(pack, entry, folder, error))
        {
            return false;
        }
    }
    return true;
}
