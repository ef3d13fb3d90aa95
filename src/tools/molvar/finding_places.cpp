/*
 * Turns the byte offsets of findings, notes and fixes into lines and columns, and reads the line
 * number out of a parser message. text_lines notes once where the lines start and answers by
 * binary search. place_finding takes each note's place from the note's own table, which may differ
 * from the finding's.
 */
#include "finding_places.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

text_lines::text_lines(std::string_view text)
{
    starts_.push_back(0);
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n')
        {
            starts_.push_back(static_cast<uint32_t>(i + 1));
        }
    }
}

source_position text_lines::at(uint32_t offset) const
{
    if (starts_.empty())
    {
        return {1, offset + 1};
    }
    auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    size_t line = static_cast<size_t>(after - starts_.begin()); // 1-based: the line that starts before
    return {static_cast<uint32_t>(line), offset - starts_[line - 1] + 1};
}

namespace
{

source_position position(const table_place& place, uint32_t offset)
{
    return place.lines != nullptr ? place.lines->at(offset) : source_position{0, 0};
}

} // namespace

diagnostic place_finding(const pending_finding& finding, table_kind kind, const table_place places[2])
{
    const table_place& own = places[static_cast<int>(kind)];
    diagnostic out;
    out.file = own.file;
    out.severity = finding.severity;
    out.class_name = finding.class_name;
    out.message = finding.message;
    if (finding.whole_file)
    {
        // Here at.begin is a line number, not an offset: 7 becomes 7:1, and 0 stays 0:0.
        out.begin = out.end = source_position{finding.at.begin, finding.at.begin == 0 ? 0u : 1u};
    }
    else
    {
        out.begin = position(own, finding.at.begin);
        out.end = position(own, finding.at.end);
    }
    for (const pending_note& note : finding.notes)
    {
        const table_place& where = places[static_cast<int>(note.table)];
        out.notes.push_back({where.file, position(where, note.at.begin), note.message});
    }
    // Without lines every edit would sit at 0:0, so the fix is dropped and the finding kept.
    if (finding.fix && own.lines != nullptr)
    {
        out.fix.emplace();
        for (const text_span& at : finding.fix->at)
        {
            out.fix->edits.push_back(
                {position(own, at.begin), position(own, at.end), finding.fix->replacement});
        }
    }
    return out;
}

uint32_t syntax_line(const char* parser_message)
{
    const char* line = std::strstr(parser_message, "(line ");
    return line != nullptr ? static_cast<uint32_t>(std::strtoul(line + 6, nullptr, 10)) : 0;
}

pending_finding syntax_finding(const char* parser_message)
{
    pending_finding finding{diagnostic_severity::error, "syntax", parser_message, {}, true, {}, std::nullopt};
    // For a whole-file finding, at.begin carries the parser's line (0: none).
    finding.at.begin = syntax_line(parser_message);
    const char* reason = std::strstr(parser_message, "): ");
    if (reason != nullptr && finding.at.begin != 0)
    {
        finding.message = reason + 3;
    }
    return finding;
}
