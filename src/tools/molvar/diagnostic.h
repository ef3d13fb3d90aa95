// One finding about a table, where it is, and the three forms molvar writes findings in.
//
//   text:  FILE:LINE:COL: warning: TEXT [-WCLASS]     (error:, note: likewise; "molvar:" in
//          FILE:LINE:COL: note: TEXT                   place of the place when there is none)
//   json:  an array, one object per finding: file, line, column, end_line, end_column,
//          severity, class, message, notes [{file, line, column, message}], fix {line, column,
//          end_line, end_column, replacement (the first edit), edits [{line, column, end_line,
//          end_column, replacement}]} where there is one
//   sarif: one SARIF 2.1.0 log with one run of the tool "molvar"; every class is a rule
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class diagnostic_severity
{
    error,
    warning,
    note,
};

// 1-based line; 1-based column in bytes. Line 0: the finding is about the whole file (or about
// no file at all).
struct source_position
{
    uint32_t line;
    uint32_t column;
};

struct diagnostic_note
{
    std::string file;
    source_position at;
    std::string message;
};

// Replace the text from begin to end (exclusive) by replacement.
struct diagnostic_edit
{
    source_position begin, end;
    std::string replacement;
};

// One way to mend a finding: edits applied together, in text order, none overlapping (renaming
// an element takes two, its open tag's name and its close tag's).
struct diagnostic_fix
{
    std::vector<diagnostic_edit> edits;
};

struct diagnostic
{
    std::string file; // empty: about the run itself (an option), not a file
    source_position begin, end;
    diagnostic_severity severity;
    std::string class_name; // e.g. "unknown-element", no "-W"
    std::string message;
    std::vector<diagnostic_note> notes;
    std::optional<diagnostic_fix> fix;
};

// Every class a check reports, with a line saying what it finds, in the order the help and the
// reference page list them.
struct diagnostic_class
{
    const char* name;
    const char* summary;
};
const std::vector<diagnostic_class>& diagnostic_classes();
bool is_diagnostic_class(const char* name);

const char* severity_text(diagnostic_severity severity);

// The text form: the finding's line and one line per note, each ending in a line feed.
std::string render_text(const diagnostic& finding);
std::string render_text(const std::vector<diagnostic>& findings);

// The JSON form of all findings: one array, one object per finding, then a line feed.
std::string render_json(const std::vector<diagnostic>& findings);

// A SARIF 2.1.0 log of all findings; tool_version goes into the driver.
std::string render_sarif(const std::vector<diagnostic>& findings, const char* tool_version);

// A JSON string literal of text, quotes included.
std::string json_quoted(const std::string& text);
