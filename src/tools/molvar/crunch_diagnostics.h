// The findings of one crunch: the checks run on the trees the readers built, while each document
// is still in memory, and the findings are written once both readers are done, before anything
// is checked out or written, so that -Werror can stop the crunch.
//
// The findings go to standard error (or to -diagnostics-file) and never change standard output;
// without -Werror or -check they never change the exit code either.
#pragma once

#include "diagnostic.h"
#include "table_format.h"

#include <string>
#include <vector>

struct xml_element;

enum class diagnostics_format
{
    text,
    json,
    sarif,
};

struct diagnostics_settings
{
    bool warnings_are_errors = false; // -Werror: any finding fails the crunch
    bool check_only = false;          // -check: read and report, write nothing
    diagnostics_format format = diagnostics_format::text;
    std::string file;                          // -diagnostics-file; empty: standard error
    std::vector<std::string> disabled_classes; // -Wno-<class> (a later -W<class> takes it back)
};

// Starts a run's findings with its settings; forgets those of an earlier run.
void crunch_diagnostics_begin(const diagnostics_settings& settings);
const diagnostics_settings& crunch_diagnostics_settings();

// Checks a table the reader has just loaded (document null: the load failed, and why is in
// Xml_error_text). The customization table comes first: the variant table's references are
// resolved against it.
void diagnose_loaded_table(table_kind kind, const char* file_name, const xml_element* document);

// For the benchmark that pairs a crunch with and without its checks: while off, loaded tables are
// not checked (and produce no findings). On by default; nothing else turns it off.
void crunch_checks_enable_for_benchmarks(bool enabled);

// A -working_dir value without a trailing separator, which names the target `target_path`.
void diagnose_working_dir(const char* folder, const char* target_path);

// The findings so far, placed in their files (the files are read again for their lines only
// when there is a finding in them), silenced classes left out.
std::vector<diagnostic> crunch_diagnostics();

// Writes the findings in the chosen form and answers whether they fail the run: an error with
// -check, any finding with -Werror. False, with a message on standard error, also when the
// diagnostics file cannot be written.
bool report_crunch_diagnostics(bool* failed);
