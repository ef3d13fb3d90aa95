// How the readers turn a written text into what the target stores, and when that differs from
// what was written: the one place the checks and the editor's hover learn it from. The numbers
// go through the readers' own queries (xml_get_int, xml_get_uint, xml_get_float), so the value
// named is the value stored.
#pragma once

#include "table_format.h"

#include <string>
#include <string_view>

struct stored_reading
{
    bool has_value = false;           // the element holds a value of its own (not a container or a text)
    std::string stored;               // what the field gets: "64", "0xFFFE", "yes", "normal"
    std::string why;                  // why it differs from what was written; empty when it does not
    const char* class_name = nullptr; // "number-format", "value-range", "yes-no", "unknown-type"
                                      // when it differs; null when it is read as written
};

stored_reading read_stored_value(const table_element& element, std::string_view text);

// "stored as 64 (octal)", "stored as 59: the field is 8 bits", "stored as 1500".
std::string describe_reading(const stored_reading& reading);

// The fields of a comma-separated list as the readers split it: empty fields skipped.
struct list_reading
{
    uint32_t items = 0;
    std::string first_bad_item;  // a decimal item that is not a plain number, as written
    int32_t first_bad_value = 0; // what that item is stored as
    bool cut = false;            // the text is longer than the reader reads
};
list_reading read_list(const table_element& element, std::string_view text);

// The edit distance of two names, ASCII case ignored, stopping early above limit (answers
// limit + 1 then).
uint32_t name_distance(std::string_view a, std::string_view b, uint32_t limit);
