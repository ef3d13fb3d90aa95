// Which entry of the table description a child element is: every entry's child list, with a hash
// per parent that puts no two children in one place, so that a child's name is compared with one
// candidate instead of searched among its siblings. The checks' walk (table_checker.cpp) and the
// readers' frames (element_frame.h) both classify children with it.
#pragma once

#include "table_format.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

struct xml_element;

inline constexpr size_t MAX_CHILDREN = 16; // children of one entry in the description
inline constexpr size_t MAX_ENTRIES = 128; // entries of one table

// Names equal ignoring ASCII case, as the parser's lookups compare them (nothing but "A" to "Z"
// folds); inline, since the walk compares every element's name.
inline bool same_name(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        char x = *a;
        char y = *b;
        if (x != y)
        {
            char lx = static_cast<char>(x | 0x20);
            if (lx != static_cast<char>(y | 0x20) || lx < 'a' || lx > 'z')
            {
                return false;
            }
        }
        else if (x == '\0')
        {
            return true;
        }
    }
}

// An entry's name for comparing eight bytes at a time: the bytes with 0x20 set (which folds
// ASCII letters and keeps digits and the terminator apart from every letter) and a mask over
// the name and its terminator. An element name matches when its own bytes, folded the same
// way, agree under the mask; "_" folds to 0x7F, which no element name of a table holds.
// `lower` and `letters` compare as the parser does: the name with its letters in lower case,
// and 0x20 in the bytes that are letters, so that only a letter's case may differ.
struct folded_name
{
    static constexpr size_t WORDS = 4;
    uint64_t word[WORDS] = {};
    uint64_t mask[WORDS] = {};
    uint64_t lower[WORDS] = {};
    uint64_t letters[WORDS] = {};
    size_t words = 0; // words that hold the name and its terminator
};

inline constexpr uint64_t FOLD = 0x2020202020202020ull;

inline uint64_t load_word(const char* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Whether a name in the text (32 bytes readable behind it) is the known one, folded alike.
inline bool same_words(const char* name, const folded_name& known)
{
    uint64_t differ = 0;
    for (size_t w = 0; w < known.words; ++w)
    {
        differ |= ((load_word(name + 8 * w) | FOLD) ^ known.word[w]) & known.mask[w];
    }
    return differ == 0;
}

// Whether a name in the text (32 bytes readable behind it) is the known one as same_name tells:
// a byte where the known name has a letter may differ from it in case only, every other byte
// (the terminator too) is the known one's.
inline bool exact_words(const char* name, const folded_name& known)
{
    uint64_t differ = 0;
    for (size_t w = 0; w < known.words; ++w)
    {
        differ |= ((load_word(name + 8 * w) | known.letters[w]) ^ known.lower[w]) & known.mask[w];
    }
    return differ == 0;
}

// The first sixteen bytes of a name, folded as above, up to and with its terminator (bytes
// behind the terminator are zero): what picks a child entry's place in its parent's table.
struct name_head
{
    uint64_t first = 0;
    uint64_t second = 0;
};

// The zero test of eight bytes: its lowest 0x80 stands in the first zero byte (a borrow only
// disturbs the bytes above it); zero when there is none.
inline uint64_t zero_bytes(uint64_t word)
{
    return (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
}

// The bytes of `word` up to and with its first zero byte (`zero` its zero test); all of it
// without one.
inline uint64_t through_terminator(uint64_t zero)
{
    return zero != 0 ? zero ^ (zero - 1) : ~uint64_t{0};
}

// An element name's head, read eight bytes at a time (the caller knows 16 bytes are there).
inline name_head head_of_text(const char* name)
{
    name_head head;
    uint64_t raw = load_word(name);
    uint64_t zero = zero_bytes(raw);
    head.first = (raw | FOLD) & through_terminator(zero);
    if (zero == 0)
    {
        uint64_t raw2 = load_word(name + 8);
        head.second = (raw2 | FOLD) & through_terminator(zero_bytes(raw2));
    }
    return head;
}

// A parent's children by a multiplicative hash of their heads that puts no two in one place
// (found when the lists are built): a name is compared with the one child its head points at.
// `perfect` is false for a parent two of whose children share a head; those are searched.
struct child_table
{
    static constexpr int BITS = 7;
    uint64_t multiplier = 0;
    bool perfect = false;
    int8_t position[size_t{1} << BITS] = {}; // in the parent's child list; -1: no child here
    uint8_t entry[size_t{1} << BITS] = {};   // the child's entry (a table has fewer than 256)
    // The children in list order, and the place the next sibling most likely has after one at
    // each place: the same for a child that repeats (a list's item), else the next.
    uint8_t children = 0;
    uint8_t in_order[MAX_CHILDREN] = {};
    uint8_t expected_after[MAX_CHILDREN] = {};

    constexpr size_t place(const name_head& head) const
    {
        return static_cast<size_t>(((head.first ^ (head.second * 0x9E3779B97F4A7C15ull)) * multiplier) >>
                                   (64 - BITS));
    }
};

// The indices of one entry's children, in description order.
struct child_list
{
    int16_t items[MAX_CHILDREN] = {};
    size_t count = 0;

    constexpr const int16_t* begin() const { return items; }
    constexpr const int16_t* end() const { return items + count; }
    constexpr size_t size() const { return count; }
    constexpr bool empty() const { return count == 0; }
    constexpr int16_t operator[](size_t i) const { return items[i]; }
};

// For each entry (and for the top, index -1 stored at 0), the indices of its children in
// description order: an element's name is compared with its parent's few children only.
struct child_lists
{
    std::array<child_list, MAX_ENTRIES + 1> of;       // of[parent + 1]
    std::array<folded_name, MAX_ENTRIES> names;       // by entry
    std::array<child_table, MAX_ENTRIES + 1> tables;  // by parent + 1
    std::array<uint32_t, MAX_ENTRIES + 1> required{}; // by parent + 1: the positions of the required children
};

// Built by the compiler from the description (table_entries.h), for each table: constant data
// that no process builds.
const child_lists& children_of(table_kind kind);

// The entry at a path of names from "Table" down; -1 when the description has none.
// Walks the child lists, not the whole description.
int16_t entry_at(table_kind kind, std::initializer_list<const char*> path);

// The child of `parent` (-1: the top) named `name`, compared as same_name does; -1 when the
// description has none, or the parent is none (below -1).
int16_t child_entry_named(table_kind kind, int16_t parent, const char* name);

// The classification of one table's children. Names that lie in the table's parsed text with 32
// bytes behind them are read eight bytes at a time; others (near the text's end, or built
// outside it) byte by byte.
class child_classifier
{
public:
    child_classifier(table_kind kind, const char* text, size_t length)
        : all_(table_elements(kind)), lists_(&children_of(kind)), tables_(lists_->tables.data()),
          names_(lists_->names.data()), text_(text), words_stop_(text + (length >= 32 ? length - 31 : 0))
    {
    }

    const child_lists& lists() const { return *lists_; }

    // The child entry of `parent` that an element named `name` is; -1 when the description has
    // no such child there. The walk's folding: coarser than the parser's comparison (see
    // folded_name) wherever the name is read by words. Siblings mostly come in description
    // order, so a search starts behind the entry found last (`hint`); `position` is the child's
    // place in its parent's child list.
    [[gnu::always_inline]] int16_t child_entry(int16_t parent, const char* name, size_t* hint,
                                               size_t* position) const
    {
        bool by_words = readable_by_words(name);
        const child_table& table = tables_[parent + 1];
        if (!by_words || !table.perfect)
        {
            return search_children(parent, name, by_words, hint, position);
        }
        // The one child whose head hashes where this name's does, if it is that child.
        size_t place = table.place(head_of_text(name));
        int8_t at = table.position[place];
        if (at < 0 || !same_words(name, names_[table.entry[place]]))
        {
            return -1;
        }
        *hint = static_cast<size_t>(at) + 1;
        *position = static_cast<size_t>(at);
        return static_cast<int16_t>(table.entry[place]);
    }

    // The place in the child list of `parent` of the child whose name equals `name` as the
    // parser's lookups compare names (xml_names_match: ASCII case ignored, nothing else folded);
    // -1 when it is none of them. What a reader's xml_find_child would have found it by.
    [[gnu::always_inline]] int exact_position(int16_t parent, const char* name, size_t* hint) const
    {
        const child_table& table = tables_[parent + 1];
        if (table.perfect && readable_by_words(name))
        {
            return hashed_place(table, name, load_word(name), load_word(name + 8));
        }
        size_t position = 0;
        return search_children(parent, name, false, hint, &position) >= 0 ? static_cast<int>(position) : -1;
    }

    // Classifies every child of an element of entry `parent` as exact_position does: the first
    // child and the number of children at each place of the parent's child list, a place held
    // only where its bit of the answer is set. `all` tells whether every child is of one place.
    uint32_t classify_children(int16_t parent, const xml_element* first_child, const xml_element** first,
                               uint32_t* count, bool* all) const;

private:
    bool readable_by_words(const char* name) const { return name >= text_ && name < words_stop_; }

    // Whether a name readable by words, whose first two words are given, is the known one as
    // same_name tells.
    [[gnu::always_inline]] static bool exact_words(const char* name, uint64_t raw, uint64_t raw2,
                                                   const folded_name& known)
    {
        uint64_t differ = (((raw | known.letters[0]) ^ known.lower[0]) & known.mask[0]) |
                          (((raw2 | known.letters[1]) ^ known.lower[1]) & known.mask[1]);
        for (size_t w = 2; w < known.words; ++w)
        {
            differ |= ((load_word(name + 8 * w) | known.letters[w]) ^ known.lower[w]) & known.mask[w];
        }
        return differ == 0;
    }

    // exact_position by the parent's perfect table, for a name readable by words: the child at
    // place `expected` is tried first (siblings mostly stand in list order), then the one the
    // name's head hashes to.
    [[gnu::always_inline]] int exact_place(const child_table& table, const char* name, size_t expected) const
    {
        uint64_t raw = load_word(name);
        uint64_t raw2 = load_word(name + 8);
        if (expected < table.children && exact_words(name, raw, raw2, names_[table.in_order[expected]]))
        {
            return static_cast<int>(expected);
        }
        return hashed_place(table, name, raw, raw2);
    }

    // The place the name's head hashes to, if the name is the child there; its first two words
    // are given.
    [[gnu::always_inline]] int hashed_place(const child_table& table, const char* name, uint64_t raw,
                                            uint64_t raw2) const
    {
        uint64_t zero = zero_bytes(raw);
        name_head head;
        head.first = (raw | FOLD) & through_terminator(zero);
        if (zero == 0)
        {
            head.second = (raw2 | FOLD) & through_terminator(zero_bytes(raw2));
        }
        size_t place = table.place(head);
        int8_t at = table.position[place];
        if (at < 0)
        {
            return -1;
        }
        return exact_words(name, raw, raw2, names_[table.entry[place]]) ? at : -1;
    }

    // child_entry for a name near the end of the text or a parent without a perfect table: the
    // children compared one by one (by words, folded, as a candidate needs them; otherwise with
    // same_name), starting behind the entry found last.
    [[gnu::noinline]] int16_t search_children(int16_t parent, const char* name, bool by_words, size_t* hint,
                                              size_t* position) const;

    std::span<const table_element> all_;
    const child_lists* lists_;
    const child_table* tables_; // by parent + 1
    const folded_name* names_;  // by entry
    const char* text_;
    const char* words_stop_; // behind the last name start with 32 bytes of text behind it
};
