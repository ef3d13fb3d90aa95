// Placing findings in their files: byte offsets become lines and columns, counted in the text as
// it was read from the file (the parser has since written terminators over some line feeds).
#pragma once

#include "diagnostic.h"
#include "table_checker.h"

#include <string>
#include <string_view>
#include <vector>

class text_lines
{
public:
    text_lines() = default;
    explicit text_lines(std::string_view text);

    // 1-based line and column (in bytes) of a byte offset; an offset past the end is placed at
    // the end.
    source_position at(uint32_t offset) const;

private:
    std::vector<uint32_t> starts_; // offset of each line's first byte
};

// A table's file name and, when its text could be had, its lines.
struct table_place
{
    std::string file;
    const text_lines* lines = nullptr; // null: positions unknown, findings name the file only
};

// The finding with lines and columns; `places` is indexed by table_kind.
diagnostic place_finding(const pending_finding& finding, table_kind kind, const table_place places[2]);

// "FILE (line N): reason" or "(line N): reason" of the parser as a syntax finding at that line;
// a message without a line is about the whole file.
pending_finding syntax_finding(const char* parser_message);
// The parser's line in its message; 0 when it names none.
uint32_t syntax_line(const char* parser_message);
