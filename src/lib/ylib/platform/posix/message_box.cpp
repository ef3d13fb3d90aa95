/*
 * Shows a caption and text on standard error and gets a yes, no or cancel answer.
 * YLIB_ERROR_ANSWER is tried first, then the terminal if both standard input and standard error
 * are one. Without either the answer is no, so an unattended run never waits for a reply.
 */
#include "platform/message_box.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace platform
{
namespace
{

void write_all(int fd, const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0)
    {
        ssize_t n = ::write(fd, text, left);
        if (n <= 0)
        {
            return;
        }
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Takes the whole word or its first letter in any case; on false *answer is left untouched.
bool parse_answer(const char* text, message_box_answer* answer)
{
    if (::strcasecmp(text, "y") == 0 || ::strcasecmp(text, "yes") == 0)
    {
        *answer = message_box_answer::yes;
    }
    else if (::strcasecmp(text, "n") == 0 || ::strcasecmp(text, "no") == 0)
    {
        *answer = message_box_answer::no;
    }
    else if (::strcasecmp(text, "c") == 0 || ::strcasecmp(text, "cancel") == 0)
    {
        *answer = message_box_answer::cancel;
    }
    else
    {
        return false;
    }
    return true;
}

// Reads one line from the terminal; false at the end of input.
bool read_line(char* line, size_t size)
{
    size_t length = 0;
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1)
    {
        if (c == '\n')
        {
            line[length] = '\0';
            return true;
        }
        // Characters that do not fit are read and dropped, so the rest of a long line is not taken
        // for the next answer.
        if (length + 1 < size)
        {
            line[length++] = c;
        }
    }
    return false;
}

message_box_answer ask_terminal()
{
    char line[32];
    for (;;)
    {
        write_all(STDERR_FILENO, "[y]es / [n]o / [c]ancel? ");
        // End of input counts as no; asking again would loop forever.
        if (!read_line(line, sizeof(line)))
        {
            return message_box_answer::no;
        }
        message_box_answer answer;
        if (parse_answer(line, &answer))
        {
            return answer;
        }
    }
}

} // namespace

message_box_answer message_box_yes_no_cancel(const char* caption, const char* text)
{
    write_all(STDERR_FILENO, caption);
    write_all(STDERR_FILENO, "\n");
    write_all(STDERR_FILENO, text);
    message_box_answer answer = message_box_answer::no;
    const char* preset = std::getenv("YLIB_ERROR_ANSWER");
    // A preset that is not a known answer is ignored, and the terminal check below decides.
    if (preset != nullptr && parse_answer(preset, &answer))
    {
        return answer;
    }
    if (::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1)
    {
        return ask_terminal();
    }
    return message_box_answer::no;
}

} // namespace platform
