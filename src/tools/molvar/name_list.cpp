/*
 * Turns comma-separated table text into numbers and checksums without copying it. split_list marks
 * each field as a range of the caller's text, so the fields are usable only while that text lives,
 * and trimmed_name_crc or decimal_value then reads one range. read_name_list chains the split, a
 * count check, an allocation and the checksums, and hands out its result only when they all
 * succeed.
 */
#include "name_list.h"

#include "base/crc.h"
#include "base/str.h"
#include "table_text.h"

#include <climits>
#include <cstring>

namespace
{

bool is_trimmed_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The white space that a decimal conversion skips before the number.
bool is_leading_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

uint32_t split_list(const char* text, list_field* fields, uint32_t capacity, size_t limit)
{
    const char* end = text + strnlen(text, limit);
    uint32_t count = 0;
    for (const char* p = text; p < end;)
    {
        const auto* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
        const char* stop = comma != nullptr ? comma : end;
        // "a,,b" gives a and b: at the second comma stop equals p, so nothing is counted.
        if (stop > p)
        {
            if (count < capacity)
            {
                fields[count] = list_field{p, stop};
            }
            ++count;
        }
        // Without a comma stop is end, so p passes end and the loop finishes.
        p = stop + 1;
    }
    return count;
}

uint32_t trimmed_name_crc(list_field field)
{
    const char* begin = field.begin;
    const char* end = field.end;
    while (begin < end && is_trimmed_blank(*begin))
    {
        ++begin;
    }
    while (end > begin && is_trimmed_blank(end[-1]))
    {
        --end;
    }
    if (begin == end)
    {
        return 0;
    }
    return crc_str_lower_n(begin, 0, static_cast<uint32_t>(end - begin));
}

int32_t decimal_value(list_field field)
{
    const char* p = field.begin;
    while (p < field.end && is_leading_space(*p))
    {
        ++p;
    }
    bool negative = false;
    if (p < field.end && (*p == '+' || *p == '-'))
    {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    for (; p < field.end && *p >= '0' && *p <= '9'; ++p)
    {
        value = value * 10 + (*p - '0');
        // The bound is 2147483648, one above INT32_MAX, so that "-2147483648" keeps its value;
        // without the sign the same digits come out as 2147483647 below.
        if (value > static_cast<int64_t>(INT32_MAX) + 1)
        {
            value = static_cast<int64_t>(INT32_MAX) + 1; // saturated; more digits change nothing
        }
    }
    value = negative ? -value : value;
    if (value > INT32_MAX)
    {
        return INT32_MAX;
    }
    return value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

bool read_name_list(const char* text, const char* file_name, uint8_t* count, image_ref<uint32_t>* names)
{
    *count = 0;
    *names = image_ref<uint32_t>{IMAGE_REF_NULL};
    if (text == nullptr)
    {
        return true;
    }
    list_field fields[NAME_LIST_MAX];
    uint32_t found = split_list(text, fields, NAME_LIST_MAX, NAME_LIST_TEXT_MAX);
    // found can exceed the 128 fields stored, so it must be checked before the loop below reads
    // fields[i].
    if (!count_fits(found, NAME_LIST_MAX, "Material list", file_name))
    {
        return false;
    }
    // Held in a local until filled, so a failed allocation leaves *names null.
    image_ref<uint32_t> array;
    if (!image_alloc_array(found, &array))
    {
        return false; // the pool reported it
    }
    for (uint32_t i = 0; i < found; ++i)
    {
        array[i] = trimmed_name_crc(fields[i]);
    }
    *count = static_cast<uint8_t>(found);
    *names = array;
    return true;
}
