/*
 * Takes every piece of console text, keeps it in a ring of lines and passes it on to the sink, or
 * to the terminal when no sink is set. Pieces need not be whole lines: text without a newline is
 * continued by the next piece, both in the ring and at the destination.
 */
#include "console/console_output.h"

#include "base/str.h"
#include "platform/terminal.h"

#include <cstdarg>
#include <cstring>

namespace
{

console_output_sink Output_sink = nullptr;
void* Output_user_data = nullptr;

// A ring of lines: First_line is the oldest, the line at (First_line + Line_count - 1) is the one
// being written. Line_count 0 means no text at all.
char Console_text[CONSOLE_TEXT_LINES][CONSOLE_TEXT_LINE_SIZE];
int First_line = 0;
int Line_count = 0;
size_t Current_length = 0;

char* start_line()
{
    // When the ring is full, the oldest line gives up its slot: with First_line 0 and 256 lines,
    // First_line becomes 1 and the new line goes to (1 + 255) % 256 = 0.
    if (Line_count == CONSOLE_TEXT_LINES)
    {
        First_line = (First_line + 1) % CONSOLE_TEXT_LINES;
    }
    else
    {
        ++Line_count;
    }
    char* line = Console_text[(First_line + Line_count - 1) % CONSOLE_TEXT_LINES];
    line[0] = '\0';
    Current_length = 0;
    return line;
}

void keep_text(const char* text)
{
    char* line =
        Line_count == 0 ? start_line() : Console_text[(First_line + Line_count - 1) % CONSOLE_TEXT_LINES];
    for (const char* c = text; *c != '\0'; ++c)
    {
        // A newline opens the next line at once, so after "a\n" the ring holds two lines, the
        // second one empty.
        if (*c == '\n')
        {
            line = start_line();
            continue;
        }
        if (Current_length + 1 < CONSOLE_TEXT_LINE_SIZE)
        {
            line[Current_length++] = *c;
            line[Current_length] = '\0';
        }
    }
}

} // namespace

void console_print(const char* text)
{
    if (text == nullptr || text[0] == '\0')
    {
        return;
    }
    // Kept before it is sent, so a sink that looks at the console's text already finds this piece
    // there.
    keep_text(text);
    if (Output_sink != nullptr)
    {
        Output_sink(text, Output_user_data);
        return;
    }
    platform::terminal_write(text, std::strlen(text));
}

void console_printf(const char* format, ...)
{
    char text[CONSOLE_PRINT_SIZE];
    va_list args;
    va_start(args, format);
    str_vformat(text, sizeof(text), format, args);
    va_end(args);
    console_print(text);
}

void console_set_output_sink(console_output_sink sink, void* user_data)
{
    Output_sink = sink;
    Output_user_data = user_data;
}

int console_text_line_count()
{
    return Line_count;
}

// The pointer leads into the ring itself, so later printing can change the text behind it.
const char* console_text_line(int index)
{
    if (index < 0 || index >= Line_count)
    {
        return "";
    }
    return Console_text[(First_line + index) % CONSOLE_TEXT_LINES];
}

void console_text_clear()
{
    std::memset(Console_text, 0, sizeof(Console_text));
    First_line = 0;
    Line_count = 0;
    Current_length = 0;
}
