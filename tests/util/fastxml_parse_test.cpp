// Parsing documents: the trees that come out, the messages of every failure with their line
// prefixes, the stack limit, the node pool and what a failure leaves behind.
#include "util/fastxml.h"

#include "support/error_capture.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

struct tree_case
{
    // The parse writes into the text it is given, so the test hands it an xml_document built from
    // this literal and never the literal itself.
    const char* text;
    // The notation of xml_render: the name, then the text in single quotes, then the children in
    // parentheses with commas between them. An element with an empty text shows no quotes, so
    // "<a>x<b/>y</a>" is a'xy'(b) and "<a>   </a>" is just a.
    const char* tree;
};

class XmlParseTree : public testing::TestWithParam<tree_case>
{
};

// Each document is parsed twice, and both rounds must give the same tree. The second has forty
// spaces behind the last tag, which are white space outside every element and so must not change
// the result.
TEST_P(XmlParseTree, GivesTheExpectedTree)
{
    // Once as it stands and once with room behind it, where names are compared word by word.
    for (const std::string& text : {std::string(GetParam().text), GetParam().text + std::string(40, ' ')})
    {
        // Pool and document are new in each round, so the second parse cannot lean on nodes or
        // text that the first one left. Both must outlive the tree: its nodes lie in the pool and
        // its names point into the document.
        xml_test_pool nodes(1 << 16);
        xml_document document(text);
        const xml_element* root = xml_parse(document.text(), document.length(), &nodes.pool, "t.xtbl");
        // The parser's message is shown on failure, and the assertion ends the test before the
        // lines below read through a null root.
        ASSERT_NE(root, nullptr) << Xml_error_text;
        EXPECT_EQ(xml_render(root), GetParam().tree);
        // This matters for documents with several top-level elements: for "<a/><b/>" the answer is
        // b alone, not a node in a list of roots.
        EXPECT_EQ(root->next, nullptr);
    }
}

// Each row holds one rule of the grammar. Where a text is split, every run is trimmed on its own
// before the runs are joined: "x ", "  y ", " z" and " w " around a comment, an instruction and a
// child become xyzw, with no space left between them.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmlParseTree,
    testing::Values(
        // Texts are trimmed at both ends; white space between words stays, line ends included.
        tree_case{"<a>  hello   world \n</a>", "a'hello   world'"},
        tree_case{"<a>one\n\t two</a>", "a'one\n\t two'"}, tree_case{"<a>\x01x\x1f</a>", "a'x'"},
        tree_case{"<a>   </a>", "a"}, tree_case{"<a></a>", "a"},
        // Comments, processing instructions and child elements split a text; the pieces join.
        tree_case{"<a>x<!-- c -->y</a>", "a'xy'"}, tree_case{"<a>x<b/>y</a>", "a'xy'(b)"},
        tree_case{"<a>x <!--c-->  y <?p?> z<b>q</b> w </a>", "a'xyzw'(b'q')"},
        tree_case{"<r><a>1<!---->2</a><b>3<c>4</c>5</b></r>", "r(a'12',b'35'(c'4'))"},
        tree_case{"<a>x<b>y<!---->z</b>w<c>v<?p?>u<?p?>t</c></a>", "a'xw'(b'yz',c'vut')"},
        tree_case{"<a><!-- <b>x</b> --></a>", "a"}, tree_case{"<a><!-- - -- ->--></a>", "a"},
        // Close tags ignore ASCII case; white space may surround names.
        tree_case{"<a>x</A>", "a'x'"}, tree_case{"< a >t</ a\n>", "a't'"},
        tree_case{"<N\xC3\xA9>\xE2\x82\xAC</n\xC3\xA9>", "N\xC3\xA9'\xE2\x82\xAC'"},
        // Attributes are skipped, also across a line feed before the first one.
        tree_case{"<a >t</a>", "a't'"}, tree_case{"<a x='1'>t</a>", "a't'"}, tree_case{"<a x='1'/>", "a"},
        tree_case{"<a x='1' y=\"<\"  >t</a>", "a't'"}, tree_case{"<a\n x='1'>t</a>", "a't'"},
        tree_case{"<a\t/>", "a"},
        // Entities are not decoded.
        tree_case{"<a>&amp;&lt;</a>", "a'&amp;&lt;'"},
        // The last top-level element is the root.
        tree_case{"<a/><b/>", "b"}, tree_case{"<a>1</a>\n<b>2</b>\n", "b'2'"},
        tree_case{"<?xml version='1.0'?>\n<a/>", "a"}, tree_case{"<!-- head -->\n<a/>\n<!-- tail -->\n", "a"},
        tree_case{"<>x</>", "'x'"}, tree_case{"<!->t</!->", "!-'t'"},
        tree_case{"<r><s><t>1</t><t>2</t></s><s/><s><t>3</t></s></r>", "r(s(t'1',t'2'),s,s(t'3'))"},
        tree_case{"<Custom_vehicle_properties>v</custom_Vehicle_Properties>", "Custom_vehicle_properties'v'"},
        tree_case{"<Twenty_four_characters_>v</Twenty_four_characters_>", "Twenty_four_characters_'v'"},
        tree_case{"<Twenty_five_characters__>v</Twenty_five_characters__ >", "Twenty_five_characters__'v'"},
        // Inside an element, a leaf whose close tag follows its value (or its open tag) right away
        // is closed on the spot; every other shape of a leaf goes the long way, to the same tree.
        tree_case{"<r><a>v</a><b></b><c/><d>  w x \n</d><e> </e></r>", "r(a'v',b,c,d'w x',e)"},
        tree_case{"<r><a>v \n\t</a><b>x</B><c>y</c ><d>z</ d></r>", "r(a'v',b'x',c'y',d'z')"},
        tree_case{"<r><a>x<!---->y</a><b>1<c>2</c>3</b>w</r>", "r'w'(a'xy',b'13'(c'2'))"},
        tree_case{"<r><a x='1'>v</a><ab>t</ab><a>u</a></r>", "r(a'v',ab't',a'u')"},
        tree_case{"<r><Twenty_four_characters_>v</Twenty_four_characters_><Twenty_five_characters__>w"
                  "</Twenty_five_characters__></r>",
                  "r(Twenty_four_characters_'v',Twenty_five_characters__'w')"}));

struct failure_case
{
    const char* text;
    const char* source;
    // The whole message, compared character by character, so the line number and the quoted names
    // are part of what is tested.
    const char* message;
};

class XmlParseFailure : public testing::TestWithParam<failure_case>
{
};

// A failure has two signs that must agree: the null answer and the text in Xml_error_text. Nothing
// here clears that buffer first, so the expected message has to come from this very parse.
TEST_P(XmlParseFailure, AnswersNullWithTheMessage)
{
    xml_test_pool nodes(1 << 16);
    xml_document document(GetParam().text);
    EXPECT_EQ(xml_parse(document.text(), document.length(), &nodes.pool, GetParam().source), nullptr);
    EXPECT_STREQ(Xml_error_text, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, XmlParseFailure,
    testing::Values(
        failure_case{"x<a/>", "t.xtbl", "t.xtbl (line 1): Text outside of a tag!"},
        failure_case{"<a/>x", nullptr, "(line 1): Text outside of a tag!"},
        failure_case{"<a/>\n\n<b/>x", "t.xtbl", "t.xtbl (line 3): Text outside of a tag!"},
        failure_case{"<a>\n\n<!-- never\n\n", "t.xtbl", "t.xtbl (line 3): Unterminated comment"},
        failure_case{"<a><!--->", "t.xtbl", "t.xtbl (line 1): Unterminated comment"},
        failure_case{"<a>\n<? never\n", "t.xtbl", "t.xtbl (line 2): Unterminated meta"},
        failure_case{"<a>\n<?>", "t.xtbl", "t.xtbl (line 2): Unterminated meta"},
        failure_case{"</a>", "t.xtbl", "t.xtbl (line 1): Parse stack underflow in XML module!"},
        failure_case{"<a></a></a>", "t.xtbl", "t.xtbl (line 1): Parse stack underflow in XML module!"},
        failure_case{"<a></b>", "t.xtbl",
                     "t.xtbl (line 1): Malformed XML close tag ('b') (doesn't match \"a\")!"},
        failure_case{"<ab></abc>                        ", "t.xtbl",
                     "t.xtbl (line 1): Malformed XML close tag ('abc') (doesn't match \"ab\")!"},
        failure_case{"<abc></ab>                        ", "t.xtbl",
                     "t.xtbl (line 1): Malformed XML close tag ('ab') (doesn't match \"abc\")!"},
        failure_case{"<Components_of_the_slot></Components_of_the_sloT_>                         ", "t.xtbl",
                     "t.xtbl (line 1): Malformed XML close tag ('Components_of_the_sloT_') (doesn't match "
                     "\"Components_of_the_slot\")!"},
        failure_case{"<a>\n<b>\n</a>", "t.xtbl",
                     "t.xtbl (line 3): Malformed XML close tag ('a') (doesn't match \"b\")!"},
        // A leaf's text ends in a line feed, which the text's terminator overwrites: the line
        // still counts, one or several, after one word or more.
        failure_case{"<r>\n<a>x\n</a>\n</b>", "t.xtbl",
                     "t.xtbl (line 4): Malformed XML close tag ('b') (doesn't match \"r\")!"},
        failure_case{"<r><a>x\n\n</a></b>", "t.xtbl",
                     "t.xtbl (line 3): Malformed XML close tag ('b') (doesn't match \"r\")!"},
        failure_case{"<r><a>x\ny\n</a></b>", "t.xtbl",
                     "t.xtbl (line 3): Malformed XML close tag ('b') (doesn't match \"r\")!"},
        failure_case{"<a x='1'\n y='2'>", "t.xtbl", "t.xtbl (line 1): Syntax error in open tag 'a x='1''"},
        failure_case{"<a/b>", "t.xtbl", "t.xtbl (line 1): Syntax error in open tag 'a'"},
        failure_case{"<a x/y>", "t.xtbl", "t.xtbl (line 1): Syntax error in open tag 'a x'"},
        failure_case{"<a x=\x01>", "t.xtbl", "t.xtbl (line 1): Syntax error in open tag 'a x='"},
        failure_case{"<r>\n<a x", "t.xtbl", "t.xtbl (line 2): Syntax error in open tag 'a x'"},
        failure_case{"<", "t.xtbl", "t.xtbl (line 1): Syntax error in open tag ''"},
        // A close tag's quote is its name alone: the name is terminated before the white space
        // behind it is skipped, so a line feed there never splits the message.
        failure_case{"<a></a x>", "t.xtbl", "t.xtbl (line 1): Syntax error in close tag 'a'"},
        failure_case{"<a></a", nullptr, "(line 1): Syntax error in close tag 'a'"},
        failure_case{"<root><Table>\n</Table\n</root>", "t.xtbl",
                     "t.xtbl (line 2): Syntax error in close tag 'Table'"},
        failure_case{"<a></ a \t/>", "t.xtbl", "t.xtbl (line 1): Syntax error in close tag 'a'"},
        // Line feeds inside tags are not counted.
        failure_case{"<a\n\n>\n</b>", "t.xtbl",
                     "t.xtbl (line 2): Malformed XML close tag ('b') (doesn't match \"a\")!"},
        failure_case{"<a>\n</a\n\n>x", "t.xtbl", "t.xtbl (line 2): Text outside of a tag!"},
        failure_case{"<a\n x='1'\n>\n</b>", "t.xtbl",
                     "t.xtbl (line 1): Syntax error in open tag 'a\n x='1''"},
        failure_case{"<a\n x='1'>\n</b>", "t.xtbl",
                     "t.xtbl (line 2): Malformed XML close tag ('b') (doesn't match \"a\")!"},
        failure_case{"<a><b>\n</b\n>\n</c>", "t.xtbl",
                     "t.xtbl (line 3): Malformed XML close tag ('c') (doesn't match \"a\")!"},
        // Line feeds in text, also where a terminator replaced them, and in comments count.
        failure_case{"<a>x\n</b>", "t.xtbl",
                     "t.xtbl (line 2): Malformed XML close tag ('b') (doesn't match \"a\")!"},
        failure_case{"<a>x \n y\n\n<b/>\n</c>", "t.xtbl",
                     "t.xtbl (line 5): Malformed XML close tag ('c') (doesn't match \"a\")!"},
        failure_case{"<a><!--\n\n-->\n<?\n?></b>", "t.xtbl",
                     "t.xtbl (line 5): Malformed XML close tag ('b') (doesn't match \"a\")!"},
        // The same failures of a leaf inside an element.
        failure_case{"<r>\n<a>x\n</b>", "t.xtbl",
                     "t.xtbl (line 3): Malformed XML close tag ('b') (doesn't match \"a\")!"},
        failure_case{"<r><ab>1</abc>                        ", "t.xtbl",
                     "t.xtbl (line 1): Malformed XML close tag ('abc') (doesn't match \"ab\")!"},
        failure_case{"<r><abc>1</ab>", "t.xtbl",
                     "t.xtbl (line 1): Malformed XML close tag ('ab') (doesn't match \"abc\")!"},
        failure_case{"<r><a>x</a", "t.xtbl", "t.xtbl (line 1): Syntax error in close tag 'a'"},
        failure_case{"<r><a>x \n</a x>", "t.xtbl", "t.xtbl (line 2): Syntax error in close tag 'a'"},
        failure_case{"<r>\n<a>x\n\n</a\n>\n</b>", "t.xtbl",
                     "t.xtbl (line 5): Malformed XML close tag ('b') (doesn't match \"r\")!"},
        failure_case{"<r><a>x", "t.xtbl", "Unclosed tag in XML file! (t.xtbl)"},
        failure_case{"<r><a>x</a>", "t.xtbl", "Unclosed tag in XML file! (t.xtbl)"},
        // Failures after the scan carry no line.
        failure_case{"<a>", "t.xtbl", "Unclosed tag in XML file! (t.xtbl)"},
        failure_case{"<a><b></b>\n", nullptr, "Unclosed tag in XML file! ((null))"},
        failure_case{"", "t.xtbl", "No data in XML file!"},
        failure_case{" \n\t\r ", "t.xtbl", "No data in XML file!"},
        failure_case{"<?xml version='1.0'?><!-- nothing -->", "t.xtbl", "No data in XML file!"}));

// The length passed to the parse covers the terminator byte, so it counts as content and must be
// refused wherever it stands: in a text, a tag, a comment, an instruction, or before or after the
// root.
TEST(XmlParseTerminator, IsRefusedInsideTheLengthWherever)
{
    // The lengths are spelled out because a string built from a bare literal would end at the
    // first terminator byte. For "<a>x\0y</a>" that is 3 + 1 + 1 + 1 + 4 = 10 bytes, with the
    // terminator at offset 4.
    const std::string documents[] = {std::string("<a>x\0y</a>", 10),   std::string("<a>x \0</a>", 10),
                                     std::string("<a>\0</a>", 8),      std::string("<a\0></a>", 8),
                                     std::string("<a x\0/>", 7),       std::string("<a></a\0>", 8),
                                     std::string("<a></a \0>", 9),     std::string("<a><!--\0--></a>", 15),
                                     std::string("<a><?\0?></a>", 12), std::string("<a/>\0", 5),
                                     std::string("\0<a/>", 5)};
    for (const std::string& text : documents)
    {
        xml_test_pool nodes(1 << 12);
        xml_document document(text);
        // The offset is taken from the untouched string and not from the document, since the parse
        // puts terminators of its own into the document's bytes.
        size_t offset = text.find('\0');
        EXPECT_EQ(xml_parse(document.text(), document.length(), &nodes.pool, "t.xtbl"), nullptr);
        // None of the documents holds a line feed, so the line is 1 throughout and only the offset
        // changes from row to row.
        EXPECT_EQ(std::string(Xml_error_text),
                  "t.xtbl (line 1): Terminator byte inside the text at offset " + std::to_string(offset))
            << testing::PrintToString(text);
    }
}

// Builds a chain of elements, each the only child of the one before, with the text "deep" in the
// innermost. A depth of 2 gives "<e0><e1>deep</e1></e0>", so a depth of 64 ends at e63.
std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
    {
        text += "<e" + std::to_string(i) + ">";
    }
    text += "deep";
    // Close tags have to come in the reverse order of the open tags, innermost first, or the parse
    // would stop at a name that does not match.
    for (int i = depth - 1; i >= 0; --i)
    {
        text += "</e" + std::to_string(i) + ">";
    }
    return text;
}

// Tests the limit from both sides, since a test of the failing depth alone would also pass with a
// smaller stack.
TEST(XmlParseStack, SixtyFourLevelsParseAndTheSixtyFifthOverflows)
{
    xml_test_pool nodes(1 << 16);
    xml_document deepest(nested(64));
    const xml_element* element = xml_parse(deepest.text(), deepest.length(), &nodes.pool, "t.xtbl");
    ASSERT_NE(element, nullptr) << Xml_error_text;
    // The root is e0, so the walk starts at level 1 and takes 63 steps down through first_child to
    // e63. The null check in each step keeps a tree that is too shallow from being read through a
    // null pointer.
    for (int level = 1; level < 64; ++level)
    {
        element = element->first_child;
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(std::string(element->name), "e" + std::to_string(level));
    }
    EXPECT_STREQ(element->text, "deep");

    xml_document too_deep(nested(65));
    EXPECT_EQ(xml_parse(too_deep.text(), too_deep.length(), &nodes.pool, "t.xtbl"), nullptr);
    EXPECT_STREQ(Xml_error_text, "t.xtbl (line 1): Parse stack overflow in XML module!");
}

// A leaf may be closed as soon as it is read, and an empty-element tag has no close tag at all,
// but each of them still needs a free level. None of the three shapes may slip past the limit.
TEST(XmlParseStack, ALeafOfEveryShapeAsTheSixtyFifthLevelOverflows)
{
    xml_test_pool nodes(1 << 16);
    std::string outer = nested(64);
    // The element names are an "e" and digits, so the first "deep" found is the text of the
    // innermost element.
    size_t inside = outer.find("deep");
    for (const char* leaf : {"<x>v</x>", "<x></x>", "<x/>"})
    {
        xml_document fits(outer);
        // The unchanged chain is parsed first in every round. It shows that 64 levels are
        // accepted, so the failure below comes from the leaf alone.
        ASSERT_NE(xml_parse(fits.text(), fits.length(), &nodes.pool, "t.xtbl"), nullptr) << Xml_error_text;
        // The four characters of "deep" give way to the leaf, which then sits inside e63 as the
        // sixty-fifth level. The replacement works on a copy, so outer and the position found in
        // it stay valid for the next leaf.
        xml_document too_deep(std::string(outer).replace(inside, 4, leaf));
        EXPECT_EQ(xml_parse(too_deep.text(), too_deep.length(), &nodes.pool, "t.xtbl"), nullptr) << leaf;
        EXPECT_STREQ(Xml_error_text, "t.xtbl (line 1): Parse stack overflow in XML module!") << leaf;
    }
}

// Two limits apply. A quoted tag is cut to 255 characters before it goes into the message, and the
// finished message is cut to 511; the names in a mismatch are not cut on their own.
TEST(XmlParseMessages, QuotesAndMessagesAreCutToTheirBuffers)
{
    xml_test_pool nodes(1 << 16);
    std::string attribute(300, 'v');
    // The control byte after the value is what makes the open tag a syntax error. The quote ends
    // before it, so it would be 304 characters long if it were not cut.
    xml_document long_tag("<a x=" + attribute + "\x02>");
    EXPECT_EQ(xml_parse(long_tag.text(), long_tag.length(), &nodes.pool, "t.xtbl"), nullptr);
    // The 255 characters are the 4 of "a x=" and 251 of the 300 in the value. The closing quote
    // mark of the message still follows them.
    std::string quoted = ("a x=" + attribute).substr(0, 255);
    EXPECT_EQ(std::string(Xml_error_text), "t.xtbl (line 1): Syntax error in open tag '" + quoted + "'");

    std::string name(400, 'n');
    xml_document long_names("<" + name + "></" + name + "x>");
    EXPECT_EQ(xml_parse(long_names.text(), long_names.length(), &nodes.pool, "t.xtbl"), nullptr);
    std::string full =
        "t.xtbl (line 1): Malformed XML close tag ('" + name + "x') (doesn't match \"" + name + "\")!";
    // The text up to the first name is 43 characters, the name with its x is 401, and the words
    // between the names are 19. That makes 463, so 48 characters of the second name fit before the
    // cut at 511.
    EXPECT_EQ(std::string(Xml_error_text), full.substr(0, 511));
}

// Tells apart the two places a text can live. This matters for lifetime: a tree is usable only
// while both its document and its node pool exist.
TEST(XmlParseInPlace, NamesAndSingleTextsPointIntoTheDocument)
{
    xml_test_pool nodes(1 << 12);
    // The element b has a text of one run, while the text of a is split by a comment into x and y.
    // One document thus shows both cases.
    xml_document document("<a><b>t</b>x<!--c-->y</a>");
    const xml_element* root = xml_parse(document.text(), document.length(), &nodes.pool, nullptr);
    ASSERT_NE(root, nullptr) << Xml_error_text;
    const char* begin = document.text();
    const char* end = begin + document.length();
    const xml_element* b = root->first_child;
    EXPECT_TRUE(root->name >= begin && root->name < end);
    EXPECT_TRUE(b->text >= begin && b->text < end);
    // A joined text is a copy in the node pool.
    EXPECT_STREQ(root->text, "xy");
    // The two runs do not lie side by side in the document, so the joined text needs memory of its
    // own.
    EXPECT_TRUE(nodes.pool.private_contains(root->text));
}

// Covers both ways to choose a pool: one passed to the call, which leaves the standing pool and
// its setting alone, and null, which falls back on the standing pool.
TEST(XmlParseNodePool, AGivenPoolServesOneParseOnly)
{
    xml_test_pool standing(1 << 12, "standing");
    xml_test_pool given(1 << 12, "given");
    xml_set_node_pool(&standing.pool);
    xml_document document("<a><b/></a>");
    ASSERT_NE(xml_parse(document.text(), document.length(), &given.pool, nullptr), nullptr);
    EXPECT_EQ(Xml_node_pool, &standing.pool);
    EXPECT_EQ(standing.pool.private_get_space_used(), 0u);
    // One node for a and one for b. Names take no pool memory because they point into the
    // document.
    EXPECT_EQ(given.pool.private_get_space_used(), 2 * sizeof(xml_element));

    xml_document second("<a>t</a>");
    ASSERT_NE(xml_parse(second.text(), second.length(), nullptr, nullptr), nullptr);
    // One element: a text of one run points into the document and takes no node.
    EXPECT_EQ(standing.pool.private_get_space_used(), sizeof(xml_element));
    // The standing pool is a local of this test. Without this reset the global pointer would still
    // name it after it is destroyed, and a later parse without a pool would use it.
    xml_set_node_pool(nullptr);
}

TEST(XmlParseNodePool, ExhaustionNamesThePoolAndTheLine)
{
    // Takes up the report the pool makes by itself when it runs out, which is separate from the
    // message the parser leaves in Xml_error_text.
    error_capture reports;
    xml_test_pool nodes(3 * sizeof(xml_element), "tiny");
    xml_document document("<a>\n<b/>\n<c/>\n<d/></a>");
    EXPECT_EQ(xml_parse(document.text(), document.length(), &nodes.pool, "t.xtbl"), nullptr);
    EXPECT_STREQ(Xml_error_text, "t.xtbl (line 4): Mempool \"tiny\" not large enough - unable to allocate!");
    EXPECT_EQ(reports.count(), 1u); // the pool's own exhaustion report
}

TEST(XmlParseNodePool, LeavesThePoolAsSingleAllocationsWould)
{
    // A pool whose cursor is not aligned for a node, and a document of a thousand elements, some
    // of them with a split text. Single allocations in the parser's pattern: a node per element,
    // none for a text of one run, two pieces when a text gets its second run, and after the
    // scan a joined copy per split text, grown a byte at a time.
    std::string text = "<r>";
    for (int i = 0; i < 999; ++i)
    {
        // The indices 7, 107 and so on up to 907 get a split text, which makes ten such elements
        // among the 999.
        text += i % 100 == 7 ? "<e>x<!---->y</e>" : "<e>x</e>";
    }
    text += "</r>";
    xml_test_pool parsed(1 << 20);
    xml_test_pool single(1 << 20);
    // Three bytes without alignment move both cursors off a node boundary by the same amount. The
    // padding before the first node then has to agree as well.
    parsed.pool.private_alloc(3, 1);
    single.pool.private_alloc(3, 1);

    xml_document document(text);
    ASSERT_NE(xml_parse(document.text(), document.length(), &parsed.pool, nullptr), nullptr)
        << Xml_error_text;
    char name[] = "n";
    int split = 0;
    // The node for the root. All nodes here are made without a parent because only the state of
    // the pool is compared, not a tree.
    ASSERT_NE(xml_new_node(name, nullptr, nullptr, &single.pool), nullptr);
    for (int i = 0; i < 999; ++i)
    {
        // A split text costs two nodes for its pieces on top of the element's own node; a text of
        // one run costs none.
        int nodes = i % 100 == 7 ? 3 : 1;
        split += nodes > 1;
        for (int node = 0; node < nodes; ++node)
        {
            ASSERT_NE(xml_new_node(name, nullptr, nullptr, &single.pool), nullptr);
        }
    }
    // The joins come after all the nodes, as they do in the parse. Mixing them into the loop above
    // would put the copies between the nodes and change the padding.
    for (int i = 0; i < split; ++i)
    {
        // The joined text here is "xy": one byte for x, then growth to 2 for y and to 3 for the
        // terminator.
        void* joined = single.pool.private_alloc(1, 4);
        single.pool.private_extend(joined, 2, 1);
        single.pool.private_extend(joined, 3, 1);
    }
    EXPECT_EQ(parsed.pool.used, single.pool.used);
    EXPECT_EQ(parsed.pool.high_water, single.pool.high_water);
    // The two pools lie in different memory, so the position of the last allocation is compared as
    // a distance from each pool's base.
    EXPECT_EQ(parsed.pool.last_alloc - parsed.pool.base, single.pool.last_alloc - single.pool.base);
}

// Exhaustion must be noticed at exactly the node that no longer fits, deep inside a long run of
// equal elements. The 400 children are well beyond the 299 that fit beside the root.
TEST(XmlParseNodePool, RunningOutInTheMiddleFailsAtTheSameNode)
{
    error_capture reports;
    std::string text = "<r>\n";
    for (int i = 0; i < 400; ++i)
    {
        text += "<e/>\n";
    }
    text += "</r>";
    xml_test_pool nodes(300 * sizeof(xml_element), "three hundred");
    xml_document document(text);
    EXPECT_EQ(xml_parse(document.text(), document.length(), &nodes.pool, "t.xtbl"), nullptr);
    // The root is node 1 and the k-th child node k + 1, on line k + 1.
    EXPECT_STREQ(Xml_error_text,
                 "t.xtbl (line 301): Mempool \"three hundred\" not large enough - unable to allocate!");
    // The pool is filled to the last whole node, and the refused allocation has taken nothing.
    EXPECT_EQ(nodes.pool.used, 300 * sizeof(xml_element));
    ASSERT_EQ(reports.count(), 1u);
    std::string node_alloc = "Failed aligned alloc of " + std::to_string(sizeof(xml_element)) + " bytes";
    // The report speaks of the size of one node, just as it would if each node were asked for
    // singly.
    EXPECT_NE(reports.last().find(node_alloc), std::string::npos) << reports.last();
}

TEST(XmlParseNodePool, ATracedPoolTracesEveryNode)
{
    xml_test_pool nodes(1 << 12, "traced");
    nodes.pool.private_set_trace(true);
    xml_document document("<a><b>t</b><c/></a>");
    // The trace goes to standard output. The capture is ended right after the parse and before any
    // assertion, since a failing assertion would leave the test with the capture still running.
    testing::internal::CaptureStdout();
    const xml_element* root = xml_parse(document.text(), document.length(), &nodes.pool, nullptr);
    std::string trace = testing::internal::GetCapturedStdout();
    ASSERT_NE(root, nullptr) << Xml_error_text;
    // Three elements, one ALLOC line each, and nothing else: the text of one run takes no node.
    size_t lines = 0;
    for (size_t at = trace.find("ALLOC: pool: \"traced\""); at != std::string::npos;
         at = trace.find("ALLOC: pool: \"traced\"", at + 1))
    {
        ++lines;
    }
    EXPECT_EQ(lines, 3u) << trace;
    // This check also backs the count above: "ALLOC: pool" is the tail of "REALLOC: pool", so a
    // growth line could otherwise pass for an allocation.
    EXPECT_EQ(trace.find("REALLOC"), std::string::npos) << trace;

    // A joined text takes its first byte, then grows by a byte for each further one and for the
    // terminator.
    xml_document split("<a>xy<!---->z</a>");
    testing::internal::CaptureStdout();
    root = xml_parse(split.text(), split.length(), &nodes.pool, nullptr);
    trace = testing::internal::GetCapturedStdout();
    ASSERT_NE(root, nullptr) << Xml_error_text;
    EXPECT_STREQ(root->text, "xyz");
    size_t grown = 0;
    for (size_t at = trace.find("REALLOC: pool"); at != std::string::npos;
         at = trace.find("REALLOC: pool", at + 1))
    {
        ++grown;
    }
    // The text "xyz" starts with one byte for x and grows to 2, 3 and 4 for y, z and the
    // terminator, which makes three growths.
    EXPECT_EQ(grown, 3u) << trace;
    EXPECT_NE(trace.find("NEWSIZE: 4,"), std::string::npos) << trace;
}

TEST(XmlParseNodePool, ASingleAllocationPoolGivesOneNode)
{
    error_capture reports;
    // The block's alignment matches the 8 passed to the pool, so the first node starts at the
    // block's first byte and the used size is exactly one node.
    alignas(8) char block[1024];
    mempool single(block, sizeof(block), "single", 8, SINGLE_ALLOC);
    xml_document document("<a>\n<b/></a>");
    EXPECT_EQ(xml_parse(document.text(), document.length(), &single, "t.xtbl"), nullptr);
    EXPECT_STREQ(Xml_error_text,
                 "t.xtbl (line 2): Mempool \"single\" not large enough - unable to allocate!");
    EXPECT_EQ(single.used, sizeof(xml_element));
    ASSERT_EQ(reports.count(), 1u);
    EXPECT_EQ(reports.last(), "Cannot alloc twice from SINGLE_ALLOC mempool");
}

// With neither a given nor a standing pool the parse must fail in the ordinary way at its first
// node. The message prints the missing pool's name as (null), and the null source leaves only the
// line as prefix.
TEST(XmlParseNodePool, WithoutAnyPoolTheFirstElementFails)
{
    xml_set_node_pool(nullptr);
    xml_document document("<a/>");
    EXPECT_EQ(xml_parse(document.text(), document.length(), nullptr, nullptr), nullptr);
    EXPECT_STREQ(Xml_error_text, "(line 1): Mempool \"(null)\" not large enough - unable to allocate!");
}

TEST(XmlParseNodePool, AJoinedTextThatCannotGrowFailsWithoutALine)
{
    error_capture reports;
    // Room for the element and its two pieces, and for one byte of the joined text.
    xml_test_pool nodes(3 * sizeof(xml_element) + 2, "tight");
    xml_document document("<a>\nxy<!---->z</a>");
    EXPECT_EQ(xml_parse(document.text(), document.length(), &nodes.pool, "t.xtbl"), nullptr);
    EXPECT_STREQ(Xml_error_text, "Error extending mempool memory in tight");

    // With one byte more per character the same document parses.
    xml_test_pool enough(3 * sizeof(xml_element) + 4, "enough");
    xml_document again("<a>\nxy<!---->z</a>");
    const xml_element* root = xml_parse(again.text(), again.length(), &enough.pool, "t.xtbl");
    ASSERT_NE(root, nullptr) << Xml_error_text;
    EXPECT_STREQ(root->text, "xyz");
    EXPECT_EQ(enough.pool.private_get_space_free(), 0u);
}

// The node must be allocated before it is linked in. If the parent were changed first, a failed
// allocation would leave a child list that points at nothing usable.
TEST(XmlNewNode, AFailedAllocationLeavesTheParentUnchanged)
{
    error_capture reports;
    xml_test_pool nodes(2 * sizeof(xml_element), "pair");
    char name[] = "n";
    xml_element* parent = xml_new_node(name, nullptr, nullptr, &nodes.pool);
    xml_element* child = xml_new_node(name, nullptr, parent, &nodes.pool);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(xml_new_node(name, nullptr, parent, &nodes.pool), nullptr);
    EXPECT_STREQ(Xml_error_text, "Mempool \"pair\" not large enough - unable to allocate!");
    EXPECT_EQ(parent->first_child, child);
    // A second child would be appended behind the first, so the last sibling's link is the other
    // place a half-made node could show.
    EXPECT_EQ(child->next, nullptr);
}

// The open elements outlive a parse so that they can be asked for afterwards. A new parse has to
// start from an empty stack, or the three left here would surround r and the document would count
// as unclosed.
TEST(XmlParseState, ALaterParseDoesNotSeeAnEarlierFailure)
{
    xml_test_pool nodes(1 << 12);
    xml_document broken("<a><b><c>");
    EXPECT_EQ(xml_parse(broken.text(), broken.length(), &nodes.pool, nullptr), nullptr);
    xml_document fine("<r><s>1</s></r>");
    const xml_element* root = xml_parse(fine.text(), fine.length(), &nodes.pool, nullptr);
    ASSERT_NE(root, nullptr) << Xml_error_text;
    EXPECT_EQ(xml_render(root), "r(s'1')");
}

} // namespace

namespace
{

struct open_case
{
    const char* text;
    // An empty string stands for a finished document, in which every element was closed.
    const char* open; // the open elements' names, outermost first, joined by '/'
};

class XmlOpenElements : public testing::TestWithParam<open_case>
{
};

// A text cut at a place leaves open the elements around that place, whichever way the parse
// ended; a finished document leaves none.
TEST_P(XmlOpenElements, AreThoseWhoseCloseTagWasNotRead)
{
    xml_test_pool nodes(1 << 16);
    xml_document document(GetParam().text);
    // The answer is ignored on purpose: the rows hold failed and finished parses alike, and the
    // open elements must be right after both.
    xml_parse(document.text(), document.length(), &nodes.pool, "t.xtbl");
    // The names are read while the document still exists, because they point into its bytes.
    std::string open;
    for (int level = 0; level < xml_open_depth(); ++level)
    {
        open += std::string(level > 0 ? "/" : "") + xml_open_element(level)->name;
    }
    EXPECT_EQ(open, GetParam().open);
    // The valid levels run from 0 to the depth less one, and both neighbours of that range must
    // give null. For a finished document the depth is 0, so even level 0 is outside.
    EXPECT_EQ(xml_open_element(xml_open_depth()), nullptr);
    EXPECT_EQ(xml_open_element(-1), nullptr);
}

// A close tag takes its element off the stack before the names are compared: "<r><a></b>" fails,
// yet only r remains open. A text after the last tag, as in "<r>text<a></a>more", opens nothing.
INSTANTIATE_TEST_SUITE_P(Prefixes, XmlOpenElements,
                         testing::Values(open_case{"<r><a><b>x</b></a><c>", "r/c"},
                                         open_case{"<r><a><b>x</b>  ", "r/a"}, open_case{"<r><a>12", "r/a"},
                                         open_case{"<r><a/><b><!-- c -->", "r/b"},
                                         open_case{"<r><a></b>", "r"}, open_case{"<r><a>x</a></r>", ""},
                                         open_case{"<r>text<a></a>more", "r"}));

} // namespace
