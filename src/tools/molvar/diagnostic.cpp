/*
 * Turns a list of findings into one of three texts: compiler-style lines for a terminal, a JSON
 * array, or a SARIF 2.1.0 log. Each renderer walks the findings in the order given, builds the
 * whole text by appending to a string and returns it, leaving the writing to its caller. The table
 * of classes serves both the check of a class name and the rule list of the log. JSON and SARIF
 * are assembled by hand, so every brace, bracket and comma comes from the literals here, and free
 * text has to pass through json_quoted.
 */
#include "diagnostic.h"

#include "base/json_text.h"
#include "base/printable.h"

#include <cstdio>
#include <cstring>

const std::vector<diagnostic_class>& diagnostic_classes()
{
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid. The order of the entries is the order of the rules in the SARIF log.
    static const std::vector<diagnostic_class> classes = {
        {"syntax", "the table is not XML the parser accepts"},
        {"table-path", "a table path that is a folder, missing, or not a regular file"},
        {"unknown-element", "an element no reader reads where it stands (a misspelt name, a second copy)"},
        {"number-format", "a number read only in part or differently from what is written (1500abc, 0100)"},
        {"value-range", "a value outside its field, and what is stored instead (315 into 8 bits)"},
        {"yes-no", "a yes/no text that is neither, and what it reads as"},
        {"unresolved-reference", "a slot, component, color or borrowed color that is not found"},
        {"unknown-type",
         "a variant type, component kind or performance flag that is not one of the valid ones"},
        {"duplicate-name", "two slots, components, colors or variants of one list with the same name"},
        {"checksum-collision",
         "two different names with the same checksum where the game looks them up by it"},
        {"missing-element", "an element the reader needs is absent"},
        {"count-limit", "more elements in a list than the target can hold"},
        {"working-dir", "a -working_dir value without a trailing separator"},
    };
    return classes;
}

// Compares exactly, case included, with a linear search over the table. The name must not be null,
// since strcmp reads it.
bool is_diagnostic_class(const char* name)
{
    for (const diagnostic_class& known : diagnostic_classes())
    {
        if (std::strcmp(known.name, name) == 0)
        {
            return true;
        }
    }
    return false;
}

const char* severity_text(diagnostic_severity severity)
{
    // Without a default label, a compiler that checks switches over enums can point out an
    // enumerator added without its case. The return after the switch covers a value outside the
    // enumerators.
    switch (severity)
    {
    case diagnostic_severity::error:
        return "error";
    case diagnostic_severity::warning:
        return "warning";
    case diagnostic_severity::note:
        return "note";
    }
    return "note";
}

namespace
{

// "file:line:col: ", "file: " for a whole file, "molvar: " for the run itself.
std::string place(const std::string& file, source_position at)
{
    if (file.empty())
    {
        return "molvar: ";
    }
    if (at.line == 0)
    {
        return file + ": ";
    }
    return file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
}

// Appends for example "line": 12, "column": 5 with no brace or comma around it, so the caller
// supplies both. The keys go in unescaped and must be plain literals.
void append_position(std::string& out, const char* line_key, const char* column_key, source_position at)
{
    out += "\"";
    out += line_key;
    out += "\": " + std::to_string(at.line) + ", \"";
    out += column_key;
    out += "\": " + std::to_string(at.column);
}

// "line": L, "column": C, "end_line": L, "end_column": C, "replacement": "TEXT"
std::string json_edit_fields(const diagnostic_edit& edit)
{
    // The fields come without their braces because render_json puts them both directly into the
    // fix object and into each entry of its edit list.
    std::string out;
    append_position(out, "line", "column", edit.begin);
    out += ", ";
    append_position(out, "end_line", "end_column", edit.end);
    return out + ", \"replacement\": " + json_quoted(edit.replacement);
}

} // namespace

std::string json_quoted(const std::string& text)
{
    return "\"" + json_text(text) + "\"";
}

// Gives one line for the finding and one for each note, which carries its own file and position.
// Only the finding's line ends with the class, as in [-Wvalue-range]. A fix is not printed in this
// form.
std::string render_text(const diagnostic& finding)
{
    // Names from the tables go to a terminal: a control byte in one must not move the cursor.
    std::string out = place(printable_text(finding.file), finding.begin) + severity_text(finding.severity) +
                      ": " + printable_text(finding.message) + " [-W" + finding.class_name + "]\n";
    for (const diagnostic_note& note : finding.notes)
    {
        out += place(printable_text(note.file), note.at) + "note: " + printable_text(note.message) + "\n";
    }
    return out;
}

std::string render_text(const std::vector<diagnostic>& findings)
{
    std::string out;
    for (const diagnostic& finding : findings)
    {
        out += render_text(finding);
    }
    return out;
}

std::string render_json(const std::vector<diagnostic>& findings)
{
    std::string out = "[";
    for (size_t i = 0; i < findings.size(); ++i)
    {
        const diagnostic& f = findings[i];
        // The comma goes before every item but the first, so none trails after the last, which
        // JSON would reject.
        out += i == 0 ? "\n  {" : ",\n  {";
        out += "\"file\": " + json_quoted(f.file) + ", ";
        append_position(out, "line", "column", f.begin);
        out += ", ";
        append_position(out, "end_line", "end_column", f.end);
        out += ", \"severity\": " + json_quoted(severity_text(f.severity));
        out += ", \"class\": " + json_quoted(f.class_name);
        out += ", \"message\": " + json_quoted(f.message);
        out += ", \"notes\": [";
        for (size_t n = 0; n < f.notes.size(); ++n)
        {
            const diagnostic_note& note = f.notes[n];
            out += n == 0 ? "{" : ", {";
            out += "\"file\": " + json_quoted(note.file) + ", ";
            append_position(out, "line", "column", note.at);
            out += ", \"message\": " + json_quoted(note.message) + "}";
        }
        out += "]";
        // The edit list is checked as well because its first element is read below. Without an
        // edit the "fix" key is absent.
        if (f.fix && !f.fix->edits.empty())
        {
            // The first edit's fields stand in the object itself, as they did when a fix had one.
            out += ", \"fix\": {" + json_edit_fields(f.fix->edits[0]) + ", \"edits\": [";
            // Starts at 0, so the first edit appears twice, in the fix object and in "edits". A
            // consumer should apply one or the other, not both.
            for (size_t e = 0; e < f.fix->edits.size(); ++e)
            {
                out += (e == 0 ? "{" : ", {") + json_edit_fields(f.fix->edits[e]) + "}";
            }
            out += "]}";
        }
        out += "}";
    }
    out += findings.empty() ? "]\n" : "\n]\n";
    return out;
}

namespace
{

// A relative URI reference for a path: forward slashes, and every byte outside the unreserved
// set and "/" percent-encoded, so that spaces, "#" or "%" in a file name survive.
std::string file_uri(const std::string& path)
{
    std::string out;
    // The unsigned type matters for bytes above 127: as a negative char, 0xC3 would be widened to
    // FFFFFFC3 by the %X below instead of giving C3.
    for (unsigned char c : path)
    {
        if (c == '\\')
        {
            c = '/';
        }
        // A blank fails this test, so "a b.xtbl" becomes "a%20b.xtbl". A colon fails it too and
        // becomes %3A.
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/';
        if (plain)
        {
            out += static_cast<char>(c);
        }
        else
        {
            // Room for the percent sign, two hex digits and the terminator; a byte never needs
            // more than two digits.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

// A SARIF region; a whole-file finding (line 0) has none.
std::string sarif_region(source_position begin, source_position end)
{
    std::string out = "\"region\": {\"startLine\": " + std::to_string(begin.line) +
                      ", \"startColumn\": " + std::to_string(begin.column);
    if (end.line >= begin.line && end.line > 0)
    {
        out +=
            ", \"endLine\": " + std::to_string(end.line) + ", \"endColumn\": " + std::to_string(end.column);
    }
    return out + "}";
}

// With a message the text becomes part of the location, as related locations need; null leaves it
// out. The caller adds the separators between locations.
std::string sarif_location(const std::string& file, source_position begin, source_position end,
                           const std::string* message)
{
    std::string out = "{";
    if (message != nullptr)
    {
        out += "\"message\": {\"text\": " + json_quoted(*message) + "}, ";
    }
    out += "\"physicalLocation\": {\"artifactLocation\": {\"uri\": " + json_quoted(file_uri(file)) + "}";
    if (begin.line > 0)
    {
        out += ", " + sarif_region(begin, end);
    }
    return out + "}}";
}

const char* sarif_level(diagnostic_severity severity)
{
    // These are the level words SARIF defines, so a change of wording in severity_text does not
    // reach the log. Anything but error and warning becomes "note".
    return severity == diagnostic_severity::error
               ? "error"
               : (severity == diagnostic_severity::warning ? "warning" : "note");
}

std::string sarif_result(const diagnostic& f)
{
    std::string out = "{\"ruleId\": " + json_quoted(f.class_name) + ", \"level\": \"" +
                      sarif_level(f.severity) + "\", \"message\": {\"text\": " + json_quoted(f.message) + "}";
    // A finding about the run itself has no file to point at, so its result carries no locations.
    if (!f.file.empty())
    {
        out += ", \"locations\": [" + sarif_location(f.file, f.begin, f.end, nullptr) + "]";
    }
    if (!f.notes.empty())
    {
        out += ", \"relatedLocations\": [";
        for (size_t n = 0; n < f.notes.size(); ++n)
        {
            const diagnostic_note& note = f.notes[n];
            // A note has a single position, passed as both begin and end. The region is therefore
            // empty, with equal start and end columns, and marks a point.
            out += (n == 0 ? "" : ", ") + sarif_location(note.file, note.at, note.at, &note.message);
        }
        out += "]";
    }
    // A file is required too, because the edits carry no file name here and are all written
    // against the finding's own file.
    if (f.fix && !f.fix->edits.empty() && !f.file.empty())
    {
        // The description quotes only the first replacement, even when several edits follow. All
        // edits share one artifact change, which makes them a single fix to be applied together.
        out += ", \"fixes\": [{\"description\": {\"text\": " +
               json_quoted("replace with '" + f.fix->edits[0].replacement + "'") +
               "}, \"artifactChanges\": [{\"artifactLocation\": {\"uri\": " + json_quoted(file_uri(f.file)) +
               "}, \"replacements\": [";
        for (size_t e = 0; e < f.fix->edits.size(); ++e)
        {
            const diagnostic_edit& edit = f.fix->edits[e];
            out += std::string(e == 0 ? "" : ", ") +
                   "{\"deletedRegion\": {\"startLine\": " + std::to_string(edit.begin.line) +
                   ", \"startColumn\": " + std::to_string(edit.begin.column) +
                   ", \"endLine\": " + std::to_string(edit.end.line) +
                   ", \"endColumn\": " + std::to_string(edit.end.column) +
                   "}, \"insertedContent\": {\"text\": " + json_quoted(edit.replacement) + "}}";
        }
        out += "]}]}]";
    }
    return out + "}";
}

} // namespace

// The version must not be null, since it is converted to a std::string.
std::string render_sarif(const std::vector<diagnostic>& findings, const char* tool_version)
{
    std::string out =
        "{\n  \"$schema\": "
        "\"https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json\",\n"
        "  \"version\": \"2.1.0\",\n  \"runs\": [{\n    \"tool\": {\"driver\": {\"name\": \"molvar\", "
        "\"version\": " +
        json_quoted(tool_version) + ", \"rules\": [";
    const std::vector<diagnostic_class>& classes = diagnostic_classes();
    // Every class is listed, whether or not a finding uses it. A result refers to its rule by
    // "ruleId", so a finding's class name has to match a name in the table.
    for (size_t i = 0; i < classes.size(); ++i)
    {
        out += (i == 0 ? "\n      " : ",\n      ");
        out += "{\"id\": " + json_quoted(classes[i].name) +
               ", \"shortDescription\": {\"text\": " + json_quoted(classes[i].summary) + "}}";
    }
    out += "\n    ]}},\n    \"results\": [";
    for (size_t i = 0; i < findings.size(); ++i)
    {
        out += (i == 0 ? "\n      " : ",\n      ") + sarif_result(findings[i]);
    }
    out += findings.empty() ? "]\n  }]\n}\n" : "\n    ]\n  }]\n}\n";
    return out;
}
