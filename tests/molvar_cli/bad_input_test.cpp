// The tool against bad input: every case must end with exit 1, a message that names the file,
// no target written, and an earlier target left as it was.
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

// Written as the target before each run and compared byte for byte afterwards, so a run that
// truncates, replaces or removes the target shows up as a difference.
const std::string EARLIER = "an earlier target";

// Holds the scratch folder and the unmodified text of the two example tables. Both tests empty and
// refill the folder for each case, so no case sees the files or mode bits of the one before it,
// and the texts kept here are the source for every refill.
class bad_input : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time apart. Tests within one
        // process share the name, which is why the folder is removed before it is created.
        folder_ = fs::temp_directory_path() / ("molvar_bad_input_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "out");
        customization_ = read_all(fs::path(YLIB_TEST_SOURCE_ROOT) / "examples/coupe_customization.xtbl");
        variants_ = read_all(fs::path(YLIB_TEST_SOURCE_ROOT) / "examples/coupe_variants.xtbl");
        // The cases cut, index and search these texts, so an empty one would make them
        // meaningless. A fatal failure in SetUp keeps the test body from running, while TearDown
        // still cleans up.
        ASSERT_FALSE(customization_.empty());
        ASSERT_FALSE(variants_.empty());
    }

    void TearDown() override
    {
        // Adds the owner's bits to the folder itself, not to what is in it. That is enough for the
        // removal: deleting a file needs write permission on the folder that holds it, not on the
        // file.
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder_);
    }

    // Also handed to the runner with each run. The relative names in the arguments, such as "out/"
    // and "cust.xtbl", refer to entries in here.
    fs::path folder_;
    // The tables as the examples have them. Cases receive copies, and comparing a copy with these
    // members tells whether the file must be written again.
    std::string customization_;
    std::string variants_;
};

struct bad_case
{
    // Goes into the trace of a failing expectation and into the list of skipped cases, since one
    // test body runs the whole table.
    const char* what;
    // Prepares the folder; answers the file the message must name (relative to the folder).
    std::function<std::string(const fs::path&, std::string& customization, std::string& variants,
                              std::vector<std::string>& arguments)>
        prepare;
    // Left out by the cases that do not depend on mode bits. Where it is true, the runner is asked
    // to make the bits hold, and the case is skipped if that cannot be done.
    bool needs_unprivileged = false; // the system lets root read and write regardless of mode bits
};

// Works on its own copy and changes the first match at most. Without a match the text comes back
// as it was, and the caller then sees no difference from the original table.
std::string replace_first(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A slot of the customization table with count variant components.
std::string slot_with_components(int count, size_t display_length)
{
    // The components are named c0, c1 and so on, so they differ from each other within a slot. The
    // two parameters drive different limits: count the number of components in the slot,
    // display_length the bytes of text that each one carries.
    std::string slot = "<Slot><Name>bulk</Name><Components>";
    for (int i = 0; i < count; ++i)
    {
        slot += "<Component><Name>c" + std::to_string(i) + "</Name><DisplayName>" +
                std::string(display_length, 'd') +
                "</DisplayName><Properties><Variant_component><VID_list>1</VID_list></Variant_component>"
                "</Properties></Component>";
    }
    return slot + "</Components></Slot>";
}

const std::vector<bad_case>& cases()
{
    // Built once, on the first call. A case acts through the references it is given: it edits a
    // table's text, which the test then writes out, or it changes the folder or the arguments
    // directly.
    static const std::vector<bad_case> table = {
        {"empty file",
         [](const fs::path&, std::string& c, std::string&, std::vector<std::string>&)
         {
             // The cleared text differs from the original, so the test writes cust.xtbl again with
             // zero bytes.
             c.clear();
             return std::string("cust.xtbl");
         }},
        {"truncated XML",
         [](const fs::path&, std::string& c, std::string&, std::vector<std::string>&)
         {
             // Half of the document lacks the end of the root element, so it cannot be well-formed
             // wherever the cut falls.
             c.resize(c.size() / 2);
             return std::string("cust.xtbl");
         }},
        {"binary garbage",
         [](const fs::path&, std::string&, std::string& v, std::vector<std::string>&)
         {
             // The fixed seed gives the same 4096 bytes in each run, so a failure can be repeated.
             // The cast keeps the low eight bits of each number.
             std::mt19937 random(7);
             v.assign(4096, '\0');
             for (char& ch : v)
             {
                 ch = static_cast<char>(random());
             }
             return std::string("variants.xtbl");
         }},
        {"terminator byte inside the text",
         [](const fs::path&, std::string& c, std::string&, std::vector<std::string>&)
         {
             // The string keeps its full length with the zero byte inside it. Code that took the
             // text for a C string would see just the first third.
             c[c.size() / 3] = '\0';
             return std::string("cust.xtbl");
         }},
        {"65-deep nesting",
         [](const fs::path&, std::string& c, std::string&, std::vector<std::string>&)
         {
             std::string open, close;
             // The 63 nested elements sit inside root and Table, which makes 63 + 2 = 65 levels.
             for (int i = 0; i < 63; ++i)
             {
                 open += "<n>";
                 close += "</n>";
             }
             c = "<root><Table>" + open + close + "</Table></root>";
             return std::string("cust.xtbl");
         }},
        {"component without a property element",
         [](const fs::path&, std::string& c, std::string&, std::vector<std::string>&)
         {
             // Cuts the first Properties element out whole, tags included. The search for the end
             // tag starts at the opening one so that the two belong together, and 13 is the length
             // of "</Properties>".
             size_t start = c.find("<Properties>");
             size_t end = c.find("</Properties>", start);
             c.erase(start, end + 13 - start);
             return std::string("cust.xtbl");
         }},
        {"more components in a slot than its 8-bit count holds",
         [](const fs::path&, std::string& c, std::string&, std::vector<std::string>&)
         {
             // Eight bits count up to 255, so 256 is the smallest number that does not fit. The
             // short display names keep the table small, which leaves the count as the limit that
             // is hit.
             c = replace_first(c, "<Component_Slots>", "<Component_Slots>" + slot_with_components(256, 4));
             return std::string("cust.xtbl");
         }},
        {"a table that overflows the 1 MiB image",
         [](const fs::path&, std::string& c, std::string&, std::vector<std::string>&)
         {
             // Five slots of 250 components with 1000 characters each give 1,250,000 bytes of
             // display names alone, more than the 1,048,576 of the image. Each slot stays below
             // 256 components so that the count limit is not what stops the run.
             std::string slots;
             for (int i = 0; i < 5; ++i)
             {
                 slots += slot_with_components(250, 1000);
             }
             c = replace_first(c, "<Component_Slots>", "<Component_Slots>" + slots);
             return std::string("cust.xtbl");
         }},
        {"an unreadable file",
         [](const fs::path& folder, std::string&, std::string&, std::vector<std::string>&)
         {
             // Changes the file already on disk and leaves the text alone. The test therefore does
             // not write cust.xtbl again, which would fail for a user bound by the mode bits.
             fs::permissions(folder / "cust.xtbl", fs::perms::none);
             return std::string("cust.xtbl");
         },
         true},
        {"a folder given as a table",
         [](const fs::path& folder, std::string&, std::string&, std::vector<std::string>& arguments)
         {
             // Index 5 is the value after -cust_table in the argument list that the test builds.
             fs::create_directories(folder / "tables.d");
             arguments[5] = "tables.d";
             return std::string("tables.d");
         }},
        {"an output folder that cannot be written",
         [](const fs::path& folder, std::string&, std::string&, std::vector<std::string>& arguments)
         {
             // A regular file stands where the folder should be, so no path below it can be
             // created. This holds for root as well, and the case needs no mode bits.
             write_all(folder / "plainfile", "not a folder");
             arguments[1] = "plainfile/";
             return std::string("plainfile/coupe.cvtf_pc");
         }},
        {"a read-only existing target",
         [](const fs::path& folder, std::string&, std::string&, std::vector<std::string>&)
         {
             // The target gets mode 0440. The case does not ask for an unprivileged run, so the
             // tool is expected to refuse the target even where the system would let root write to
             // it.
             fs::permissions(folder / "out/coupe.cvtf_pc", fs::perms::owner_read | fs::perms::group_read);
             return std::string("out/coupe.cvtf_pc");
         }},
        {"a vehicle name whose file name exceeds 63 characters",
         [](const fs::path&, std::string&, std::string&, std::vector<std::string>& arguments)
         {
             // The 60 characters of the name and the 8 of ".cvtf_pc" make 68. The vehicle name
             // alone is returned because the message is searched for it as a substring.
             arguments[3] = std::string(60, 'v');
             return std::string(60, 'v');
         }},
    };
    return table;
}

TEST_F(bad_input, EveryCaseFailsCleanlyAndLeavesTheEarlierTarget)
{
    // Root passes every mode bit; those cases run without the capabilities that let it.
    const std::string unprivileged_skip = why_mode_bits_cannot_hold();
    // Skipped cases are collected here and reported after the loop, because skipping at once would
    // end the test and drop the cases that follow.
    std::string skipped;
    for (const bad_case& c : cases())
    {
        SCOPED_TRACE(c.what);
        if (c.needs_unprivileged && !unprivileged_skip.empty())
        {
            skipped += std::string(skipped.empty() ? "" : ", ") + "'" + c.what + "'";
            continue;
        }
        // Removes what the previous case left, including changed modes and extra folders.
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "out");
        write_all(folder_ / "out/coupe.cvtf_pc", EARLIER);
        std::string customization = customization_;
        std::string variants = variants_;
        std::vector<std::string> arguments = {"-working_dir", "out/",      "-vehicle",       "coupe",
                                              "-cust_table",  "cust.xtbl", "-variant_table", "variants.xtbl"};
        // Both tables are on disk before the case prepares anything, because a case may change the
        // mode of a file that has to exist by then.
        write_all(folder_ / "cust.xtbl", customization);
        write_all(folder_ / "variants.xtbl", variants);
        std::string named = c.prepare(folder_, customization, variants, arguments);
        // Writes a table again just when its text was changed. An unconditional write would
        // collide with the case that has taken all permissions from cust.xtbl.
        if (customization != customization_)
        {
            write_all(folder_ / "cust.xtbl", customization);
        }
        if (variants != variants_)
        {
            write_all(folder_ / "variants.xtbl", variants);
        }

        run_setup setup;
        // Set per case, so the other cases run with the rights of the test process as they are.
        setup.mode_bits_hold = c.needs_unprivileged;
        tool_run run = run_tool_with(YLIB_TOOL_MOLVAR, arguments, folder_, setup);
        EXPECT_EQ(run.status, 1) << run.output;
        // A substring search: the name may stand anywhere in the output, and the wording around it
        // is left open.
        EXPECT_NE(run.output.find(named), std::string::npos) << "the output must name " << named << ":\n"
                                                             << run.output;
        EXPECT_EQ(read_all(folder_ / "out/coupe.cvtf_pc"), EARLIER) << run.output;
        // Searches the whole folder, not just out/, so a target written under another name or in
        // another place is counted too. The earlier target accounts for the one that is expected.
        size_t targets = 0;
        for (const auto& entry : fs::recursive_directory_iterator(folder_))
        {
            targets += entry.path().extension() == ".cvtf_pc" ? 1 : 0;
        }
        EXPECT_EQ(targets, 1u) << "only the earlier target may exist";
    }
    // Reached after all other cases have run. A test with failed expectations still counts as
    // failed when it is then skipped, so this hides nothing.
    if (!skipped.empty())
    {
        GTEST_SKIP() << skipped << " not checked: " << unprivileged_skip;
    }
}

// Files that are no regular file of sane size, wherever the tool reads one: a table, the
// registry file, the project configuration. Each is refused with a message that names it and
// what it is; nothing is read from it, nothing waits on it (a run that hangs is killed at the
// runner's deadline and fails).
struct hostile_case
{
    // Printed with a failing expectation to tell which row of the table was running.
    const char* what;
    // Prepares the folder, the arguments and the environment; answers the file the message names.
    std::function<std::string(const fs::path&, std::vector<std::string>& arguments, run_setup& setup)>
        prepare;
    // Each "%s" is replaced by the name that prepare returns, and the result must be followed by a
    // line break in the output.
    const char* message; // the line that names it, "%s" standing for its name
};

// The folder is also the project folder of a registry file beside it.
void name_project(const fs::path& folder, run_setup& setup, const std::string& config_file)
{
    // The folder is written with a slash at its end and the configuration by its bare name.
    // Joined, they give the full path that the cases return as the expected name.
    write_all(folder / "registry.reg", "Windows Registry Editor Version 5.00\n\n"
                                       "[HKEY_LOCAL_MACHINE\\Software\\Korvane\\Mirexa]\n"
                                       "\"Working_dir\"=\"" +
                                           folder.string() + "/\"\n\"Config_file\"=\"" + config_file +
                                           "\"\n");
    // The test has already added an entry for this variable that points to a missing file. This
    // one comes after it in the list, and the cases rely on the later entry taking effect.
    setup.environment.push_back({"YLIB_REGISTRY_FILE", (folder / "registry.reg").string()});
}

void make_sparse(const fs::path& path, uintmax_t size)
{
    // The file must exist before it can be resized. Growing it adds zero bytes, which take up no
    // disk space on file systems that support holes.
    write_all(path, "");
    fs::resize_file(path, size);
}

// Plain text for the test's own replacement loop, never passed to a printf function. Pipes and
// devices share the message, while a folder has its own where one is expected below.
const char* const TABLE_NOT_REGULAR = "File \"%s\" is not a regular file (a device, pipe or socket).";
const char* const REGISTRY_NOT_REGULAR =
    "Registry file '%s' is not a regular file (a device, pipe or socket).";
const char* const CONFIGURATION_NOT_REGULAR =
    "Project configuration file '%s' is not a regular file (a device, pipe or socket).";

const std::vector<hostile_case>& hostile_cases()
{
    // Unlike the first table, these cases never edit the text of a table. They put special files
    // in place and point an argument or an environment entry at them.
    static const std::vector<hostile_case> table = {
        {"a named pipe as a table",
         [](const fs::path& folder, std::vector<std::string>& arguments, run_setup&)
         {
             ::mkfifo((folder / "pipe.xtbl").c_str(), 0600);
             // Nothing opens this pipe for writing, so an ordinary blocking open for reading would
             // wait until the deadline.
             arguments[5] = "pipe.xtbl";
             return std::string("pipe.xtbl");
         },
         TABLE_NOT_REGULAR},
        {"a device as a table",
         [](const fs::path&, std::vector<std::string>& arguments, run_setup&)
         {
             // Index 7 is the value after -variant_table. The device never reaches an end, so a
             // reader that goes on to the end of the file would not finish.
             arguments[7] = "/dev/zero";
             return std::string("/dev/zero");
         },
         TABLE_NOT_REGULAR},
        {"a device as the registry file",
         [](const fs::path&, std::vector<std::string>&, run_setup& setup)
         {
             // Added behind the test's default entry, as name_project does. The message must show
             // the path just as the variable gives it.
             setup.environment.push_back({"YLIB_REGISTRY_FILE", "/dev/zero"});
             return std::string("/dev/zero");
         },
         REGISTRY_NOT_REGULAR},
        {"a named pipe as the registry file",
         [](const fs::path& folder, std::vector<std::string>&, run_setup& setup)
         {
             ::mkfifo((folder / "registry.reg").c_str(), 0600);
             // The variable holds an absolute path, so the full path is returned here and not the
             // bare name, unlike the pipe given as a table.
             setup.environment.push_back({"YLIB_REGISTRY_FILE", (folder / "registry.reg").string()});
             return (folder / "registry.reg").string();
         },
         REGISTRY_NOT_REGULAR},
        {"a folder as the registry file",
         [](const fs::path& folder, std::vector<std::string>&, run_setup& setup)
         {
             // The scratch folder itself serves as the registry path, so nothing extra has to be
             // created.
             setup.environment.push_back({"YLIB_REGISTRY_FILE", folder.string()});
             return folder.string();
         },
         "Registry file '%s' is a folder, not a file."},
        {"a registry file of 65 MiB",
         [](const fs::path& folder, std::vector<std::string>&, run_setup& setup)
         {
             // 65 shifted left by 20 is 68,157,440 bytes. The size alone must lead to the refusal,
             // and the content is all zeros.
             make_sparse(folder / "huge.reg", 65u << 20);
             setup.environment.push_back({"YLIB_REGISTRY_FILE", (folder / "huge.reg").string()});
             return (folder / "huge.reg").string();
         },
         "Registry file '%s' is too large."},
        {"a named pipe as the project configuration",
         [](const fs::path& folder, std::vector<std::string>&, run_setup& setup)
         {
             ::mkfifo((folder / "mirexa.xml").c_str(), 0600);
             // The registry file is a regular one here, so the run gets past it and meets the pipe
             // when it turns to the configuration.
             name_project(folder, setup, "mirexa.xml");
             return (folder / "mirexa.xml").string();
         },
         CONFIGURATION_NOT_REGULAR},
        {"a folder as the project configuration",
         [](const fs::path& folder, std::vector<std::string>&, run_setup& setup)
         {
             fs::create_directories(folder / "mirexa.d");
             name_project(folder, setup, "mirexa.d");
             return (folder / "mirexa.d").string();
         },
         "Project configuration file '%s' is a folder, not a file."},
        {"a project configuration of 2 MiB",
         [](const fs::path& folder, std::vector<std::string>&, run_setup& setup)
         {
             // 2 shifted left by 20 is 2,097,152 bytes, far less than the registry case needs: the
             // two kinds of file have separate size cases.
             make_sparse(folder / "mirexa.xml", 2u << 20);
             name_project(folder, setup, "mirexa.xml");
             return (folder / "mirexa.xml").string();
         },
         "Project configuration file '%s' is too large."},
        // A configuration that is there but does not parse may hold a depot root: the run stops
        // rather than write the target without its checkout.
        {"a project configuration with an unclosed element",
         [](const fs::path& folder, std::vector<std::string>&, run_setup& setup)
         {
             write_all(folder / "mirexa.xml",
                       "<studio>\n<project>\n<depot>//depot/game\n</project></studio>\n");
             name_project(folder, setup, "mirexa.xml");
             return (folder / "mirexa.xml").string();
         },
         "Could not parse project configuration file '%s'.\n%s (line 4): Malformed XML close tag ('project') "
         "(doesn't match \"depot\")!"},
        {"an empty project configuration",
         [](const fs::path& folder, std::vector<std::string>&, run_setup& setup)
         {
             // The file exists but is empty, which must count as a parse failure and not as a
             // missing configuration. The expected message names the file twice.
             write_all(folder / "mirexa.xml", "");
             name_project(folder, setup, "mirexa.xml");
             return (folder / "mirexa.xml").string();
         },
         "Could not parse project configuration file '%s'.\nFile %s is 0 bytes!"},
    };
    return table;
}

TEST_F(bad_input, FilesThatAreNoRegularFileOfSaneSizeAreRefusedByName)
{
    for (const hostile_case& c : hostile_cases())
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "out");
        write_all(folder_ / "out/coupe.cvtf_pc", EARLIER);
        write_all(folder_ / "cust.xtbl", customization_);
        write_all(folder_ / "variants.xtbl", variants_);
        std::vector<std::string> arguments = {"-working_dir", "out/",      "-vehicle",       "coupe",
                                              "-cust_table",  "cust.xtbl", "-variant_table", "variants.xtbl"};
        run_setup setup;
        // Points at a file that is never created, so a registry file set up on the machine has no
        // influence. Cases that need one add their own entry afterwards.
        setup.environment.push_back({"YLIB_REGISTRY_FILE", (folder_ / "no_registry.reg").string()});
        // Bounds a run that blocks on a pipe or reads a device without end. Such a run then fails
        // the case and does not hang the test.
        setup.deadline_seconds = 20;
        std::string named = c.prepare(folder_, arguments, setup);

        tool_run run = run_tool_with(YLIB_TOOL_MOLVAR, arguments, folder_, setup);
        EXPECT_EQ(run.status, 1) << run.output;
        std::string line = c.message;
        // Continues the search behind the inserted name, so a "%s" that happened to be part of the
        // name would not be replaced again. Messages with two placeholders go round twice.
        for (size_t at = line.find("%s"); at != std::string::npos; at = line.find("%s", at + named.size()))
        {
            line.replace(at, 2, named);
        }
        // The line break after the text makes sure that the message ends there and has nothing
        // appended.
        EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << "the output must say: " << line << "\n"
                                                                   << run.output;
        EXPECT_EQ(read_all(folder_ / "out/coupe.cvtf_pc"), EARLIER) << run.output;
    }
}

} // namespace
