// One open document: its text as the editor has it (unsaved edits included), its version, and
// the index of its line starts that turns protocol positions into byte offsets and back.
//
// Protocol positions are (line, character), both from 0; the character counts UTF-16 code units
// unless the client agreed to count bytes (position_encoding::utf8). Positions past the end of a
// line or of the text are clamped to it, as the protocol asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lsp
{

enum class position_encoding
{
    utf16,
    utf8,
};

struct text_position
{
    uint32_t line = 0;
    uint32_t character = 0;
};

class text_document
{
public:
    text_document() = default;
    text_document(std::string uri, std::string text, int64_t version);

    const std::string& uri() const { return document_uri; }
    const std::string& text() const { return content; }
    int64_t version() const { return document_version; }
    void set_version(int64_t version) { document_version = version; }
    // Bumped by every change, so work done for an older text can be recognised.
    uint64_t revision() const { return change_count; }

    // Replaces the whole text.
    void replace(std::string text);
    // Replaces the bytes between two positions.
    void replace(text_position begin, text_position end, std::string_view text, position_encoding encoding);

    size_t offset_of(text_position position, position_encoding encoding) const;
    text_position position_of(size_t offset, position_encoding encoding) const;
    // A 1-based line and 1-based byte column, as the table checks report them.
    text_position position_of_line_column(uint32_t line, uint32_t column, position_encoding encoding) const;
    // Byte offset of a 1-based line and byte column.
    size_t offset_of_line_column(uint32_t line, uint32_t column) const;
    // 1-based line and byte column of an offset.
    void line_column_of(size_t offset, uint32_t& line, uint32_t& column) const;

private:
    void index_lines();
    // The bytes of line `line` without its line end.
    std::string_view line_text(size_t line) const;

    std::string document_uri;
    std::string content;
    int64_t document_version = 0;
    uint64_t change_count = 0;
    std::vector<size_t> line_starts;
};

} // namespace lsp
