// The in-place XML parser and the element tree it builds.
//
// The parser is made for the pipeline's table files, not for general XML: it takes elements,
// text, comments and processing instructions; attributes are skipped, entities are not decoded,
// there is no DTD, CDATA or namespace support. It parses in place: it writes terminators into
// the text it is given, so names and most texts point straight into that text, and the tree
// lives as long as both the text and the node pool.
//
// Element names are compared ignoring ASCII case ("A"-"Z" fold onto "a"-"z"; bytes from 128 up
// compare as they are). Every query accepts a null element and answers its default, so lookups
// can be chained without testing each step:
//
//     const xml_element* slot = xml_find_child(root, "Slot");
//     for (; slot != nullptr; slot = xml_find_next(root, slot, "Slot"))
//         price += xml_get_int(xml_find_child(slot, "Price"), 0);
//
// The parser's state, the node pool pointer and the add-child cache are process-wide: one
// document is built at a time (the file loader serializes its loads). Queries on a finished tree
// only read.
#pragma once

#include <cstddef>
#include <cstdint>

class y_allocator;

// One element. Children are linked in document order through `next`, starting at the parent's
// `first_child`. `name` and a non-null `text` are terminated texts, in the document or in the
// node pool. `text` is null when the element has no text or only white space.
struct xml_element
{
    char* name;
    xml_element* next;
    xml_element* first_child;
    char* text;
};

// Capacity of Xml_error_text: at most 511 characters and the terminator.
constexpr size_t XML_ERROR_TEXT_SIZE = 512;

// Deepest nesting the parser accepts.
constexpr int XML_PARSE_STACK_DEPTH = 64;

// The reason of the module's last failure (parser, node creation, file loader). Left as it was
// by successful calls.
extern char Xml_error_text[XML_ERROR_TEXT_SIZE];

// Where elements, text pieces and joined texts are allocated when no pool is given. Null until
// the program sets one; node creation then fails with the pool-exhaustion message.
extern y_allocator* Xml_node_pool;

// --- parsing ------------------------------------------------------------------------------------

// Parses `length` bytes of `text`, which must be writable, must hold a terminator at
// text[length] and must outlive the tree. A non-null `pool` replaces Xml_node_pool for this call
// only. `source_name` (may be null) only names the text in messages.
//
//   | outcome                                      | answer | Xml_error_text                       |
//   |----------------------------------------------|--------|--------------------------------------|
//   | a well-formed document                       | root   | unchanged                            |
//   | error while scanning (tags, text, comments)  | null   | "<source> (line N): <reason>", or    |
//   |                                              |        | "(line N): <reason>" without source  |
//   | no element at all                            | null   | No data in XML file!                 |
//   | elements left open at the end                | null   | Unclosed tag in XML file! (<source>) |
//   | a joined text does not fit the pool          | null   | Error extending mempool memory in .. |
//
// The line is counted on line feeds outside tags (in text, white space between tags, comments
// and processing instructions). A terminator byte inside the length is a scanning error. When
// several top-level elements follow each other, the last one is the root. After a failure the
// partial tree and the terminators already written stay where they are; nothing is freed.
xml_element* xml_parse(char* text, size_t length, y_allocator* pool = nullptr,
                       const char* source_name = nullptr);

// The elements open where the last parse stopped, outermost first (level 0 is the document
// root): after a parse that failed, those whose close tag had not been read; none after one that
// succeeded. So parsing a text up to a place answers which elements stand around that place.
// Valid as long as that parse's tree; null for a level outside 0 .. xml_open_depth() - 1.
int xml_open_depth();
const xml_element* xml_open_element(int level);

// Forgets the state of an earlier parse: no open element, no root, the add-child cache emptied.
// xml_parse does this itself when it starts; the file loader calls it before it loads a file.
void xml_reset_parser();

// --- building -----------------------------------------------------------------------------------

// Makes `pool` the node pool and empties the add-child cache.
void xml_set_node_pool(y_allocator* pool);

// Takes one element from `pool` (Xml_node_pool when null; Xml_node_pool is not changed) with the
// given name and text and no children, and appends it to `parent` when one is given. Null when
// the pool refuses, with "Mempool "<name>" not large enough - unable to allocate!" in
// Xml_error_text; the parent's children are then unchanged.
xml_element* xml_new_node(char* name, char* text, xml_element* parent, y_allocator* pool);

// Appends `child` behind the last child of `parent`; the child's own `next` is not touched.
// False only when either is null. A small cache of (parent, last child) pairs, emptied by
// xml_set_node_pool and by each parse, makes appending in depth-first order constant-time;
// a parent that is not in it is found again by walking its children.
bool xml_add_child(xml_element* parent, xml_element* child);

// --- queries ------------------------------------------------------------------------------------

// The first child of `element` named `name`; null for a null element or when there is none.
const xml_element* xml_find_child(const xml_element* element, const char* name);

// The first sibling after `child` named `name`; null when `parent` or `child` is null (the
// parent is only tested for null) or when there is none.
const xml_element* xml_find_next(const xml_element* parent, const xml_element* child, const char* name);

// The number of children of `element` named `name`; 0 for a null element.
uint32_t xml_count_children(const xml_element* element, const char* name);

// The value queries answer their default for a null element or one without text:
//
//   | query          | reading of the text                                                     |
//   |----------------|-------------------------------------------------------------------------|
//   | xml_get_text   | the text itself                                                         |
//   | xml_get_bool   | true for "yes", "true", "1" in any ASCII case; false for anything else  |
//   |                | ("no", "on", " true" ...)                                               |
//   | xml_get_float  | strtod narrowed to float: no number gives 0.0, trailing text is ignored |
//   | xml_get_int    | strtol base 0 (0x hex, leading 0 octal, else decimal; leading blanks    |
//   |                | and a sign allowed): no digits gives 0, out of range saturates at the   |
//   |                | signed 32-bit limits                                                    |
//   | xml_get_uint   | sscanf "%u": the value when one is read (a minus sign wraps modulo      |
//   |                | 2^32), otherwise the default                                            |
//
// So a text without a number gives 0 from xml_get_int and xml_get_float but the default from
// xml_get_uint.
const char* xml_get_text(const xml_element* element, const char* default_text);
bool xml_get_bool(const xml_element* element, bool default_value);
float xml_get_float(const xml_element* element, float default_value);
int32_t xml_get_int(const xml_element* element, int32_t default_value);
uint32_t xml_get_uint(const xml_element* element, uint32_t default_value);
