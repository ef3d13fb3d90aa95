/*
 * Keeps the console entries as an array of pointers sorted by name. Registering and finding share
 * one binary search, lower_bound, which works only while the first Console_num_commands slots stay
 * in the order of console_compare_names, so inserting and removing shift the pointers behind the
 * slot. Records, names and help texts are held by pointer, not copied, and must live as long as
 * they are registered.
 */
#include "console/console_command.h"

#include <cstring>

console_command* Console_commands[MAX_CONSOLE_COMMANDS];
int Console_num_commands = 0;

namespace
{

int lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

// First index whose name is not less than the given one.
int lower_bound(const char* name)
{
    int low = 0;
    int high = Console_num_commands;
    while (low < high)
    {
        int middle = low + (high - low) / 2;
        if (console_compare_names(Console_commands[middle]->name, name) < 0)
        {
            low = middle + 1;
        }
        else
        {
            high = middle;
        }
    }
    return low;
}

} // namespace

// The loop tests only x for its end: if y ends first, its 0 differs from the character in x and
// stops the loop too. A shorter name sorts before a longer one that starts with it.
int console_compare_names(const char* a, const char* b)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    while (*x != '\0' && lower(*x) == lower(*y))
    {
        ++x;
        ++y;
    }
    return lower(*x) - lower(*y);
}

bool console_register(console_command* record, const char* name, const char* help, uint32_t kind)
{
    if (record == nullptr || name == nullptr || Console_num_commands >= MAX_CONSOLE_COMMANDS)
    {
        return false;
    }
    int at = lower_bound(name);
    if (at < Console_num_commands && console_compare_names(Console_commands[at]->name, name) == 0)
    {
        return false;
    }
    // Opens the gap at the insertion point; the capacity test above keeps the last moved pointer
    // inside the array. With 5 entries and at = 2, three pointers move up; with at = 5, none.
    std::memmove(&Console_commands[at + 1], &Console_commands[at],
                 sizeof(Console_commands[0]) * static_cast<size_t>(Console_num_commands - at));
    Console_commands[at] = record;
    ++Console_num_commands;
    record->name = name;
    record->help = help;
    record->kind = kind;
    record->enabled = true;
    return true;
}

bool console_register_function(console_command* record, const char* name, const char* help, uint32_t kind,
                               void (*function)())
{
    if (!console_register(record, name, help, kind))
    {
        return false;
    }
    record->function = function;
    return true;
}

console_command* console_find(const char* name)
{
    if (name == nullptr)
    {
        return nullptr;
    }
    int at = lower_bound(name);
    if (at < Console_num_commands && console_compare_names(Console_commands[at]->name, name) == 0)
    {
        return Console_commands[at];
    }
    return nullptr;
}

// Matches the record by address, not by name, so a record that was refused as a duplicate cannot
// remove the one holding the name.
bool console_unregister(console_command* record)
{
    for (int i = 0; i < Console_num_commands; ++i)
    {
        if (Console_commands[i] == record)
        {
            std::memmove(&Console_commands[i], &Console_commands[i + 1],
                         sizeof(Console_commands[0]) * static_cast<size_t>(Console_num_commands - i - 1));
            --Console_num_commands;
            return true;
        }
    }
    return false;
}
