// molvar-inspect as a reviewer runs it: targets that molvar made from the example tables and
// from edited copies of them, compared with --diff; and the answers to help, version, unknown
// options and files that are not targets.
#include "molvar_cli/tool_runner.h"
#include "ylib_version.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

// Gives each test a temporary folder in which both tools run, so file arguments are relative to
// it. crunch turns table texts into a target, inspect reads targets, and the tests compare exit
// status and output: with --diff 0 means equal, 1 different and 2 unreadable.
class inspect_command : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X in place with a unique ending, so it needs a writable
        // string, and folder_ is set after the call.
        std::string pattern = (fs::temp_directory_path() / "molvar_inspect_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        const fs::path examples = fs::path(YLIB_TEST_SOURCE_ROOT) / "examples";
        customization_ = read_all(examples / "coupe_customization.xtbl");
        variants_ = read_all(examples / "coupe_variants.xtbl");
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Crunches the tables into <name>/coupe.cvtf_pc and answers that path.
    std::string crunch(const std::string& name, const std::string& customization, const std::string& variants)
    {
        // The table files are overwritten by each call, while the target goes to a folder of its
        // own; two crunches under different names can therefore be compared afterwards.
        write_all(folder_ / "cust.xtbl", customization);
        write_all(folder_ / "variants.xtbl", variants);
        tool_run run = run_tool(YLIB_TOOL_MOLVAR,
                                {"-working_dir", name + "/", "-vehicle", "coupe", "-cust_table", "cust.xtbl",
                                 "-variant_table", "variants.xtbl"},
                                folder_);
        // EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that answers a string.
        EXPECT_EQ(run.status, 0) << run.output;
        return name + "/coupe.cvtf_pc";
    }

    tool_run inspect(const std::vector<std::string>& arguments)
    {
        return run_tool(YLIB_TOOL_MOLVAR_INSPECT, arguments, folder_);
    }

    fs::path folder_;
    // The example tables as read from the source tree; tests edit copies, so the original text
    // stays at hand.
    std::string customization_;
    std::string variants_;
};

// Replaces the first match only. A text that is not there fails the test, so an edit that no
// longer fits the example tables cannot pass silently as no change.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST_F(inspect_command, diff_of_targets_of_the_same_tables_is_empty_with_exit_0)
{
    // Separate runs into separate folders: an empty diff also shows that crunching repeats itself,
    // as far as the comparison looks.
    std::string first = crunch("a", customization_, variants_);
    std::string second = crunch("b", customization_, variants_);
    tool_run run = inspect({"--diff", first, second});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
}

// One edit per kind of change a table sees; each must show as its own line under the record's
// path, whatever else moved in the file.
TEST_F(inspect_command, diff_names_each_changed_record_by_its_path)
{
    std::string before = crunch("a", customization_, variants_);
    // Each edit builds on the result of the last. The one for "flames" reuses the Component tag
    // already open in front of it: the new component closes that tag and opens another one for
    // flames.
    std::string customization = replaced(customization_, "<Price>800</Price>", "<Price>900</Price>");
    customization = replaced(customization, "<DisplayName>Convertible</DisplayName>",
                             "<DisplayName>Cabrio</DisplayName>");
    // A new first component of the "decals" slot: every later record of the file moves.
    customization = replaced(customization, "<Name>flames</Name>",
                             "<Name>stripes</Name><DisplayName>Stripes</DisplayName><Properties>"
                             "<Variant_component><VID_list>9</VID_list></Variant_component></Properties>"
                             "</Component><Component><Name>flames</Name>");
    std::string variants = replaced(variants_, "<Siren>1</Siren>", "");
    variants = replaced(variants, "<Display_Name>Police Coupe</Display_Name>",
                        "<Display_Name>Patrol Coupe</Display_Name>");
    std::string after = crunch("b", customization, variants);

    tool_run run = inspect({"--diff", before, after});
    EXPECT_EQ(run.status, 1) << run.output;
    // Looked for one by one, so their order is free. The Convertible line carries the old name in
    // its path although the name changed, so the record was still matched with its counterpart.
    for (const char* line : {
             "slot \"wheels\" / component \"Sport Rims\": price: 800 -> 900\n",
             "slot \"chassis\" / component \"Convertible\": display_name: \"Convertible\" -> \"Cabrio\"\n",
             "slot \"decals\": component_count: 2 -> 3\n",
             "slot \"decals\" / component \"Stripes\": added\n",
             "variant \"coupe_police\": flags: VARIANT_SIREN -> 0\n",
             "variant \"coupe_police\": display_name: \"Police Coupe\" -> \"Patrol Coupe\"\n",
         })
    {
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "in:\n" << run.output;
    }
    // The moved records are not reported: positions and offsets are not compared, references
    // by the record they designate.
    EXPECT_EQ(run.output.find("\"flames\""), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("position"), std::string::npos) << run.output;

    tool_run back = inspect({"--diff", after, before});
    EXPECT_EQ(back.status, 1);
    EXPECT_NE(back.output.find("slot \"decals\" / component \"Stripes\": removed\n"), std::string::npos)
        << back.output;
}

TEST_F(inspect_command, diff_of_an_unreadable_or_corrupt_file_exits_2_naming_it)
{
    std::string good = crunch("a", customization_, variants_);
    // Just the four magic bytes of a little-endian target, with nothing after them.
    write_all(folder_ / "short.cvtf_pc", "ftvc");
    fs::create_directories(folder_ / "folder.cvtf_pc");
    for (const char* bad : {"missing.cvtf_pc", "short.cvtf_pc", "folder.cvtf_pc"})
    {
        // The bad file is tried on both sides, and the message must name it wherever it stands.
        for (bool bad_first : {true, false})
        {
            tool_run run = bad_first ? inspect({"--diff", bad, good}) : inspect({"--diff", good, bad});
            EXPECT_EQ(run.status, 2) << bad << ": " << run.output;
            EXPECT_NE(run.output.find(std::string("'") + bad + "'"), std::string::npos) << run.output;
        }
    }
}

TEST_F(inspect_command, json_names_the_record_a_reference_designates_and_flags_by_name)
{
    std::string target = crunch("a", customization_, variants_);
    tool_run run = inspect({"--json", target});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string& json = run.output;
    for (const char* expected : {
             "\"flags\": [\"COMPONENT_BUYABLE\", \"COMPONENT_NO_BACKSEAT_PASSENGERS\"]",
             "\"flags\": []",
         })
    {
        EXPECT_NE(json.find(expected), std::string::npos) << expected;
    }
    // The stock body requires the sport rims: the reference names them, and its position is the
    // one the named record has.
    size_t required =
        json.find("\"path\": \"slot \\\"chassis\\\" / component \\\"Stock Body\\\" / required #0\"");
    ASSERT_NE(required, std::string::npos);
    // Both searches start at the Stock Body reference, so they find the first such fields behind
    // it.
    size_t reference = json.find("\"component\": ", required);
    size_t named =
        json.find("\"component_path\": \"slot \\\"wheels\\\" / component \\\"Sport Rims\\\"\"", required);
    ASSERT_NE(reference, std::string::npos);
    // The first closing brace behind the path must come after component_path, so the two lie in
    // one object. A failed search gives npos, which no brace position exceeds, so it fails here
    // too.
    EXPECT_EQ(json.find("}", required) > named, true) << "the path belongs to the same reference";
    // 13 is the length of the key with its colon and space; the number runs up to the comma.
    std::string position = json.substr(reference + 13, json.find(',', reference) - reference - 13);
    // The quote before path keeps component_path from matching.
    size_t record = json.find("\"path\": \"slot \\\"wheels\\\" / component \\\"Sport Rims\\\"\"");
    ASSERT_NE(record, std::string::npos);
    // The position is written ahead of the path, hence the backward search. The comma compared
    // with it keeps 76 from matching 768.
    size_t record_position = json.rfind("\"position\": ", record);
    EXPECT_EQ(json.substr(record_position + 12, position.size() + 1), position + ",") << position;
    EXPECT_EQ(json.find("\"flags\": \"0\""), std::string::npos);
}

// Texts of a target reach a terminal: control bytes and line feeds are escaped, '"' inside a
// quoted text too; the text form names what a reference designates and what text a checksum
// stands for, where the file holds it.
TEST_F(inspect_command, text_form_escapes_texts_and_names_references_and_checksums)
{
    // Holds quotes, an escape byte, a line feed and a bell; the hexadecimal escape ends at the
    // bracket, and \a is followed by the word bell.
    const std::string hostile = "Sport \"R\"\x1b[31m two\nlines\abell";
    std::string before = crunch("a", customization_, variants_);
    std::string after = crunch("b",
                               replaced(customization_, "<DisplayName>Sport Rims</DisplayName>",
                                        "<DisplayName>" + hostile + "</DisplayName>"),
                               replaced(variants_, "<Name>coupe_police</Name>", "<Name>coupe_patrol</Name>"));
    const std::string shown = "\"Sport \\\"R\\\"\\x1b[31m two\\nlines\\abell\"";
    const std::string path = "slot \"wheels\" / component " + shown;

    tool_run text = inspect({after});
    ASSERT_EQ(text.status, 0) << text.output;
    // The leading line feed and spaces pin the field to the start of its line and to its depth in
    // the tree.
    for (const std::string& line : {
             "\n              display_name: " + shown + "\n",
             " (" + path + ")\n",
             std::string("\n          name: \"coupe_patrol\"\n"),
         })
    {
        EXPECT_NE(text.output.find(line), std::string::npos) << line << "in:\n" << text.output;
    }
    EXPECT_NE(text.output.find(" (\"coupe_patrol\")\n"), std::string::npos) << "the variant's name checksum";
    // The line feed is left out, as the output's own lines end in it; the escaped text above
    // covers it.
    for (char raw : {'\x1b', '\a'})
    {
        EXPECT_EQ(text.output.find(raw), std::string::npos) << static_cast<int>(raw);
    }

    // The component keeps its identity when its display name changes, but a variant with a new
    // name counts as one removed and one added.
    tool_run diff = inspect({"--diff", before, after});
    EXPECT_EQ(diff.status, 1);
    for (const std::string& line : {
             "slot \"wheels\" / component \"Sport Rims\": display_name: \"Sport Rims\" -> " + shown + "\n",
             std::string("variant \"coupe_police\": removed\n"),
             std::string("variant \"coupe_patrol\": added\n"),
         })
    {
        EXPECT_NE(diff.output.find(line), std::string::npos) << line << "in:\n" << diff.output;
    }
    EXPECT_EQ(diff.output.find('\x1b'), std::string::npos) << diff.output;
}

TEST_F(inspect_command, files_that_are_not_regular_are_refused_without_reading_them)
{
    // Opening a pipe for reading waits for a writer, and /dev/zero never ends, so the type has to
    // be checked first.
    ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
    fs::create_directories(folder_ / "folder");
    const struct
    {
        const char* file;
        const char* problem;
    } cases[] = {
        {"/dev/zero", "is not a regular file (a device, pipe or socket)"},
        {"pipe", "is not a regular file (a device, pipe or socket)"}, // reading would wait for a writer
        {"folder", "is a folder, not a file"},
        {"missing", "does not exist"},
    };
    for (const auto& c : cases)
    {
        tool_run run = inspect({c.file});
        // Status 1 here, not the 2 of --diff, where 1 already means a difference.
        EXPECT_EQ(run.status, 1) << c.file;
        EXPECT_EQ(run.output,
                  std::string("molvar-inspect: cannot read '") + c.file + "': " + c.problem + "\n");
    }
}

TEST_F(inspect_command, help_version_and_usage_errors)
{
    tool_run help = inspect({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind from 0 can match only at the start, so this asks for a prefix.
    EXPECT_EQ(help.output.rfind("Usage: molvar-inspect [--json] FILE.cvtf_pc\n", 0), 0u) << help.output;
    // The line feed and two spaces ask for an option at the start of its own line.
    for (const char* option : {"\n  --json ", "\n  --diff ", "\n  --version ", "\n  -h, --help "})
    {
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(inspect({"-h"}).output, help.output);

    tool_run version = inspect({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("molvar-inspect ") + YLIB_VERSION + "\n");

    const struct
    {
        std::vector<std::string> arguments;
        const char* message;
    } usage_errors[] = {
        {{"--jsn", "a.cvtf_pc"}, "molvar-inspect: unknown option '--jsn'\n"},
        {{}, "molvar-inspect: no target file given\n"},
        {{"a", "b"}, "molvar-inspect: one target file at a time\n"},
        {{"--diff", "a"}, "molvar-inspect: --diff compares two target files\n"},
    };
    for (const auto& c : usage_errors)
    {
        tool_run run = inspect(c.arguments);
        EXPECT_EQ(run.status, 2) << c.message;
        // Only the start is compared, so more text may follow the message.
        EXPECT_EQ(run.output.rfind(c.message, 0), 0u) << run.output;
    }
}

} // namespace
