// A text as the body of a JSON string, for the tools' JSON and SARIF output.
#pragma once

#include <string>
#include <string_view>

// What becomes of bytes from 0x7F up. Texts read from tables and targets are bytes of no
// declared encoding, and a JSON text must be UTF-8: utf8 keeps every well-formed UTF-8 sequence
// (a UTF-8 name stays readable) and writes any other byte as the code point it would be in
// Latin-1 (\u00XX); latin1 writes every such byte that way, so the output is ASCII.
enum class json_high_bytes
{
    utf8,
    latin1,
};

// The text with '"', '\\' and every byte below 0x20 escaped (\n, \r, \t, \u00XX for the
// others), without the surrounding quotes.
std::string json_text(std::string_view text, json_high_bytes high = json_high_bytes::utf8);
