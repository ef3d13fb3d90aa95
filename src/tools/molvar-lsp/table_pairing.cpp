/*
 * Works out whether a document is a customization or a variants table and where its partner lies.
 * `find` normalizes the path and compares it with the pairs from build files, then tries the file
 * name's suffix, then the configured pairs, and reads the text itself only while the role is still
 * unknown. Paths are compared as plain strings, so each pair passes through `normalized` before it
 * is matched. Parsed build files are kept in build_cache and read again when their time or size
 * changes. The two functions reading a role or an offset from the text need no path and can be
 * used on their own.
 */
#include "table_pairing.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <system_error>

namespace lsp
{

namespace fs = std::filesystem;

namespace
{

constexpr std::string_view CUSTOMIZATION_SUFFIX = "_customization.xtbl";
constexpr std::string_view VARIANTS_SUFFIX = "_variants.xtbl";

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix)
{
    // The length test must come first, because the subtraction below would wrap around for a text
    // shorter than the suffix.
    if (text.size() < suffix.size())
    {
        return false;
    }
    std::string_view tail = text.substr(text.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

// Where "<name" followed by '>', '/' or a blank first stands in the text (any case), or npos.
size_t find_open_tag(std::string_view text, std::string_view name)
{
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1))
    {
        // There must be room for the name and one more character behind it. Later finds of `<` lie
        // even closer to the end, so the search can stop here instead of going on.
        if (at + 1 + name.size() >= text.size())
        {
            return std::string_view::npos;
        }
        std::string_view candidate = text.substr(at + 1, name.size());
        // The character behind the name keeps longer names out: searching for `Vehicle` accepts
        // `<Vehicle>` and `<Vehicle id=` but not `<Vehicles>`.
        char after = text[at + 1 + name.size()];
        if (std::equal(candidate.begin(), candidate.end(), name.begin(),
                       [](char a, char b) {
                           return std::tolower(static_cast<unsigned char>(a)) ==
                                  std::tolower(static_cast<unsigned char>(b));
                       }) &&
            (after == '>' || after == '/' || std::isspace(static_cast<unsigned char>(after))))
        {
            return at;
        }
    }
    return std::string_view::npos;
}

bool file_exists(const std::string& path)
{
    // The overload with an error code reports a missing or unreadable path as false instead of
    // throwing.
    std::error_code error;
    return fs::is_regular_file(path, error);
}

} // namespace

table_role role_of_text(std::string_view text)
{
    size_t customization = find_open_tag(text, "Custom_vehicle_properties");
    size_t variants = find_open_tag(text, "Vehicle");
    if (customization == std::string_view::npos && variants == std::string_view::npos)
    {
        return table_role::unknown;
    }
    // npos is the largest size_t, so an element that is absent loses against one that is present.
    // With the customization tag at 40 and no variants tag, 40 < npos gives customization; with
    // both present the earlier one decides.
    return customization < variants ? table_role::customization : table_role::variants;
}

size_t entry_offset_of(std::string_view text)
{
    size_t at = std::min(find_open_tag(text, "Custom_vehicle_properties"), find_open_tag(text, "Vehicle"));
    return at == std::string_view::npos ? 0 : at;
}

std::string table_pairing::normalized(const std::string& path)
{
    // An empty path stays empty; fs::absolute could otherwise turn it into the current directory,
    // and `find` could not tell a document without a path.
    if (path.empty())
    {
        return path;
    }
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(path), error);
    if (error)
    {
        absolute = fs::path(path);
    }
    // The cleanup is purely textual: `a/b/../c` becomes `a/c` without looking at the disk or
    // following links, so it also works for files that do not exist. generic_string gives forward
    // slashes on every platform, which the comparison of strings relies on.
    return absolute.lexically_normal().generic_string();
}

// The order of the list is the order of precedence, since `find` stops at the first build file
// naming the document: configured entries first, then each workspace folder. A file can appear
// twice, which costs only another cache lookup.
std::vector<std::string> table_pairing::build_files_of(const pairing_settings& settings) const
{
    std::vector<std::string> files;
    auto add_folder = [&files](const fs::path& folder)
    {
        std::error_code error;
        if (fs::is_regular_file(folder / "build.ninja", error))
        {
            files.push_back(normalized((folder / "build.ninja").string()));
        }
    };
    for (const std::string& given : settings.build_files)
    {
        std::error_code error;
        if (fs::is_directory(given, error))
        {
            add_folder(given);
        }
        else
        {
            // A configured path that is no folder is taken as it is, even when nothing exists
            // there; pairs_of_build_file then gives no pairs for it.
            files.push_back(normalized(given));
        }
    }
    for (const std::string& root : settings.workspace_folders)
    {
        add_folder(root);
        for (const fs::path& parent : {fs::path(root), fs::path(root) / "build"})
        {
            std::error_code error;
            // A folder that is missing or can't be read sets the error code and ends the loop, so
            // a workspace without a `build` folder needs no test of its own.
            for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error))
            {
                if (it->is_directory(error))
                {
                    add_folder(it->path());
                }
            }
        }
    }
    return files;
}

// The reference points into build_cache or to the shared empty list. It holds until the same path
// is looked up again, which may replace or erase the entry, so it should be used at once, as
// `find` does.
const std::vector<table_pair>& table_pairing::pairs_of_build_file(const std::string& path)
{
    static const std::vector<table_pair> none;
    std::error_code error;
    auto written = fs::last_write_time(path, error);
    uintmax_t size = error ? 0 : fs::file_size(path, error);
    if (error)
    {
        // A file that can't be examined loses its cached pairs, so a deleted build file stops
        // pairing tables at the next lookup.
        build_cache.erase(path);
        return none;
    }
    auto cached = build_cache.find(path);
    if (cached != build_cache.end() && cached->second.written == written && cached->second.size == size)
    {
        return cached->second.pairs;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    build_file& entry = build_cache[path];
    entry.written = written;
    entry.size = size;
    entry.pairs = ninja_table_pairs(text.str(), fs::path(path).parent_path().generic_string());
    for (table_pair& pair : entry.pairs)
    {
        pair.customization = normalized(pair.customization);
        pair.variants = normalized(pair.variants);
    }
    return entry.pairs;
}

pair_lookup table_pairing::find(const std::string& path, std::string_view text,
                                const pairing_settings& settings,
                                const std::function<bool(const std::string&)>& is_open)
{
    pair_lookup found;
    std::string self = normalized(path);
    auto from_pairs = [&found, &self](const std::vector<table_pair>& pairs, pair_source source)
    {
        for (const table_pair& pair : pairs)
        {
            if (pair.variants == self || pair.customization == self)
            {
                // The variants side is tested first, so a pair naming the same file twice gives
                // the variants role. Without a match `found` keeps what earlier steps put there.
                bool variants = pair.variants == self;
                found.role = variants ? table_role::variants : table_role::customization;
                found.partner = variants ? pair.customization : pair.variants;
                found.source = source;
                return true;
            }
        }
        return false;
    };
    if (!self.empty())
    {
        for (const std::string& build : build_files_of(settings))
        {
            if (from_pairs(pairs_of_build_file(build), pair_source::build))
            {
                return found;
            }
        }
        for (auto [own, other, role] :
             {std::tuple{VARIANTS_SUFFIX, CUSTOMIZATION_SUFFIX, table_role::variants},
              std::tuple{CUSTOMIZATION_SUFFIX, VARIANTS_SUFFIX, table_role::customization}})
        {
            if (ends_with_ignoring_case(self, own))
            {
                // The role is set before the partner is known to exist and stays when it does not,
                // so a lone `car_variants.xtbl` is still a variants table and its text is not
                // asked. A configured pair can still replace the role and add a partner.
                found.role = role;
                // Only the suffix is exchanged: `/v/car_variants.xtbl` gives
                // `/v/car_customization.xtbl`. The new suffix is in lower case, whatever case the
                // document's own name uses.
                std::string partner = self.substr(0, self.size() - own.size()) + std::string(other);
                if (is_open(partner) || file_exists(partner))
                {
                    found.partner = partner;
                    found.source = pair_source::naming;
                    return found;
                }
            }
        }
        std::vector<table_pair> given = settings.pairs;
        for (table_pair& pair : given)
        {
            pair.customization = normalized(pair.customization);
            pair.variants = normalized(pair.variants);
        }
        if (from_pairs(given, pair_source::setting))
        {
            return found;
        }
    }
    // Reached with an unknown role by documents without a path and by those no earlier step
    // placed. The text can tell the role but not a partner, so `partner` stays empty and `source`
    // stays none.
    if (found.role == table_role::unknown)
    {
        found.role = role_of_text(text);
    }
    return found;
}

} // namespace lsp
