/*
 * Checks the table behind all console commands: its order, its refusal of duplicates, its limit
 * and the entries the library puts there itself. Registration takes a record owned by the caller,
 * and console_find answers with the address of that same record, which is how the tests tell
 * entries apart. Names compare without regard to case for ordering, lookup and duplicates alike.
 */
#include "console_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{

using registry_test = console_test;

void nothing() {}

// Reads the table front to back, so the order of the result is the order of the table itself and
// not of a search.
std::vector<std::string> registered_names()
{
    std::vector<std::string> names;
    for (int i = 0; i < Console_num_commands; ++i)
    {
        names.emplace_back(Console_commands[i]->name);
    }
    return names;
}

TEST_F(registry_test, keeps_entries_sorted_by_name_without_regard_to_case)
{
    // The names are added out of order and in mixed case on purpose. A plain byte comparison would
    // give ZZ_alpha, zz_Charlie, zz_bravo, since 'C' sorts before 'b'; ignoring case gives alpha,
    // bravo, Charlie.
    console_command c{}, a{}, b{};
    ASSERT_TRUE(add(c, "zz_Charlie", "c", nothing));
    ASSERT_TRUE(add(a, "ZZ_alpha", "a", nothing));
    ASSERT_TRUE(add(b, "zz_bravo", nullptr, nothing));
    std::vector<std::string> names = registered_names();
    for (size_t i = 1; i < names.size(); ++i)
    {
        // Strictly less, so two equal neighbours fail as well. The loop covers the whole table,
        // library entries included.
        EXPECT_LT(console_compare_names(names[i - 1].c_str(), names[i].c_str()), 0)
            << names[i - 1] << " " << names[i];
    }
    EXPECT_EQ(console_find("ZZ_BRAVO"), &b);
    EXPECT_TRUE(b.enabled);
    EXPECT_EQ(b.help, nullptr);
}

TEST_F(registry_test, a_name_differing_only_in_case_is_refused_and_its_handler_stays_unset)
{
    console_command first{}, second{};
    ASSERT_TRUE(add(first, "zz_Twice", "first", nothing));
    second = {};
    // Calls the registration directly with a zeroed record, so that any field written before the
    // refusal would show up. Name and function must both still be null, and the lookup must go on
    // finding the first record.
    EXPECT_FALSE(console_register_function(&second, "ZZ_TWICE", "second", CONSOLE_KIND_COMMAND, nothing));
    EXPECT_EQ(second.function, nullptr);
    EXPECT_EQ(second.name, nullptr);
    EXPECT_EQ(console_find("zz_twice"), &first);
}

TEST_F(registry_test, holds_at_most_3760_entries)
{
    // Static storage keeps both arrays, with MAX_CONSOLE_COMMANDS elements each, off the stack.
    static console_command records[MAX_CONSOLE_COMMANDS];
    static char names[MAX_CONSOLE_COMMANDS][24];
    int added = 0;
    // The bound is the table's own count, so entries already present reduce how many are added,
    // and i stays inside the arrays. The four padded digits make the names sort in the order they
    // are added, and each takes 12 characters and a terminator of its 24 bytes.
    for (int i = 0; Console_num_commands < MAX_CONSOLE_COMMANDS; ++i)
    {
        std::snprintf(names[i], sizeof(names[i]), "zz_fill_%04d", i);
        ASSERT_TRUE(add(records[i], names[i], nullptr, nothing));
        ++added;
    }
    console_command one_more{};
    EXPECT_FALSE(console_register(&one_more, "zz_one_more", nullptr, CONSOLE_KIND_COMMAND));
    EXPECT_EQ(console_find("zz_one_more"), nullptr);
    EXPECT_EQ(console_find("zz_fill_0000"), &records[0]);
    // The last record that fitted must still be found after the refused one.
    EXPECT_EQ(console_find(names[added - 1]), &records[added - 1]);
}

TEST_F(registry_test, the_library_entries_are_registered_before_main)
{
    const struct
    {
        const char* name;
        uint32_t kind;
        const char* help;
    } entries[] = {
        {"Suppress_asserts", CONSOLE_KIND_BOOL, "Toggles Suppress_asserts"},
        {"Suppress_errors", CONSOLE_KIND_BOOL, "Toggles Suppress_errors"},
        {"log_asserts", CONSOLE_KIND_COMMAND, "Enable logging of asserts to a specified file"},
        {"debug_filter", CONSOLE_KIND_COMMAND, "Enable/disable a debug spew filter"},
        {"debug_filter_reset_all", CONSOLE_KIND_COMMAND, "Disables all debug spew filters"},
        {"Debug_filtering_enable", CONSOLE_KIND_BOOL, "Toggles Debug_filtering_enable"},
        {"Debug_filtering_reverse_filtering_enabled", CONSOLE_KIND_BOOL,
         "Toggles Debug_filtering_reverse_filtering_enabled"},
        {"console_offset_x", CONSOLE_KIND_INT, "Sets Console_offset_x"},
        {"print_to_file", CONSOLE_KIND_COMMAND,
         "Print out console commands to the text file console_commands.txt"},
        {"print_to_tty", CONSOLE_KIND_COMMAND, "Print out console commands to the tty window"},
        {"console_close", CONSOLE_KIND_COMMAND, "Close the console"},
        {"console_set_bg_color", CONSOLE_KIND_COMMAND, "Set the background color for the console"},
        {"script", CONSOLE_KIND_COMMAND, "Runs a console script file (.txt)"},
        {"search", CONSOLE_KIND_COMMAND, "Search through console commands"},
        {"scheduler", CONSOLE_KIND_COMMAND, "set scheduler on, off, or serial execution"},
    };
    // The test body registers nothing, so these entries must already be there. console_find
    // ignores case, hence the separate exact check of the spelling. Variables need a handler too,
    // not only commands.
    for (const auto& entry : entries)
    {
        const console_command* found = console_find(entry.name);
        ASSERT_NE(found, nullptr) << entry.name;
        EXPECT_STREQ(found->name, entry.name);
        EXPECT_EQ(found->kind, entry.kind) << entry.name;
        EXPECT_STREQ(found->help, entry.help);
        EXPECT_NE(found->function, nullptr) << entry.name;
    }
}

} // namespace
