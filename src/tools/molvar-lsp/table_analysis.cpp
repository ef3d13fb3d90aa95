#include "table_analysis.h"

namespace lsp
{

void run_check(table_analysis& analysis, const std::string& customization_path,
               const std::string& variants_path)
{
    table_source customization{analysis.customization.uri.empty() ? std::string() : customization_path,
                               analysis.customization.snapshot.text()};
    table_source variants{analysis.variants.uri.empty() ? std::string() : variants_path,
                          analysis.variants.snapshot.text()};
    analysis.result = check_tables(customization, variants);
}

} // namespace lsp
