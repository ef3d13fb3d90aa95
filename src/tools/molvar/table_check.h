// A check of a table pair held in memory, without writing anything: for editors and for
// `molvar -check`. It parses both texts, walks them against the table description
// (table_format.h) and answers every finding with its place, the names each table defines and
// the references of one table to the names of the other.
//
// check_tables may be called again and again in one process: every call parses into its own
// memory and leaves the parser's process-wide state as it found it (one call at a time, as
// every parse).
#pragma once

#include "diagnostic.h"
#include "table_format.h"

#include <string>
#include <string_view>
#include <vector>

// One table: its path (for the findings' file) and its text. An empty path and text: absent.
struct table_source
{
    std::string path;
    std::string_view text;
};

// What a name of a table names.
//   slot        a Slot of Component_Slots or Color_Slots (parent: empty)
//   component   a Component of a slot (parent: the slot's name)
//   color_slot  a Color_slot entry of a color component, what a variant's Color_Slot and a
//               borrowed color's Component name (parent: the component's name)
//   color       reserved: no element of the tables defines it yet
//   palette     a Palette of a color entry (parent: the color entry's name)
//   variant     a Variant of the variant table (parent: empty)
enum class symbol_kind
{
    slot,
    component,
    color_slot,
    color,
    palette,
    variant,
};

// A name a table defines; begin/end span its "Name" text (the element's name when it has none).
struct table_symbol
{
    symbol_kind kind;
    std::string name;
    std::string parent;
    source_position begin, end;
};

// A text that names a symbol of the customization table: a slot, a component of a slot, or a
// color entry of a component. begin/end span the text. `table` says which table the text is in
// (the variant table, or the customization table for required components and borrowed colors).
struct table_reference
{
    symbol_kind kind;
    std::string name;
    std::string parent;
    source_position begin, end;
    bool resolved;
    table_kind table = table_kind::variants;
};

struct table_check_result
{
    std::vector<diagnostic> customization, variants;
    std::vector<table_symbol> customization_symbols, variant_symbols;
    std::vector<table_reference> references;
};

// Checks the pair. A syntax error comes out as a diagnostic of class "syntax" at its line. A
// variant table without its customization table is checked on its own: its references then
// come back unresolved and are not reported as findings.
table_check_result check_tables(const table_source& customization, const table_source& variants);

// What the reader stores for a written number (or yes/no, or choice) of that element: "stored as
// 64 (octal)" for "0100", "stored as 59: the field is 8 bits" for "315" in an 8-bit field,
// "stored as 1500" when it is read as written. Empty for elements that hold no value.
std::string describe_stored_value(const table_element& element, std::string_view written);
