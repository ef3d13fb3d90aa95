// Generated documents parsed by xml_parse and by an independent parser: where both accept a
// document, element names, order and texts must agree. Texts are compared as this parser
// defines them: every run of text trimmed of white space and the runs of an element joined.
#include "util/fastxml.h"

#include "xml_document_generator.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#if defined(YLIB_HAVE_PUGIXML)
#include <pugixml.hpp>
#endif

#include <random>
#include <string>

namespace
{

#if defined(YLIB_HAVE_PUGIXML)

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string trimmed(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && is_blank(text[first]))
    {
        ++first;
    }
    while (last > first && is_blank(text[last - 1]))
    {
        --last;
    }
    return text.substr(first, last - first);
}

// The same rendering as xml_render, from the other parser's tree.
std::string render_peer(const pugi::xml_node& element)
{
    std::string out = element.name();
    std::string text;
    std::string children;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
    {
        if (child.type() == pugi::node_pcdata)
        {
            text += trimmed(child.value());
        }
        else if (child.type() == pugi::node_element)
        {
            children += (children.empty() ? "" : ",") + render_peer(child);
        }
    }
    if (!text.empty())
    {
        out += "'" + text + "'";
    }
    if (!children.empty())
    {
        out += "(" + children + ")";
    }
    return out;
}

struct verdicts
{
    std::string ours;
    std::string peer;
    bool ours_accepts;
    bool peer_accepts;
};

verdicts parse_both(const std::string& text)
{
    verdicts v{};
    xml_test_pool nodes(64 * text.size() + 4096);
    xml_document document(text);
    const xml_element* root = xml_parse(document.text(), document.length(), &nodes.pool, nullptr);
    v.ours_accepts = root != nullptr;
    if (root != nullptr)
    {
        v.ours = xml_render(root);
    }
    pugi::xml_document peer;
    std::string copy = text;
    pugi::xml_parse_result result = peer.load_buffer(copy.data(), copy.size(), pugi::parse_minimal);
    pugi::xml_node peer_root = peer.document_element();
    v.peer_accepts = result && peer_root;
    if (v.peer_accepts)
    {
        // Of several top-level elements this parser keeps the last.
        for (pugi::xml_node node = peer_root; node; node = node.next_sibling())
        {
            if (node.type() == pugi::node_element)
            {
                peer_root = node;
            }
        }
        v.peer = render_peer(peer_root);
    }
    return v;
}

TEST(XmlDifferential, GeneratedDocumentsGiveTheSameTreeAsAnIndependentParser)
{
    document_generator generator(20251222, true);
    for (int i = 0; i < 3000; ++i)
    {
        std::string text = generator.document();
        verdicts v = parse_both(text);
        ASSERT_TRUE(v.peer_accepts) << text;
        ASSERT_TRUE(v.ours_accepts) << Xml_error_text << "\n" << text;
        ASSERT_EQ(v.ours, v.peer) << text;
    }
}

// Long documents: generated documents side by side in one element, a few hundred KB each.
TEST(XmlDifferential, LongDocumentsGiveTheSameTreeAsAnIndependentParser)
{
    document_generator generator(99, true);
    for (int round = 0; round < 4; ++round)
    {
        std::string text = "<all>";
        while (text.size() < 200000)
        {
            text += generator.document();
        }
        text += "</all>";
        verdicts v = parse_both(text);
        ASSERT_TRUE(v.peer_accepts);
        ASSERT_TRUE(v.ours_accepts) << Xml_error_text;
        ASSERT_EQ(v.ours, v.peer);
    }
}

TEST(XmlDifferential, DamagedDocumentsAgreeWhereBothAcceptThem)
{
    document_generator generator(7, false);
    std::mt19937 random(11);
    int compared = 0;
    for (int i = 0; i < 6000; ++i)
    {
        std::string text = generator.document();
        // Damage at a few places: drop, double or replace a byte with markup.
        for (int k = 0, n = 1 + static_cast<int>(random() % 3); k < n && !text.empty(); ++k)
        {
            size_t at = random() % text.size();
            static const char markup[] = "<>/!-?= \n";
            switch (random() % 3)
            {
            case 0:
                text.erase(at, 1);
                break;
            case 1:
                text.insert(at, 1, text[at]);
                break;
            default:
                text[at] = markup[random() % (sizeof(markup) - 1)];
                break;
            }
        }
        verdicts v = parse_both(text);
        if (v.ours_accepts && v.peer_accepts)
        {
            ++compared;
            ASSERT_EQ(v.ours, v.peer) << text;
        }
    }
    // Enough damaged documents stay acceptable to both for the comparison to mean something.
    EXPECT_GT(compared, 600);
}

#else

TEST(XmlDifferential, NeedsTheIndependentParser)
{
    GTEST_SKIP() << "pugixml is not installed";
}

#endif

} // namespace
