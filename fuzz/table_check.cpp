// The checks of a table pair on arbitrary text (the editor's check_tables): the input splits at
// its first line that holds only "%%" (the bytes "\n%%\n") into the customization table and the
// variant table; without that line both tables are the whole input. Besides not crashing (the
// sanitizers watch), every finding must lie inside its table, name a known class and render in
// all three forms, and every reading of a text must be described.
#include "table_check.h"
#include "base/printable.h"
#include "base/y_error.h"
#include "diagnostic.h"
#include "table_format.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace
{

constexpr std::string_view SEPARATOR = "\n%%\n";

bool never_ask(const char*, const char*, int, uint32_t)
{
    return false;
}

uint32_t line_count(std::string_view text)
{
    uint32_t lines = 1;
    for (char c : text)
    {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

void check_place(source_position at, uint32_t lines, bool whole_file)
{
    if (at.line > lines || (at.line == 0 && !whole_file) || (at.line > 0 && at.column == 0))
    {
        std::abort();
    }
}

void check_findings(const std::vector<diagnostic>& findings, std::string_view own, std::string_view other)
{
    uint32_t own_lines = line_count(own);
    uint32_t other_lines = line_count(other);
    for (const diagnostic& d : findings)
    {
        if (!is_diagnostic_class(d.class_name.c_str()) || d.message.empty())
        {
            std::abort();
        }
        bool whole_file = d.class_name == "syntax" || d.class_name == "table-path";
        check_place(d.begin, own_lines, whole_file);
        for (const diagnostic_note& note : d.notes)
        {
            check_place(note.at, std::max(own_lines, other_lines), false);
        }
        // The text form escapes what a terminal would act on (a name's control bytes).
        if (render_text(d).find(printable_text(d.message)) == std::string::npos)
        {
            std::abort();
        }
    }
    if (render_json(findings).empty() || render_sarif(findings, "fuzz").empty())
    {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = []
    {
        y_error_remove_handler(y_error_dialog, 0);
        return y_error_add_handler(never_ask, 0);
    }();
    (void)quiet;

    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find(SEPARATOR);
    std::string_view customization = split == std::string_view::npos ? input : input.substr(0, split);
    std::string_view variants =
        split == std::string_view::npos ? input : input.substr(split + SEPARATOR.size());
    table_check_result result = check_tables({"c.xtbl", customization}, {"v.xtbl", variants});
    check_findings(result.customization, customization, variants);
    check_findings(result.variants, variants, customization);

    // Every element's reading of the first line of the input, as an editor's hover shows it.
    std::string_view written = input.substr(0, std::min<size_t>(input.find('\n'), 64));
    for (table_kind kind : {table_kind::customization, table_kind::variants})
    {
        for (const table_element& e : table_elements(kind))
        {
            std::string described = describe_stored_value(e, written);
            bool holds_value = e.kind == element_kind::int_number || e.kind == element_kind::uint_number ||
                               e.kind == element_kind::float_number || e.kind == element_kind::yes_no ||
                               e.kind == element_kind::choice;
            if (holds_value != (described.rfind("stored as ", 0) == 0))
            {
                std::abort();
            }
        }
    }
    return 0;
}
