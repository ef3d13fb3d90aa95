// The element queries on hand-built trees, and appending children with and without the cache.
#include "util/fastxml.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace
{

// Owns the texts and elements of a hand-built tree.
class tree_builder
{
public:
    // Takes text as null for an element without any, which is distinct from an element holding a
    // text that a query then has to convert. The new element starts with no sibling and no child.
    xml_element* element(const char* name, const char* text = nullptr)
    {
        char* name_copy = keep(name);
        char* text_copy = text != nullptr ? keep(text) : nullptr;
        // The queries and the links hold raw pointers into both deques. Adding at the end of a
        // deque leaves existing elements where they are, whereas a growing vector would move them
        // and leave those pointers dangling.
        elements_.push_back(xml_element{name_copy, nullptr, nullptr, text_copy});
        return &elements_.back();
    }

    // Links the children in order under the parent, without the add-child cache.
    xml_element* parent_of(xml_element* parent, std::vector<xml_element*> children)
    {
        // The link points at the slot to fill next: first the parent's first_child, then the next
        // field of the child just placed. The first child therefore needs no special case, and an
        // empty list leaves the parent unchanged.
        xml_element** link = &parent->first_child;
        for (xml_element* child : children)
        {
            *link = child;
            link = &child->next;
        }
        return parent;
    }

private:
    char* keep(const char* text)
    {
        texts_.emplace_back(text);
        return texts_.back().data();
    }

    std::deque<std::string> texts_;
    std::deque<xml_element> elements_;
};

TEST(XmlQueries, FindChildIgnoresAsciiCaseOnly)
{
    tree_builder tree;
    xml_element* slot = tree.element("Color_Slot");
    // The hex escape ends at the T because T is not a hex digit, so the name is the three bytes
    // C9, T, C9.
    xml_element* accented = tree.element("\xC9T\xC9");
    xml_element* root = tree.parent_of(tree.element("root"), {tree.element("other"), slot, accented});

    EXPECT_EQ(xml_find_child(root, "color_slot"), slot);
    EXPECT_EQ(xml_find_child(root, "COLOR_SLOT"), slot);
    // Only the middle letter differs in case here. The outer bytes match because they are
    // identical.
    EXPECT_EQ(xml_find_child(root, "\xC9t\xC9"), accented);
    // Bytes from 128 up do not fold: 0xE9 is not 0xC9.
    EXPECT_EQ(xml_find_child(root, "\xE9T\xE9"), nullptr);
    // One character short and one character long both miss, so the whole name has to match, not a
    // prefix.
    EXPECT_EQ(xml_find_child(root, "color_slo"), nullptr);
    EXPECT_EQ(xml_find_child(root, "color_slots"), nullptr);
}

TEST(XmlQueries, FindNextAndCountWalkOnlyLaterSiblings)
{
    tree_builder tree;
    xml_element* first = tree.element("item");
    xml_element* between = tree.element("other");
    xml_element* second = tree.element("ITEM");
    xml_element* last = tree.element("tail");
    xml_element* root = tree.parent_of(tree.element("root"), {first, between, second, last});

    // The search begins after the given child, so first is not returned although its own name
    // matches. It skips "other" and stops at "ITEM".
    EXPECT_EQ(xml_find_next(root, first, "item"), second);
    EXPECT_EQ(xml_find_next(root, second, "item"), nullptr);
    // The last child matches the name itself but has no later sibling, hence null.
    EXPECT_EQ(xml_find_next(root, last, "tail"), nullptr);
    EXPECT_EQ(xml_find_next(nullptr, first, "item"), nullptr);
    EXPECT_EQ(xml_find_next(root, nullptr, "item"), nullptr);
    // The parent is only tested for null: any non-null parent walks from the child.
    EXPECT_EQ(xml_find_next(last, first, "item"), second);

    EXPECT_EQ(xml_count_children(root, "item"), 2u);
    EXPECT_EQ(xml_count_children(root, "tail"), 1u);
    EXPECT_EQ(xml_count_children(root, "none"), 0u);
    EXPECT_EQ(xml_count_children(nullptr, "item"), 0u);
    EXPECT_EQ(xml_find_child(nullptr, "item"), nullptr);
}

TEST(XmlQueries, EveryValueQueryAnswersItsDefaultWithoutText)
{
    tree_builder tree;
    const xml_element* empty = tree.element("empty");
    // The cast gives both list items the same type, without which the braced list would not
    // compile. Null element and element without text must behave alike.
    for (const xml_element* element : {static_cast<const xml_element*>(nullptr), empty})
    {
        const char fallback[] = "fallback";
        // EXPECT_EQ compares the addresses of C strings, so this asks for the very pointer passed
        // as the default.
        EXPECT_EQ(xml_get_text(element, fallback), fallback);
        EXPECT_TRUE(xml_get_bool(element, true));
        EXPECT_FALSE(xml_get_bool(element, false));
        EXPECT_EQ(xml_get_float(element, 2.5f), 2.5f);
        EXPECT_EQ(xml_get_int(element, -7), -7);
        EXPECT_EQ(xml_get_uint(element, 77u), 77u);
    }
}

TEST(XmlQueries, BoolAcceptsOnlyYesTrueAndOne)
{
    tree_builder tree;
    // The default is the opposite of the expected answer in both loops, so a query that merely
    // returned its default would fail.
    for (const char* text : {"yes", "YES", "True", "tRUE", "1"})
    {
        EXPECT_TRUE(xml_get_bool(tree.element("b", text), false)) << text;
    }
    // Text that is present but not accepted gives false, not the default. Surrounding spaces and
    // extra characters are enough to be rejected.
    for (const char* text : {"no", "0", "false", "on", " true", "true ", "yess", "11", ""})
    {
        EXPECT_FALSE(xml_get_bool(tree.element("b", text), true)) << text;
    }
}

// One text with the result expected from each of the three numeric queries, since they disagree on
// prefixes, overflow and unusable text.
struct number_case
{
    const char* text;
    int32_t as_int;
    uint32_t as_uint; // with the default 1234
    float as_float;
};

class XmlNumbers : public testing::TestWithParam<number_case>
{
};

TEST_P(XmlNumbers, FollowTheCLibraryConversions)
{
    tree_builder tree;
    const number_case& c = GetParam();
    const xml_element* element = tree.element("n", c.text);
    // No row expects 99 from the int or float query: text without a number, such as "abc", gives 0
    // there. The unsigned query does return its default for such text.
    EXPECT_EQ(xml_get_int(element, 99), c.as_int);
    EXPECT_EQ(xml_get_uint(element, 1234u), c.as_uint);
    EXPECT_EQ(xml_get_float(element, 99.0f), c.as_float);
}

// The int query reads a leading 0 as octal, so "010" is 8 and "08" stops at once with 0, while the
// unsigned query reads decimal. On overflow the int query clamps, but the unsigned one keeps the
// low 32 bits: 99999999999 - 23 * 4294967296 = 1215752191. A minus sign wraps the same way, so "
// -5" becomes 4294967296 - 5 = 4294967291.
INSTANTIATE_TEST_SUITE_P(
    Texts, XmlNumbers,
    testing::Values(number_case{"0x1F", 31, 0u, 31.0f}, // strtod reads hex, %u stops at the x
                    number_case{"010", 8, 10u, 10.0f}, number_case{"08", 0, 8u, 8.0f},
                    number_case{"12abc", 12, 12u, 12.0f}, number_case{"abc", 0, 1234u, 0.0f},
                    number_case{" -5", -5, 4294967291u, -5.0f},
                    number_case{"99999999999", INT32_MAX, 1215752191u, 99999999999.0f},
                    number_case{"-99999999999", INT32_MIN, 3079215105u, -99999999999.0f},
                    number_case{"0xFFFFFFFF", INT32_MAX, 0u, 4294967295.0f},
                    number_case{"-1", -1, 4294967295u, -1.0f}, number_case{"42", 42, 42u, 42.0f},
                    number_case{"1.5", 1, 1u, 1.5f}, number_case{"2e3", 2, 2u, 2000.0f},
                    number_case{"+7", 7, 7u, 7.0f}, number_case{"-", 0, 1234u, 0.0f},
                    number_case{"0.1", 0, 0u, 0.1f}));

TEST(XmlAddChild, RefusesNullArguments)
{
    tree_builder tree;
    xml_element* parent = tree.element("p");
    EXPECT_FALSE(xml_add_child(nullptr, parent));
    EXPECT_FALSE(xml_add_child(parent, nullptr));
    EXPECT_EQ(parent->first_child, nullptr);
}

// Appends children to parents in the given order and compares every list with plain appending.
void expect_lists_as_plain_appending(const std::vector<int>& order, int parents)
{
    tree_builder tree;
    xml_set_node_pool(nullptr);
    std::vector<xml_element*> parent_elements;
    // Indexed by parent number, so each value in order must lie from 0 to parents - 1.
    std::vector<std::vector<xml_element*>> expected(static_cast<size_t>(parents));
    for (int p = 0; p < parents; ++p)
    {
        parent_elements.push_back(tree.element("parent"));
    }
    for (int p : order)
    {
        xml_element* child = tree.element("child");
        // A failed ASSERT leaves only this function, not the calling test, and it requires the
        // function to return void.
        ASSERT_TRUE(xml_add_child(parent_elements[static_cast<size_t>(p)], child));
        expected[static_cast<size_t>(p)].push_back(child);
    }
    for (int p = 0; p < parents; ++p)
    {
        std::vector<xml_element*> actual;
        for (xml_element* c = parent_elements[static_cast<size_t>(p)]->first_child; c != nullptr; c = c->next)
        {
            actual.push_back(c);
        }
        // The vectors hold pointers, so a lost, repeated or reordered child shows up even though
        // all children share one name.
        EXPECT_EQ(actual, expected[static_cast<size_t>(p)]) << "parent " << p;
    }
}

TEST(XmlAddChild, CacheBuildsTheSameListsAsPlainAppending)
{
    // Seventeen parents, each given its children in turn, then all of them again: the cache
    // wraps around and has to find the first parents' last children by walking.
    std::vector<int> in_turn;
    for (int round = 0; round < 2; ++round)
    {
        for (int p = 0; p < 17; ++p)
        {
            // Three children in a row go to the same parent before moving on, so after both rounds
            // each of the 17 lists holds six.
            for (int k = 0; k < 3; ++k)
            {
                in_turn.push_back(p);
            }
        }
    }
    expect_lists_as_plain_appending(in_turn, 17);

    // Interleaved and nested orders: returning to an outer parent drops the inner entries.
    expect_lists_as_plain_appending({0, 1, 2, 1, 0, 3, 0, 2, 2, 1, 0}, 4);
    std::vector<int> scattered;
    for (int i = 0; i < 400; ++i)
    {
        // The i / 5 term shifts the sequence every five steps, as otherwise it would repeat after
        // 23. For example, i = 4 gives 28 % 23 = 5 and i = 5 gives 36 % 23 = 13 instead of 12. The
        // remainder stays within the 23 parents.
        scattered.push_back((i * 7 + i / 5) % 23);
    }
    expect_lists_as_plain_appending(scattered, 23);
}

TEST(XmlAddChild, AChildPrelinkedByTheCallerKeepsItsNext)
{
    tree_builder tree;
    xml_set_node_pool(nullptr);
    xml_element* parent = tree.element("p");
    xml_element* a = tree.element("a");
    xml_element* b = tree.element("b");
    // The link is set before the add, so a single call brings both elements into the parent's
    // list.
    a->next = b;
    ASSERT_TRUE(xml_add_child(parent, a));
    EXPECT_EQ(parent->first_child, a);
    EXPECT_EQ(a->next, b);
}

} // namespace
