// The walk over the structural index against the one-pass scan alone: on every document, well
// formed or damaged, both must give the same answer, message, tree, node pool use, open
// elements and bytes written into the text.
#include "util/fastxml.h"
#include "util/fastxml_index.h"
#include "util/fastxml_internal.h"

#include "xml_document_generator.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{

using fastxml_detail::index_kernel;
using fastxml_detail::structural_index;
using fastxml_detail::use_index_kernel;

struct outcome
{
    bool accepted = false;
    std::string message;
    std::string tree;
    size_t pool_used = 0;
    std::string open_elements;
    std::string bytes; // the text as the parse left it
};

outcome parse_with(const std::string& text, bool walk)
{
    bool previous = Xml_walk_index;
    Xml_walk_index = walk;
    xml_test_pool nodes(64 * text.size() + 4096);
    xml_document document(text);
    Xml_error_text[0] = '\0';
    const xml_element* root = xml_parse(document.text(), document.length(), &nodes.pool, "t.xtbl");
    Xml_walk_index = previous;
    outcome o;
    o.accepted = root != nullptr;
    o.message = Xml_error_text;
    o.tree = root != nullptr ? xml_render(root) : "";
    o.pool_used = nodes.pool.private_get_space_used();
    for (int level = 0; level < xml_open_depth(); ++level)
    {
        o.open_elements += std::string(xml_open_element(level)->name) + "/";
    }
    o.bytes.assign(document.bytes.begin(), document.bytes.end());
    return o;
}

void expect_same(const std::string& text)
{
    outcome scanned = parse_with(text, false);
    outcome walked = parse_with(text, true);
    ASSERT_EQ(walked.accepted, scanned.accepted) << scanned.message << "\n" << walked.message << "\n" << text;
    ASSERT_EQ(walked.message, scanned.message) << text;
    ASSERT_EQ(walked.tree, scanned.tree) << text;
    ASSERT_EQ(walked.pool_used, scanned.pool_used) << text;
    ASSERT_EQ(walked.open_elements, scanned.open_elements) << text;
    ASSERT_EQ(walked.bytes, scanned.bytes) << text;
}

// Drops, doubles or replaces a few bytes, with markup, white space or a terminator byte.
void damage(std::string& text, std::mt19937& random)
{
    for (int k = 0, n = 1 + static_cast<int>(random() % 3); k < n && !text.empty(); ++k)
    {
        size_t at = random() % text.size();
        static const char markup[] = "<>/!-?= \n\t";
        switch (random() % 4)
        {
        case 0:
            text.erase(at, 1);
            break;
        case 1:
            text.insert(at, 1, text[at]);
            break;
        case 2:
            text[at] = markup[random() % (sizeof(markup) - 1)];
            break;
        default:
            text[at] = random() % 4 == 0 ? '\0' : static_cast<char>('A' + random() % 3);
            break;
        }
    }
}

// Runs `check` with every kernel this build and processor have, the best last (it stays).
template <class Check>
void with_each_kernel(Check check)
{
    for (index_kernel kernel :
         {index_kernel::words, index_kernel::sse2, index_kernel::avx2, index_kernel::best})
    {
        if (use_index_kernel(kernel))
        {
            SCOPED_TRACE(static_cast<int>(kernel));
            check();
        }
    }
}

TEST(XmlIndexWalk, GeneratedAndDamagedDocumentsGiveWhatTheOnePassScanGives)
{
    with_each_kernel(
        []
        {
            for (bool with_attributes : {true, false})
            {
                document_generator generator(with_attributes ? 5 : 6, with_attributes);
                std::mt19937 random(17);
                for (int i = 0; i < 2000; ++i)
                {
                    std::string text = generator.document();
                    expect_same(text);
                    damage(text, random);
                    expect_same(text);
                }
            }
        });
}

// Documents over several pieces of the index, with the damage (a terminator byte among it) far
// from the start, and constructs across the places where one piece ends and the next begins.

void documents_over_many_pieces()
{
    document_generator generator(23, true);
    std::mt19937 random(29);
    for (int round = 0; round < 12; ++round)
    {
        std::string text = "<all>";
        while (text.size() < 3 * structural_index::PIECE)
        {
            text += generator.document();
        }
        text += "</all>";
        expect_same(text);
        std::string broken = text;
        broken[structural_index::PIECE + random() % structural_index::PIECE] = '\0';
        expect_same(broken);
        damage(text, random);
        expect_same(text);
    }
    // Every shape the walk takes cut by the end of the first piece, at every offset.
    const std::string shapes = "<ab>value</ab>\n<cd/> <ef></ef>\t<!-- <x> -->a>b<g>t</g>";
    for (size_t cut = 0; cut < shapes.size(); ++cut)
    {
        std::string text = "<r>" + std::string(structural_index::PIECE - 3 - cut, ' ') + shapes + "</r>";
        expect_same(text);
    }
}

TEST(XmlIndexWalk, DocumentsOverManyPiecesGiveWhatTheOnePassScanGives)
{
    with_each_kernel(documents_over_many_pieces);
}

TEST(XmlIndexWalk, TheWalkReadsTheTablesShapesItselfAndHandsTheRestOn)
{
    // Each answer as the one-pass scan gives it; the walk must reach the same.
    struct case_row
    {
        const char* text;
        const char* tree_or_message;
    };
    const case_row rows[] = {
        {"<a><b>x</b><c/><d></d></a>", "a(b'x',c,d)"},
        {"<a>x<b/>y<!-- c -->z</a>", "a'xyz'(b)"},
        {"<a>p > q</a>", "a'p > q'"},
        {"<a>\n  <b> v  w \n</b>\n</a>", "a(b'v  w')"},
        {"<a\t><b x='1'>t</b ></A>", "a(b't')"},
        {"<a><b>x</B></a>", "a(b'x')"},
        {"<a><b>x</c></a>", "t.xtbl (line 1): Malformed XML close tag ('c') (doesn't match \"b\")!"},
        {"<a>\n\n</a>x", "t.xtbl (line 3): Text outside of a tag!"},
        {"<a>\n<b>\n</a\n>", "t.xtbl (line 3): Malformed XML close tag ('a') (doesn't match \"b\")!"},
        {"<a><b/ ></a>", "t.xtbl (line 1): Syntax error in open tag 'b'"},
        {"<a>", "Unclosed tag in XML file! (t.xtbl)"},
    };
    for (const case_row& row : rows)
    {
        outcome walked = parse_with(row.text, true);
        EXPECT_EQ(walked.accepted ? walked.tree : walked.message, row.tree_or_message) << row.text;
        expect_same(row.text);
    }
}

} // namespace
