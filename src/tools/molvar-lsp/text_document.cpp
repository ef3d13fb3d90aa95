/*
 * Holds a document's text and converts between protocol positions, byte offsets and the line and
 * column numbers of the checks. The conversions rest on line_starts, the byte offset of each
 * line's beginning, so both replace methods rebuild it after changing the text. Byte offsets are
 * the common ground: a line and byte column become a protocol position by way of an offset.
 */
#include "text_document.h"

#include <algorithm>
#include <cstring>

namespace lsp
{

namespace
{

bool is_continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// UTF-16 code units of the UTF-8 sequence that starts with `lead`.
uint32_t utf16_units(unsigned char lead)
{
    // Lead bytes from 0xF0 begin four-byte sequences, for code points from U+10000 up, which
    // UTF-16 writes as a surrogate pair.
    return lead >= 0xF0 ? 2 : 1;
}

} // namespace

text_document::text_document(std::string uri, std::string text, int64_t version)
    : document_uri(std::move(uri)), content(std::move(text)), document_version(version)
{
    index_lines();
}

void text_document::index_lines()
{
    line_starts.clear();
    // The first line starts at 0 even in an empty text. "a\nb\n" gives 0, 2 and 4, the last being
    // the empty line after the final newline.
    line_starts.push_back(0);
    const char* begin = content.data();
    const char* end = begin + content.size();
    for (const char* p = begin; p < end;)
    {
        const void* found = std::memchr(p, '\n', static_cast<size_t>(end - p));
        if (found == nullptr)
        {
            break;
        }
        p = static_cast<const char*>(found) + 1;
        line_starts.push_back(static_cast<size_t>(p - begin));
    }
    ++change_count;
}

void text_document::replace(std::string text)
{
    content = std::move(text);
    index_lines();
}

void text_document::replace(text_position begin, text_position end, std::string_view text,
                            position_encoding encoding)
{
    // Both offsets are taken before the text changes, while the index still fits it. A range whose
    // end lies before its beginning becomes an insertion at the beginning.
    size_t from = offset_of(begin, encoding);
    size_t to = std::max(from, offset_of(end, encoding));
    content.replace(from, to - from, text);
    index_lines();
}

std::string_view text_document::line_text(size_t line) const
{
    size_t begin = line_starts[line];
    size_t end = line + 1 < line_starts.size() ? line_starts[line + 1] - 1 : content.size();
    if (end > begin && content[end - 1] == '\r' && line + 1 < line_starts.size())
    {
        --end;
    }
    return std::string_view(content).substr(begin, end - begin);
}

size_t text_document::offset_of(text_position position, position_encoding encoding) const
{
    if (position.line >= line_starts.size())
    {
        return content.size();
    }
    std::string_view line = line_text(position.line);
    size_t at = 0;
    if (encoding == position_encoding::utf8)
    {
        at = std::min<size_t>(position.character, line.size());
    }
    else
    {
        uint32_t units = 0;
        // Steps over whole characters: in "aéb" character 2 is byte 3, as é takes two bytes but
        // one unit. A position between the halves of a surrogate pair lands after the character.
        while (at < line.size() && units < position.character)
        {
            units += utf16_units(static_cast<unsigned char>(line[at]));
            ++at;
            while (at < line.size() && is_continuation(static_cast<unsigned char>(line[at])))
            {
                ++at;
            }
        }
    }
    return line_starts[position.line] + at;
}

text_position text_document::position_of(size_t offset, position_encoding encoding) const
{
    offset = std::min(offset, content.size());
    size_t line = static_cast<size_t>(std::upper_bound(line_starts.begin(), line_starts.end(), offset) -
                                      line_starts.begin()) -
                  1;
    std::string_view text = line_text(line);
    size_t within = std::min(offset - line_starts[line], text.size());
    text_position position;
    position.line = static_cast<uint32_t>(line);
    if (encoding == position_encoding::utf8)
    {
        position.character = static_cast<uint32_t>(within);
        return position;
    }
    uint32_t units = 0;
    for (size_t at = 0; at < within; ++at)
    {
        auto c = static_cast<unsigned char>(text[at]);
        if (!is_continuation(c))
        {
            units += utf16_units(c);
        }
    }
    position.character = units;
    return position;
}

size_t text_document::offset_of_line_column(uint32_t line, uint32_t column) const
{
    if (line == 0)
    {
        return 0;
    }
    if (line > line_starts.size())
    {
        return content.size();
    }
    std::string_view text = line_text(line - 1);
    // Column 0 is taken as the start of the line, like column 1, since subtracting 1 from it would
    // wrap around.
    size_t within = column == 0 ? 0 : std::min<size_t>(column - 1, text.size());
    return line_starts[line - 1] + within;
}

text_position text_document::position_of_line_column(uint32_t line, uint32_t column,
                                                     position_encoding encoding) const
{
    return position_of(offset_of_line_column(line, column), encoding);
}

void text_document::line_column_of(size_t offset, uint32_t& line, uint32_t& column) const
{
    offset = std::min(offset, content.size());
    size_t index = static_cast<size_t>(std::upper_bound(line_starts.begin(), line_starts.end(), offset) -
                                       line_starts.begin()) -
                   1;
    line = static_cast<uint32_t>(index + 1);
    column = static_cast<uint32_t>(offset - line_starts[index] + 1);
}

} // namespace lsp
