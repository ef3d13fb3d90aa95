// The server's pieces that the recorded sessions reach only with whole messages: framing split
// at any byte, the build file's command lines, file URIs, and positions in UTF-16 and in bytes.
#include "file_uri.h"
#include "message_framing.h"
#include "ninja_edges.h"
#include "text_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<std::string> events_of(const std::vector<std::string>& pieces, uint64_t limit = 100)
{
    lsp::frame_reader reader(limit);
    std::vector<std::string> seen;
    for (const std::string& piece : pieces)
    {
        reader.feed(piece);
        for (lsp::frame_event event = reader.next(); event.kind != lsp::frame_event_kind::none;
             event = reader.next())
        {
            switch (event.kind)
            {
            case lsp::frame_event_kind::message:
                seen.push_back("message " + event.body);
                break;
            case lsp::frame_event_kind::too_large:
                seen.push_back("too large " + std::to_string(event.declared));
                break;
            case lsp::frame_event_kind::bad_header:
                seen.push_back("bad header: " + event.problem);
                break;
            case lsp::frame_event_kind::none:
                break;
            }
        }
    }
    return seen;
}

// Whichever way the stream is cut into reads, the same events come out in the same order: a
// message, a malformed header and the message after it, a body above the limit skipped, a
// message with a Content-Type, and blank lines between messages.
TEST(FrameReader, GivesTheSameEventsWhereverTheStreamIsCut)
{
    const std::string stream =
        "Content-Length: 2\r\n\r\n{}"
        "Content-Lenght 5\r\n\r\n{\"a\"}"
        "Content-Length: 3\r\n\r\n[1]"
        "Content-Length: 101\r\n\r\n" +
        std::string(101, 'x') +
        "\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\ncontent-length: 4\r\n\r\nnull";
    const std::vector<std::string> expected = {"message {}", "bad header: a header line is not 'Name: value'",
                                               "message [1]", "too large 101", "message null"};
    EXPECT_EQ(events_of({stream}), expected);
    for (size_t cut = 1; cut < stream.size(); ++cut)
    {
        EXPECT_EQ(events_of({stream.substr(0, cut), stream.substr(cut)}), expected) << "cut at " << cut;
    }
    std::vector<std::string> bytes;
    for (char c : stream)
    {
        bytes.emplace_back(1, c);
    }
    EXPECT_EQ(events_of(bytes), expected);
}

TEST(FrameReader, RefusesHeadersItCannotRead)
{
    EXPECT_EQ(events_of({"Content-Length: -4\r\n\r\n"}),
              std::vector<std::string>{"bad header: the Content-Length is not a number"});
    EXPECT_EQ(events_of({"Content-Length: 99999999999999999999\r\n\r\n"}),
              std::vector<std::string>{"bad header: the Content-Length is not a number"});
    EXPECT_EQ(events_of({"X: y\r\n\r\n"}),
              std::vector<std::string>{"bad header: the header has no Content-Length"});
    EXPECT_EQ(events_of({std::string(9000, 'a')}),
              std::vector<std::string>{"bad header: the header is longer than 8192 bytes"});
}

struct ninja_case
{
    const char* text;
    std::vector<lsp::table_pair> pairs;
};

TEST(NinjaTablePairs, NameTheTablesOfEachMolvarCommand)
{
    const std::vector<ninja_case> cases = {
        // The form CMake writes: cd into the build folder, absolute tables.
        {"  COMMAND = cd /b/v && /m/molvar -vehicle c -cust_table /t/c_c.xtbl -variant_table /t/c_v.xtbl\n",
         {{"/t/c_c.xtbl", "/t/c_v.xtbl"}}},
        // Relative to the cd folder, quoted for the shell, Ninja's "$$" for "$", a continued line.
        {"command = cd sub && molvar -cust_table \"../my tables/a.xtbl\" $\n    -variant_table 'my "
         "b$$.xtbl'\n",
         {{"/build/my tables/a.xtbl", "/build/sub/my b$.xtbl"}}},
        // Relative to the build file without a cd; two commands on one line, one lacking a table.
        {"command = molvar -cust_table a.xtbl && molvar -cust_table x.xtbl -variant_table 'y.xtbl'\n",
         {{"/build/x.xtbl", "/build/y.xtbl"}}},
        {"build out: phony\n  command = cp -cust_table\n", {}},
    };
    for (const ninja_case& c : cases)
    {
        std::vector<lsp::table_pair> found = lsp::ninja_table_pairs(c.text, "/build");
        ASSERT_EQ(found.size(), c.pairs.size()) << c.text;
        for (size_t i = 0; i < found.size(); ++i)
        {
            EXPECT_EQ(found[i].customization, c.pairs[i].customization) << c.text;
            EXPECT_EQ(found[i].variants, c.pairs[i].variants) << c.text;
        }
    }
}

TEST(FileUri, RoundTripsPathsWithAnyByte)
{
    for (const char* path :
         {"/a/b.xtbl", "/with space/%25/x#y?.xtbl", "/caf\xC3\xA9/t.xtbl", "C:/tables/t.xtbl"})
    {
        EXPECT_EQ(lsp::path_of_uri(lsp::uri_of_path(path)), path) << lsp::uri_of_path(path);
    }
    EXPECT_EQ(lsp::uri_of_path("/with space/t.xtbl"), "file:///with%20space/t.xtbl");
    EXPECT_EQ(lsp::path_of_uri("file://localhost/a/%7e.xtbl"), "/a/~.xtbl");
    EXPECT_EQ(lsp::path_of_uri("untitled:Untitled-1"), "");
}

TEST(TextDocument, CountsCharactersAsTheClientAgreed)
{
    // "\xC3\xA9" is one UTF-16 unit and two bytes; the emoji two units and four bytes.
    lsp::text_document text("u", "ab\r\n\xC3\xA9\xF0\x9F\x98\x80z\nlast", 1);
    size_t z = text.text().find('z');
    EXPECT_EQ(text.offset_of({1, 3}, lsp::position_encoding::utf16), z);
    EXPECT_EQ(text.offset_of({1, 6}, lsp::position_encoding::utf8), z);
    EXPECT_EQ(text.position_of(z, lsp::position_encoding::utf16).character, 3u);
    EXPECT_EQ(text.position_of(z, lsp::position_encoding::utf8).character, 6u);
    // Past the end of a line (its CR LF not counted) or of the text: clamped.
    EXPECT_EQ(text.offset_of({0, 40}, lsp::position_encoding::utf16), 2u);
    EXPECT_EQ(text.offset_of({9, 0}, lsp::position_encoding::utf16), text.text().size());
    text.replace({1, 1}, {1, 3}, "-", lsp::position_encoding::utf16);
    EXPECT_EQ(text.text(), "ab\r\n\xC3\xA9-z\nlast");
    EXPECT_EQ(text.position_of_line_column(3, 3, lsp::position_encoding::utf16).character, 2u);
}

} // namespace
