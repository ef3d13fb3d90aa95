/*
 * Drives the console from text to result: first the splitter that turns a line into typed tokens,
 * then the dispatcher that finds a command, sets its mode and runs it. The splitter reports
 * through globals such as Console_arg, Console_arg_type and Console_rest, which each
 * console_next_arg call replaces, so they must be read before the next call. Dispatcher tests go
 * through run, which returns the captured text and the result code. Commands registered here are
 * plain functions without parameters, so they report back through file-level variables.
 */
#include "console_fixture.h"

#include "console/console_args.h"
#include "console/console_window.h"

#include <cstring>
#include <string>

namespace
{

using dispatcher_test = console_test;

// Expected state after one token: arg is the lower-cased form, or the untouched inside of a quoted
// text, while typed keeps the spelling and the quotes. int_value counts only where the flags
// include an integer.
struct token_case
{
    const char* line;
    uint32_t flags;
    const char* arg;
    const char* typed;
    int32_t int_value;
    const char* rest;
};

TEST_F(dispatcher_test, classifies_each_kind_of_token)
{
    constexpr uint32_t TEXT = CONSOLE_ARG_TEXT, INT = CONSOLE_ARG_INT, FLOAT = CONSOLE_ARG_FLOAT,
                       HEX = CONSOLE_ARG_HEX, T = CONSOLE_ARG_TRUE, F = CONSOLE_ARG_FALSE;
    // One token can carry several flags, so a command may ask for whichever it wants: "12" is a
    // float, an integer and true at once. A sign is a token by itself, leaving the digits in the
    // rest. 0xffffffff fills all 32 bits and so reads as -1, and a single non-hex character, as in
    // "0x1g", leaves plain text.
    const token_case cases[] = {
        {"", CONSOLE_ARG_NONE, "", "", 0, ""},
        {" \t ", CONSOLE_ARG_NONE, "", "", 0, ""},
        {"  Hello World", TEXT, "hello", "Hello", 0, " World"},
        {"12 x", FLOAT | INT | T, "12", "12", 12, " x"},
        {"0", FLOAT | INT | F, "0", "0", 0, ""},
        {"1.5", FLOAT, "1.5", "1.5", 0, ""},
        {"0x1F", TEXT | INT | HEX | T, "0x1f", "0x1F", 31, ""},
        {"0xffffffff", TEXT | INT | HEX | T, "0xffffffff", "0xffffffff", -1, ""},
        {"0x0", TEXT | INT | HEX | F, "0x0", "0x0", 0, ""},
        {"0x", TEXT, "0x", "0x", 0, ""},
        {"0x1g", TEXT, "0x1g", "0x1g", 0, ""},
        {"ON", TEXT | T, "on", "ON", 0, ""},
        {"true", TEXT | T, "true", "true", 0, ""},
        {"Off", TEXT | F, "off", "Off", 0, ""},
        {"false", TEXT | F, "false", "false", 0, ""},
        {"\"Mixed Case\" tail", TEXT, "Mixed Case", "\"Mixed Case\"", 0, " tail"},
        {"\"open to the end", TEXT, "open to the end", "\"open to the end", 0, ""},
        {"data\\Tables/car.txt", TEXT, "data\\tables/car.txt", "data\\Tables/car.txt", 0, ""},
        {"+1", CONSOLE_ARG_PLUS, "+", "+", 0, "1"},
        {"-1", CONSOLE_ARG_MINUS, "-", "-", 0, "1"},
        {",x", CONSOLE_ARG_COMMA, ",", ",", 0, "x"},
        {"?name", 0, "?", "?", 0, "name"},
        {"%s%n", 0, "%", "%", 0, "s%n"},
    };
    for (const token_case& c : cases)
    {
        console_args_begin(c.line);
        // Asking for any type succeeds even on an empty line; the type then says that there was no
        // token.
        ASSERT_TRUE(console_next_arg(CONSOLE_ARG_ANY)) << c.line;
        EXPECT_EQ(Console_arg_type, c.flags) << c.line;
        EXPECT_STREQ(Console_arg, c.arg) << c.line;
        EXPECT_STREQ(Console_arg_typed, c.typed) << c.line;
        if (c.flags & INT)
        {
            EXPECT_EQ(Console_int_arg, c.int_value) << c.line;
        }
        EXPECT_STREQ(Console_rest, c.rest) << c.line;
    }
    console_args_begin("3.25");
    ASSERT_TRUE(console_next_arg(FLOAT));
    EXPECT_FLOAT_EQ(Console_float_arg, 3.25f);
}

// The stored text is cut to the buffer size less its terminator, but all 400 characters are passed
// over. Otherwise the leftover letters would come back as a second argument.
TEST_F(dispatcher_test, a_token_longer_than_the_argument_buffer_is_cut_and_consumed_whole)
{
    std::string line = std::string(400, 'a') + " next";
    console_args_begin(line.c_str());
    ASSERT_TRUE(console_next_arg(CONSOLE_ARG_TEXT));
    EXPECT_EQ(std::strlen(Console_arg), CONSOLE_ARG_SIZE - 1);
    EXPECT_STREQ(Console_rest, " next");
}

// The mismatched word is used up even though the call returns false, so the next call sees 5. A
// caller cannot ask again for the same token as another type.
TEST_F(dispatcher_test, an_optional_argument_of_another_type_is_consumed_without_a_message)
{
    console_args_begin("word 5");
    EXPECT_FALSE(console_next_arg(CONSOLE_ARG_INT, true));
    EXPECT_FALSE(Console_abandoned);
    EXPECT_TRUE(console_next_arg(CONSOLE_ARG_INT));
    EXPECT_EQ(Console_int_arg, 5);
    EXPECT_EQ(output_, "");
}

// console_set_bg_color needs three ints: a missing or mistyped one abandons the command before
// it changes anything.
TEST_F(dispatcher_test, argument_errors_abandon_the_command)
{
    // A known colour, so that a command which stored its first value before failing on a later one
    // would show.
    const uint8_t start[4] = {16, 16, 16, 128};
    std::memcpy(Console_bg_color, start, sizeof(start));
    // The rows fail at different points: the third value missing, the second not a number, and a
    // fraction, which is refused rather than rounded. The message quotes the lower-cased form, so
    // "Green" appears as 'green'.
    const struct
    {
        const char* line;
        const char* message;
    } cases[] = {
        {"console_set_bg_color 1 2", "Error: Not enough parameters.\n"},
        {"console_set_bg_color 1 Green 3", "Error: 'green' invalid type\n"},
        {"console_set_bg_color 1 2.5 3", "Error: '2.5' invalid type\n"},
    };
    for (const auto& c : cases)
    {
        int result = 0;
        EXPECT_EQ(run(c.line, &result), c.message);
        EXPECT_EQ(result, -1) << c.line;
        EXPECT_EQ(std::memcmp(Console_bg_color, start, sizeof(start)), 0) << c.line;
    }
    int result = -1;
    // Three values leave the fourth byte at 128; the call with four replaces it too. The hex form
    // is accepted because it also counts as an integer.
    EXPECT_EQ(run("console_set_bg_color 1 2 0x3", &result), "");
    EXPECT_EQ(result, 0);
    const uint8_t rgb[4] = {1, 2, 3, 128};
    EXPECT_EQ(std::memcmp(Console_bg_color, rgb, sizeof(rgb)), 0);
    EXPECT_EQ(run("console_set_bg_color 4 5 6 7"), "");
    const uint8_t rgba[4] = {4, 5, 6, 7};
    EXPECT_EQ(std::memcmp(Console_bg_color, rgba, sizeof(rgba)), 0);
    // The colour is a global that outlives the test, so it is put back.
    std::memcpy(Console_bg_color, start, sizeof(start));
}

struct line_case
{
    const char* line;
    int result;
    const char* output;
};

// Bad names give -1, but an unused tail is only reported and the result stays 0. The percent line
// must come out as text, not act as a format string. The doubled space in 'and  more' belongs to
// the expected output: the rest of a line keeps its leading blank.
TEST_F(dispatcher_test, reports_bad_names_and_unused_tails)
{
    const line_case cases[] = {
        {"", -1, "Invalid keyword ''\n"},
        {"42", -1, "Invalid keyword '42'\n"},
        {"%s%s%n", -1, "Invalid keyword '%'\n"},
        {"No_Such_Command", -1, "Unknown command 'no_such_command'\n"},
        {"Suppress_asserts off and more", 0, "Ignoring the unused command line tail 'and  more'\n"},
        {"Suppress_asserts off", 0, ""},
    };
    for (const line_case& c : cases)
    {
        int result = 0;
        EXPECT_EQ(run(c.line, &result), c.output) << c.line;
        EXPECT_EQ(result, c.result) << c.line;
    }
}

int Calls = 0;
void count_call()
{
    ++Calls;
}

TEST_F(dispatcher_test, a_disabled_entry_is_skipped)
{
    console_command record{};
    ASSERT_TRUE(add(record, "zz_disabled", "never runs", count_call));
    // Cleared after registering, so the entry is still found by name and only its call is skipped,
    // which counts as success.
    record.enabled = false;
    Calls = 0;
    int result = -1;
    EXPECT_EQ(run("ZZ_Disabled", &result), "Skipping disabled command 'zz_disabled'\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Calls, 0);
}

// The mode flags are copied while the command runs, because the test can look at them only after
// the dispatcher has returned.
bool Seen_run, Seen_status, Seen_help;
void record_mode()
{
    Seen_run = Console_run;
    Seen_status = Console_status;
    Seen_help = Console_help;
}

TEST_F(dispatcher_test, prefixes_choose_exactly_one_mode)
{
    console_command record{};
    ASSERT_TRUE(add(record, "zz_mode", "mode probe", record_mode));
    const struct
    {
        const char* line;
        bool run, status, help;
    } cases[] = {
        {"zz_mode", true, false, false},      {"? zz_mode", false, true, false},
        {"help zz_mode", false, false, true}, {"man zz_mode", false, false, true},
        {"zz_mode ?", false, false, true},    {"zz_mode x y ?", false, false, true},
    };
    for (const auto& c : cases)
    {
        // Each row expects exactly one true flag, so a command that was never called fails its row
        // instead of passing on old values.
        Seen_run = Seen_status = Seen_help = false;
        int result = -1;
        run(c.line, &result);
        EXPECT_EQ(result, 0) << c.line;
        EXPECT_EQ(Seen_run, c.run) << c.line;
        EXPECT_EQ(Seen_status, c.status) << c.line;
        EXPECT_EQ(Seen_help, c.help) << c.line;
    }
}

TEST_F(dispatcher_test, a_listing_request_alone_lists_every_entry)
{
    console_command with_help{}, without_help{};
    ASSERT_TRUE(add(with_help, "zz_listed", "has help", count_call));
    ASSERT_TRUE(add(without_help, "zz_listed_bare", nullptr, count_call));
    for (const char* line : {"?", "help", "MAN"})
    {
        int result = -1;
        std::string listing = run(line, &result);
        EXPECT_EQ(result, 0);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(listing.rfind("Available functions:\n", 0), 0u) << line;
        // The line breaks in the searched text pin whole lines: an entry without help gets neither
        // a dash nor a trailing blank.
        EXPECT_NE(listing.find("\n zz_listed - has help\n zz_listed_bare\n"), std::string::npos) << line;
        EXPECT_NE(listing.find("\n search - Search through console commands\n"), std::string::npos);
    }
}

TEST_F(dispatcher_test, debug_traces_the_dispatch_and_every_argument)
{
    std::string trace = run("debug console_offset_x 0x1f");
    const char* expected[] = {
        "Command line:debug console_offset_x 0x1f\n",
        "Searching for command 'console_offset_x'\n",
        "Calling function 'console_offset_x'\n",
        "next arg is '0x1f', was originally '0x1f'\nRest of the command line is \nFound hex number! 1f\n",
    };
    // Each search starts where the previous text was found, so the trace has to show the steps in
    // this order, though other lines may stand between them.
    size_t at = 0;
    for (const char* text : expected)
    {
        size_t found = trace.find(text, at);
        ASSERT_NE(found, std::string::npos) << text << "\nin:\n" << trace;
        at = found;
    }
    EXPECT_EQ(Console_offset_x, 31);
    // The same command without the prefix prints nothing, so tracing lasts for one line only.
    EXPECT_EQ(run("console_offset_x 25"), "");
    EXPECT_FALSE(Console_debug);
}

// A command that runs another line (as "script" does) must find its own line where it left it.
void run_nested()
{
    console_execute("Suppress_asserts off");
}

// The inner line is split through the same globals as the outer one. If they were not restored
// afterwards, the outer tail 'left over' would be lost and its message would not appear.
TEST_F(dispatcher_test, a_nested_line_leaves_the_outer_line_as_it_was)
{
    console_command record{};
    ASSERT_TRUE(add(record, "zz_nested", nullptr, run_nested));
    EXPECT_EQ(run("zz_nested left over"), "Ignoring the unused command line tail 'left  over'\n");
}

} // namespace
