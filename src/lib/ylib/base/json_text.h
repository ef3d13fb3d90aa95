// A text as the body of a JSON string, for the tools' JSON and SARIF output.
#pragma once

#include <string>
#include <string_view>

// What becomes of bytes from 0x7F up. Texts read from tables and targets are bytes of no
// declared encoding: as_is keeps them (a UTF-8 name stays readable), latin1 writes each as the
// code point it would be in Latin-1 (\u00XX), so the output is ASCII whatever the bytes were.
enum class json_high_bytes
{
    as_is,
    latin1,
};

// The text with '"', '\\' and every byte below 0x20 escaped (\n, \r, \t, \u00XX for the
// others), without the surrounding quotes.
std::string json_text(std::string_view text, json_high_bytes high = json_high_bytes::as_is);
