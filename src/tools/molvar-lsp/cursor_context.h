// What stands around a place in a table's text: the elements open there, as the XML parser
// reads the text up to that place (whatever follows, even a syntax error), and whether the place
// is in a tag's name, in an element's text or between tags.
#pragma once

#include "table_format.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lsp
{

enum class cursor_place
{
    nowhere,      // in a comment, a processing instruction, attributes, or no element is open
    between_tags, // blanks between tags: a new element may start here
    open_name,    // in the name of an open tag ("<Pri|")
    close_name,   // in the name of a close tag ("</Pri|")
    text,         // in the text of the innermost open element
};

struct open_element
{
    std::string name;
    size_t name_offset = 0;
};

struct cursor_context
{
    cursor_place place = cursor_place::nowhere;
    // The open elements, outermost (the document's root element) first. For close_name, the
    // element being closed is the last.
    std::vector<open_element> open;
    // open_name, close_name: the whole name under the place; text: the element's whole text,
    // trimmed. [token_begin, token_end) in the document; `typed` is the part before the place.
    std::string token;
    size_t token_begin = 0;
    size_t token_end = 0;
    std::string typed;
};

cursor_context context_at(std::string_view text, size_t offset);

// The elements open at the end of text[0, end), as the parser leaves them when it stops there.
std::vector<open_element> open_elements_before(std::string_view text, size_t end);

// The description's entry of each open element, outermost first, from "Table" down; shorter
// than the open list past the first element the description does not know. Element 0 (the
// document's root, of any name) has no entry.
std::vector<const table_element*> described_path(table_kind kind, const cursor_context& context);

// The text of the child named `name` of the element whose name starts at `name_offset`, read
// from the document between that child's tags; empty when it is not there before `limit`.
std::string child_text_before(std::string_view text, size_t parent_offset, size_t limit,
                              std::string_view name);

} // namespace lsp
