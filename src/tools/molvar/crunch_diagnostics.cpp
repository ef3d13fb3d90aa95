/*
 * Gathers what is found wrong with the two tables of a run and turns it into one report. A single
 * static record, reached through run(), holds the settings, the findings of both tables and the
 * customization model. crunch_diagnostics_begin empties it, and diagnose_loaded_table adds to it
 * while the parsed document is still there. The findings carry offsets until crunch_diagnostics
 * reads the files again and places them by line. report_crunch_diagnostics comes last: it renders
 * the placed findings and decides whether they fail the run.
 */
#include "crunch_diagnostics.h"

#include "finding_places.h"
#include "name_checksums.h"
#include "parse/xml_load_file.h"
#include "platform/file.h"
#include "platform/input_file.h"
#include "platform/replacement_file.h"
#include "platform/system_error.h"
#include "table_checker.h"
#include "util/fastxml.h"
#include "ylib_version.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{

// A table the run loaded, and the findings about it with their offsets.
struct table_run
{
    std::string file;
    // Stays 0 when the load failed, which keeps crunch_diagnostics from reading that file again.
    size_t length = 0; // of the text the findings' offsets count in
    table_findings findings;
};

struct crunch_run
{
    diagnostics_settings settings;
    table_run tables[2];                  // by table_kind
    std::vector<diagnostic> run_findings; // about the run itself (options)
    // Filled by the check of the customization table and read by the check of the variant table,
    // so it has to outlive the first document.
    customization_model model;
};

bool Checks_enabled = true;

crunch_run& run()
{
    static crunch_run current;
    return current;
}

// Why a table could not be loaded, when the path itself says it: a folder, nothing there, a
// device. Null when the file is there and something else failed.
const char* path_problem(const char* file_name)
{
    platform::file_attributes attributes;
    if (!platform::file_get_attributes(file_name, &attributes))
    {
        return "no such file";
    }
    if (attributes.is_directory)
    {
        return "is a folder, not a table file";
    }
    if (!attributes.is_regular)
    {
        return "is not a regular file (a device, pipe or socket)";
    }
    return nullptr;
}

// The path is asked first because its answer is plainer than a parser message. Xml_error_text is
// used when the path names a regular file, so the trouble lies in opening or parsing it.
pending_finding load_failure(const char* file_name)
{
    if (const char* problem = path_problem(file_name))
    {
        return {diagnostic_severity::error, "table-path", problem, {}, true, {}, std::nullopt};
    }
    return syntax_finding(Xml_error_text);
}

bool silenced(const diagnostics_settings& settings, const std::string& class_name)
{
    const std::vector<std::string>& off = settings.disabled_classes;
    return std::find(off.begin(), off.end(), class_name) != off.end();
}

} // namespace

void crunch_diagnostics_begin(const diagnostics_settings& settings)
{
    // Emptied before the settings are stored, or the assignment would wipe them. The argument must
    // therefore not be the reference that crunch_diagnostics_settings returns.
    run() = crunch_run{};
    name_checksums_clear();
    run().settings = settings;
}

const diagnostics_settings& crunch_diagnostics_settings()
{
    return run().settings;
}

void crunch_checks_enable_for_benchmarks(bool enabled)
{
    Checks_enabled = enabled;
}

void diagnose_loaded_table(table_kind kind, const char* file_name, const xml_element* document)
{
    // Done ahead of the Checks_enabled test, so old checksums go even when the checks are off.
    name_checksums_clear(); // they name texts of the document this load replaced
    if (!Checks_enabled)
    {
        return;
    }
    crunch_run& current = run();
    table_run& table = current.tables[static_cast<int>(kind)];
    // A table loaded twice in one run replaces its earlier findings instead of adding to them.
    table = table_run{};
    table.file = file_name;
    if (document == nullptr)
    {
        table.findings.findings.push_back(load_failure(file_name));
        if (kind == table_kind::customization)
        {
            // After a failed load the variant table is checked against an empty model, not against
            // that of an earlier table.
            current.model = customization_model{};
        }
        return;
    }
    xml_loaded_text text = xml_last_loaded_text();
    table.length = text.length;
    check_request request{text.text, text.length, false};
    std::vector<text_checksum> checksums;
    // A text of 64000 bytes reserves 500 entries; a table with more names just makes the vector
    // grow.
    checksums.reserve(text.length / 128); // about one name a line of a typical table
    request.name_checksums = &checksums;
    if (kind == table_kind::customization)
    {
        current.model = customization_model{};
        check_customization_tree(document, request, &current.model, &table.findings);
    }
    else
    {
        check_variant_tree(document, request, current.model, &table.findings);
    }
    name_checksums_keep(std::move(checksums));
}

void diagnose_working_dir(const char* folder, const char* target_path)
{
    run().run_findings.push_back({"",
                                  {0, 0},
                                  {0, 0},
                                  diagnostic_severity::warning,
                                  "working-dir",
                                  std::string("-working_dir '") + folder +
                                      "' does not end with a separator: the target is written as '" +
                                      target_path + "'",
                                  {},
                                  std::nullopt});
}

std::vector<diagnostic> crunch_diagnostics()
{
    crunch_run& current = run();
    std::vector<diagnostic> out;
    for (const diagnostic& d : current.run_findings)
    {
        if (!silenced(current.settings, d.class_name))
        {
            out.push_back(d);
        }
    }
    // Lines are counted in the files as they are on disk: the parsed texts have terminators
    // written over some of their line feeds. Read again only for a file with a finding in it.
    bool placed[2] = {false, false}; // a finding or a note lies in the table
    for (const table_run& table : current.tables)
    {
        for (const pending_finding& f : table.findings.findings)
        {
            // The distance from the start of the array is 0 or 1, the same number as the table's
            // table_kind.
            placed[&table - current.tables] = true;
            // A note may lie in the other table, so a finding about the variant table can cause
            // the customization file to be read as well.
            for (const pending_note& note : f.notes)
            {
                placed[static_cast<int>(note.table)] = true;
            }
        }
    }
    std::vector<uint8_t> bytes[2];
    std::unique_ptr<text_lines> lines[2];
    table_place places[2];
    for (int k = 0; k < 2; ++k)
    {
        const table_run& table = current.tables[k];
        places[k].file = table.file;
        platform::input_problem problem = platform::input_problem::none;
        // The offsets fit only a file of the length that was parsed. When the file has changed
        // size or cannot be read, lines stays null and the finding is still reported.
        if (placed[k] && table.length > 0 &&
            platform::input_file_load(table.file.c_str(), table.length, &bytes[k], &problem) &&
            bytes[k].size() == table.length)
        {
            lines[k] = std::make_unique<text_lines>(
                std::string_view(reinterpret_cast<const char*>(bytes[k].data()), bytes[k].size()));
            places[k].lines = lines[k].get();
        }
    }
    // A second loop, because placing a finding of one table may need the lines of the other for
    // its notes.
    for (int k = 0; k < 2; ++k)
    {
        for (const pending_finding& f : current.tables[k].findings.findings)
        {
            if (!silenced(current.settings, f.class_name))
            {
                out.push_back(place_finding(f, static_cast<table_kind>(k), places));
            }
        }
    }
    return out;
}

// The return value says whether the report was written, and *failed whether the run must stop. A
// caller has to look at both: a report full of errors still returns true.
bool report_crunch_diagnostics(bool* failed)
{
    const diagnostics_settings& settings = run().settings;
    std::vector<diagnostic> findings = crunch_diagnostics();
    // With -check alone, one warning leaves *failed false and one error sets it; with -Werror the
    // warning is enough. Silenced findings are already gone from the list, so they cannot fail a
    // run.
    bool errors = std::any_of(findings.begin(), findings.end(),
                              [](const diagnostic& d) { return d.severity == diagnostic_severity::error; });
    *failed = (settings.warnings_are_errors && !findings.empty()) || (settings.check_only && errors);
    std::string text;
    switch (settings.format)
    {
    case diagnostics_format::text:
        text = render_text(findings);
        break;
    case diagnostics_format::json:
        text = render_json(findings);
        break;
    case diagnostics_format::sarif:
        text = render_sarif(findings, YLIB_VERSION);
        break;
    }
    if (settings.file.empty())
    {
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
        return true;
    }
    platform::replacement_file out;
    if (!out.open(settings.file.c_str()) || !out.write(text.data(), text.size()) || !out.commit())
    {
        std::fprintf(stderr, "molvar: error: could not write the diagnostics file '%s': %s\n",
                     settings.file.c_str(), platform::system_error_text(out.error()));
        *failed = true;
        return false;
    }
    return true;
}
