/*
 * Checks how variables behave when typed as console lines. Each case stores a starting value
 * straight into the global, runs one line, then compares the printed text and the value
 * afterwards. Setting a value prints nothing, and an argument that cannot be used prints the usage
 * and changes nothing. The globals are shared with the rest of the program, so each test leaves
 * them at a fixed value.
 */
#include "console_fixture.h"

#include "base/error_switches.h"
#include "console/console_window.h"

namespace
{

using variables_test = console_test;

struct bool_case
{
    const char* line;
    bool before;
    bool after;
    const char* output;
};

TEST_F(variables_test, bool_variable_forms)
{
    // A bare name toggles and reports, while "? name" only reports and "name ?" prints the usage.
    // Integers count as true unless zero, so 0x10 switches on; 1.5 is refused, not rounded.
    const bool_case cases[] = {
        {"Suppress_errors", false, true, "Suppress_errors is TRUE\n"},
        {"Suppress_errors", true, false, "Suppress_errors is FALSE\n"},
        {"Suppress_errors off", true, false, ""},
        {"SUPPRESS_ERRORS On", false, true, ""},
        {"Suppress_errors 0", true, false, ""},
        {"Suppress_errors 0x10", false, true, ""},
        {"? Suppress_errors", true, true, "Suppress_errors is TRUE\n"},
        {"? Suppress_errors", false, false, "Suppress_errors is FALSE\n"},
        {"help Suppress_errors", false, false,
         "Usage: Suppress_errors [bool]\nSets/toggles Suppress_errors.\n"},
        {"Suppress_errors ?", true, true, "Usage: Suppress_errors [bool]\nSets/toggles Suppress_errors.\n"},
        {"Suppress_errors maybe", true, true,
         "Usage: Suppress_errors [bool]\nSets/toggles Suppress_errors.\n"},
        {"Suppress_errors 1.5", false, false,
         "Usage: Suppress_errors [bool]\nSets/toggles Suppress_errors.\n"},
    };
    for (const bool_case& c : cases)
    {
        Suppress_errors = c.before;
        // Starts at -1 so that a result left unwritten fails the check. Printing the usage for a
        // bad argument still gives 0.
        int result = -1;
        EXPECT_EQ(run(c.line, &result), c.output) << c.line;
        EXPECT_EQ(result, 0) << c.line;
        EXPECT_EQ(Suppress_errors, c.after) << c.line;
    }
    Suppress_errors = false;
}

TEST_F(variables_test, the_other_switches_of_the_error_channel_are_bool_variables)
{
    struct
    {
        const char* name;
        bool* value;
    } switches[] = {
        {"Suppress_asserts", &Suppress_asserts},
        {"Debug_filtering_enable", &Debug_filtering_enable},
        {"Debug_filtering_reverse_filtering_enabled", &Debug_filtering_reverse_filtering_enabled},
    };
    // Reading through the pointer proves that each name is tied to its own variable and not just
    // to a matching message.
    for (const auto& s : switches)
    {
        *s.value = false;
        EXPECT_EQ(run(s.name), std::string(s.name) + " is TRUE\n");
        EXPECT_TRUE(*s.value);
        EXPECT_EQ(run(std::string(s.name) + " false"), "");
        EXPECT_FALSE(*s.value);
    }
}

struct int_case
{
    const char* line;
    int32_t before;
    int32_t after;
    const char* output;
};

TEST_F(variables_test, int_variable_forms)
{
    const char* usage = "Usage: console_offset_x [int]\nSets Console_offset_x.\n";
    // Unlike a bool, a bare int name only reports. Hexadecimal is accepted, 0x1f giving 16 + 15 =
    // 31, and 2.5 leaves 12 in place instead of storing 2.
    const int_case cases[] = {
        {"console_offset_x 0x1f", 25, 31, ""},
        {"console_offset_x 7", 25, 7, ""},
        {"console_offset_x", 12, 12, "console_offset_x is 12\n"},
        {"? console_offset_x", 12, 12, "console_offset_x is 12\n"},
        {"help console_offset_x", 12, 12, usage},
        {"console_offset_x wide", 12, 12, usage},
        {"console_offset_x 2.5", 12, 12, usage},
    };
    for (const int_case& c : cases)
    {
        Console_offset_x = c.before;
        EXPECT_EQ(run(c.line), c.output) << c.line;
        EXPECT_EQ(Console_offset_x, c.after) << c.line;
    }
    // The last case leaves 12 behind, which must not leak into later tests.
    Console_offset_x = 25;
}

} // namespace
