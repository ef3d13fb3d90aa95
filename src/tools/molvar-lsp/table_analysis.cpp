#include "table_analysis.h"

#include "cursor_context.h"

namespace lsp
{

namespace
{

// The first syntax finding's line, 0 when there is none.
uint32_t syntax_line(const std::vector<diagnostic>& found)
{
    for (const diagnostic& d : found)
    {
        if (d.class_name == "syntax" && d.begin.line > 0)
        {
            return d.begin.line;
        }
    }
    return 0;
}

// The text up to the start of `line`, with every element open there closed: what parsed before
// a syntax error, as a whole document.
std::string closed_prefix(const text_document& text, uint32_t line)
{
    size_t end = text.offset_of_line_column(line, 1);
    std::string repaired = text.text().substr(0, end);
    std::vector<open_element> open = open_elements_before(repaired, end);
    for (auto element = open.rbegin(); element != open.rend(); ++element)
    {
        repaired += "</" + element->name + ">";
    }
    return repaired;
}

} // namespace

void run_check(table_analysis& analysis, const std::string& customization_path,
               const std::string& variants_path)
{
    table_source customization{analysis.customization.uri.empty() ? std::string() : customization_path,
                               analysis.customization.snapshot.text()};
    table_source variants{analysis.variants.uri.empty() ? std::string() : variants_path,
                          analysis.variants.snapshot.text()};
    analysis.result = check_tables(customization, variants);
    // A table that breaks off in a syntax error keeps its outline and references for what stands
    // before the error: that part is checked once more, for its names only.
    uint32_t customization_error = syntax_line(analysis.result.customization);
    uint32_t variants_error = syntax_line(analysis.result.variants);
    if (customization_error == 0 && variants_error == 0)
    {
        return;
    }
    std::string customization_part = customization_error > 0
                                         ? closed_prefix(analysis.customization.snapshot, customization_error)
                                         : std::string(customization.text);
    std::string variants_part = variants_error > 0 ? closed_prefix(analysis.variants.snapshot, variants_error)
                                                   : std::string(variants.text);
    table_check_result names =
        check_tables({customization.path, customization_part}, {variants.path, variants_part});
    if (customization_error > 0 && analysis.result.customization_symbols.empty())
    {
        analysis.result.customization_symbols = std::move(names.customization_symbols);
    }
    if (variants_error > 0 && analysis.result.variant_symbols.empty())
    {
        analysis.result.variant_symbols = std::move(names.variant_symbols);
    }
    // References of a broken table come from its part before the error; the other table's stay.
    auto from_broken = [&](const table_reference& reference)
    { return (reference.table == table_kind::customization ? customization_error : variants_error) > 0; };
    std::erase_if(analysis.result.references, from_broken);
    for (table_reference& reference : names.references)
    {
        if (from_broken(reference))
        {
            analysis.result.references.push_back(std::move(reference));
        }
    }
}

} // namespace lsp
