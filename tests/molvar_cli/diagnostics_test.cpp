// The findings of a crunch as a user sees them: the example vehicle with one mistake each, the
// exact lines on standard error, and standard output, exit code and target bytes exactly those of
// the same run with every finding silenced; -Werror, -check, -W[no-]<class> and the forms for
// tools.
#include "support/separate_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Reads in binary mode, so the bytes are compared unchanged. A file that cannot be opened gives an
// empty string, so callers that need a file to exist must check for that.
std::string read_all(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A text that is not found fails the test but does not stop it, and the table comes back
// unchanged. This catches an example table that has drifted away from the text the tests look for.
std::string replace_first(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// all_silenced() turns each name into a -Wno- option. A class that is missing here would still
// print in the silenced run, which must have an empty standard error.
const char* const CLASSES[] = {
    "syntax",          "table-path",           "unknown-element", "number-format",  "value-range",
    "yes-no",          "unresolved-reference", "unknown-type",    "duplicate-name", "checksum-collision",
    "missing-element", "count-limit",          "working-dir"};

// Keeps a folder with the two tables under the short names c.xtbl and v.xtbl, which the expected
// messages contain. A test writes the tables with its mistake, calls crunch(), and compares the
// two captured streams, the exit status and the target.
class diagnostics : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("molvar_diagnostics_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "out");
        ::setenv("YLIB_REGISTRY_FILE", (folder_ / "no_registry.reg").c_str(), 1);
        customization_ = read_all(fs::path(YLIB_TEST_SOURCE_ROOT) / "examples/coupe_customization.xtbl");
        variants_ = read_all(fs::path(YLIB_TEST_SOURCE_ROOT) / "examples/coupe_variants.xtbl");
        // A test starts with valid tables on disk and needs to write them just when it wants a
        // mistake in them.
        write_tables(customization_, variants_);
    }
    // The variable was set in the test process itself, from which the tool inherits it. It has to
    // be removed so that it does not reach tests that run later in the same process.
    void TearDown() override
    {
        ::unsetenv("YLIB_REGISTRY_FILE");
        fs::remove_all(folder_);
    }

    // Writes both files each time, so a mistake from an earlier call cannot survive in the other
    // table. Each stream is a temporary that closes at the end of its statement, so the data is on
    // disk before the tool starts.
    void write_tables(const std::string& customization, const std::string& variants)
    {
        std::ofstream(folder_ / "c.xtbl", std::ios::binary) << customization;
        std::ofstream(folder_ / "v.xtbl", std::ios::binary) << variants;
    }

    // A crunch of c.xtbl and v.xtbl into out/, in the folder, with more arguments after them.
    separate_run crunch(const std::vector<std::string>& more = {},
                        const std::vector<std::string>& before = {"-working_dir", "out/"})
    {
        // The order is before, the fixed arguments, then more. A caller that passes before
        // replaces the default -working_dir pair and does not add to it.
        std::vector<std::string> arguments = before;
        for (const char* a : {"-vehicle", "coupe", "-cust_table", "c.xtbl", "-variant_table", "v.xtbl"})
        {
            arguments.emplace_back(a);
        }
        arguments.insert(arguments.end(), more.begin(), more.end());
        return run_separately(YLIB_TOOL_MOLVAR, "molvar", arguments, folder_, folder_);
    }

    // Looks at the usual place in out/. It returns an empty string when there is no target, or
    // when the run wrote it somewhere else.
    std::string target() const { return read_all(folder_ / "out/coupe.cvtf_pc"); }

    static std::vector<std::string> all_silenced()
    {
        std::vector<std::string> off;
        for (const char* c : CLASSES)
        {
            off.push_back(std::string("-Wno-") + c);
        }
        return off;
    }

    fs::path folder_;
    std::string customization_;
    std::string variants_;
};

struct mistake
{
    // Picks the table that receives the change. The other one is written unchanged.
    bool in_variants;
    // The first match in the table is replaced, and the expected line and column belong to that
    // place.
    const char* from;
    const char* to;
    // Compared with the whole of standard error, so any further finding fails the case.
    const char* stderr_text; // exactly
};

// Each row triggers a single finding, some with a note. In the number rows, 0100 read as octal is
// 64, and 315 kept in eight bits is 315 - 256 = 59. Columns start at 1: for the price, the tag
// begins at 15 and the value behind the seven characters of "<Price>" at 22.
const mistake MISTAKES[] = {
    {false, "<Price>2500</Price>", "<Prise>2500</Prise>",
     "c.xtbl:41:15: warning: element 'Prise' is not read in 'Component'; did you mean 'Price'? "
     "[-Wunknown-element]\n"},
    {false, "<Price>2500</Price>", "<Price>0100</Price>",
     "c.xtbl:41:22: warning: Price '0100' is stored as 64 (octal) [-Wnumber-format]\n"},
    {true, "<Front_Width>205</Front_Width>", "<Front_Width>315</Front_Width>",
     "v.xtbl:59:28: warning: Front_Width '315' is stored as 59: the field is 8 bits [-Wvalue-range]\n"},
    {false, "<Buyable>yes</Buyable>", "<Buyable>on</Buyable>",
     "c.xtbl:27:24: warning: Buyable 'on' is neither 'yes' nor 'no': it reads as no [-Wyes-no]\n"},
    {true, "<Slot>engine</Slot>", "<Slot>motor</Slot>",
     "v.xtbl:78:46: error: no slot 'motor' in the customization table; the nearest slots are 'plate', "
     "'wheels' and 'decals' [-Wunresolved-reference]\n"},
    // The reader also says the slot is missing on standard output; the finding does not.
    {true, "<Component>street_tune</Component>", "<Component>street_tuned</Component>",
     "v.xtbl:78:70: error: no component 'street_tuned' in slot 'engine'; did you mean 'street_tune'? "
     "[-Wunresolved-reference]\n"
     "c.xtbl:116:17: note: slot 'engine' is here\n"},
    {true, "<Type>PIMPED</Type>", "<Type>Pimpd</Type>",
     "v.xtbl:68:17: warning: Type 'Pimpd' is not one of rich, poor, riced, pimped or normal: it reads as "
     "normal; did you mean 'pimped'? [-Wunknown-type]\n"},
    {true, "<Name>coupe_street</Name>", "<Name>coupe_stock</Name>",
     "v.xtbl:65:17: warning: a second variant named 'coupe_stock': lookups by name find the first "
     "[-Wduplicate-name]\n"
     "v.xtbl:8:17: note: the first variant 'coupe_stock' is here\n"},
};

TEST_F(diagnostics, each_mistake_is_reported_at_its_line_and_changes_nothing_else)
{
    for (const mistake& m : MISTAKES)
    {
        write_tables(m.in_variants ? customization_ : replace_first(customization_, m.from, m.to),
                     m.in_variants ? replace_first(variants_, m.from, m.to) : variants_);
        // The first run reports and the second is silenced, both on the same tables. The first
        // target is read and deleted in between, so the second comparison cannot succeed on a file
        // left over from the first run.
        separate_run reported = crunch();
        std::string reported_target = target();
        fs::remove(folder_ / "out/coupe.cvtf_pc");
        separate_run silenced = crunch(all_silenced());
        EXPECT_EQ(reported.err, m.stderr_text) << m.to;
        EXPECT_EQ(silenced.err, "") << m.to;
        EXPECT_EQ(reported.out, silenced.out) << m.to;
        EXPECT_EQ(reported.status, silenced.status) << m.to;
        // This holds for the rows with an error finding too: without -Werror or -check, these
        // findings do not fail the crunch.
        EXPECT_EQ(reported.status, 0) << m.to;
        EXPECT_EQ(reported_target, target()) << m.to;
        // Two missing targets would both read as empty and compare equal, so one of them must have
        // content.
        EXPECT_FALSE(reported_target.empty()) << m.to;
    }
}

TEST_F(diagnostics, a_missing_component_is_said_once_on_each_stream)
{
    write_tables(customization_, replace_first(variants_, "<Component>street_tune</Component>",
                                               "<Component>street_tuned</Component>"));
    separate_run run = crunch();
    // The reader's own lines stay as they are.
    EXPECT_NE(run.out.find("Could not find component named street_tuned in slot engine.\n"
                           "Could not find slot named engine.\n"),
              std::string::npos)
        << run.out;
    // The reader prints a line about the slot after the one about the component. Standard error
    // must not repeat that as a finding, since the slot does exist.
    EXPECT_EQ(run.err.find("slot 'engine' in the customization table"), std::string::npos) << run.err;
}

TEST_F(diagnostics, run_findings_name_the_option_or_the_path)
{
    // A folder given as a table: the loader's words stay on standard output, the finding says what
    // it is.
    fs::create_directories(folder_ / "folder.xtbl");
    // Calls the runner directly because crunch() has c.xtbl built in as the customization table.
    separate_run folder = run_separately(YLIB_TOOL_MOLVAR, "molvar",
                                         {"-working_dir", "out/", "-vehicle", "coupe", "-cust_table",
                                          "folder.xtbl", "-variant_table", "v.xtbl"},
                                         folder_, folder_);
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "folder.xtbl: error: is a folder, not a table file [-Wtable-path]\n");
    EXPECT_NE(folder.out.find("appears to be locked"), std::string::npos);
    // A finding about the whole file has no place in it: line and column 0.
    separate_run folder_json =
        run_separately(YLIB_TOOL_MOLVAR, "molvar",
                       {"-working_dir", "out/", "-vehicle", "coupe", "-cust_table", "folder.xtbl",
                        "-variant_table", "v.xtbl", "-diagnostics-format", "json"},
                       folder_, folder_);
    // The same finding as above, with its message unchanged. The notes list is present although it
    // is empty.
    EXPECT_EQ(folder_json.err,
              "[\n  {\"file\": \"folder.xtbl\", \"line\": 0, \"column\": 0, \"end_line\": 0, "
              "\"end_column\": 0, \"severity\": \"error\", \"class\": \"table-path\", \"message\": \"is a "
              "folder, not a table file\", \"notes\": []}\n]\n");

    // The directory and the file name are joined as they stand: "out" and "coupe.cvtf_pc" give
    // "outcoupe.cvtf_pc" beside the folder out. This is a warning, so the crunch still succeeds.
    separate_run glued = crunch({}, {"-working_dir", "out"});
    EXPECT_EQ(glued.status, 0);
    EXPECT_EQ(glued.err, "molvar: warning: -working_dir 'out' does not end with a separator: the target is "
                         "written as 'outcoupe.cvtf_pc' [-Wworking-dir]\n");
    EXPECT_TRUE(fs::exists(folder_ / "outcoupe.cvtf_pc"));
    EXPECT_EQ(crunch({"-Wno-working-dir"}, {"-working_dir", "out"}).err, "");

    // Changes just the end tag, so the document is no longer well-formed. The misspelt elements
    // elsewhere in these tests have both tags changed and still parse.
    write_tables(replace_first(customization_, "<Price>2500</Price>", "<Price>2500</Prise>"), variants_);
    separate_run broken = crunch();
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err, "c.xtbl:41:1: error: Malformed XML close tag ('Prise') (doesn't match \"Price\")! "
                          "[-Wsyntax]\n");
}

TEST_F(diagnostics, werror_fails_the_crunch_and_leaves_the_earlier_target)
{
    std::ofstream(folder_ / "out/coupe.cvtf_pc") << "an earlier target";
    // Shows first that -Werror does not disturb a crunch without findings.
    separate_run clean = crunch({"-Werror"});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.err, "");
    // Proves that a successful run replaces the earlier text. Without this, finding the same text
    // after the failed run would say little.
    ASSERT_NE(target(), "an earlier target");

    // Put back because the clean run has just overwritten it.
    std::ofstream(folder_ / "out/coupe.cvtf_pc") << "an earlier target";
    write_tables(replace_first(customization_, "<Price>2500</Price>", "<Prise>2500</Prise>"), variants_);
    separate_run failed = crunch({"-Werror"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(target(), "an earlier target");
    EXPECT_NE(failed.err.find("[-Wunknown-element]"), std::string::npos);
    EXPECT_NE(failed.out.find("crunch of 'coupe' failed.\n"), std::string::npos);
    // The failure has to come before the writing starts, not after it with the old file restored.
    EXPECT_EQ(failed.out.find("Writing out target"), std::string::npos);

    // A silenced class does not count (its name in any case, as every option); turned back on, it
    // does again.
    EXPECT_EQ(crunch({"-Werror", "-Wno-unknown-element"}).status, 0);
    separate_run upper = crunch({"-Werror", "-WNO-Unknown-Element"});
    EXPECT_EQ(upper.status, 0);
    EXPECT_EQ(upper.err, "");
    // The two options contradict each other and the later one decides, so their order in the list
    // matters.
    separate_run back_on = crunch({"-Werror", "-Wno-unknown-element", "-Wunknown-element"});
    EXPECT_EQ(back_on.status, 1);
    EXPECT_NE(back_on.err.find("'Prise'"), std::string::npos);
}

TEST_F(diagnostics, check_reads_and_reports_and_writes_nothing)
{
    // With the folder gone, its absence after the runs shows that nothing was written. The depfile
    // named below would have to go in there as well.
    fs::remove_all(folder_ / "out");
    separate_run clean = crunch({"-check", "-depfile", "out/coupe.d"});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.err, "");
    EXPECT_EQ(clean.out.find("Writing out target"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder_ / "out")); // not even the output folder

    // A warning alone passes the check; an error, or a warning with -Werror, fails it.
    write_tables(replace_first(customization_, "<Price>2500</Price>", "<Prise>2500</Prise>"), variants_);
    EXPECT_EQ(crunch({"-check"}).status, 0);
    EXPECT_EQ(crunch({"-check", "-Werror"}).status, 1);
    // Writes the original customization table again, so the misspelt element is gone and the
    // unknown slot is the finding left to fail the check.
    write_tables(customization_, replace_first(variants_, "<Slot>engine</Slot>", "<Slot>motor</Slot>"));
    separate_run error = crunch({"-check"});
    EXPECT_EQ(error.status, 1);
    EXPECT_NE(error.err.find("error: no slot 'motor'"), std::string::npos);
    // Checked once more after the runs with findings, since the first check covered just a clean
    // run.
    EXPECT_FALSE(fs::exists(folder_ / "out"));
}

TEST_F(diagnostics, json_and_sarif_go_to_the_diagnostics_file)
{
    write_tables(customization_, replace_first(variants_, "<Component>street_tune</Component>",
                                               "<Component>street_tuned</Component>"));
    // With a file named, the findings go there and standard error stays empty.
    separate_run json = crunch({"-diagnostics-format", "json", "-diagnostics-file", "findings.json"});
    EXPECT_EQ(json.err, "");
    // The end column is the one behind the last character: "street_tuned" starts at 70 and has 12
    // characters, so it ends at 82. The fix covers the same range as the finding.
    EXPECT_EQ(
        read_all(folder_ / "findings.json"),
        "[\n  {\"file\": \"v.xtbl\", \"line\": 78, \"column\": 70, \"end_line\": 78, \"end_column\": 82, "
        "\"severity\": \"error\", \"class\": \"unresolved-reference\", \"message\": \"no component "
        "'street_tuned' in slot 'engine'; did you mean 'street_tune'?\", \"notes\": [{\"file\": \"c.xtbl\", "
        "\"line\": 116, \"column\": 17, \"message\": \"slot 'engine' is here\"}], \"fix\": {\"line\": 78, "
        "\"column\": 70, \"end_line\": 78, \"end_column\": 82, \"replacement\": \"street_tune\", \"edits\": "
        "[{\"line\": 78, \"column\": 70, \"end_line\": 78, \"end_column\": 82, \"replacement\": "
        "\"street_tune\"}]}}\n]\n");

    // Without a file the report goes to standard error. The format name is given in capitals to
    // show that its case does not matter.
    separate_run sarif = crunch({"-diagnostics-format", "SARIF"});
    EXPECT_NE(sarif.err.find("\"version\": \"2.1.0\""), std::string::npos);
    EXPECT_NE(sarif.err.find("\"ruleId\": \"unresolved-reference\""), std::string::npos);
    EXPECT_NE(sarif.err.find("\"startLine\": 78, \"startColumn\": 70"), std::string::npos);

    // Renaming a misspelt element replaces the names in both of its tags: one replacement each.
    write_tables(replace_first(customization_, "<Price>2500</Price>", "<Prise>2500</Prise>"), variants_);
    separate_run rename = crunch({"-diagnostics-format", "sarif"});
    // The opening tag starts at column 15, so its name covers 16 to 21 with the end excluded. The
    // value takes 22 to 25 and "</" takes 26 and 27, which puts the second name at 28 to 33.
    EXPECT_NE(
        rename.err.find("\"replacements\": [{\"deletedRegion\": {\"startLine\": 41, \"startColumn\": 16, "
                        "\"endLine\": 41, \"endColumn\": 21}, \"insertedContent\": {\"text\": \"Price\"}}, "
                        "{\"deletedRegion\": {\"startLine\": 41, \"startColumn\": 28, \"endLine\": 41, "
                        "\"endColumn\": 33}, \"insertedContent\": {\"text\": \"Price\"}}]"),
        std::string::npos)
        << rename.err;
    // Restores valid tables, so the failure below can come from the diagnostics file alone.
    write_tables(customization_, variants_);

    // A diagnostics file that cannot be written fails the crunch before the target is written.
    fs::create_directories(folder_ / "findings.d");
    // Removes the target that earlier runs in this test have written. If one exists after the next
    // run, that run made it.
    fs::remove(folder_ / "out/coupe.cvtf_pc");
    // The path names a folder, so opening it for writing fails for any user. The crunch has no
    // findings at this point, and the file must be writable all the same.
    separate_run unwritable = crunch({"-diagnostics-file", "findings.d"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err,
              "molvar: error: could not write the diagnostics file 'findings.d': Is a directory\n");
    EXPECT_FALSE(fs::exists(folder_ / "out/coupe.cvtf_pc"));

    separate_run bad = crunch({"-diagnostics-format", "xml"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "molvar: error: -diagnostics-format 'xml': the formats are text, json and sarif\n");
    // An unknown format is refused before the crunch prints its first line.
    EXPECT_EQ(bad.out, "");
}

} // namespace
