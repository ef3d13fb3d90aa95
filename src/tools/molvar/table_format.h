// The one description of both table formats, as data: every element the readers read, where it
// stands, what its text is, what field of the target it fills and what an absent one gives.
//
// The checks (table_check.h), the reference page and the XML schema (table_reference.h) and the
// editor integration read this and nothing else; a test walks the readers' element names against
// it, so the two cannot drift apart.
//
// Each table is a tree of entries in one array: an entry's parent_index names the entry it
// stands in (-1 for "Table", which stands in the document's root element of any name). Names
// repeat in different places ("Components" holds components in a slot, component groups in a
// variant and component elements in a chance), so the tree, not the name, says what an element
// is: look children up with find_child_element. find_table_element(parent name, name) answers
// the first entry of that pair, which is enough where a pair is unique.
#pragma once

#include <cstdint>
#include <span>

enum class table_kind
{
    customization,
    variants,
};

enum class element_kind
{
    container,            // holds other elements; its own text is not read
    text,                 // a text copied into the target as it stands
    name,                 // a name: stored as a checksum or copied, and looked up by other elements
    yes_no,               // compared with a word (see truth_rule)
    int_number,           // read with xml_get_int (strtol, base 0)
    uint_number,          // read with xml_get_uint (sscanf "%u")
    float_number,         // read with xml_get_float (strtod, narrowed to 32 bits)
    list,                 // comma-separated items (see item_kind)
    choice,               // one word of a fixed set (see choices)
    reference_slot,       // names a slot of the customization table
    reference_component,  // names a component of the slot named beside it
    reference_color_slot, // names a color entry ("Color_slot") of the component named beside it
    reference_color,      // names a color entry of an earlier slot: a borrowed color
    reference_palette,    // names a palette of a color entry (no element of these tables yet)
};

// How a yes_no text is read.
enum class truth_rule
{
    none,
    yes_word,      // yes when it equals "yes" (any case)
    xml_bool,      // yes for "yes", "true", "1" (any case), as xml_get_bool reads it
    one,           // yes when it is exactly "1"
    advanced_word, // set when it equals "advanced" (any case)
};

// What a number outside its field becomes.
enum class overflow_rule
{
    none,     // the field holds every value the query gives
    low_bits, // reduced to the field's low bits (315 into 8 bits is 59)
    clamp,    // held at the field's maximum (300 into a color channel is 255)
    file_id,  // above 0xFFFF becomes 0xFFFE
};

enum class list_item
{
    none,
    name,    // a name, trimmed, stored as its checksum
    decimal, // a decimal integer (leading blanks, a sign, digits up to the first other byte)
};

// Which symbol an entry defines: its "Name" child names a slot, component, ... (see
// table_check.h).
enum class defines_symbol
{
    none,
    slot,
    component,
    color_slot, // a color entry of a color component
    palette,
    variant,
};

struct table_element
{
    const char* name;
    const char* parent;   // the name of the element it stands in; null for "Table"
    int16_t parent_index; // index of the parent entry in the same table; -1 for "Table"
    element_kind kind;
    uint8_t bits;             // width of the field it fills; 0 when none (containers, texts)
    bool is_signed;           // for numbers: whether the field is signed
    int64_t min, max;         // the values the field holds (numbers; for lists, min/max items)
    const char* default_text; // what an absent element gives; null when it gives nothing
    bool required;            // the reader needs it (see fails_without)
    const char* summary;      // one sentence: what it is and what it becomes in the target
    // Additions beyond the first contract.
    bool repeats;               // may stand several times in its parent (a list's element)
    uint16_t max_count;         // with repeats: the most the reader takes in one parent; 0: no limit
    bool fails_without;         // with required: the whole read fails without it
    truth_rule truth;           // for yes_no
    overflow_rule overflow;     // for numbers
    list_item item;             // for list
    uint16_t max_text;          // characters the reader reads of the text; 0: all
    const char* const* choices; // for choice: the words, null-terminated
    defines_symbol symbol;      // for containers that a "Name" child names
    bool case_sensitive;        // for names and references: compared with case (crc_str_n)
};

// Every entry of one table, parents before their children.
std::span<const table_element> table_elements(table_kind kind);

// The first entry named `name` (ASCII case ignored) whose parent is named `parent` (null: the
// root, "Table"); null when there is none.
const table_element* find_table_element(table_kind kind, const char* parent, const char* name);

// The child entry named `name` of `parent` (null: the entries that stand at the top, i.e.
// "Table"); null when the reader reads no such element there.
const table_element* find_child_element(table_kind kind, const table_element* parent, const char* name);

// The index of an entry in table_elements(kind).
int16_t table_element_index(table_kind kind, const table_element* element);

// "customization" or "variants", for messages and generated files.
const char* table_kind_name(table_kind kind);

// The name of a kind as the reference page shows it ("unsigned number").
const char* element_kind_text(element_kind kind);
