/*
 * Runs small script files through the console and checks which lines are carried out, in what
 * order, and what is printed about the others. The fixture registers a command that appends its
 * argument to a global string, while console text gathers in the base class, so a test compares
 * two strings. The helper that runs a script clears both first; tests that call the console
 * directly clear the global themselves where they need a fresh start.
 */
#include "console_fixture.h"

#include "cfile/cfile.h"
#include "console/console_args.h"
#include "console/console_script.h"

#include <string>

namespace
{

std::string Ran;

// Records its argument as typed, so a test sees which script lines ran and in what order.
void record_line()
{
    if (console_next_arg(CONSOLE_ARG_ANY) && (Console_arg_type & CONSOLE_ARG_NONE) == 0)
    {
        Ran += Console_arg_typed;
        Ran += " ";
    }
}

class script_test : public console_test
{
protected:
    void SetUp() override
    {
        console_test::SetUp();
        // The base class has started the library by now, and its TearDown takes record_ out before
        // the test object holding it is destroyed.
        ASSERT_TRUE(add(record_, "zz_ran", nullptr, record_line));
        Ran.clear();
    }

    std::string run_script(const std::string& text)
    {
        scratch_dir::write("case.txt", text);
        output_.clear();
        Ran.clear();
        // The name goes in without its extension, which the console fills in.
        EXPECT_TRUE(console_run_script("case"));
        return Ran;
    }

    console_command record_{};
    scratch_dir dir_;
};

TEST_F(script_test, platform_and_configuration_blocks_and_comments)
{
    // The results hold for a release build on PC. In the ps3 case ##END closes only the platform
    // block, so c runs under #RELEASE; lower-case #end closes nothing; and a comment closed on its
    // own line stays open until the next line with a closing mark.
    const struct
    {
        const char* script;
        const char* ran;
    } cases[] = {
        {"zz_ran a\n#DEBUG\nzz_ran b\n#END\nzz_ran c\n", "a c "},
        {"#RELEASE\nzz_ran b\n#END\n", "b "},
        {"##XBOX2\nzz_ran b\n##END\nzz_ran c\n", "c "},
        {"##PC\nzz_ran b\n##END\n", "b "},
        {"## ps3\n#RELEASE\nzz_ran b\n##END\nzz_ran c\n#END\nzz_ran d\n", "c d "},
        {"#debug_release\nzz_ran b\n#end\nzz_ran c\n#END\nzz_ran d\n", "d "},
        {"##PC\n#DEBUG\nzz_ran b\n#END\nzz_ran c\n##END\n", "c "},
        {"// zz_ran a\nzz_ran b // trailing\n", "b "},
        {"/* zz_ran a\nzz_ran b\nzz_ran c */\nzz_ran d\n", "d "},
        {"/* one line */\nzz_ran a\n*/\nzz_ran b\n", "b "},
        {"zz_ran a */\n", "a "},
        {"  \tzz_ran   a \t\r\n\r\n\n   \nzz_ran b", "a b "},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(run_script(c.script), c.ran) << c.script;
    }
}

TEST_F(script_test, a_failing_line_prints_both_counters_and_the_script_goes_on)
{
    run_script("// header\nzz_ran a\n\nno_such\n#DEBUG\nzz_ran skipped\n#END\nzz_ran b\n  42  \n");
    EXPECT_EQ(Ran, "a b ");
    EXPECT_NE(output_.find("Unknown command 'no_such'\nError processing script line 2 (4): 'no_such'\n"),
              std::string::npos)
        << output_;
    EXPECT_NE(output_.find("Invalid keyword '42'\nError processing script line 4 (9): '42'\n"),
              std::string::npos)
        << output_;
}

TEST_F(script_test, script_text_is_never_used_as_a_format)
{
    // '%' is a token by itself, so zz_ran sees just that, while the report quotes the whole line
    // unchanged.
    run_script("%s%s%n\nzz_ran %s%n%x\nsearch %s%s%n\n");
    EXPECT_EQ(Ran, "% ");
    EXPECT_NE(output_.find("Invalid keyword '%'\nError processing script line 1 (1): '%s%s%n'\n"),
              std::string::npos)
        << output_;
    EXPECT_NE(output_.find("Error processing script line 3 (3): 'search %s%s%n'\n"), std::string::npos)
        << output_;
}

TEST_F(script_test, a_line_of_256_characters_ends_the_script)
{
    // The count runs on across scripts, so it is compared with its value before.
    unsigned errors = console_script_error_count();
    // "zz_ran " is 7 characters: with 249 more the line has 256 and ends the script, with 248 it
    // has 255 and runs.
    run_script("zz_ran a\n\nzz_ran " + std::string(249, 'x') + "\nzz_ran c\n");
    EXPECT_EQ(Ran, "a ");
    EXPECT_EQ(output_, "Script line 3 is 256 characters or longer; the script ends there\n");
    EXPECT_EQ(console_script_error_count(), errors + 1);
    run_script("zz_ran a\nzz_ran " + std::string(248, 'x') + "\nzz_ran c\n");
    EXPECT_EQ(Ran, "a " + std::string(248, 'x') + " c ");
    EXPECT_EQ(output_, "");
    EXPECT_EQ(console_script_error_count(), errors + 1);
}

TEST_F(script_test, the_script_command_tries_txt_then_script)
{
    scratch_dir::write("Setup.txt", "zz_ran from_txt\n");
    scratch_dir::write("Setup.script", "zz_ran from_script\n");
    scratch_dir::write("Other.script", "zz_ran other\n");
    // The extension given is dropped: Setup.txt runs, and .script is tried when there is no .txt.
    EXPECT_EQ(run("script Setup.cfg"), "");
    EXPECT_EQ(Ran, "from_txt ");
    Ran.clear();
    EXPECT_EQ(run("script \"Other\""), "");
    EXPECT_EQ(Ran, "other ");
    EXPECT_EQ(run("script missing.txt"),
              "Couldn't find script file 'missing.script'\n This could mean that you're looking for a "
              "filenames/extensions that are not \"legal\"\n");
    EXPECT_EQ(run("script"), "Usage: script <scriptfilename>\n");
    EXPECT_EQ(run("help script"), "Usage: script <scriptfilename>\n");
}

TEST_F(script_test, scripts_run_scripts_but_not_without_end)
{
    scratch_dir::write("inner.txt", "zz_ran inner\n");
    scratch_dir::write("self.txt", "zz_ran self\nscript self\n");
    EXPECT_EQ(run_script("zz_ran before\nscript inner\nzz_ran after\n"), "before inner after ");
    Ran.clear();
    EXPECT_TRUE(console_run_script("self"));
    std::string expected;
    // One pass per permitted level, the outermost included; the call beyond is refused with a
    // message.
    for (int i = 0; i < CONSOLE_SCRIPT_MAX_DEPTH; ++i)
    {
        expected += "self ";
    }
    EXPECT_EQ(Ran, expected);
    EXPECT_NE(output_.find("Scripts nested too deep, not running 'self'\n"), std::string::npos);
}

// While the file layer refuses synchronous opens (a fatal misuse), commands and scripts still
// read and write their files, and the lock is back afterwards.
TEST_F(script_test, commands_and_scripts_work_while_synchronous_access_is_locked)
{
    scratch_dir::write("locked.txt", "zz_ran locked\nprint_to_file\n");
    cf_set_sync_access_locked(true);
    EXPECT_EQ(run("script locked"), "");
    EXPECT_TRUE(cf_sync_access_locked());
    EXPECT_TRUE(console_run_script("locked"));
    // Taken before the unlock, so that the check sees what the script left behind.
    bool still_locked = cf_sync_access_locked();
    cf_set_sync_access_locked(false);
    EXPECT_TRUE(still_locked);
    EXPECT_EQ(Ran, "locked locked ");
    EXPECT_NE(scratch_dir::read("console_commands.txt").find("zz_ran\n"), std::string::npos);
}

} // namespace
