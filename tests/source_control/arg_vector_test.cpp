/*
 * Checks how a command line is collected, handed over and shown. Entries are added one at a time,
 * then read back as a null-terminated argv or rendered as text with quotes where a word needs
 * them. An entry that does not fit spoils the whole vector, and argv is then null, so a shortened
 * command cannot be run.
 */
#include "source_control/arg_vector.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(ArgVector, RendersEachEntryAsOneReadableWord)
{
    struct
    {
        std::initializer_list<const char*> entries;
        const char* shown;
    } cases[] = {
        {{"p4", "edit", "-c", "12", "//depot/a.txt"}, "p4 edit -c 12 //depot/a.txt"},
        {{"p4", "add", "/w/my file.txt"}, "p4 add \"/w/my file.txt\""},
        {{"p4", "add", "say \"hi\"", "c:\\dir"}, "p4 add \"say \\\"hi\\\"\" \"c:\\\\dir\""},
        {{"p4", ""}, "p4 \"\""},
    };
    for (const auto& c : cases)
    {
        arg_vector args;
        for (const char* e : c.entries)
        {
            ASSERT_TRUE(args.add(e));
        }
        char text[256];
        EXPECT_STREQ(args.render(text, sizeof(text)), c.shown);
        ASSERT_NE(args.argv(), nullptr);
        EXPECT_EQ(args.argv()[args.count()], nullptr);
    }
}

// The prefix "./" names the same file but no longer begins with a dash. A dash further inside a
// name needs no change.
TEST(ArgVector, FileNameWithALeadingDashCannotPassForAnOption)
{
    arg_vector args;
    args.add_file("-rf");
    args.add_file("plain");
    args.add_file("a-b");
    EXPECT_STREQ(args[0], "./-rf");
    EXPECT_STREQ(args[1], "plain");
    EXPECT_STREQ(args[2], "a-b");
}

TEST(ArgVector, OverflowSpoilsTheVectorInsteadOfCuttingIt)
{
    arg_vector too_long;
    // As long as the whole text store, so it cannot fit beside "p4" and the terminators.
    std::string huge(arg_vector::TEXT_SIZE, 'x');
    EXPECT_TRUE(too_long.add("p4"));
    EXPECT_FALSE(too_long.add(huge.c_str()));
    EXPECT_TRUE(too_long.spoiled());
    EXPECT_FALSE(too_long.add("more"));
    EXPECT_EQ(too_long.argv(), nullptr);

    arg_vector too_many;
    for (size_t i = 0; i < arg_vector::MAX_ARGS; ++i)
    {
        EXPECT_TRUE(too_many.add("a"));
    }
    EXPECT_FALSE(too_many.add("a"));
    EXPECT_EQ(too_many.argv(), nullptr);

    // A vector without entries has no program to run, so its argv is null too.
    EXPECT_EQ(arg_vector().argv(), nullptr);
}

TEST(ArgVector, RenderingIsCutToItsBuffer)
{
    arg_vector args;
    args.add("p4");
    args.add("a b");
    char text[6];
    // Six bytes hold five characters and the terminator, so the full text p4 "a b" loses its end
    // and the closing quote.
    EXPECT_STREQ(args.render(text, sizeof(text)), "p4 \"a");
}

} // namespace
