/*
 * Splits a console command line into tokens, one per call, and leaves the current one in globals
 * for the caller to read. console_args_begin must come first: it points Console_rest at the line,
 * and each console_next_arg reads on from there. The first character after the blanks decides
 * whether a token is read as quoted text, a word or a single symbol, and words are then classified
 * as numbers, truth values or plain text. The resulting type bits are tested against the mask of
 * types the caller accepts. Every read overwrites the previous token.
 */
#include "console/console_args.h"

#include "base/str.h"
#include "console/console_execute.h"
#include "console/console_output.h"

#include <cstdlib>
#include <cstring>

char Console_arg[CONSOLE_ARG_SIZE];
char Console_arg_typed[CONSOLE_ARG_SIZE];
// A mask, as one token can count as several types: "12" is float, int and true at once.
uint32_t Console_arg_type = CONSOLE_ARG_NONE;
int32_t Console_int_arg = 0;
float Console_float_arg = 0.0f;
// Points into the caller's line, not a copy, so that line must stay alive while its arguments are
// read.
const char* Console_rest = "";
bool Console_abandoned = false;

namespace
{

bool is_line_end(char c)
{
    return c == '\0' || c == '\n' || c == '\r';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_word_char(char c)
{
    // Unsigned, so that bytes from 128 up pass the last test. A minus is no word character: "-5"
    // comes as a minus token, then 5.
    auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || is_digit(c) || u == '_' || u == '.' ||
           u == '/' || u == '\\' || u == ':' || u >= 128;
}

bool is_hex_digit(char c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Copies [begin, end) cut to the argument size.
void copy_token(char* destination, const char* begin, const char* end)
{
    size_t length = static_cast<size_t>(end - begin);
    if (length >= CONSOLE_ARG_SIZE)
    {
        // The excess is dropped, not left for the next token, since the callers set Console_rest
        // from the uncut end.
        length = CONSOLE_ARG_SIZE - 1;
    }
    std::memcpy(destination, begin, length);
    destination[length] = '\0';
}

void set_truth_from_int()
{
    Console_arg_type |= Console_int_arg != 0 ? CONSOLE_ARG_TRUE : CONSOLE_ARG_FALSE;
}

void classify_number(const char* word)
{
    bool has_digit = false;
    bool has_point = false;
    for (const char* c = word; *c != '\0'; ++c)
    {
        if (*c == '.')
        {
            has_point = true;
        }
        else if (is_digit(*c))
        {
            has_digit = true;
        }
        else
        {
            return;
        }
    }
    if (!has_digit)
    {
        return;
    }
    // Replaces the text bit, so a number is refused where only text is accepted. "1.5" ends as
    // float alone.
    Console_arg_type = CONSOLE_ARG_FLOAT;
    Console_float_arg = std::strtof(word, nullptr);
    if (!has_point)
    {
        Console_arg_type |= CONSOLE_ARG_INT;
        Console_int_arg = static_cast<int32_t>(std::strtoll(word, nullptr, 10));
        set_truth_from_int();
    }
}

void classify_hex(const char* word)
{
    // Testing for a small x is enough because read_word passes the lower-cased word.
    if (word[0] != '0' || word[1] != 'x' || word[2] == '\0')
    {
        return;
    }
    for (const char* c = word + 2; *c != '\0'; ++c)
    {
        if (!is_hex_digit(*c))
        {
            return;
        }
    }
    // Added to the text bit, unlike a decimal number: "0x1f" is text, int, hex and true, with the
    // value 31. The float value is filled in, but the float bit is not set.
    Console_arg_type |= CONSOLE_ARG_INT | CONSOLE_ARG_HEX;
    Console_int_arg = static_cast<int32_t>(static_cast<uint32_t>(std::strtoull(word + 2, nullptr, 16)));
    Console_float_arg = static_cast<float>(Console_int_arg);
    set_truth_from_int();
}

void classify_word(const char* word)
{
    Console_arg_type = CONSOLE_ARG_TEXT;
    classify_number(word);
    if (Console_arg_type != CONSOLE_ARG_TEXT)
    {
        return;
    }
    classify_hex(word);
    if (std::strcmp(word, "on") == 0 || std::strcmp(word, "true") == 0)
    {
        Console_arg_type |= CONSOLE_ARG_TRUE;
    }
    else if (std::strcmp(word, "off") == 0 || std::strcmp(word, "false") == 0)
    {
        Console_arg_type |= CONSOLE_ARG_FALSE;
    }
}

void read_quoted(const char* p)
{
    const char* begin = p + 1;
    const char* end = begin;
    while (!is_line_end(*end) && *end != '"')
    {
        ++end;
    }
    copy_token(Console_arg, begin, end);
    // Without a closing quote the text runs to the line end, which is left unconsumed.
    const char* after = *end == '"' ? end + 1 : end;
    copy_token(Console_arg_typed, p, after);
    // CONSOLE_ARG_QUOTED only says how the token was read; callers ask for text.
    Console_arg_type = CONSOLE_ARG_TEXT;
    Console_rest = after;
}

void read_word(const char* p)
{
    const char* end = p;
    while (is_word_char(*end))
    {
        ++end;
    }
    copy_token(Console_arg_typed, p, end);
    str_lower_copy(Console_arg, sizeof(Console_arg), Console_arg_typed);
    classify_word(Console_arg);
    Console_rest = end;
}

void read_symbol(const char* p)
{
    copy_token(Console_arg, p, p + 1);
    copy_token(Console_arg_typed, p, p + 1);
    switch (*p)
    {
    case '+':
        Console_arg_type = CONSOLE_ARG_PLUS;
        break;
    case '-':
        Console_arg_type = CONSOLE_ARG_MINUS;
        break;
    case ',':
        Console_arg_type = CONSOLE_ARG_COMMA;
        break;
    default:
        Console_arg_type = 0; // "?" and the rest: only the dispatcher's any-token read takes them
        break;
    }
    Console_rest = p + 1;
}

void read_token()
{
    const char* p = Console_rest;
    while (*p == ' ' || *p == '\t')
    {
        ++p;
    }
    Console_int_arg = 0;
    Console_float_arg = 0.0f;
    if (is_line_end(*p))
    {
        Console_arg[0] = '\0';
        Console_arg_typed[0] = '\0';
        Console_arg_type = CONSOLE_ARG_NONE;
        // Stays on the line end, so further reads keep reporting no argument.
        Console_rest = p;
    }
    else if (*p == '"')
    {
        read_quoted(p);
    }
    else if (is_word_char(*p))
    {
        read_word(p);
    }
    else
    {
        read_symbol(p);
    }
}

void trace_token()
{
    console_printf("next arg is '%s', was originally '%s'\n", Console_arg, Console_arg_typed);
    console_print("Rest of the command line is ");
    console_print(Console_rest);
    console_print("\n");
    // Hex is tested before int, and int before float, because a hex token also has the int bit and
    // a decimal integer the float bit.
    if (Console_arg_type & CONSOLE_ARG_HEX)
    {
        console_printf("Found hex number! %x\n", static_cast<unsigned>(Console_int_arg));
    }
    else if (Console_arg_type & CONSOLE_ARG_INT)
    {
        console_printf("Found int32 number! %d\n", Console_int_arg);
    }
    else if (Console_arg_type & CONSOLE_ARG_FLOAT)
    {
        console_printf("Found float number! %f\n", static_cast<double>(Console_float_arg));
    }
}

} // namespace

void console_args_begin(const char* line)
{
    Console_rest = line != nullptr ? line : "";
    Console_abandoned = false;
}

bool console_next_arg(uint32_t accepted, bool optional)
{
    if (Console_abandoned)
    {
        return false;
    }
    // The token is consumed even when an optional read then rejects it.
    read_token();
    if (Console_debug)
    {
        trace_token();
    }
    if (accepted == CONSOLE_ARG_ANY || (Console_arg_type & accepted) != 0)
    {
        return true;
    }
    if (optional)
    {
        return false;
    }
    if ((Console_arg_type & CONSOLE_ARG_NONE) != 0)
    {
        console_print("Error: Not enough parameters.\n");
    }
    else
    {
        console_printf("Error: '%s' invalid type\n", Console_arg);
    }
    Console_abandoned = true;
    return false;
}
