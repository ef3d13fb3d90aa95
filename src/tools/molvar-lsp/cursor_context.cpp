/*
 * Works out where a byte offset falls in a table's XML text and which elements enclose it.
 * context_at first compares the last '<' and the last '>' before the offset to tell a tag from
 * element text, then has open_elements_before parse the prefix for the open elements.
 * described_path takes the resulting context and matches its open list against the table
 * description, while child_text_before scans the raw text without the parser. The parse uses the
 * shared parser state and temp_pool, so both are put back before the result is returned.
 */
#include "cursor_context.h"

#include "system/static_pools.h"
#include "util/fastxml.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace lsp
{

namespace
{

bool is_blank(char c)
{
    // The cast keeps bytes of 128 and up from being blanks: where char is signed, 0xC3 would be
    // -61 and pass the test for 32 or less.
    return static_cast<unsigned char>(c) <= 32;
}

bool is_name_byte(char c)
{
    return !is_blank(c) && c != '<' && c != '>' && c != '/';
}

std::string trimmed(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back()))
    {
        text.remove_suffix(1);
    }
    return std::string(text);
}

} // namespace

// The elements open at the end of text[0, end), as the parser leaves them when it stops there.
// The parse runs on a copy in the temporary pool, which is given back before this returns.
std::vector<open_element> open_elements_before(std::string_view text, size_t end)
{
    // The copy gives the parser a writable buffer, and as it is a prefix of the text, an offset in
    // it is the same offset in the document.
    std::vector<open_element> open;
    std::string copy(text.substr(0, end));
    size_t mark = temp_pool.private_mark();
    xml_parse(copy.data(), copy.size(), &temp_pool, nullptr);
    for (int level = 0; level < xml_open_depth(); ++level)
    {
        const xml_element* element = xml_open_element(level);
        // The name is copied into a std::string here, before the parser is reset and the pool
        // restored, so the result depends on neither.
        open.push_back({element->name, static_cast<size_t>(element->name - copy.data())});
    }
    xml_reset_parser();
    temp_pool.private_restore_to_mark(mark);
    return open;
}

cursor_context context_at(std::string_view text, size_t offset)
{
    cursor_context context;
    // An offset past the end counts as the end of the text, which keeps the substr calls below in
    // range.
    offset = std::min(offset, text.size());
    std::string_view before = text.substr(0, offset);
    size_t lt = before.rfind('<');
    size_t gt = before.rfind('>');
    // The place is inside a tag when the last '<' before it has no '>' after it yet.
    bool in_tag = lt != std::string_view::npos && (gt == std::string_view::npos || gt < lt);
    if (in_tag)
    {
        bool closing = lt + 1 < text.size() && text[lt + 1] == '/';
        size_t name_begin = lt + (closing ? 2 : 1);
        // '!' and '?' pass is_name_byte, so without this test "<!--" would be taken for an element
        // name.
        if (name_begin < text.size() && (text[name_begin] == '!' || text[name_begin] == '?'))
        {
            return context; // a comment or a processing instruction
        }
        // A blank or '/' between the name's start and the place means that the name has already
        // ended.
        for (size_t at = name_begin; at < offset; ++at)
        {
            if (!is_name_byte(text[at]))
            {
                return context; // among the attributes
            }
        }
        // The token runs on past the place to the end of the name: in "<A><Price>" at offset 7 the
        // token is "Price" in [4, 9) and typed is "Pri".
        size_t name_end = offset;
        while (name_end < text.size() && is_name_byte(text[name_end]))
        {
            ++name_end;
        }
        // Parsing stops before this tag's '<', so an open tag does not list itself, and the
        // element that a close tag ends is still open and comes last.
        context.open = open_elements_before(text, lt);
        context.place = closing ? cursor_place::close_name : cursor_place::open_name;
        context.token_begin = name_begin;
        context.token_end = name_end;
        context.token = std::string(text.substr(name_begin, name_end - name_begin));
        context.typed = std::string(text.substr(name_begin, offset - name_begin));
        // With nothing open, an open tag can still be the document's root, but a close tag has
        // nothing to close.
        if (context.open.empty())
        {
            context.place =
                context.place == cursor_place::open_name ? cursor_place::open_name : cursor_place::nowhere;
        }
        return context;
    }
    // The run of text around the place lies between the last '>' before it and the next '<' at or
    // after it.
    size_t run_begin = gt == std::string_view::npos ? 0 : gt + 1;
    size_t run_end = text.find('<', offset);
    run_end = run_end == std::string_view::npos ? text.size() : run_end;
    context.open = open_elements_before(text, offset);
    if (context.open.empty())
    {
        return context;
    }
    std::string_view run = text.substr(run_begin, run_end - run_begin);
    std::string value = trimmed(run);
    if (value.empty())
    {
        context.place = cursor_place::between_tags;
        context.token_begin = context.token_end = offset;
        return context;
    }
    // The value is not empty, so a byte that is not blank is found. In "<A>  foo bar </A>" the run
    // begins at 3 and lead is 2, which puts the token at [5, 12).
    size_t lead = static_cast<size_t>(
        std::find_if(run.begin(), run.end(), [](char c) { return !is_blank(c); }) - run.begin());
    context.place = cursor_place::text;
    context.token = value;
    context.token_begin = run_begin + lead;
    context.token_end = context.token_begin + value.size();
    // Empty when the place is in the leading blanks, and capped at the token's end when it is in
    // the trailing ones.
    context.typed = offset > context.token_begin
                        ? std::string(text.substr(context.token_begin,
                                                  std::min(offset, context.token_end) - context.token_begin))
                        : std::string();
    return context;
}

std::vector<const table_element*> described_path(table_kind kind, const cursor_context& context)
{
    std::vector<const table_element*> path;
    const table_element* parent = nullptr;
    for (size_t level = 1; level < context.open.size(); ++level)
    {
        // Each lookup needs the entry of the level above, with null standing for the top, so the
        // walk cannot go on past an unknown name. Entry i of the path belongs to open element i +
        // 1.
        const table_element* entry = find_child_element(kind, parent, context.open[level].name.c_str());
        if (entry == nullptr)
        {
            break;
        }
        path.push_back(entry);
        parent = entry;
    }
    return path;
}

std::string child_text_before(std::string_view text, size_t parent_offset, size_t limit,
                              std::string_view name)
{
    // Starting at the parent's name skips the parent's own '<'. Names compare without regard to
    // case, and a close tag never matches because its '/' stands where the name would begin.
    limit = std::min(limit, text.size());
    for (size_t at = text.find('<', parent_offset); at != std::string_view::npos && at < limit;
         at = text.find('<', at + 1))
    {
        std::string_view candidate = text.substr(at + 1, std::min(name.size(), text.size() - at - 1));
        bool same = candidate.size() == name.size() &&
                    std::equal(candidate.begin(), candidate.end(), name.begin(),
                               [](char a, char b) {
                                   return std::tolower(static_cast<unsigned char>(a)) ==
                                          std::tolower(static_cast<unsigned char>(b));
                               });
        size_t after = at + 1 + name.size();
        // The byte after the name must end it, or a search for "Pri" would accept "<Price>".
        if (!same || after >= text.size() || (text[after] != '>' && !is_blank(text[after])))
        {
            continue;
        }
        size_t value_begin = text.find('>', after);
        if (value_begin == std::string_view::npos || value_begin >= limit)
        {
            return {};
        }
        // Only the child's open tag has to end before the limit; its text is read up to the next
        // '<', or to the end of the document when there is none.
        size_t value_end = text.find('<', value_begin + 1);
        value_end = value_end == std::string_view::npos ? text.size() : value_end;
        return trimmed(text.substr(value_begin + 1, value_end - value_begin - 1));
    }
    return {};
}

} // namespace lsp
