// The debug spew filters and the switches that nothing in the library reads.
#include "base/crc.h"
#include "base/error_switches.h"
#include "base/str.h"

bool Suppress_asserts = false;
bool Debug_filtering_enable = false;
bool Debug_filtering_reverse_filtering_enabled = false;

// Zeroed static storage, so every entry starts out free.
debug_filter Debug_filters[MAX_DEBUG_FILTERS];

bool debug_filter_toggle(const char* name)
{
    // The hash covers the whole name although only its first 32 characters are stored, so two long
    // names with the same start normally remain separate filters.
    uint32_t hash = crc_str_lower_n(name, 0, CRC_NO_LIMIT);
    for (debug_filter& filter : Debug_filters)
    {
        // The name test comes first because a freed entry keeps its old hash. The text comparison
        // settles hash collisions.
        if (filter.name[0] != '\0' && filter.hash == hash &&
            str_equal_nocase(filter.name, name, DEBUG_FILTER_NAME_CHARS))
        {
            filter.name[0] = '\0';
            return false;
        }
    }
    // Runs only after the whole table was searched: a freed entry can precede the match, and
    // taking it early would store the name twice.
    for (debug_filter& filter : Debug_filters)
    {
        if (filter.name[0] == '\0')
        {
            str_copy(filter.name, name, sizeof(filter.name));
            filter.hash = hash;
            return true;
        }
    }
    return false;
}

void debug_filter_command(const char* name, char* reply, size_t reply_size)
{
    bool enabled = debug_filter_toggle(name);
    str_format(reply, reply_size, enabled ? "%s filter enabled" : "%s filter disabled", name);
}

void debug_filter_reset_all_command(char* reply, size_t reply_size)
{
    for (debug_filter& filter : Debug_filters)
    {
        filter.name[0] = '\0';
    }
    str_copy(reply, "All filters disabled", reply_size);
}
