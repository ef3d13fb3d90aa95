/*
 * Checks how the parser splits a file into lines and how it borrows memory from the temporary pool
 * that the fixture installs. Opening takes space in the pool for the file, read_line hands out one
 * line per call, and close returns the space, so nested parsers are closed in the reverse order of
 * opening. The refusals at the end tell silent failures from those reported through the error
 * handler.
 */
#include "parse/text_parser.h"
#include "parse_fixture.h"

namespace
{

using text_parser_test = parse_test;

struct lines_case
{
    const char* text;
    std::vector<std::string> lines;
    int32_t last_line; // the line number after the last line was read
};

TEST_F(text_parser_test, hands_out_lines_without_their_ends_and_skips_empty_ones)
{
    // The line number starts at 1 and grows with each \n, while a lone \r ends a line without
    // being counted: "x\ry\rz" gives three lines and stays at 1. A line end at the very start
    // gives an empty line, but "a\r\n\r\nb" skips the empty line between a and b and ends at 3.
    const lines_case cases[] = {
        {"a\r\n\r\nb", {"a", "b"}, 3}, {"\nfirst\nsecond\n", {"", "first", "second"}, 4},
        {"one", {"one"}, 1},           {"x\ry\rz", {"x", "y", "z"}, 1},
        {"\r\n\r\n", {""}, 3},         {"", {}, 1},
    };
    for (const lines_case& c : cases)
    {
        scratch_dir::write("lines.txt", c.text);
        text_parser parser;
        ASSERT_EQ(parser.open("lines.txt"), 0) << c.text;
        std::vector<std::string> lines;
        char line[64];
        while (parser.read_line(line, sizeof(line)))
        {
            lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_EQ(parser.line(), c.last_line) << c.text;
        EXPECT_STREQ(line, "") << "the end leaves the output empty";
        parser.close();
    }
}

TEST_F(text_parser_test, a_line_that_does_not_fit_stays_where_it_is)
{
    scratch_dir::write("lines.txt", "abcd\nef");
    text_parser parser;
    ASSERT_EQ(parser.open("lines.txt"), 0);
    char line[8];
    // The four characters need 5 bytes with the terminator. False here does not mean the end of
    // the file; the line is still there for a larger buffer.
    EXPECT_FALSE(parser.read_line(line, 4));
    EXPECT_TRUE(parser.read_line(line, 5));
    EXPECT_STREQ(line, "abcd");
    EXPECT_TRUE(parser.read_line(line, 3));
    EXPECT_STREQ(line, "ef");
    parser.close();
}

TEST_F(text_parser_test, close_gives_the_pool_back_to_its_mark)
{
    scratch_dir::write("a.txt", "first file");
    scratch_dir::write("b.txt", "second");
    // Makes the mark differ from zero, so clearing the whole pool on close would be noticed.
    void* before = pool.private_alloc(10, 1);
    ASSERT_NE(before, nullptr);
    size_t used = pool.private_get_space_used();
    text_parser outer;
    text_parser inner;
    ASSERT_EQ(outer.open("a.txt"), 0);
    size_t after_outer = pool.private_get_space_used();
    ASSERT_EQ(inner.open("b.txt"), 0);
    EXPECT_GT(pool.private_get_space_used(), after_outer);
    inner.close();
    EXPECT_EQ(pool.private_get_space_used(), after_outer);
    outer.close();
    EXPECT_EQ(pool.private_get_space_used(), used);
    char line[4];
    EXPECT_FALSE(outer.read_line(line, sizeof(line))) << "a closed parser hands out nothing";
}

TEST_F(text_parser_test, refusals)
{
    text_parser parser;
    EXPECT_EQ(parser.open("missing.txt"), -1);
    EXPECT_EQ(parser.open(std::string(132, 'n').c_str()), -1) << "longer than the name field";
    EXPECT_TRUE(Reports.empty());

    scratch_dir::write("big.txt", std::string(5000, 'x'));
    EXPECT_EQ(parser.open("big.txt"), -1);
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(Reports[0],
              "parse/parse(425): Parse cannot open file big.txt: Ylib temp mempool not large enough");
    EXPECT_EQ(pool.private_get_space_used(), 0u);

    ylib_set_temp_mempool(nullptr);
    EXPECT_EQ(parser.open("big.txt"), -1);
    ASSERT_EQ(Reports.size(), 2u);
    EXPECT_EQ(Reports[1],
              "parse/parse(413): Parse cannot open file big.txt: Ylib temp mempool was not assigned");
}

} // namespace
