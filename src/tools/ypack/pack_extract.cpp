// Index
//   destinations ...... where each entry goes, checked before anything is written
//   staging ........... every entry written into one hidden folder inside the destination
//   placing ........... the staged files moved to their names, folders made on the way
#include "pack_extract.h"

#include "pack_names.h"
#include "pack_reader.h"

#include "platform/replacement_file.h"
#include "platform/system_error.h"

#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

namespace
{

namespace fs = std::filesystem;

constexpr const char* LINK_REFUSED = ": a symbolic link; extracting does not follow links";

// ---- destinations ---------------------------------------------------------------------------

// One entry's file under the folder, and the old file's permissions when it replaces one.
struct destination
{
    fs::path file;
    bool replaces = false;
    fs::perms old_permissions = fs::perms::none;
};

// Each folder on the way must be a real folder (not a link) or not be there yet; below the
// first missing one nothing is there.
bool check_folders(const fs::path& folder, const std::vector<std::string>& parts, fs::path* at,
                   std::string* error)
{
    *at = folder;
    for (size_t i = 0; i + 1 < parts.size(); ++i)
    {
        *at /= parts[i];
        std::error_code ignored;
        fs::file_status status = fs::symlink_status(*at, ignored);
        if (fs::is_symlink(status))
        {
            *error = at->string() + LINK_REFUSED;
            return false;
        }
        if (fs::exists(status) && !fs::is_directory(status))
        {
            *error = at->string() + ": a file is in the way of a folder of the pack";
            return false;
        }
    }
    *at /= parts.back();
    return true;
}

// The file itself: missing, or a regular file with a write bit (one without is a file that
// source control left read-only, and is not replaced, as the writer of packs and targets
// refuses it too).
bool check_destination(const fs::path& folder, const std::string& name, destination* out, std::string* error)
{
    fs::path at;
    if (!check_folders(folder, pack_name_parts(name), &at, error))
    {
        return false;
    }
    std::error_code ignored;
    fs::file_status status = fs::symlink_status(at, ignored);
    out->file = at;
    if (!fs::exists(status))
    {
        return true;
    }
    if (fs::is_symlink(status) || fs::is_directory(status))
    {
        *error = at.string() +
                 (fs::is_symlink(status) ? LINK_REFUSED : ": a folder is in the way of a file of the pack");
        return false;
    }
    const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (!fs::is_regular_file(status) || (status.permissions() & writable) == fs::perms::none)
    {
        *error = at.string() + ": cannot be written (" +
                 platform::system_error_text(fs::is_regular_file(status) ? EACCES : EPERM) + ")";
        return false;
    }
    out->replaces = true;
    out->old_permissions = status.permissions();
    return true;
}

// ---- staging --------------------------------------------------------------------------------

// A new hidden folder inside the destination, on the same file system, so that each staged file
// is moved to its name by a rename.
bool make_staging(const fs::path& folder, fs::path* staging, std::string* error)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        *staging = folder / (".ypack-extract-" + std::to_string(random() % 1000000000000ull));
        std::error_code failure;
        if (fs::create_directory(*staging, failure))
        {
            return true;
        }
        if (failure)
        {
            *error = staging->string() + ": folder cannot be made (" + failure.message() + ")";
            return false;
        }
    }
    *error = folder.string() + ": no unused name for the extract's hidden folder";
    return false;
}

// The entry's bytes into file (a new file of the staging folder).
bool stage_entry(const pack_reader& pack, const pack_entry& entry, const fs::path& file, std::string* error)
{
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

// ---- placing --------------------------------------------------------------------------------

// Makes the folders on the way from folder to file, refusing a link that appeared since the
// check.
bool make_folders(const fs::path& folder, const fs::path& file, std::string* error)
{
    fs::path at = folder;
    for (const fs::path& part : file.parent_path().lexically_relative(folder))
    {
        if (part == ".")
        {
            continue;
        }
        at /= part;
        std::error_code failure;
        fs::file_status status = fs::symlink_status(at, failure);
        if (fs::is_symlink(status))
        {
            *error = at.string() + LINK_REFUSED;
            return false;
        }
        if (!fs::is_directory(status) && !fs::create_directory(at, failure))
        {
            *error = at.string() + ": folder cannot be made (" + failure.message() + ")";
            return false;
        }
    }
    return true;
}

bool place(const fs::path& folder, const fs::path& staged, const destination& where, std::string* error)
{
    if (!make_folders(folder, where.file, error))
    {
        return false;
    }
    std::error_code failure;
    if (where.replaces)
    {
        fs::permissions(staged, where.old_permissions, failure); // a replaced file keeps its mode
    }
    fs::rename(staged, where.file, failure);
    if (failure)
    {
        *error = where.file.string() + ": cannot be written (" + failure.message() + ")";
        return false;
    }
    return true;
}

// The outermost folder of path that is missing (what making path makes); empty when it exists.
fs::path first_missing(const fs::path& path)
{
    fs::path missing;
    std::error_code ignored;
    for (fs::path at = fs::absolute(path, ignored); !at.empty() && !fs::exists(at, ignored);
         at = at.parent_path())
    {
        missing = at;
        if (at == at.parent_path())
        {
            break;
        }
    }
    return missing;
}

// Writes every entry into the staging folder, then moves them all into place.
bool stage_and_place(const pack_reader& pack, const fs::path& folder, const std::vector<destination>& where,
                     std::string* error)
{
    fs::path staging;
    if (!make_staging(folder, &staging, error))
    {
        return false;
    }
    const std::vector<pack_entry>& entries = pack.entries();
    bool ok = true;
    for (size_t i = 0; ok && i < entries.size(); ++i)
    {
        ok = stage_entry(pack, entries[i], staging / std::to_string(i), error);
    }
    size_t placed = 0;
    for (; ok && placed < entries.size(); ++placed)
    {
        ok = place(folder, staging / std::to_string(placed), where[placed], error);
    }
    if (!ok && placed > 0)
    {
        // Only a change to the folder by someone else while this ran gets here.
        *error += "; " + std::to_string(placed - 1) + " of " + std::to_string(entries.size()) +
                  " entries were already in place";
    }
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return ok;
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
    std::vector<destination> where(names.size());
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (!check_destination(folder, names[i], &where[i], error))
        {
            return false;
        }
    }
    const fs::path made = first_missing(folder);
    std::error_code failure;
    if (!fs::is_directory(folder, failure) && !fs::create_directories(folder, failure))
    {
        *error = folder + ": folder cannot be made (" + failure.message() + ")";
        return false;
    }
    if (!stage_and_place(pack, folder, where, error))
    {
        if (!made.empty())
        {
            fs::remove_all(made, failure); // it held nothing before this run
        }
        return false;
    }
    return true;
}
