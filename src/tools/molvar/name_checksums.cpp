/*
 * Serves name checksums from one process-wide list by matching addresses, with a cursor that only
 * moves forward between resets.
 */
#include "name_checksums.h"

#include "base/crc.h"

#include <functional>

namespace
{

struct kept_checksums
{
    std::vector<text_checksum> list;
    size_t cursor = 0; // no entry before it is asked for again
};

kept_checksums& kept()
{
    static kept_checksums current;
    return current;
}

} // namespace

void name_checksums_clear()
{
    kept().list.clear();
    kept().cursor = 0;
}

void name_checksums_keep(std::vector<text_checksum> checksums)
{
    kept().list = std::move(checksums);
    kept().cursor = 0;
}

uint32_t name_checksum(const char* text)
{
    kept_checksums& k = kept();
    if (text != nullptr)
    {
        // std::less orders any two pointers, even from different arrays, where the built-in <
        // promises nothing.
        std::less<const char*> before;
        while (k.cursor < k.list.size() && before(k.list[k.cursor].text, text))
        {
            ++k.cursor;
        }
        // A hit leaves the cursor in place, so asking again for the same address hits too.
        if (k.cursor < k.list.size() && k.list[k.cursor].text == text)
        {
            return k.list[k.cursor].crc;
        }
    }
    return crc_str_lower(text, 0);
}
