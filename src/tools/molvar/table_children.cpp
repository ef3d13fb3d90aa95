/*
 * Turns the flat table descriptions into per-parent child lists, folded names and small hash
 * tables, all computed at compile time, and matches element names against them at run time. Lists
 * are indexed by the parent's entry number plus one, so slot 0 holds the top-level entries, whose
 * parent is -1. Lookups by name or path scan a list, while classifying a run of siblings uses the
 * hash table when it is perfect and the name can be read in words, and otherwise a scan that
 * resumes from a hint.
 */
#include "table_children.h"

#include "base/y_assert.h"
#include "table_entries.h"
#include "util/fastxml.h"

#include <bit>
#include <string>

namespace
{

// Goes through an array because std::bit_cast works in a constant expression, where memcpy and
// reinterpret_cast do not.
constexpr uint64_t eight_bytes(const uint8_t* bytes)
{
    std::array<uint8_t, 8> word{};
    for (size_t i = 0; i < 8; ++i)
    {
        word[i] = bytes[i];
    }
    return std::bit_cast<uint64_t>(word);
}

// The mask covers the terminator too, so a name never matches a longer one that starts with it:
// for "Name" the fifth byte is 0 | 0x20 = 0x20, while "Names" has 's' (0x73) there.
constexpr folded_name fold_name(const char* name)
{
    folded_name folded;
    size_t length = std::char_traits<char>::length(name);
    Y_ASSERT(length + 1 <= folded_name::WORDS * 8);
    // The name's bytes and their forms, then taken eight at a time; zero behind the terminator.
    constexpr size_t BYTES = folded_name::WORDS * 8;
    uint8_t word[BYTES] = {}, mask[BYTES] = {}, lower[BYTES] = {}, letters[BYTES] = {};
    for (size_t i = 0; i <= length; ++i)
    {
        auto raw = static_cast<uint8_t>(name[i]);
        auto folded_byte = static_cast<uint8_t>(raw | 0x20u);
        // Setting 0x20 also changes bytes that are not letters: '_' (0x5F) becomes 0x7F in word.
        // The lower form keeps such bytes as they were, and letters marks where case may be
        // ignored.
        bool letter = folded_byte >= 'a' && folded_byte <= 'z';
        word[i] = folded_byte;
        mask[i] = 0xFF;
        lower[i] = letter ? folded_byte : raw;
        letters[i] = letter ? 0x20 : 0;
    }
    // As memcpy would, in the compiler: the words in the machine's byte order, as load_word reads.
    for (size_t w = 0; w < folded_name::WORDS; ++w)
    {
        folded.word[w] = eight_bytes(word + 8 * w);
        folded.mask[w] = eight_bytes(mask + 8 * w);
        folded.lower[w] = eight_bytes(lower + 8 * w);
        folded.letters[w] = eight_bytes(letters + 8 * w);
    }
    // Counts the terminator: 7 characters fill one word, 8 need a second.
    folded.words = length / 8 + 1;
    return folded;
}

// Only the first 16 bytes take part, so two siblings that agree that far get the same place under
// every multiplier and their table cannot become perfect.
constexpr name_head head_of_entry(const folded_name& name)
{
    return {name.word[0] & name.mask[0], name.words > 1 ? name.word[1] & name.mask[1] : 0};
}

constexpr child_table build_child_table(const child_list& children,
                                        const std::array<folded_name, MAX_ENTRIES>& names,
                                        std::span<const table_element> all)
{
    child_table table;
    for (int8_t& place : table.position)
    {
        place = -1;
    }
    if (children.empty())
    {
        return table; // a value: the search finds nothing there at once
    }
    // Children are numbered by position in their parent's list here, and in_order and entry lead
    // from there back to entry numbers.
    table.children = static_cast<uint8_t>(children.size());
    for (size_t i = 0; i < children.size(); ++i)
    {
        table.in_order[i] = static_cast<uint8_t>(children[i]);
        // A repeating child predicts itself, any other the one after it. For the last of three
        // children that does not repeat this is 3, one past the last position.
        table.expected_after[i] =
            static_cast<uint8_t>(all[static_cast<size_t>(children[i])].repeats ? i : i + 1);
    }
    name_head heads[MAX_CHILDREN];
    for (size_t i = 0; i < children.size(); ++i)
    {
        heads[i] = head_of_entry(names[static_cast<size_t>(children[i])]);
    }
    // Multipliers tried in turn; a place taken in this attempt holds the attempt's number.
    uint8_t taken[sizeof table.position] = {};
    uint64_t seed = 0x2545F4914F6CDD1Dull;
    // Numbering attempts from 1 spares clearing taken between them, since 0 means untouched and an
    // older number counts as free.
    for (uint8_t attempt = 1; attempt <= 64 && !table.perfect; ++attempt)
    {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // An odd multiplier maps distinct 64-bit values to distinct products.
        table.multiplier = seed | 1;
        table.perfect = true;
        for (size_t i = 0; i < children.size() && table.perfect; ++i)
        {
            size_t at = table.place(heads[i]);
            table.perfect = taken[at] != attempt;
            taken[at] = attempt;
        }
    }
    // Runs only after a successful attempt; without one each position stays -1, so perfect must be
    // tested before the table is used.
    for (size_t i = 0; i < children.size() && table.perfect; ++i)
    {
        size_t at = table.place(heads[i]);
        table.position[at] = static_cast<int8_t>(i);
        table.entry[at] = static_cast<uint8_t>(children[i]);
    }
    return table;
}

constexpr child_lists build_child_lists(std::span<const table_element> all)
{
    child_lists lists;
    Y_ASSERT(all.size() <= MAX_ENTRIES); // fewer than 256: a child table keeps entries in a byte
    for (size_t i = 0; i < all.size(); ++i)
    {
        // Entries are visited in ascending order, so each list keeps the description's order,
        // which positions and bits rely on.
        child_list& children = lists.of[static_cast<size_t>(all[i].parent_index + 1)];
        Y_ASSERT(children.count < MAX_CHILDREN);
        children.items[children.count++] = static_cast<int16_t>(i);
    }
    // All names must be folded before the next loop, which hashes them.
    for (size_t i = 0; i < all.size(); ++i)
    {
        lists.names[i] = fold_name(all[i].name);
    }
    // One more list than there are entries, for the top level.
    for (size_t p = 0; p <= all.size(); ++p)
    {
        const child_list& children = lists.of[p];
        lists.tables[p] = build_child_table(children, lists.names, all);
        uint32_t required = 0;
        for (size_t i = 0; i < children.size(); ++i)
        {
            // Bit i is the child at position i, the numbering classify_children returns, so
            // required & ~present gives the missing children.
            required |= all[static_cast<size_t>(children[i])].required ? uint32_t{1} << i : 0;
        }
        lists.required[p] = required;
    }
    return lists;
}

// Evaluated by the compiler: a description that does not fit (too many entries or children,
// a name too long) fails the build at the Y_ASSERT above.
constexpr child_lists CUSTOMIZATION_CHILDREN =
    build_child_lists(table_entries::entries_of(table_kind::customization));
constexpr child_lists VARIANT_CHILDREN = build_child_lists(table_entries::entries_of(table_kind::variants));

} // namespace

const child_lists& children_of(table_kind kind)
{
    return kind == table_kind::customization ? CUSTOMIZATION_CHILDREN : VARIANT_CHILDREN;
}

// A parent of -1 searches the top level, and -1 is also the answer for no match.
int16_t child_entry_named(table_kind kind, int16_t parent, const char* name)
{
    if (parent < -1)
    {
        return -1;
    }
    std::span<const table_element> all = table_elements(kind);
    for (int16_t child : children_of(kind).of[static_cast<size_t>(parent + 1)])
    {
        if (same_name(all[static_cast<size_t>(child)].name, name))
        {
            return child;
        }
    }
    return -1;
}

int16_t entry_at(table_kind kind, std::initializer_list<const char*> path)
{
    int16_t at = -1;
    for (const char* name : path)
    {
        at = child_entry_named(kind, at, name);
        // Must stop at the first miss: -1 passed on as a parent would search the next name among
        // the top-level entries. An empty path gives -1 as well.
        if (at < 0)
        {
            return -1;
        }
    }
    return at;
}

// Tries each child once, starting at the hint and wrapping round: with three children and a hint
// of 2 the order is 2, 0, 1. Returns the entry number and stores the list position; on a miss hint
// and position stay unchanged. With by_words the name must be readable in whole words as far as
// the longest candidate tried.
int16_t child_classifier::search_children(int16_t parent, const char* name, bool by_words, size_t* hint,
                                          size_t* position) const
{
    const child_list& children = lists_->of[static_cast<size_t>(parent + 1)];
    size_t n = children.size();
    size_t i = *hint < n ? *hint : 0;
    uint64_t element[folded_name::WORDS];
    size_t loaded = 0;
    for (size_t k = 0; k < n; ++k, i = i + 1 < n ? i + 1 : 0)
    {
        bool same = false;
        if (by_words)
        {
            const folded_name& known = names_[static_cast<size_t>(children[i])];
            // Words are loaded when a candidate first needs them and kept for the following ones.
            for (; loaded < known.words; ++loaded)
            {
                element[loaded] = load_word(name + 8 * loaded) | FOLD;
            }
            uint64_t differ = 0;
            for (size_t w = 0; w < known.words; ++w)
            {
                differ |= (element[w] ^ known.word[w]) & known.mask[w];
            }
            same = differ == 0;
        }
        else
        {
            same = same_name(all_[static_cast<size_t>(children[i])].name, name);
        }
        if (same)
        {
            // The next sibling is mostly the next entry (or, in a list, the same one, whose
            // parent then has no other child).
            *hint = i + 1;
            *position = i;
            return children[i];
        }
    }
    return -1;
}

// Sets a bit in the result for each position found. first and count are written only at those
// positions, so the others hold whatever the caller left there. Children the description does not
// know are skipped but still counted in the total, which keeps all false.
uint32_t child_classifier::classify_children(int16_t parent, const xml_element* first_child,
                                             const xml_element** first, uint32_t* count, bool* all) const
{
    uint32_t present = 0;
    uint32_t children = 0;
    uint32_t last_bit = 0;
    size_t hint = 0;
    size_t expected = 0;
    const child_table& table = tables_[parent + 1];
    for (const xml_element* child = first_child; child != nullptr; child = child->next)
    {
        ++children;
        const char* name = child->name;
        int at = table.perfect && readable_by_words(name) ? exact_place(table, name, expected)
                                                          : exact_position(parent, name, &hint);
        if (at < 0)
        {
            last_bit = 0;
            continue; // no child of the description
        }
        // An unknown child leaves the expectation alone, so the sibling after it is still
        // predicted from the last match.
        expected = table.expected_after[at];
        uint32_t bit = uint32_t{1} << at;
        if ((present & bit) == 0)
        {
            present |= bit;
            first[at] = child;
            count[at] = 1;
        }
        else
        {
            ++count[at];
        }
        last_bit = bit;
    }
    // One place holds them all when it is the only one and counts every child.
    *all = last_bit != 0 && present == last_bit && count[std::countr_zero(present)] == children;
    // With no children, or an unknown one last, last_bit is 0 and the test ends before
    // countr_zero(0) = 32 could index count. For A, A, unknown, A the count is 3 of 4 children, so
    // all is false.
    return present;
}
