// Comma-separated lists of the tables: material names (stored as checksums) and VID numbers.
//
// Every list splits its text at commas and skips empty fields (two commas in a row, or a comma
// at either end, give no field); a field of blanks only is still a field.
#pragma once

#include "data_image.h"

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t NAME_LIST_MAX = 128;     // names in one list
inline constexpr size_t NAME_LIST_TEXT_MAX = 1023; // characters of a list's text that are read
inline constexpr uint32_t NUMBER_LIST_MAX = 128;   // values in a reader's number list
inline constexpr size_t VID_LIST_TEXT_MAX = 127;   // characters of a VID list that are read

// The fields of a list, as ranges of the text.
struct list_field
{
    const char* begin;
    const char* end;
};

// Splits text at commas, empty fields skipped, reading at most `limit` characters of it. Answers
// the number of fields, of which the first capacity are stored (a count above capacity tells the
// caller the list does not fit).
uint32_t split_list(const char* text, list_field* fields, uint32_t capacity, size_t limit = SIZE_MAX);

// crc_str_lower of the field without leading and trailing spaces, tabs, line feeds and carriage
// returns; 0 when nothing remains.
uint32_t trimmed_name_crc(list_field field);

// The field as a decimal integer: leading white space skipped, an optional sign, digits up to
// the first other character; 0 without digits; saturated at the 32-bit limits.
int32_t decimal_value(list_field field);

// read_name_list: the checksums of a material list, allocated in the data image.
// | text                 | answer | *count | *names                               |
// |----------------------|--------|--------|--------------------------------------|
// | null                 | true   | 0      | null; nothing allocated              |
// | commas only          | true   | 0      | the empty-array marker               |
// | n names, n <= 128    | true   | n      | n checksums                          |
// | more than 128 names  | false  | 0      | null; reported through the log       |
// | pool exhausted       | false  | 0      | null (the pool reported it)          |
// Only the first 1023 characters of the text are read. file_name is for the report.
bool read_name_list(const char* text, const char* file_name, uint8_t* count, image_ref<uint32_t>* names);
