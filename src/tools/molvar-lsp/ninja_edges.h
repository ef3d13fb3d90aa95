// The table pairs a Ninja build names: every command line of a build file that gives molvar both
// "-cust_table <file>" and "-variant_table <file>" pairs those two files.
//
// Lines are split as a shell would split them (blanks; '...' and "..." quotes; backslash
// escapes outside single quotes) after Ninja's own escapes ("$ ", "$:", "$$") are undone. A
// relative table path counts from the folder of the last "cd <dir>" before it on the line (the
// form CMake gives a command with a working folder), else from the build file's folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lsp
{

struct table_pair
{
    std::string customization; // absolute, normalized paths
    std::string variants;
};

// The pairs named in one build file's text; `build_folder` is the folder of the file.
std::vector<table_pair> ninja_table_pairs(std::string_view build_text, const std::string& build_folder);

} // namespace lsp
