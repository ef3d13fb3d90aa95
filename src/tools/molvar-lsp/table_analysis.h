// One check of a vehicle's two tables, kept for the features that answer from it: the texts as
// they were checked (so positions read against the same text), where each came from, and what
// the check found.
#pragma once

#include "table_check.h"
#include "text_document.h"

#include <string>

namespace lsp
{

struct checked_table
{
    std::string uri;        // empty when the vehicle has no such table
    text_document snapshot; // the text checked
};

struct table_analysis
{
    checked_table customization;
    checked_table variants;
    table_check_result result;

    const checked_table& side(bool is_variants) const { return is_variants ? variants : customization; }
};

// Checks the two tables (either may be absent: empty uri and text); `path` of each source is its
// file path, or its URI when it names no file, so the findings name what the user opened.
void run_check(table_analysis& analysis, const std::string& customization_path,
               const std::string& variants_path);

} // namespace lsp
