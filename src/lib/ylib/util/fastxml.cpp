// The in-place XML parser.
//
// Sections: module state and messages | failures and their line | the scan's state | white space
// in tags | text runs | comments and processing instructions | open tags | close tags | the steps
// at a '<' | the walk over the index | the main loop | joining text pieces | xml_parse. The byte
// scans are in fastxml_scan.h, the structural index in fastxml_index.h, the node memory in
// fastxml_nodes.h.
//
// Two stages where the processor has AVX2: the structural index lists every '<' and '>' a piece
// at a time, and the walk over that list builds the tree for the shapes tables are made of,
// handing every other construct to the steps of the one-pass scan; elsewhere (and for what the
// walk leaves: the last tags, a piece with a terminator byte) the one-pass scan reads the text.
// Both give the same tree, nodes, writes and messages.
//
// One pass over the text. Names and texts stay in the document and are terminated in place; a
// '<' is overwritten by the terminator of the text before it. An element's first run of text
// becomes its text right away, pointing into the document. Only a second run (a text split by a
// comment, a processing instruction or a child element) makes the element collect its runs as a
// chain of pieces (elements whose `name` is one run); those elements are recorded as they split,
// and their chains are copied into one text each in the node pool after the whole document has
// been read.
//
// The scans rely on the terminator the caller puts at text[length]: every loop stops at a zero
// byte, and only where one stopped is the position compared with the end. A zero before the end
// is refused.
#include "util/fastxml.h"
#include "base/printf_format.h"
#include "util/fastxml_index.h"
#include "util/fastxml_internal.h"
#include "util/fastxml_nodes.h"
#include "util/fastxml_scan.h"

#include "base/str.h"
#include "memory/y_allocator.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdint>
#include <cstring>

namespace
{

using namespace fastxml_detail;

// --- module state and messages --------------------------------------------------------------------

// The open elements, outermost first; entry 0 is the document root once one was opened.
xml_element* Parse_stack[XML_PARSE_STACK_DEPTH];
int Parse_depth = 0;
int Parse_line = 1;

// Per open element: what the next child and the next run of text are linked to.
struct open_level
{
    // Where the next child is linked: the element's `first_child` until it has one, then its
    // last child's `next`. So appending never searches (the add-child cache would find the
    // parent in its top entry, but only after a loop that the parser does not need) nor asks
    // whether there is a child yet.
    xml_element** child_link;
    // The last piece of a split text; null while the element has at most one run.
    xml_element* text_tail;
    const char* name; // the element's name, at hand for the close tag
    size_t name_length;
};

open_level Open_levels[XML_PARSE_STACK_DEPTH];

// The elements whose text is split, in the order they split, for the final step to join. Each
// is recorded in the first piece of its chain, whose `first_child` and `text` a piece does not
// otherwise use: `first_child` names the element, `text` the next split chain's first piece.
xml_element* Split_first = nullptr;
xml_element* Split_last = nullptr;

// A quote of a tag's text in a message is cut to this many characters.
constexpr size_t QUOTE_CHARS = 255;

const char* shown(const char* source_name)
{
    return source_name != nullptr ? source_name : "(null)";
}

// Copies [from, to) into quote (at most QUOTE_CHARS).
const char* quote_of(char (&quote)[QUOTE_CHARS + 1], const char* from, const char* to)
{
    size_t count = std::min(static_cast<size_t>(to - from), QUOTE_CHARS);
    std::memcpy(quote, from, count);
    quote[count] = '\0';
    return quote;
}

// --- failures and their line ----------------------------------------------------------------------
//
// The line of a failure counts the line feeds outside tags: in text, between tags, in comments
// and processing instructions. Rather than counting them while scanning, a failing step says
// where it stood, the line feeds before that point are counted then, and those skipped inside
// tags (counted as they are skipped, which is rare) are taken off again. Line feeds that a
// terminator overwrote are remembered, since the count cannot see them any more.

const char* Fail_at = nullptr;
int Tag_line_feeds = 0;
int Lost_line_feeds = 0;

bool fail_at(const char* at, const char* format, ...) Y_PRINTF_FORMAT(2, 3);

bool fail_at(const char* at, const char* format, ...)
{
    Fail_at = at;
    va_list args;
    va_start(args, format);
    str_vformat(Xml_error_text, sizeof(Xml_error_text), format, args);
    va_end(args);
    return false;
}

// What a scan step answers: the position behind what it read, or null when it failed.
using step = char*;

step fail_terminator(const char* begin, const char* at)
{
    fail_at(at, "Terminator byte inside the text at offset %zu", static_cast<size_t>(at - begin));
    return nullptr;
}

step fail_step(const char* at, const char* message)
{
    fail_at(at, "%s", message);
    return nullptr;
}

int line_of_failure(const char* begin)
{
    int seen = static_cast<int>(std::count(begin, Fail_at, '\n'));
    return 1 + seen + Lost_line_feeds - Tag_line_feeds;
}

// --- the scan's state -----------------------------------------------------------------------------

// Kept in local variables of the scan (and passed to the inline steps by reference) so that the
// terminators written into the text, which may alias anything in memory, do not force them to
// be reloaded.
struct scan_state
{
    char* const begin;
    char* const end;
    int depth;
    node_span nodes;
};

// A new node with the name and no text and nothing linked to it; null with the pool-exhaustion
// message.
XML_HOT xml_element* take_node(scan_state& s, node_reserve& reserve, char* name)
{
    if (s.nodes.next == s.nodes.limit)
    {
        s.nodes =
            reserve.refill(s.nodes, static_cast<size_t>(name - s.begin), static_cast<size_t>(s.end - name));
        if (s.nodes.next == nullptr)
        {
            return xml_new_node(name, nullptr, nullptr, reserve.pool());
        }
    }
    xml_element* element = s.nodes.next++;
    *element = xml_element{name, nullptr, nullptr, nullptr};
    return element;
}

// --- white space in tags ----------------------------------------------------------------------------------

// White space inside a tag, whose line feeds are not lines.
XML_HOT char* skip_tag_white(char* p)
{
    while (has(*p, CC_WHITE))
    {
        Tag_line_feeds += *p == '\n';
        ++p;
    }
    return p;
}

// --- text runs ------------------------------------------------------------------------------------

// A piece for every run, now that `element` has a second one (`run`): one for the run it holds as
// its text and one for the new run. The element is recorded for the final join.
[[gnu::noinline]] bool split_text(scan_state& s, node_reserve& reserve, xml_element* element,
                                  open_level& level, char* run)
{
    xml_element* first = take_node(s, reserve, element->text);
    xml_element* second = first != nullptr ? take_node(s, reserve, run) : nullptr;
    if (second == nullptr)
    {
        return false; // node creation has set the message
    }
    first->next = second;
    first->first_child = element;
    if (Split_last != nullptr)
    {
        Split_last->text = static_cast<char*>(static_cast<void*>(first));
    }
    else
    {
        Split_first = first;
    }
    Split_last = first;
    level.text_tail = second;
    return true;
}

// One more run of an element whose text is split already.
[[gnu::noinline]] bool extend_text(scan_state& s, node_reserve& reserve, open_level& level, char* run)
{
    xml_element* piece = take_node(s, reserve, run);
    if (piece == nullptr)
    {
        return false; // node creation has set the message
    }
    level.text_tail->next = piece;
    level.text_tail = piece;
    return true;
}

// At a byte that is neither white space nor '<'. The element's first run becomes its text; a
// later one splits it. Scans the run up to the next '<' or the end; the run's trailing white
// space is left outside it.
XML_HOT step text_run(scan_state& s, node_reserve& reserve, char* p, unsigned char& next)
{
    if (*p == '\0')
    {
        return fail_terminator(s.begin, p);
    }
    if (s.depth == 0)
    {
        return fail_step(p, "Text outside of a tag!");
    }
    xml_element* element = Parse_stack[s.depth - 1];
    if (element->text == nullptr)
    {
        element->text = p;
    }
    else
    {
        open_level& level = Open_levels[s.depth - 1];
        bool linked = level.text_tail == nullptr ? split_text(s, reserve, element, level, p)
                                                 : extend_text(s, reserve, level, p);
        if (!linked)
        {
            Fail_at = p;
            return nullptr;
        }
    }

    // The run reaches to the next '<' (or the end); its trailing white space is found walking
    // back from there, which for a value right before its close tag is one test. The walk stops
    // at the latest on the run's first byte, which is not white space.
    p = find_markup(p, s.end, next);
    if (next == '\0' && p < s.end)
    {
        return fail_terminator(s.begin, p);
    }
    char* word_end = p;
    while (is_white(static_cast<unsigned char>(word_end[-1])))
    {
        --word_end;
    }
    // A run that stops right at '<' is terminated by the tag, which overwrites the '<'.
    if (word_end < p)
    {
        Lost_line_feeds += *word_end == '\n';
        *word_end = '\0';
    }
    return p;
}

// --- comments and processing instructions ---------------------------------------------------------

// Steps behind the closing "-->" or "?>" (given as its first byte and the rest). A construct
// that the text ends in fails on the line where it began (`start`).
step skip_to(const scan_state& s, char* p, const char* start, char first, const char* rest,
             const char* unterminated)
{
    size_t rest_length = std::strlen(rest);
    for (;; ++p)
    {
        char c = *p;
        if (c == first && std::strncmp(p + 1, rest, rest_length) == 0)
        {
            return p + 1 + rest_length;
        }
        if (c == '\0')
        {
            return p < s.end ? fail_terminator(s.begin, p) : fail_step(start, unterminated);
        }
    }
}

// --- open tags ------------------------------------------------------------------------------------

// Answers the byte behind "/>" or ">" at q, with `empty` telling which; null for neither.
XML_HOT char* tag_end(char* q, bool& empty)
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

step fail_open_tag(const scan_state& s, const char* name, const char* at)
{
    if (*at == '\0' && at < s.end)
    {
        return fail_terminator(s.begin, at);
    }
    char quote[QUOTE_CHARS + 1];
    fail_at(at, "Syntax error in open tag '%s'", quote_of(quote, name, at));
    return nullptr;
}

struct tag_tail
{
    char* behind; // null on failure
    bool empty;
};

// The rest of an open tag whose name does not end in '>': white space, attributes, "/>" or ">".
tag_tail open_tag_tail(const scan_state& s, char* name, char* name_end)
{
    char* q = skip_tag_white(name_end);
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
            return tag_tail{fail_open_tag(s, name, q), false};
        }
    }
    Lost_line_feeds += *name_end == '\n';
    *name_end = '\0';
    return tag_tail{behind, empty};
}

// True when the close name at `close` repeats `open` (terminated, `length` bytes, earlier in the
// same text, so its words can be read wherever the close tag's can) byte for byte and ends
// there; `close` then stands on the byte that ends it. Short names are compared without a
// loop.
XML_HOT bool same_name(char*& close, const char* open, size_t length, const char* end)
{
    if (length <= SHORT_NAME && end - close >= static_cast<ptrdiff_t>(SHORT_NAME))
    {
        const uint64_t* mask = Name_masks.of[length];
        uint64_t differ = ((load_word(close) ^ load_word(open)) & mask[0]) |
                          ((load_word(close + 8) ^ load_word(open + 8)) & mask[1]) |
                          ((load_word(close + 16) ^ load_word(open + 16)) & mask[2]);
        if (differ != 0 || !has(close[length], CC_CLOSE_END))
        {
            return false;
        }
        close += length;
        return true;
    }
    char* c = close;
    while (*c == *open && *open != '\0')
    {
        ++c;
        ++open;
    }
    if (*open != '\0' || !has(*c, CC_CLOSE_END))
    {
        return false;
    }
    close = c;
    return true;
}

// Takes the open element as the next open level.
XML_HOT void push_level(scan_state& s, xml_element* element, const char* name, const char* name_end)
{
    int level = s.depth++;
    Parse_stack[level] = element;
    Open_levels[level].child_link = &element->first_child;
    Open_levels[level].text_tail = nullptr;
    Open_levels[level].name = name;
    Open_levels[level].name_length = static_cast<size_t>(name_end - name);
}

// Most elements of a table are leaves: a value, or nothing, and right behind it the close tag
// with the same name ("<name>value</name>", "<name></name>"). `p` is the byte behind the open
// tag of `element`, whose name (`length` bytes) is terminated. Such a leaf gets its text and is
// closed here, without becoming an open level; the answer is the byte behind its close tag.
// Anything else (white space before the value, markup or the end of the text behind it, a close
// tag that differs byte for byte or has white space in it) answers null having written nothing,
// and the element is opened as any other.
XML_HOT char* close_leaf(const scan_state& s, xml_element* element, const char* name, size_t length, char* p)
{
    char* run = p;
    if (!has(*run, CC_TEXT_STOP))
    {
        unsigned char next = 0;
        p = find_markup(run, s.end, next);
        if (next != '<')
        {
            return nullptr;
        }
    }
    else if (*run != '<')
    {
        return nullptr;
    }
    char* close = p + 2;
    if (p[1] != '/' || !same_name(close, name, length, s.end) || *close != '>')
    {
        return nullptr;
    }
    if (run != p)
    {
        // As in text_run: the trailing white space stays outside the value.
        char* word_end = p;
        while (is_white(static_cast<unsigned char>(word_end[-1])))
        {
            --word_end;
        }
        if (word_end < p)
        {
            Lost_line_feeds += *word_end == '\n';
            *word_end = '\0';
        }
        element->text = run;
    }
    *p = '\0';
    *close = '\0';
    return close + 1;
}

// p is just behind the '<'.
XML_HOT step open_tag(scan_state& s, node_reserve& reserve, char* p)
{
    char* name = skip_tag_white(p);
    if (s.depth == XML_PARSE_STACK_DEPTH)
    {
        return fail_step(name, "Parse stack overflow in XML module!");
    }
    xml_element* element = take_node(s, reserve, name);
    if (element == nullptr)
    {
        Fail_at = name;
        return nullptr; // node creation has set the message
    }
    if (s.depth > 0)
    {
        open_level& parent = Open_levels[s.depth - 1];
        *parent.child_link = element;
        parent.child_link = &element->next;
    }

    unsigned char ended_by = 0;
    char* name_end = find_stop(name, s.end, '/', '>', CC_NAME_END, ended_by);
    if (ended_by == '>')
    {
        *name_end = '\0';
        // The document element is always opened, so that it is found at the bottom of the stack.
        if (s.depth > 0)
        {
            char* behind = close_leaf(s, element, name, static_cast<size_t>(name_end - name), name_end + 1);
            if (behind != nullptr)
            {
                return behind;
            }
        }
        push_level(s, element, name, name_end);
        return name_end + 1;
    }
    tag_tail tail = open_tag_tail(s, name, name_end);
    if (!tail.empty)
    {
        push_level(s, element, name, name_end);
    }
    else if (s.depth == 0)
    {
        Parse_stack[0] = element; // an empty document element is the root all the same
    }
    return tail.behind;
}

// --- close tags -----------------------------------------------------------------------------------

// A close tag whose name is not followed by '>' right away.
step close_tag_tail(const scan_state& s, char* name, char* name_end, char ended_by)
{
    char* q = name_end;
    if (ended_by == '\n')
    {
        ++Tag_line_feeds; // and lost under the terminator
        ++Lost_line_feeds;
    }
    if (ended_by != '\0')
    {
        q = skip_tag_white(name_end + 1);
    }
    if (*q == '>')
    {
        return q + 1;
    }
    if (*q == '\0' && q < s.end)
    {
        return fail_terminator(s.begin, q);
    }
    // The name was terminated before the white space behind it was skipped, so the quote, read
    // as a text, ends at the name: a line feed behind it never splits the message.
    char quote[QUOTE_CHARS + 1];
    fail_at(q, "Syntax error in close tag '%s'", quote_of(quote, name, name_end));
    return nullptr;
}

step fail_close_name(const char* at, const char* name, const char* open_name)
{
    fail_at(at, "Malformed XML close tag ('%s') (doesn't match \"%s\")!", name, open_name);
    return nullptr;
}

// p is just behind the "</".
XML_HOT step close_tag(scan_state& s, char* p)
{
    char* name = skip_tag_white(p);
    if (s.depth == 0)
    {
        return fail_step(name, "Parse stack underflow in XML module!");
    }
    int level = --s.depth;
    xml_element* open = Parse_stack[level];

    // Close tags almost always repeat the open name byte for byte: compare while scanning, and
    // fall back to the case-blind comparison only when they differ.
    char* name_end = name;
    bool same = same_name(name_end, Open_levels[level].name, Open_levels[level].name_length, s.end);
    if (!same)
    {
        unsigned char unused = 0;
        name_end = find_stop(name, s.end, '>', '>', CC_CLOSE_END, unused);
    }
    char ended_by = *name_end;
    *name_end = '\0';
    p = ended_by == '>' ? name_end + 1 : close_tag_tail(s, name, name_end, ended_by);
    if (p == nullptr)
    {
        return nullptr;
    }
    if (!same && !xml_names_match(name, open->name))
    {
        return fail_close_name(p, name, open->name);
    }
    return p;
}

// --- the steps at a '<' ---------------------------------------------------------------------------

// At a '<' that does not start a close tag: a comment, a processing instruction or an open tag.
// The '<' becomes the terminator of the text before it. It is written once the markup is read,
// so that the store does not sit in the way of the reads right behind it; nothing reads that
// byte again, and a failing step writes it all the same.
XML_HOT step open_markup(scan_state& s, node_reserve& reserve, char* p)
{
    char* q = p + 1;
    step behind;
    if (q[0] == '!' && q[1] == '-' && q[2] == '-')
    {
        behind = skip_to(s, q + 3, p, '-', "->", "Unterminated comment");
    }
    else if (q[0] == '?')
    {
        behind = skip_to(s, q + 1, p, '?', ">", "Unterminated meta");
    }
    else
    {
        behind = open_tag(s, reserve, q);
    }
    *p = '\0';
    return behind;
}

// At a '<' followed by '/'.
XML_HOT step close_markup(scan_state& s, char* p)
{
    step behind = close_tag(s, p + 2);
    *p = '\0';
    return behind;
}

// --- the walk over the index ------------------------------------------------------------------------
//
// Builds the tree from the listed '<' (fastxml_index.h) for the shapes a table is made of:
// "<name>", "<name/>", a "</name>" that repeats its open name byte for byte, and text or white
// space between tags. Every other construct (comments, processing instructions, white space or
// attributes in a tag, a close name that differs in case, and every error) is read by the
// one-pass steps from its '<', and the walk goes on behind it: so the tree, the nodes taken, the
// bytes written and every message are those of the one-pass loop. The walk takes a shape only
// where it saw each of its bytes, so a terminator byte is never taken for one.

// The first byte of [p, l) that is not white space, or `l`. Indentation is mostly shorter than
// sixteen bytes: one look at them, bounded by `l`.
XML_HOT char* first_not_white(const scan_state& s, char* p, char* l)
{
#if defined(__SSE2__)
    auto length = static_cast<unsigned>(l - p);
    if (length <= 16 && s.end - p >= 15)
    {
        unsigned other = ~white_bytes(load_block(p)) & ((1u << length) - 1);
        return other == 0 ? l : p + std::countr_zero(other);
    }
#endif
    unsigned char next = 0;
    return skip_white(p, s.end, next);
}

// Whether the close name [close, close_end) repeats `open` (`length` bytes, earlier in the
// same text, so its words can be read wherever the close tag's can) byte for byte.
XML_HOT bool listed_name_is(const char* close, const char* close_end, const char* open, size_t length,
                            const char* end)
{
    if (static_cast<size_t>(close_end - close) != length)
    {
        return false;
    }
    if (length <= SHORT_NAME && end - close >= static_cast<ptrdiff_t>(SHORT_NAME))
    {
        const uint64_t* mask = Name_masks.of[length];
        return (((load_word(close) ^ load_word(open)) & mask[0]) |
                ((load_word(close + 8) ^ load_word(open + 8)) & mask[1]) |
                ((load_word(close + 16) ^ load_word(open + 16)) & mask[2])) == 0;
    }
    return std::memcmp(close, open, length) == 0;
}

// The bytes between a tag and the '<' at `l`: white space, or a run of text as text_run reads it
// (which ends at `l`: the index lists every '<').
XML_HOT bool walk_content(scan_state& s, node_reserve& reserve, char* p, char* l)
{
    char* run = p;
    if (is_white(static_cast<unsigned char>(*run)))
    {
        run = first_not_white(s, p, l);
        if (run == l)
        {
            return true;
        }
    }
    if (s.depth == 0)
    {
        return fail_step(run, "Text outside of a tag!") != nullptr;
    }
    xml_element* element = Parse_stack[s.depth - 1];
    if (element->text == nullptr)
    {
        element->text = run;
    }
    else
    {
        open_level& level = Open_levels[s.depth - 1];
        bool linked = level.text_tail == nullptr ? split_text(s, reserve, element, level, run)
                                                 : extend_text(s, reserve, level, run);
        if (!linked)
        {
            Fail_at = run;
            return false; // node creation has set the message
        }
    }
    char* word_end = l;
    while (is_white(static_cast<unsigned char>(word_end[-1])))
    {
        --word_end;
    }
    if (word_end < l)
    {
        Lost_line_feeds += *word_end == '\n';
        *word_end = '\0';
    }
    return true;
}

// "</name>" at `l`, ended by the '>' at `g`, when it repeats the innermost open name byte for
// byte: false (nothing written) otherwise.
XML_HOT bool walk_close(scan_state& s, char* l, char* g)
{
    if (s.depth == 0 || *g != '>')
    {
        return false;
    }
    const open_level& level = Open_levels[s.depth - 1];
    if (!listed_name_is(l + 2, g, level.name, level.name_length, s.end))
    {
        return false;
    }
    --s.depth;
    *g = '\0';
    *l = '\0';
    return true;
}

enum class walked
{
    done,
    other,  // not a shape of the walk: nothing taken, nothing written
    failed, // node creation has set the message
};

// Where the name of the open tag at `l`, ended by the '>' at `g`, ends when the tag is "<name>"
// or "<name/>" (at `g` or at the '/' before it); null for any other tag.
XML_HOT char* plain_name_end(const scan_state& s, char* l, char* g)
{
    char* name = l + 1;
#if defined(__SSE2__)
    auto length = static_cast<unsigned>(g - name);
    if (length <= 16 && s.end - name >= 15)
    {
        // One look at the bytes of the tag: none may end the name before `g` but a '/' right
        // before it.
        __m128i block = load_block(name);
        unsigned stops = (low_bytes(block) | bytes_equal_mask(block, '/')) & ((1u << length) - 1);
        if (stops == 0)
        {
            return g;
        }
        return stops == 1u << (length - 1) && g[-1] == '/' ? g - 1 : nullptr;
    }
#endif
    unsigned char ended_by = 0;
    char* name_end = find_stop(name, s.end, '/', '>', CC_NAME_END, ended_by);
    return name_end == g || (ended_by == '/' && name_end + 1 == g) ? name_end : nullptr;
}

// A leaf "<name>value</name>" or "<name></name>" whose open tag ends at `g`, the close tag
// listed right behind it (at span.next[2] and [3], which the walk keeps listed) and repeating the name byte
// for byte, the value not starting with white space: the shape close_leaf takes. Gives the element its text
// and closes it without opening a level, and answers the byte behind the close tag; null
// (nothing written) for anything else.
XML_HOT char* walk_leaf(const scan_state& s, xml_element* element, const char* name, size_t length, char* g,
                        offset_span span)
{
    char* l = s.begin + span.next[2];
    char* close_end = s.begin + span.next[3];
    char* run = g + 1;
    if (*l != '<' || l[1] != '/' || *close_end != '>' ||
        (run != l && is_white(static_cast<unsigned char>(*run))) ||
        !listed_name_is(l + 2, close_end, name, length, s.end))
    {
        return nullptr;
    }
    if (run != l)
    {
        char* word_end = l;
        while (is_white(static_cast<unsigned char>(word_end[-1])))
        {
            --word_end;
        }
        if (word_end < l)
        {
            Lost_line_feeds += *word_end == '\n';
            *word_end = '\0';
        }
        element->text = run;
    }
    *l = '\0';
    *close_end = '\0';
    return close_end + 1;
}

// "<name>" or "<name/>" at span.next[0], ended by the '>' at span.next[1] (a leaf with its
// close tag too): the byte behind what it read, with `span` moved behind it; the tag's '<' when
// it is not one of these shapes (nothing taken, nothing written); null when the node could not
// be taken.
XML_HOT char* walk_open(scan_state& s, node_reserve& reserve, offset_span& span)
{
    char* l = s.begin + span.next[0];
    char* g = s.begin + span.next[1];
    char* name = l + 1;
    char* name_end = *g == '>' ? plain_name_end(s, l, g) : nullptr;
    if (name_end == nullptr || s.depth == XML_PARSE_STACK_DEPTH)
    {
        return l;
    }
    xml_element* element = take_node(s, reserve, name);
    if (element == nullptr)
    {
        Fail_at = name;
        return nullptr; // node creation has set the message
    }
    *name_end = '\0';
    *l = '\0';
    if (s.depth == 0)
    {
        // The document element is always opened, so that it is found at the bottom of the stack.
        span.next += 2;
        if (name_end == g)
        {
            push_level(s, element, name, name_end);
        }
        else
        {
            Parse_stack[0] = element; // an empty document element is the root all the same
        }
        return g + 1;
    }
    open_level& parent = Open_levels[s.depth - 1];
    *parent.child_link = element;
    parent.child_link = &element->next;
    if (name_end == g)
    {
        char* behind = walk_leaf(s, element, name, static_cast<size_t>(name_end - name), g, span);
        if (behind != nullptr)
        {
            span.next += 4;
            return behind;
        }
        push_level(s, element, name, name_end);
    }
    span.next += 2;
    return g + 1;
}

// Moves `span` to the first listed byte at or after `p`, after a construct the one-pass steps
// read. False where the index ends before one.
bool skip_listed(structural_index& index, offset_span& span, const char* begin, const char* p)
{
    for (;;)
    {
        for (; span.next < span.limit; ++span.next)
        {
            if (begin + *span.next >= p)
            {
                return true;
            }
        }
        span = index.refill(span, 1);
        if (span.next == span.limit)
        {
            return false;
        }
    }
}

// Answers where the one-pass loop is to read on (where the index ends: at the end of the text
// or before a piece that holds a terminator byte), or null when a step failed.
step walk_index(scan_state& state, node_reserve& reserve)
{
    scan_state s = state;
    structural_index index(s.begin, s.end);
    offset_span span{nullptr, nullptr};
    char* p = s.begin;
    for (;;)
    {
        // The next '<' and the listed bytes behind it (a leaf takes four); a '>' in text is
        // text. The last few tags of the text are left to the one-pass loop.
        if (span.limit - span.next < 4)
        {
            span = index.refill(span, 4);
            if (span.limit - span.next < 4)
            {
                break;
            }
        }
        char* l = s.begin + span.next[0];
        if (*l != '<')
        {
            ++span.next;
            continue;
        }
        if (l != p && !walk_content(s, reserve, p, l))
        {
            p = nullptr;
            break;
        }
        p = l;
        if (l[1] == '/')
        {
            char* g = s.begin + span.next[1];
            if (walk_close(s, l, g))
            {
                p = g + 1;
                span.next += 2;
                continue;
            }
        }
        else if (l[1] != '!' && l[1] != '?')
        {
            char* behind = walk_open(s, reserve, span);
            if (behind == nullptr)
            {
                p = nullptr;
                break;
            }
            if (behind != l)
            {
                p = behind;
                continue;
            }
        }
        // Anything else is read as the one-pass loop reads it.
        p = l[1] == '/' ? close_markup(s, l) : open_markup(s, reserve, l);
        if (p == nullptr || !skip_listed(index, span, s.begin, p))
        {
            break;
        }
    }
    state.depth = s.depth;
    state.nodes = s.nodes;
    return p;
}

// --- the main loop --------------------------------------------------------------------------------

// Every scan stops at the terminator behind the text, so reaching it ends the loop. Reads from
// `from` (the text's start, or where the walk over the index stopped). Answers whether the whole
// text was read; the depth reached and the unused nodes stay in `state`.
//
// The loop is laid out by what usually comes next, so that each decision is made at its own
// place and the processor can learn it there: a value after an open tag, a close tag after a
// value, white space and then a tag after a close tag.
bool scan_document(scan_state& state, node_reserve& reserve, char* from)
{
    scan_state s = state;
    unsigned char next = 0; // the byte at p
    char* p = skip_white(from, s.end, next);
    bool done = false;
    while (p != nullptr)
    {
        if (next != '<')
        {
            if (p >= s.end)
            {
                done = true;
                break;
            }
            p = text_run(s, reserve, p, next);
            if (p == nullptr || next != '<')
            {
                continue;
            }
            // A value is followed by a tag, most often its own close tag.
            p = p[1] == '/' ? close_markup(s, p) : open_markup(s, reserve, p);
            if (p != nullptr)
            {
                p = skip_white(p, s.end, next);
            }
            continue;
        }
        if (p[1] == '/')
        {
            p = close_markup(s, p);
            if (p != nullptr)
            {
                p = skip_white(p, s.end, next);
            }
            continue;
        }
        p = open_markup(s, reserve, p);
        if (p != nullptr && !has(*p, CC_TEXT_STOP))
        {
            // The value right behind an open tag.
            p = text_run(s, reserve, p, next);
        }
        else if (p != nullptr)
        {
            p = skip_white(p, s.end, next);
        }
    }
    state.depth = s.depth;
    state.nodes = s.nodes;
    return done;
}

// --- joining text pieces --------------------------------------------------------------------------

// Copies a chain of pieces into one text at the end of the pool, which becomes the element's
// text: the first byte is allocated, and the block grows by one byte for every further byte and
// for the terminator, so a traced pool shows the text growing. Joined texts are rare and short.
// The grown block's address is taken from each answer, since an allocator that is not a linear
// pool may move it.
bool join_pieces(xml_element* element, const xml_element* first, y_allocator* pool)
{
    auto* text = static_cast<char*>(pool->private_alloc(1, 4, nullptr, 0));
    size_t length = 0;
    for (const xml_element* piece = first; piece != nullptr && text != nullptr; piece = piece->next)
    {
        for (const char* c = piece->name; *c != '\0' && text != nullptr; ++c)
        {
            if (length > 0)
            {
                text = static_cast<char*>(pool->private_extend(text, length + 1, 1, nullptr, 0));
            }
            if (text != nullptr)
            {
                text[length++] = *c;
            }
        }
    }
    if (text != nullptr)
    {
        text = static_cast<char*>(pool->private_extend(text, length + 1, 1, nullptr, 0));
    }
    if (text == nullptr)
    {
        return fail_at(nullptr, "Error extending mempool memory in %s", pool->get_name());
    }
    text[length] = '\0';
    element->text = text;
    return true;
}

// Joins the split texts in the order they split.
bool join_split_texts(y_allocator* pool)
{
    for (const xml_element* first = Split_first; first != nullptr;
         first = static_cast<const xml_element*>(static_cast<const void*>(first->text)))
    {
        if (!join_pieces(first->first_child, first, pool))
        {
            return false;
        }
    }
    return true;
}

} // namespace

// --- xml_parse ------------------------------------------------------------------------------------

bool Xml_walk_index = true;

int xml_open_depth()
{
    return Parse_depth;
}

const xml_element* xml_open_element(int level)
{
    return level >= 0 && level < Parse_depth ? Parse_stack[level] : nullptr;
}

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
    Fail_at = text;
    Tag_line_feeds = 0;
    Lost_line_feeds = 0;
    Split_first = nullptr;
    Split_last = nullptr;

    node_reserve nodes(Xml_node_pool);
    scan_state state{text, text + length, 0, node_span{nullptr, nullptr}};
    xml_element* root = nullptr;
    char* from = text;
    if (Xml_walk_index && length < structural_index::LONGEST && index_walk_pays())
    {
        from = walk_index(state, nodes);
    }
    bool scanned = from != nullptr && scan_document(state, nodes, from);
    Parse_depth = state.depth;
    nodes.settle(state.nodes);
    if (!scanned)
    {
        Parse_line = line_of_failure(text);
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
        fail_at(nullptr, "No data in XML file!");
    }
    else if (Parse_depth > 0)
    {
        fail_at(nullptr, "Unclosed tag in XML file! (%s)", shown(source_name));
    }
    else if (join_split_texts(Xml_node_pool))
    {
        root = Parse_stack[0];
    }
    Xml_node_pool = previous_pool;
    return root;
}
