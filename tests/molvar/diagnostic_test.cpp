// The three forms of a finding, on a finding built by hand: every escape a JSON string needs, the
// text form's escapes for a terminal, and the SARIF region, note and fix with their ends.
#include "diagnostic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

TEST(diagnostic_forms, json_escapes_every_control_byte_a_quote_and_a_backslash)
{
    std::string every_control;
    std::string expected = "\"";
    for (int c = 1; c < 0x20; ++c)
    {
        every_control += static_cast<char>(c);
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        expected += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : escaped;
    }
    EXPECT_EQ(json_quoted(every_control + " \"\\\x7f\xc3\xa9"), expected + " \\\"\\\\\x7f\xc3\xa9\"");
}

diagnostic finding_with_everything()
{
    return {"my tables/#1.xtbl",
            {3, 5},
            {3, 9},
            diagnostic_severity::warning,
            "unknown-element",
            "element 'Prise\x1b' is not read",
            {{"other.xtbl", {7, 2}, "the first is \"here\"\x7f"}},
            diagnostic_fix{{{{3, 5}, {3, 10}, "Price"}}}};
}

TEST(diagnostic_forms, text_shows_control_bytes_of_names_as_escapes)
{
    EXPECT_EQ(render_text(finding_with_everything()),
              "my tables/#1.xtbl:3:5: warning: element 'Prise\\x1b' is not read [-Wunknown-element]\n"
              "other.xtbl:7:2: note: the first is \"here\"\\x7f\n");
}

TEST(diagnostic_forms, sarif_gives_the_region_the_note_and_the_fix_with_their_ends)
{
    std::string log = render_sarif({finding_with_everything()}, "1.2.3");
    const char* const pieces[] = {
        "\"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": \"my%20tables/%231.xtbl\"}, "
        "\"region\": {\"startLine\": 3, \"startColumn\": 5, \"endLine\": 3, \"endColumn\": 9}}}]",
        "\"relatedLocations\": [{\"message\": {\"text\": \"the first is \\\"here\\\"\x7f\"}, "
        "\"physicalLocation\": "
        "{\"artifactLocation\": {\"uri\": \"other.xtbl\"}, \"region\": {\"startLine\": 7, \"startColumn\": "
        "2, "
        "\"endLine\": 7, \"endColumn\": 2}}}]",
        "\"deletedRegion\": {\"startLine\": 3, \"startColumn\": 5, \"endLine\": 3, \"endColumn\": 10}, "
        "\"insertedContent\": {\"text\": \"Price\"}",
        "\"version\": \"1.2.3\"",
    };
    for (const char* piece : pieces)
    {
        EXPECT_NE(log.find(piece), std::string::npos) << piece << "\n" << log;
    }
    // A finding about the whole file has a location without a region.
    diagnostic whole = finding_with_everything();
    whole.begin = whole.end = {0, 0};
    whole.notes.clear();
    whole.fix.reset();
    EXPECT_NE(render_sarif({whole}, "1").find("{\"uri\": \"my%20tables/%231.xtbl\"}}}]"), std::string::npos);
}

// Renaming an element takes two edits: JSON keeps the first edit's fields in the fix itself, as
// when a fix had one, and lists every edit; SARIF gives one replacement per edit.
TEST(diagnostic_forms, a_fix_of_two_edits_gives_each_edit_in_json_and_sarif)
{
    diagnostic rename = finding_with_everything();
    rename.notes.clear();
    rename.fix->edits.push_back({{4, 3}, {4, 8}, "Price"});
    EXPECT_EQ(
        render_json({rename}),
        "[\n  {\"file\": \"my tables/#1.xtbl\", \"line\": 3, \"column\": 5, \"end_line\": 3, "
        "\"end_column\": 9, \"severity\": \"warning\", \"class\": \"unknown-element\", \"message\": "
        "\"element 'Prise\\u001b' is not read\", \"notes\": [], \"fix\": {\"line\": 3, \"column\": 5, "
        "\"end_line\": 3, \"end_column\": 10, \"replacement\": \"Price\", \"edits\": [{\"line\": 3, "
        "\"column\": 5, \"end_line\": 3, \"end_column\": 10, \"replacement\": \"Price\"}, {\"line\": 4, "
        "\"column\": 3, \"end_line\": 4, \"end_column\": 8, \"replacement\": \"Price\"}]}}\n]\n");
    EXPECT_NE(render_sarif({rename}, "1")
                  .find("\"replacements\": [{\"deletedRegion\": {\"startLine\": 3, \"startColumn\": 5, "
                        "\"endLine\": 3, \"endColumn\": 10}, \"insertedContent\": {\"text\": \"Price\"}}, "
                        "{\"deletedRegion\": {\"startLine\": 4, \"startColumn\": 3, \"endLine\": 4, "
                        "\"endColumn\": 8}, \"insertedContent\": {\"text\": \"Price\"}}]}]}]"),
              std::string::npos)
        << render_sarif({rename}, "1");
}

} // namespace
