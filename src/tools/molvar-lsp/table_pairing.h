// Which table a document is, and the other table of its vehicle.
//
// The other table is looked for in this order, and the first that names the document wins:
//
//   | source   | how                                                                          |
//   |----------|------------------------------------------------------------------------------|
//   | build    | a molvar command of a Ninja build file naming both tables (ninja_edges.h);    |
//   |          | build files are the setting's, then build.ninja in each workspace folder,     |
//   |          | its subfolders and the subfolders of its build/ folder                       |
//   | naming   | <vehicle>_customization.xtbl beside <vehicle>_variants.xtbl, and back, when   |
//   |          | that file is open in the editor or exists                                    |
//   | setting  | a pair given in the client's settings                                        |
//
// A document none of them places is a customization table when it holds a
// Custom_vehicle_properties element, a variant table when it holds a Vehicle element, and no
// vehicle table otherwise.
#pragma once

#include "ninja_edges.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lsp
{

enum class table_role
{
    unknown,
    customization,
    variants,
};

enum class pair_source
{
    none,
    build,
    naming,
    setting,
};

struct pairing_settings
{
    std::vector<std::string> build_files; // build.ninja files, or folders holding one
    std::vector<table_pair> pairs;
    std::vector<std::string> workspace_folders;
};

struct pair_lookup
{
    table_role role = table_role::unknown;
    pair_source source = pair_source::none;
    std::string partner; // the other table's path; empty when none was found
};

class table_pairing
{
public:
    // `is_open(path)` tells whether the editor holds that file open.
    pair_lookup find(const std::string& path, std::string_view text, const pairing_settings& settings,
                     const std::function<bool(const std::string&)>& is_open);

    // Absolute, normalized form of a path, as the pairs are compared.
    static std::string normalized(const std::string& path);

private:
    struct build_file
    {
        std::filesystem::file_time_type written;
        uintmax_t size = 0;
        std::vector<table_pair> pairs;
    };

    std::vector<std::string> build_files_of(const pairing_settings& settings) const;
    const std::vector<table_pair>& pairs_of_build_file(const std::string& path);

    std::map<std::string, build_file> build_cache;
};

// The role a text shows by its entry element; unknown when it shows neither.
table_role role_of_text(std::string_view text);
// Where the entry element's open tag stands (the first of either kind); 0 when there is none.
size_t entry_offset_of(std::string_view text);

} // namespace lsp
