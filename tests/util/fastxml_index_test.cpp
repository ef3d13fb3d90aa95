// The XML parser's structural index: every kernel gives the masks a byte-by-byte reading gives,
// and a parse gives the same tree, message and written text whichever kernel built its index,
// on documents whose names, texts, comments and errors lie across the index's pieces.
#include "util/fastxml.h"
#include "util/fastxml_index.h"

#include "memory/mempool.h"

#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

using fastxml_detail::index_kernel;
using fastxml_detail::PIECE_BYTES;
using fastxml_detail::piece_masks;

bool bit(const uint64_t* mask, size_t i)
{
    return ((mask[i / 64] >> (i % 64)) & 1) != 0;
}

TEST(XmlIndex, EveryKernelMarksTheBytesAByteByByteReadingDoes)
{
    std::mt19937 random(7);
    // Bytes of every value, and runs of the classes' edges (0, 1, 32, 33, '/', '<', '>', 128, 255)
    // so that each lane of a step sees each of them.
    const unsigned char edges[] = {0, 1, 9, 10, 31, 32, 33, '/', '<', '=', '>', 127, 128, 255};
    for (size_t count : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{1000}, PIECE_BYTES})
    {
        std::vector<char> bytes(count + 1);
        for (size_t i = 0; i < count; ++i)
        {
            bytes[i] =
                static_cast<char>(random() % 2 == 0 ? random() % 256 : edges[random() % sizeof(edges)]);
        }
        for (index_kernel k : xml_runnable_kernels())
        {
            piece_masks masks;
            std::memset(&masks, 0xA5, sizeof(masks)); // no bit may be left over from before
            fastxml_detail::build_piece(k, bytes.data(), count, masks);
            for (size_t i = 0; i < (count + 63) / 64 * 64; ++i)
            {
                auto c = static_cast<unsigned char>(i < count ? bytes[i] : 0);
                bool inside = i < count;
                bool white = c >= 1 && c <= 32;
                ASSERT_EQ(bit(masks.markup, i), inside && (c == '<' || c == 0)) << int(k) << " at " << i;
                ASSERT_EQ(bit(masks.solid, i), inside && !white) << int(k) << " at " << i;
                ASSERT_EQ(bit(masks.name, i), inside && (white || c == 0 || c == '/' || c == '>'))
                    << int(k) << " at " << i;
            }
        }
    }
}

// What a parse leaves: the tree written out, or the message; and the document's bytes.
std::string outcome(const std::string& document, index_kernel k)
{
    xml_forced_kernel forced(k);
    static std::vector<char> pool_block(64 << 20);
    mempool pool(pool_block.data(), pool_block.size(), "index test pool", 4, 0);
    std::vector<char> text(document.begin(), document.end());
    text.push_back('\0');
    const xml_element* root = xml_parse(text.data(), document.size(), &pool, "doc.xtbl");
    std::string out;
    if (root == nullptr)
    {
        out = std::string("failed: ") + Xml_error_text;
    }
    std::vector<const xml_element*> stack;
    for (const xml_element* e = root; e != nullptr || !stack.empty();)
    {
        if (e == nullptr)
        {
            e = stack.back()->next;
            stack.pop_back();
            out += ")";
            continue;
        }
        out += "(";
        out += e->name;
        out += e->text != nullptr ? std::string("=") + e->text : std::string();
        stack.push_back(e);
        e = e->first_child;
    }
    out += "|" + std::to_string(pool.private_get_space_used()) + "|";
    out.append(text.begin(), text.end());
    return out;
}

// A document of many elements, so that its pieces end inside names, values, white space,
// comments and tags; damaged at `damage` (a byte replaced) when that is inside it.
std::string long_document(uint32_t seed, size_t damage, char with)
{
    std::mt19937 random(seed);
    std::string d = "<?xml version=\"1.0\"?>\n<root>\n";
    while (d.size() < 3 * PIECE_BYTES + 5000)
    {
        std::string name = "Name_" + std::to_string(random() % 1000) + std::string(random() % 30, 'x');
        switch (random() % 6)
        {
        case 0:
            d += "\t<" + name + ">value " + std::to_string(random()) + "</" + name + ">\n";
            break;
        case 1:
            d += "\t<" + name + " a=\"1\" b='x'/>\n";
            break;
        case 2:
            d += "\t<!-- a comment " + std::string(random() % 80, '-') + "x -->\n";
            break;
        case 3:
            d += "\t<" + name + ">\n\t\t<Inner>" + std::string(random() % 100, 'v') +
                 "</Inner>\n\t\ttail\n\t</" + name + " >\n";
            break;
        case 4:
            d += std::string(random() % 200, ' ') + "\n";
            break;
        default:
            d += "\t<" + name + "></" + name + ">\n";
            break;
        }
    }
    d += "</root>\n";
    if (damage < d.size())
    {
        d[damage] = with;
    }
    return d;
}

TEST(XmlIndex, AParseGivesTheSameWhicheverKernelBuiltItsIndex)
{
    std::vector<index_kernel> kernels = xml_runnable_kernels();
    ASSERT_FALSE(kernels.empty());
    int failures = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed)
    {
        // Unharmed, and damaged near a piece's end: a terminator, a '<', a '>', a line feed.
        const size_t places[] = {SIZE_MAX, PIECE_BYTES - 1, PIECE_BYTES, 2 * PIECE_BYTES + seed,
                                 1000 + 7 * seed};
        const char withs[] = {'\0', '<', '>', '\n', ' '};
        for (size_t place : places)
        {
            std::string document = long_document(seed, place, withs[seed % sizeof(withs)]);
            std::string reference = outcome(document, kernels.front());
            failures += reference.rfind("failed: ", 0) == 0;
            for (index_kernel k : kernels)
            {
                EXPECT_EQ(outcome(document, k), reference) << "seed " << seed << " kernel " << int(k);
            }
        }
    }
    EXPECT_GT(failures, 0);      // the damage reaches the error paths
    EXPECT_LT(failures, 12 * 5); // and the unharmed documents parse
}

} // namespace
