// Small helpers the table readers share: the text of a named child, the comparisons the tables
// use, and the refusal of counts the format cannot hold.
#pragma once

#include "table_children.h"
#include "table_format.h"

#include <cstdint>

struct xml_element;

// The text of the element's first child with that name; null when the child is missing or has
// no text.
const char* child_text(const xml_element* element, const char* name);

// True when the text is present and equals the word, ignoring ASCII case.
bool text_is(const char* text, const char* word);

// The text for a message: "(null)" for an absent one.
const char* shown(const char* text);

// Loads a table file into the node pool and finds the entry element of <root><Table><entry>.
// Each failure is reported here, with the reader's own wording: parse_failure (formatted with the
// file name, then the loader's reason on a line of its own), "Not a valid table file." without a
// "Table", or missing_entry (formatted with the file name). Null after a report. The loaded
// document (or the failed load) is handed to the checks (crunch_diagnostics.h) as the table of
// that kind.
// `children` becomes the classification of the loaded table's children (element_frame.h).
const xml_element* load_table_entry(table_kind kind, const char* file_name, const char* parse_failure,
                                    const char* entry, const char* missing_entry, child_classifier* children);

// Reports "<what> in '<file>' exceeds <limit>" through the log's error kind when count is above
// limit, and answers whether the count fits. Counts are refused rather than cut, since a cut
// count would silently drop table data from the target.
bool count_fits(uint32_t count, uint32_t limit, const char* what, const char* file_name);
