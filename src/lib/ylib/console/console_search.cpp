// "search": lists the entries whose name or help mention the given words.
//
// Every entry starts as a match; each word then narrows or widens the set in the combining mode
// that the words "and" (the start), "or" and "not" choose:
//   | mode     | an entry that mentions the word       | one that does not |
//   |----------|---------------------------------------|-------------------|
//   | and      | stays as it was                       | is cleared        |
//   | or       | is set                                | stays             |
//   | and-not  | is cleared                            | stays             |
//   | or-not   | stays                                 | is set            |
// "not" turns the current and/or into its negated form until the next "and" or "or".
#include "console/console_args.h"
#include "console/console_builtins.h"
#include "console/console_command.h"
#include "console/console_execute.h"
#include "console/console_output.h"

#include <cstring>

namespace
{

constexpr size_t SEARCH_LINE_CHARS = 127;
constexpr size_t SEARCH_INDENT = 3;

bool Search_match[MAX_CONSOLE_COMMANDS];

int lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

bool contains_nocase(const char* text, const char* word)
{
    if (text == nullptr)
    {
        return false;
    }
    size_t length = std::strlen(word);
    for (const char* start = text; *start != '\0'; ++start)
    {
        size_t i = 0;
        while (i < length && start[i] != '\0' &&
               lower(static_cast<unsigned char>(start[i])) == lower(static_cast<unsigned char>(word[i])))
        {
            ++i;
        }
        if (i == length)
        {
            return true;
        }
    }
    return length == 0;
}

bool mentions(const console_command* entry, const char* word)
{
    return contains_nocase(entry->name, word) || contains_nocase(entry->help, word);
}

void apply_word(const char* word, bool or_mode, bool negated)
{
    for (int i = 0; i < Console_num_commands; ++i)
    {
        bool hit = mentions(Console_commands[i], word);
        if (!or_mode && !negated && !hit)
        {
            Search_match[i] = false;
        }
        else if (or_mode && !negated && hit)
        {
            Search_match[i] = true;
        }
        else if (!or_mode && negated && hit)
        {
            Search_match[i] = false;
        }
        else if (or_mode && negated && !hit)
        {
            Search_match[i] = true;
        }
    }
}

// Index just past where the piece of text[0, length) that fits in room characters ends: after
// the last blank or underscore that fits, or 0 when there is none.
size_t break_after(const char* text, size_t room)
{
    for (size_t i = room; i > 0; --i)
    {
        if (text[i - 1] == ' ' || text[i - 1] == '_')
        {
            return i;
        }
    }
    return 0;
}

// Lines of 128 characters and more go out in pieces of at most 127, continuations indented.
void print_wrapped(const char* text)
{
    if (std::strlen(text) <= SEARCH_LINE_CHARS)
    {
        console_print(text);
        console_print("\n");
        return;
    }
    size_t indent = 0;
    while (true)
    {
        char piece[SEARCH_LINE_CHARS + 2];
        size_t room = SEARCH_LINE_CHARS - indent;
        size_t length = std::strlen(text);
        std::memset(piece, ' ', indent);
        size_t take = length <= room ? length : break_after(text, room);
        bool cut = take == 0;
        if (cut)
        {
            take = room - 1;
        }
        std::memcpy(piece + indent, text, take);
        size_t end = indent + take;
        if (cut)
        {
            piece[end++] = '-';
        }
        piece[end++] = '\n';
        piece[end] = '\0';
        console_print(piece);
        text += take;
        if (*text == '\0')
        {
            return;
        }
        indent = SEARCH_INDENT;
    }
}

void print_matches()
{
    for (int i = 0; i < Console_num_commands; ++i)
    {
        if (!Search_match[i])
        {
            continue;
        }
        const console_command* entry = Console_commands[i];
        char line[CONSOLE_PRINT_SIZE];
        std::memset(line, 0, sizeof(line));
        size_t name_length = std::strlen(entry->name);
        size_t help_length = entry->help != nullptr ? std::strlen(entry->help) : 0;
        if (name_length + help_length + 3 > sizeof(line))
        {
            help_length = name_length + 3 < sizeof(line) ? sizeof(line) - name_length - 3 : 0;
            name_length = name_length + 3 < sizeof(line) ? name_length : sizeof(line) - 3;
        }
        std::memcpy(line, entry->name, name_length);
        std::memcpy(line + name_length, ": ", 2);
        if (help_length > 0)
        {
            std::memcpy(line + name_length + 2, entry->help, help_length);
        }
        print_wrapped(line);
    }
}

} // namespace

extern const char Console_search_entries = 0;

CONSOLE_ENTRY(search, "search", "Search through console commands", CONSOLE_KIND_COMMAND)
{
    if (Console_help)
    {
        console_print(
            "Usage: search <one or more words>\nThis command will allow you to search through the list of "
            "available console commands,\noutputting all commands containing any of the search terms "
            "specified either in the\ncommand itself or in the command's help text.");
        console_print("\n");
    }
    if (!Console_run)
    {
        return;
    }
    if (!console_next_arg(~static_cast<uint32_t>(CONSOLE_ARG_NONE)))
    {
        return;
    }
    for (int i = 0; i < Console_num_commands; ++i)
    {
        Search_match[i] = true;
    }
    bool or_mode = false;
    bool negated = false;
    do
    {
        if (std::strcmp(Console_arg, "and") == 0 || std::strcmp(Console_arg, "or") == 0)
        {
            or_mode = Console_arg[0] == 'o';
            negated = false;
        }
        else if (std::strcmp(Console_arg, "not") == 0)
        {
            negated = true;
        }
        else
        {
            apply_word(Console_arg, or_mode, negated);
        }
    } while (console_next_arg(~static_cast<uint32_t>(CONSOLE_ARG_NONE), true));
    print_matches();
}
