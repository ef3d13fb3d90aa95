// The in-place XML parser.
//
// Sections: character classes | module state and messages | text runs | comments and processing
// instructions | open tags | close tags | joining text pieces | xml_parse
//
// One pass over the text. Names and texts stay in the document and are terminated in place; a
// '<' is overwritten by the terminator of the text before it. The text of an element is
// collected as a chain of pieces (elements whose `name` is one run of text) while it is open;
// when it closes, a single piece becomes its text directly, and chains of several pieces (text
// split by comments or child elements) are copied into one text in the node pool after the
// whole document has been read.
//
// The scans rely on the terminator the caller puts at text[length]: every loop stops at a zero
// byte, and only where one stopped is the position compared with the end. A zero before the end
// is refused.
#include "util/fastxml.h"
#include "util/fastxml_internal.h"

#include "base/str.h"
#include "memory/y_allocator.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>

namespace
{

// --- character classes ----------------------------------------------------------------------------

constexpr uint8_t CC_WHITE = 1;      // 1 to 32
constexpr uint8_t CC_NAME_END = 2;   // ends an open tag's name: 0, '/', '>', white space
constexpr uint8_t CC_CLOSE_END = 4;  // ends a close tag's name: 0, '>', white space
constexpr uint8_t CC_TEXT_STOP = 8;  // ends a word of text: 0, '<', white space
constexpr uint8_t CC_ATTRIBUTE = 16; // attribute text: 32 and up, except '/' and '>'

struct char_classes
{
    uint8_t of[256];

    constexpr char_classes() : of{}
    {
        for (int c = 0; c < 256; ++c)
        {
            uint8_t bits = 0;
            bool white = c >= 1 && c <= 32;
            if (white)
            {
                bits |= CC_WHITE;
            }
            if (white || c == 0 || c == '/' || c == '>')
            {
                bits |= CC_NAME_END;
            }
            if (white || c == 0 || c == '>')
            {
                bits |= CC_CLOSE_END;
            }
            if (white || c == 0 || c == '<')
            {
                bits |= CC_TEXT_STOP;
            }
            if (c >= 32 && c != '/' && c != '>')
            {
                bits |= CC_ATTRIBUTE;
            }
            of[c] = bits;
        }
    }
};

constexpr char_classes Char_classes;

inline bool has(char c, uint8_t cls)
{
    return (Char_classes.of[static_cast<unsigned char>(c)] & cls) != 0;
}

// --- module state and messages --------------------------------------------------------------------

// The open elements, outermost first; entry 0 is the document root once one was opened.
xml_element* Parse_stack[XML_PARSE_STACK_DEPTH];
int Parse_depth = 0;
int Parse_line = 1;

// The first and last text piece of each open element. The last piece is where the next run of
// text of that element is linked, so appending stays constant-time however often the text is
// interrupted; the chain is the one the element's `text` would hold.
xml_element* Text_head[XML_PARSE_STACK_DEPTH];
xml_element* Text_tail[XML_PARSE_STACK_DEPTH];

// Set when an element closed with two or more pieces, which the final step must join.
bool Have_split_texts = false;

// A quote of a tag's text in a message is cut to this many characters.
constexpr size_t QUOTE_CHARS = 255;

const char* shown(const char* source_name)
{
    return source_name != nullptr ? source_name : "(null)";
}

bool fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    str_vformat(Xml_error_text, sizeof(Xml_error_text), format, args);
    va_end(args);
    return false;
}

// Copies [from, to) into quote (at most QUOTE_CHARS). `patched`, when inside the range, is a
// byte the parser has already overwritten with a terminator; it is shown as `original`.
const char* quote_of(char (&quote)[QUOTE_CHARS + 1], const char* from, const char* to,
                     const char* patched = nullptr, char original = 0)
{
    size_t count = std::min(static_cast<size_t>(to - from), QUOTE_CHARS);
    std::memcpy(quote, from, count);
    quote[count] = '\0';
    if (patched != nullptr && patched >= from && patched < from + count)
    {
        quote[patched - from] = original;
    }
    return quote;
}

struct parse_input
{
    char* begin;
    char* end;
    y_allocator* pool;
};

bool fail_terminator(const parse_input& in, const char* at)
{
    return fail("Terminator byte inside the text at offset %zu", static_cast<size_t>(at - in.begin));
}

// --- text runs ------------------------------------------------------------------------------------

inline char* skip_white_counting_lines(char* p)
{
    while (has(*p, CC_WHITE))
    {
        Parse_line += *p == '\n';
        ++p;
    }
    return p;
}

// At a byte that is neither white space nor '<'. Takes a piece for the run and scans its words
// up to the next '<' or the end; the run's trailing white space is left outside the piece.
bool parse_text_run(const parse_input& in, char*& p)
{
    if (*p == '\0')
    {
        return fail_terminator(in, p);
    }
    if (Parse_depth == 0)
    {
        return fail("Text outside of a tag!");
    }
    xml_element* piece = xml_new_node(p, nullptr, nullptr, in.pool);
    if (piece == nullptr)
    {
        return false; // xml_new_node has set the message
    }
    int open = Parse_depth - 1;
    if (Text_tail[open] != nullptr)
    {
        Text_tail[open]->next = piece;
    }
    else
    {
        Text_head[open] = piece;
    }
    Text_tail[open] = piece;

    char* word_end = p;
    for (;;)
    {
        while (!has(*p, CC_TEXT_STOP))
        {
            ++p;
        }
        word_end = p;
        p = skip_white_counting_lines(p);
        if (*p == '<' || *p == '\0')
        {
            break;
        }
    }
    if (*p == '\0' && p < in.end)
    {
        return fail_terminator(in, p);
    }
    // A run that stops right at '<' is terminated by the tag, which overwrites the '<'.
    if (word_end < p)
    {
        *word_end = '\0';
    }
    return true;
}

// --- comments and processing instructions ---------------------------------------------------------

// Steps behind the closing "-->" or "?>" (given as its first byte and the rest). The line stays
// where the construct began when the text ends first.
bool skip_to(const parse_input& in, char*& p, char first, const char* rest, const char* unterminated)
{
    int start_line = Parse_line;
    size_t rest_length = std::strlen(rest);
    for (;; ++p)
    {
        char c = *p;
        if (c == first && std::strncmp(p + 1, rest, rest_length) == 0)
        {
            p += 1 + rest_length;
            return true;
        }
        if (c == '\0')
        {
            if (p < in.end)
            {
                return fail_terminator(in, p);
            }
            Parse_line = start_line;
            return fail("%s", unterminated);
        }
        Parse_line += c == '\n';
    }
}

// --- open tags ------------------------------------------------------------------------------------

inline char* skip_white(char* p)
{
    while (has(*p, CC_WHITE))
    {
        ++p;
    }
    return p;
}

// Answers the byte behind "/>" or ">" at q, with `empty` telling which; null for neither.
inline char* tag_end(char* q, bool& empty)
{
    if (q[0] == '>')
    {
        empty = false;
        return q + 1;
    }
    if (q[0] == '/' && q[1] == '>')
    {
        empty = true;
        return q + 2;
    }
    return nullptr;
}

bool fail_open_tag(const parse_input& in, const char* name, const char* at)
{
    if (*at == '\0' && at < in.end)
    {
        return fail_terminator(in, at);
    }
    char quote[QUOTE_CHARS + 1];
    return fail("Syntax error in open tag '%s'", quote_of(quote, name, at));
}

// p is just behind the '<'.
bool parse_open_tag(const parse_input& in, char*& p)
{
    char* name = skip_white(p);
    if (Parse_depth == XML_PARSE_STACK_DEPTH)
    {
        return fail("Parse stack overflow in XML module!");
    }
    xml_element* parent = Parse_depth > 0 ? Parse_stack[Parse_depth - 1] : nullptr;
    xml_element* element = xml_new_node(name, nullptr, parent, in.pool);
    if (element == nullptr)
    {
        return false; // xml_new_node has set the message
    }
    Text_head[Parse_depth] = nullptr;
    Text_tail[Parse_depth] = nullptr;
    Parse_stack[Parse_depth++] = element;

    char* name_end = name;
    while (!has(*name_end, CC_NAME_END))
    {
        ++name_end;
    }
    if (*name_end == '>')
    {
        *name_end = '\0';
        p = name_end + 1;
        return true;
    }
    char* q = skip_white(name_end);
    bool empty = false;
    char* behind = tag_end(q, empty);
    if (behind == nullptr)
    {
        // Attributes are skipped unread; they may not hold control bytes or line feeds.
        while (has(*q, CC_ATTRIBUTE))
        {
            ++q;
        }
        behind = tag_end(q, empty);
        if (behind == nullptr)
        {
            return fail_open_tag(in, name, q);
        }
    }
    *name_end = '\0';
    if (empty)
    {
        --Parse_depth;
    }
    p = behind;
    return true;
}

// --- close tags -----------------------------------------------------------------------------------

// The element's pieces are complete when it closes: one piece is its text, several are joined
// at the end of the parse.
void settle_text(xml_element* element, int level)
{
    xml_element* head = Text_head[level];
    if (head == nullptr)
    {
        return;
    }
    if (head->next == nullptr)
    {
        element->text = head->name;
        return;
    }
    element->text = static_cast<char*>(static_cast<void*>(head));
    Have_split_texts = true;
}

// p is just behind the "</".
bool parse_close_tag(const parse_input& in, char*& p)
{
    char* name = skip_white(p);
    if (Parse_depth == 0)
    {
        return fail("Parse stack underflow in XML module!");
    }
    xml_element* open = Parse_stack[--Parse_depth];

    char* name_end = name;
    while (!has(*name_end, CC_CLOSE_END))
    {
        ++name_end;
    }
    char ended_by = *name_end;
    *name_end = '\0';
    if (ended_by == '>')
    {
        p = name_end + 1;
    }
    else
    {
        char* q = ended_by != '\0' ? skip_white(name_end + 1) : name_end;
        if (*q != '>')
        {
            if (*q == '\0' && q < in.end)
            {
                return fail_terminator(in, q);
            }
            char quote[QUOTE_CHARS + 1];
            return fail("Syntax error in close tag '%s'", quote_of(quote, name, q, name_end, ended_by));
        }
        p = q + 1;
    }
    if (!xml_names_match(name, open->name))
    {
        return fail("Malformed XML close tag ('%s') (doesn't match \"%s\")!", name, open->name);
    }
    settle_text(open, Parse_depth);
    return true;
}

// --- the main loop --------------------------------------------------------------------------------

bool parse_markup(const parse_input& in, char*& p)
{
    *p = '\0';
    char* q = p + 1;
    if (q[0] == '!' && q[1] == '-' && q[2] == '-')
    {
        p = q + 3;
        return skip_to(in, p, '-', "->", "Unterminated comment");
    }
    if (q[0] == '?')
    {
        p = q + 1;
        return skip_to(in, p, '?', ">", "Unterminated meta");
    }
    if (q[0] == '/')
    {
        p = q + 1;
        return parse_close_tag(in, p);
    }
    p = q;
    return parse_open_tag(in, p);
}

bool parse_document(const parse_input& in)
{
    char* p = in.begin;
    while (p < in.end)
    {
        if (has(*p, CC_WHITE))
        {
            p = skip_white_counting_lines(p);
        }
        else if (*p == '<')
        {
            if (!parse_markup(in, p))
            {
                return false;
            }
        }
        else if (!parse_text_run(in, p))
        {
            return false;
        }
    }
    return true;
}

// --- joining text pieces --------------------------------------------------------------------------

// Copies a chain of pieces into one text at the end of the pool, grown as the text grows.
bool join_pieces(xml_element* element, y_allocator* pool)
{
    auto* text = static_cast<char*>(pool->private_alloc(1, 4, nullptr, 0));
    if (text == nullptr)
    {
        return fail("Error extending mempool memory in %s", pool->get_name());
    }
    size_t length = 0;
    for (xml_element* piece = static_cast<xml_element*>(static_cast<void*>(element->text)); piece != nullptr;
         piece = piece->next)
    {
        size_t piece_length = std::strlen(piece->name);
        if (pool->private_extend(text, length + piece_length + 1, 1, nullptr, 0) == nullptr)
        {
            return fail("Error extending mempool memory in %s", pool->get_name());
        }
        std::memcpy(text + length, piece->name, piece_length);
        length += piece_length;
    }
    text[length] = '\0';
    element->text = text;
    return true;
}

// Depth first over the element, its descendants and its following siblings. A text that points
// into the document is settled already; any other is a chain of pieces.
bool join_texts(const parse_input& in, xml_element* element)
{
    for (; element != nullptr; element = element->next)
    {
        char* text = element->text;
        if (text != nullptr && (text < in.begin || text > in.end) && !join_pieces(element, in.pool))
        {
            return false;
        }
        if (!join_texts(in, element->first_child))
        {
            return false;
        }
    }
    return true;
}

} // namespace

// --- xml_parse ------------------------------------------------------------------------------------

void xml_reset_parser()
{
    Parse_depth = 0;
    Parse_stack[0] = nullptr;
    xml_empty_child_cache();
}

xml_element* xml_parse(char* text, size_t length, y_allocator* pool, const char* source_name)
{
    y_allocator* previous_pool = Xml_node_pool;
    if (pool != nullptr)
    {
        Xml_node_pool = pool;
    }
    xml_reset_parser();
    Parse_line = 1;
    Have_split_texts = false;

    parse_input in{text, text + length, Xml_node_pool};
    xml_element* root = nullptr;
    if (!parse_document(in))
    {
        char reason[XML_ERROR_TEXT_SIZE];
        str_copy(reason, Xml_error_text, sizeof(reason));
        if (source_name != nullptr)
        {
            str_format(Xml_error_text, sizeof(Xml_error_text), "%s (line %d): %s", source_name, Parse_line,
                       reason);
        }
        else
        {
            str_format(Xml_error_text, sizeof(Xml_error_text), "(line %d): %s", Parse_line, reason);
        }
    }
    else if (Parse_stack[0] == nullptr)
    {
        fail("No data in XML file!");
    }
    else if (Parse_depth > 0)
    {
        fail("Unclosed tag in XML file! (%s)", shown(source_name));
    }
    else if (!Have_split_texts || join_texts(in, Parse_stack[0]))
    {
        root = Parse_stack[0];
    }
    Xml_node_pool = previous_pool;
    return root;
}
