// The checks of one parsed table against the table description, on the tree a reader built:
// findings, symbols and references with byte offsets into the table's text. Lines and columns
// come later (text_lines.h), from the text as it was before the parser wrote its terminators
// into it.
//
// The walk visits every element once, in document order, and is the one place that walks a
// whole table for the checks: whatever makes the readers' walks faster can serve it too.
#pragma once

#include "checksum_index.h"
#include "diagnostic.h"
#include "name_checksums.h"
#include "table_check.h"
#include "table_format.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct xml_element;

// Byte offsets into a table's text, end exclusive.
struct text_span
{
    uint32_t begin = 0;
    uint32_t end = 0;
};

struct pending_note
{
    table_kind table;
    text_span at;
    std::string message;
};

// Every span is replaced by the same text (a name and, for an element, its close tag's name).
struct pending_fix
{
    std::vector<text_span> at;
    std::string replacement;
};

struct pending_finding
{
    diagnostic_severity severity;
    const char* class_name;
    std::string message;
    text_span at;
    bool whole_file = false; // about the file, not a place in it
    std::vector<pending_note> notes;
    std::optional<pending_fix> fix;
};

struct pending_symbol
{
    symbol_kind kind;
    std::string name;
    std::string parent;
    text_span at;
};

struct pending_reference
{
    symbol_kind kind;
    std::string name;
    std::string parent;
    text_span at;
    bool resolved;
};

struct table_findings
{
    std::vector<pending_finding> findings;
    std::vector<pending_symbol> symbols;       // only when asked for
    std::vector<pending_reference> references; // only when asked for
};

// A name of the model: a terminated text in the model's own name store (model_names), which
// lives as long as the model. Empty, not null, when the element has no name.
struct model_name
{
    const char* text = "";

    const char* c_str() const { return text; }
    operator std::string() const { return text; }
    operator std::string_view() const { return text; }
};

// The texts of a model's names, copied out of the customization document before it is given
// back: a few blocks, so that keeping a name costs no allocation of its own.
class model_names
{
public:
    model_name keep(const char* text);

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t left_ = 0; // bytes free at the end of the last block
    char* next_ = nullptr;
};

// What the customization table defines, kept for the variant table's references after the
// customization document is gone. Slots stand in the readers' order: the component slots, then
// the color slots.
struct color_model
{
    model_name name;
    uint32_t crc; // crc_str_n: colors are found with their case
    text_span at;
    bool named = false; // it has a "Name"
};

struct component_model
{
    model_name name;
    uint32_t crc; // crc_str_lower
    text_span at;
    bool color = false;
    bool named = false;
    std::vector<color_model> colors;
};

struct slot_model
{
    model_name name;
    uint32_t crc; // crc_str_lower
    text_span at;
    bool color = false;
    bool named = false;
    std::vector<component_model> components;
};

struct customization_model
{
    bool present = false; // a customization table was read (its slots may still be none)
    model_names names;    // what the names of the slots, components and colors point into
    std::vector<slot_model> slots;
    // References are looked up by the names' checksums (equal names have equal checksums) and
    // then compared by name: slots by crc, components by slot_member_key(slot, crc).
    checksum_index slot_index, component_index;
    std::vector<uint32_t> first_component; // by slot: its first component's item in component_index
};

struct check_request
{
    const char* text = nullptr; // the parsed text the tree's names point into
    size_t length = 0;
    bool collect_symbols = false; // fill symbols and references (the editor wants them)
    // When set, the crc_str_lower checksums of the slot and component names (the customization
    // table) or of the slot and component references (the variant table), in address order, for
    // the reader that needs them next (name_checksums.h).
    std::vector<text_checksum>* name_checksums = nullptr;
};

// Checks a customization document (its root element) and fills the model.
void check_customization_tree(const xml_element* document, const check_request& request,
                              customization_model* model, table_findings* out);

// Checks a variant document; references resolve against the model when it is present, and are
// not reported otherwise.
void check_variant_tree(const xml_element* document, const check_request& request,
                        const customization_model& model, table_findings* out);
