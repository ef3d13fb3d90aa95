/*
 * Works out what a written table value becomes when stored, and explains any difference in words.
 * read_stored_value picks a reader by the element's kind. The number readers take the value from
 * the xml_get_* queries and scan the same text a second time, only to learn where the number ended
 * and why the result differs. The first reason found is kept, so a format problem takes precedence
 * over a range problem. describe_reading then turns the result into one phrase. read_list and
 * name_distance work on their own, and no function keeps state between calls.
 */
#include "table_values.h"

#include "base/str.h"
#include "util/fastxml.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

namespace
{

bool is_blank(char c)
{
    // The lower bound keeps NUL out, and bytes from 0x80 up fail the test whether char is signed
    // or not.
    return c >= 1 && c <= 32;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The readers' query on an element of that text, and the text itself for the lexing below.
struct element_text
{
    // The element points into this object's own copy and name, so it must not be copied or moved,
    // and must outlive the query. The copy also supplies the terminating NUL that a string_view
    // lacks and that strtol, sscanf and strtod need.
    explicit element_text(std::string_view text) : copy(text)
    {
        element.name = name;
        element.text = copy.data();
    }
    std::string copy;
    char name[1] = {'\0'};
    xml_element element{};
};

// What follows the number the reader took: empty when it took the whole text.
std::string_view rest_after(std::string_view text, size_t taken)
{
    // Clamping keeps substr from throwing when the count exceeds the text. Only trailing blanks
    // are dropped: "64 " leaves nothing, while "1 2" leaves " 2" and is reported as stopping at
    // the blank.
    std::string_view rest = text.substr(std::min(taken, text.size()));
    while (!rest.empty() && is_blank(rest.back()))
    {
        rest.remove_suffix(1);
    }
    return rest;
}

std::string stops_at(std::string_view rest)
{
    // Shows just the first byte of the rest; callers check beforehand that the rest is not empty.
    std::string shown(rest.substr(0, 1));
    return "reading stops at '" + shown + "'";
}

// Where strtol's number starts after blanks and a sign, and whether it is octal ("0" then a
// digit).
size_t digits_start(std::string_view text)
{
    // Returns the index after the blanks and at most one sign, or the text's size if nothing
    // follows. For " -012" it is 2; the callers do the octal and minus tests from that index.
    size_t i = 0;
    while (i < text.size() && is_blank(text[i]))
    {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        ++i;
    }
    return i;
}

std::string hex16(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

stored_reading read_int(const table_element& element, std::string_view text)
{
    element_text e(text);
    stored_reading reading;
    reading.has_value = true;
    int32_t value = xml_get_int(&e.element, 0);
    char* end = nullptr;
    // Base 0 accepts hexadecimal and octal, so "0x40" reads as 64 without remark, while "0100"
    // also gives 64 but is flagged as octal below.
    long wide = std::strtol(e.copy.c_str(), &end, 0);
    size_t taken = static_cast<size_t>(end - e.copy.c_str());
    size_t start = digits_start(text);
    bool octal = start + 1 < text.size() && text[start] == '0' && is_digit(text[start + 1]);
    std::string_view rest = rest_after(text, taken);
    if (taken == 0)
    {
        reading.why = "not a number";
        reading.class_name = "number-format";
    }
    else if (octal)
    {
        // Both reasons can apply: "08" is octal by its leading zero, yet 8 is no octal digit, so
        // the scan takes "0" and stops at '8'.
        reading.why = rest.empty() ? "octal" : "octal; " + stops_at(rest);
        reading.class_name = "number-format";
    }
    else if (!rest.empty())
    {
        reading.why = stops_at(rest);
        reading.class_name = "number-format";
    }
    // Can only differ where long is wider than 32 bits. A format reason already set is left alone.
    if (wide != value && reading.class_name == nullptr)
    {
        reading.why = "the field is 32 bits";
        reading.class_name = "value-range";
    }
    int64_t stored = value;
    if (element.overflow == overflow_rule::low_bits && element.bits < 32)
    {
        // Keeps the low bits as the field would: 315 in 8 bits is 315 & 255 = 59, and -1 becomes
        // 255. The mask is built in 64 bits, and the value is sign-extended before the AND.
        stored = value & ((int64_t{1} << element.bits) - 1);
        if (stored != value && reading.class_name == nullptr)
        {
            reading.why = "the field is " + std::to_string(element.bits) + " bits";
            reading.class_name = "value-range";
        }
    }
    reading.stored = std::to_string(stored);
    return reading;
}

stored_reading read_uint(const table_element& element, std::string_view text)
{
    element_text e(text);
    stored_reading reading;
    reading.has_value = true;
    // A file id that cannot be read takes this default, which exceeds 0xFFFF and so ends up as
    // 0xFFFE below, still with the "not a number" reason.
    uint32_t query_default = element.overflow == overflow_rule::file_id ? 0xFFFFFFFFu : 0u;
    uint32_t value = xml_get_uint(&e.element, query_default);
    unsigned int scanned = 0;
    int taken = 0;
    // %n does not add to sscanf's return value, so 1 means a number was read; taken is used only
    // in that case.
    bool read = std::sscanf(e.copy.c_str(), "%u%n", &scanned, &taken) == 1;
    size_t start = digits_start(text);
    std::string_view rest = read ? rest_after(text, static_cast<size_t>(taken)) : std::string_view{};
    if (!read)
    {
        reading.why = "not a number: the reader takes its default";
        reading.class_name = "number-format";
    }
    else if (start > 0 && text[start - 1] == '-')
    {
        reading.why = "a minus sign wraps around";
        reading.class_name = "number-format";
    }
    else if (!rest.empty())
    {
        reading.why = stops_at(rest);
        reading.class_name = "number-format";
    }
    uint32_t stored = value;
    if (element.overflow == overflow_rule::file_id && value > 0xFFFF)
    {
        // 0xFFFF itself still fits and is kept; 65536 is the first value replaced by 0xFFFE.
        stored = 0xFFFE;
        if (reading.class_name == nullptr)
        {
            reading.why = "the field holds at most 0xFFFF";
            reading.class_name = "value-range";
        }
    }
    else if (element.overflow == overflow_rule::clamp && value > static_cast<uint64_t>(element.max))
    {
        // With a maximum of 100, a written 250 is stored as 100 and explained as "held at 100".
        stored = static_cast<uint32_t>(element.max);
        if (reading.class_name == nullptr)
        {
            reading.why = "held at " + std::to_string(element.max);
            reading.class_name = "value-range";
        }
    }
    reading.stored = element.overflow == overflow_rule::file_id && stored == 0xFFFE ? hex16(stored)
                                                                                    : std::to_string(stored);
    return reading;
}

stored_reading read_float(std::string_view text)
{
    element_text e(text);
    stored_reading reading;
    reading.has_value = true;
    float value = xml_get_float(&e.element, 0.0f);
    char* end = nullptr;
    // The converted value is discarded; only the end position matters here, since the stored value
    // comes from xml_get_float.
    std::strtod(e.copy.c_str(), &end);
    size_t taken = static_cast<size_t>(end - e.copy.c_str());
    std::string_view rest = rest_after(text, taken);
    if (taken == 0)
    {
        reading.why = "not a number";
        reading.class_name = "number-format";
    }
    else if (!rest.empty())
    {
        reading.why = stops_at(rest);
        reading.class_name = "number-format";
    }
    char shown[32];
    // %g keeps six significant digits, so the shown text may be rounded: 1234567 appears as
    // 1.23457e+06.
    std::snprintf(shown, sizeof shown, "%g", static_cast<double>(value));
    reading.stored = shown;
    return reading;
}

bool equals_nocase(std::string_view text, const char* word)
{
    // The length is compared first, so a text of another length is rejected without making the
    // terminated copy that str_equal_nocase is given.
    size_t n = std::char_traits<char>::length(word);
    return text.size() == n && str_equal_nocase(std::string(text).c_str(), word);
}

stored_reading read_yes_no(const table_element& element, std::string_view text)
{
    // Blanks are not trimmed, so "yes " is not "yes". Anything but a yes word is stored as the
    // negative; plain_no only decides whether that needs explaining. Under yes_word, "true" is
    // stored as "no" with the reason "neither 'yes' nor 'no'".
    stored_reading reading;
    reading.has_value = true;
    bool yes = false;
    bool plain_no = false;
    const char* yes_words = "'yes'";
    const char* no_words = "'no'";
    switch (element.truth)
    {
    case truth_rule::yes_word:
        yes = equals_nocase(text, "yes");
        plain_no = equals_nocase(text, "no");
        break;
    case truth_rule::xml_bool:
        yes = equals_nocase(text, "yes") || equals_nocase(text, "true") || text == "1";
        plain_no = equals_nocase(text, "no") || equals_nocase(text, "false") || text == "0";
        yes_words = "'yes', 'true' or '1'";
        no_words = "'no', 'false' or '0'";
        break;
    case truth_rule::one:
        yes = text == "1";
        plain_no = text == "0";
        yes_words = "'1'";
        no_words = "'0'";
        break;
    case truth_rule::advanced_word:
        yes = equals_nocase(text, "advanced");
        plain_no = equals_nocase(text, "no");
        yes_words = "'advanced'";
        break;
    case truth_rule::none:
        break;
    }
    bool advanced = element.truth == truth_rule::advanced_word;
    reading.stored = yes ? (advanced ? "advanced" : "yes") : (advanced ? "not advanced" : "no");
    if (!yes && !plain_no)
    {
        reading.why = std::string("neither ") + yes_words + " nor " + no_words;
        reading.class_name = "yes-no";
    }
    return reading;
}

stored_reading read_choice(const table_element& element, std::string_view text)
{
    stored_reading reading;
    reading.has_value = true;
    for (const char* const* word = element.choices; word != nullptr && *word != nullptr; ++word)
    {
        if (equals_nocase(text, *word))
        {
            // Gives the description's spelling, not the written one, so a difference in case alone
            // is not reported.
            reading.stored = *word;
            return reading;
        }
    }
    reading.stored = element.default_text != nullptr ? element.default_text : "nothing";
    reading.why = "not one of ";
    for (const char* const* word = element.choices; word != nullptr && *word != nullptr; ++word)
    {
        // Looks one entry ahead for the terminating null to place the "or": three words come out
        // as "a, b or c". The array must therefore end in a null pointer.
        reading.why +=
            std::string(word == element.choices ? "" : (word[1] == nullptr ? " or " : ", ")) + *word;
    }
    reading.class_name = "unknown-type";
    return reading;
}

} // namespace

stored_reading read_stored_value(const table_element& element, std::string_view text)
{
    switch (element.kind)
    {
    case element_kind::int_number:
        return read_int(element, text);
    case element_kind::uint_number:
        return read_uint(element, text);
    case element_kind::float_number:
        return read_float(text);
    case element_kind::yes_no:
        return read_yes_no(element, text);
    case element_kind::choice:
        return read_choice(element, text);
    default:
        // Other kinds give a reading with has_value false, which describe_reading turns into an
        // empty string.
        return {};
    }
}

std::string describe_reading(const stored_reading& reading)
{
    if (!reading.has_value)
    {
        return {};
    }
    std::string out = "stored as " + reading.stored;
    if (reading.why.empty())
    {
        return out;
    }
    // A value that the field cannot hold says why after a colon; a text read differently from
    // what it says, in parentheses.
    bool range = reading.class_name != nullptr && std::string_view(reading.class_name) == "value-range";
    return range ? out + ": " + reading.why : out + " (" + reading.why + ")";
}

list_reading read_list(const table_element& element, std::string_view text)
{
    list_reading reading;
    // A max_text of 0 means no limit. The cut comes before the split, so it can shorten the last
    // item: with a limit of 5, "12,345,6" becomes "12,34" and counts two items.
    if (element.max_text != 0 && text.size() > element.max_text)
    {
        reading.cut = true;
        text = text.substr(0, element.max_text);
    }
    size_t start = 0;
    // start may equal the size, as after a trailing comma; the field is then empty and is not
    // counted. The loop ends at the break once no comma is left.
    while (start <= text.size())
    {
        size_t comma = text.find(',', start);
        size_t end = comma == std::string_view::npos ? text.size() : comma;
        std::string_view field = text.substr(start, end - start);
        if (!field.empty())
        {
            ++reading.items;
            // Only the first bad item is recorded. A recorded item is never empty, so an empty
            // string can stand for "none yet"; later items are still counted.
            if (element.item == list_item::decimal && reading.first_bad_item.empty())
            {
                size_t i = digits_start(field);
                size_t digits = i;
                while (digits < field.size() && is_digit(field[digits]))
                {
                    ++digits;
                }
                std::string_view rest = rest_after(field, digits);
                // Bad means no digit at all or something other than blanks after the digits. "12x"
                // is recorded with value 12, "x" with 0, and "0x10" with 0 because the digits stop
                // at the x.
                if (digits == i || !rest.empty())
                {
                    reading.first_bad_item = std::string(field);
                    reading.first_bad_value = 0;
                    if (digits > i)
                    {
                        // The substring keeps the sign, so "-7x" gives -7. strtoll saturates on
                        // overflow and the clamp then brings the result into 32 bits.
                        long long v = std::strtoll(std::string(field.substr(0, digits)).c_str(), nullptr, 10);
                        reading.first_bad_value =
                            static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
                    }
                }
            }
        }
        if (comma == std::string_view::npos)
        {
            break;
        }
        start = comma + 1;
    }
    return reading;
}

uint32_t name_distance(std::string_view a, std::string_view b, uint32_t limit)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Each edit changes the length by at most one, so the length difference is a lower bound on
    // the distance. limit must be below UINT32_MAX, or limit + 1 wraps to 0.
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit)
    {
        return limit + 1;
    }
    // One row of the edit-distance table is enough: row[j] is the distance from the part of a
    // handled so far to the first j characters of b. It starts with a's part empty, which costs j
    // insertions.
    std::vector<uint32_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
    {
        row[j] = static_cast<uint32_t>(j);
    }
    for (size_t i = 1; i <= a.size(); ++i)
    {
        uint32_t diagonal = row[0];
        row[0] = static_cast<uint32_t>(i);
        uint32_t best = row[0];
        for (size_t j = 1; j <= b.size(); ++j)
        {
            // The old row[j] is saved before being overwritten, as it is the diagonal neighbour of
            // the next column. For "ab" and "ac" the row goes 0 1 2, then 1 0 1, then 2 1 1,
            // giving 1.
            uint32_t above = row[j];
            uint32_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + cost});
            diagonal = above;
            best = std::min(best, row[j]);
        }
        // The smallest entry of a row never decreases from one row to the next, so once it passes
        // the limit the final distance must too.
        if (best > limit)
        {
            return limit + 1;
        }
    }
    return std::min(row[b.size()], limit + 1);
}
