// Generated documents parsed by xml_parse and by an independent parser: where both accept a
// document, element names, order and texts must agree. Texts are compared as this parser
// defines them: every run of text trimmed of white space and the runs of an element joined.
#include "util/fastxml.h"

#include "xml_test_support.h"

#include <gtest/gtest.h>

#if defined(YLIB_HAVE_PUGIXML)
#include <pugixml.hpp>
#endif

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace
{

// Writes documents within what both parsers read alike: names of letters, digits, '_', '.', '-';
// white space of blank, tab, carriage return and line feed; attributes with quoted values;
// comments and processing instructions anywhere between tags; no entities decoded by either.
class document_generator
{
public:
    // Attribute values are read differently by the two parsers once damage puts a '>' into
    // them (the other parser reads quotes, this one skips attributes unread), so damaged
    // documents are made without attributes.
    document_generator(uint32_t seed, bool with_attributes) : random_(seed), with_attributes_(with_attributes)
    {
    }

    std::string document()
    {
        out_.clear();
        if (chance(3))
        {
            out_ += "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
        }
        filler();
        element(0);
        filler();
        return out_;
    }

private:
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(random_() % n); }
    bool chance(uint32_t one_in) { return below(one_in) == 0; }

    void pick(const char* choices) { out_ += choices[below(static_cast<uint32_t>(std::strlen(choices)))]; }

    std::string name()
    {
        static const char first[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
        static const char rest[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-";
        // Lengths around the word sizes the parser compares names in.
        uint32_t length = chance(4) ? below(40) : below(12);
        std::string n(1, first[below(sizeof(first) - 1)]);
        for (uint32_t i = 0; i < length; ++i)
        {
            n += rest[below(sizeof(rest) - 1)];
        }
        return n;
    }

    void white(uint32_t most)
    {
        for (uint32_t i = 0, n = below(most + 1); i < n; ++i)
        {
            pick(" \t\r\n");
        }
    }

    void text()
    {
        static const char* const words[] = {"x",
                                            "1.5",
                                            "yes",
                                            "Sport Body Kit",
                                            "a&amp;b",
                                            "&lt;",
                                            "0x1F",
                                            "\xC3\xA9t\xC3\xA9",
                                            "\xE2\x82\xAC",
                                            "a>b",
                                            "q=\"1\"",
                                            "/",
                                            "!",
                                            "?",
                                            "-",
                                            "--",
                                            "]]",
                                            "body_paint, body_trim"};
        white(3);
        for (uint32_t i = 0, n = 1 + below(4); i < n; ++i)
        {
            out_ += words[below(sizeof(words) / sizeof(words[0]))];
            if (i + 1 < n)
            {
                white(2);
                out_ += ' ';
            }
        }
        white(3);
    }

    void comment_or_instruction()
    {
        if (chance(2))
        {
            out_ += "<!--";
            white(2);
            out_ += chance(2) ? "note <b>x</b> - -" : "";
            white(2);
            out_ += "-->";
        }
        else
        {
            out_ += "<?target ";
            out_ += chance(2) ? "a='1'" : "data";
            out_ += "?>";
        }
    }

    void filler()
    {
        white(4);
        if (chance(3))
        {
            comment_or_instruction();
            white(4);
        }
    }

    void attributes()
    {
        uint32_t n = with_attributes_ ? below(3) : 0;
        for (uint32_t i = 0; i < n; ++i)
        {
            // A line feed is allowed only before the first attribute.
            out_ += i == 0 && chance(3) ? "\n " : " ";
            out_ += name();
            out_ += chance(2) ? "=\"v 1.0\"" : "='v_2'";
        }
        // Behind an attribute only blanks may follow: its text ends at a control byte.
        if (chance(3))
        {
            out_ += n > 0 || chance(2) ? " " : "\t";
        }
    }

    void element(int depth)
    {
        std::string n = name();
        out_ += '<';
        out_ += n;
        attributes();
        if (chance(5))
        {
            out_ += "/>";
            return;
        }
        out_ += '>';
        uint32_t items = depth == 0 ? 2 + below(8) : below(depth < 6 ? 6 : 3);
        for (uint32_t i = 0; i < items; ++i)
        {
            uint32_t kind = below(10);
            if (kind < 4)
            {
                text();
            }
            else if (kind < 8 && depth < 12)
            {
                white(3);
                element(depth + 1);
                white(3);
            }
            else
            {
                comment_or_instruction();
            }
        }
        out_ += "</";
        out_ += n;
        if (chance(4))
        {
            white(2);
        }
        out_ += '>';
    }

    std::mt19937 random_;
    bool with_attributes_;
    std::string out_;
};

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
