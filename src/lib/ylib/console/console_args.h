// The console's argument reader: the tokens of the line being run, one at a time, with what
// each can be taken for.
//
// Tokens: blanks and tabs separate; a double quote starts a quoted text that runs to the next
// double quote or the end of the line; a run of word characters (letters, digits, '_', '.',
// '/', '\\', ':' and bytes from 128 up) is one word; any other character ("?", "+", "-", ",",
// ...) is a token by itself. A word is lower-cased; a quoted text stays as typed.
//
// Classification of the token just read:
//   | token                                         | flags                          |
//   |-----------------------------------------------|--------------------------------|
//   | end of the line                               | NONE                           |
//   | quoted text                                   | TEXT                           |
//   | digits and "." only, no "."                   | FLOAT, INT, TRUE or FALSE      |
//   | digits and "." only, with a "."               | FLOAT                          |
//   | "0x" then hexadecimal digits only             | TEXT, INT, HEX, TRUE or FALSE  |
//   | "on" / "true", "off" / "false"                | TEXT, TRUE / TEXT, FALSE       |
//   | any other word                                | TEXT                           |
//   | "+" / "-" / ","                               | PLUS / MINUS / COMMA           |
//   | any other single character                    | no flag (only CONSOLE_ARG_ANY) |
// TRUE and FALSE of a number follow its int value (0 is FALSE).
#pragma once

#include <cstddef>
#include <cstdint>

enum console_arg_flag : uint32_t
{
    CONSOLE_ARG_NONE = 1,
    CONSOLE_ARG_TEXT = 2,
    CONSOLE_ARG_QUOTED = 4, // turned into TEXT before the caller sees it
    CONSOLE_ARG_INT = 8,
    CONSOLE_ARG_FLOAT = 16,
    CONSOLE_ARG_HEX = 32,
    CONSOLE_ARG_TRUE = 64,
    CONSOLE_ARG_FALSE = 128,
    CONSOLE_ARG_PLUS = 256,
    CONSOLE_ARG_MINUS = 512,
    CONSOLE_ARG_COMMA = 1024,
};
constexpr uint32_t CONSOLE_ARG_ANY = 0xFFFFFFFFu; // every token, also one without flags

constexpr size_t CONSOLE_ARG_SIZE = 256;
extern char Console_arg[CONSOLE_ARG_SIZE];       // lower-cased word, or quoted text as typed
extern char Console_arg_typed[CONSOLE_ARG_SIZE]; // the token as typed, quotes included
extern uint32_t Console_arg_type;                // console_arg_flag bits
extern int32_t Console_int_arg;
extern float Console_float_arg;
extern const char* Console_rest; // what is left of the line after the token

// Set when a required argument was missing or of the wrong type: the command is abandoned. Once
// set, console_next_arg answers false without reading, and the dispatcher answers -1.
extern bool Console_abandoned;

// Reads the next token and classifies it.
//   | the token has one of the accepted flags (or accepted is ANY) | true                  |
//   | otherwise, optional                                          | false, token consumed |
//   | otherwise, the line was exhausted and NONE not accepted      | "Error: Not enough parameters.\n",
//   abandoned, false | | otherwise                                                    | "Error: '<token>'
//   invalid type\n", abandoned, false |
// A handler returns at once when a required argument answers false.
bool console_next_arg(uint32_t accepted, bool optional = false);

// Starts reading a new line (the dispatcher does this; the line must outlive the reading).
void console_args_begin(const char* line);
