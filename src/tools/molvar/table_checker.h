// The checks of one parsed table against the table description, on the tree a reader built:
// findings, symbols and references with byte offsets into the table's text. Lines and columns
// come later (text_lines.h), from the text as it was before the parser wrote its terminators
// into it.
//
// The walk visits every element once, in document order, and is the one place that walks a
// whole table for the checks: whatever makes the readers' walks faster can serve it too.
#pragma once

#include "diagnostic.h"
#include "table_check.h"
#include "table_format.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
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

struct pending_fix
{
    text_span at;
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

// What the customization table defines, kept for the variant table's references after the
// customization document is gone. Slots stand in the readers' order: the component slots, then
// the color slots.
struct color_model
{
    std::string name;
    uint32_t crc; // crc_str_n: colors are found with their case
    text_span at;
};

struct component_model
{
    std::string name;
    uint32_t crc; // crc_str_lower
    text_span at;
    bool color;
    std::vector<color_model> colors;
};

struct slot_model
{
    std::string name;
    uint32_t crc; // crc_str_lower
    text_span at;
    bool color;
    std::vector<component_model> components;
    std::unordered_map<uint32_t, uint32_t> component_by_crc; // the first component of a checksum
};

struct customization_model
{
    bool present = false; // a customization table was read (its slots may still be none)
    std::vector<slot_model> slots;
};

struct check_request
{
    const char* text = nullptr; // the parsed text the tree's names point into
    size_t length = 0;
    bool collect_symbols = false; // fill symbols and references (the editor wants them)
};

// Checks a customization document (its root element) and fills the model.
void check_customization_tree(const xml_element* document, const check_request& request,
                              customization_model* model, table_findings* out);

// Checks a variant document; references resolve against the model when it is present, and are
// not reported otherwise.
void check_variant_tree(const xml_element* document, const check_request& request,
                        const customization_model& model, table_findings* out);
