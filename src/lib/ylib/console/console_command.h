// The console registry: named commands and variables that a console line can call.
//
// Every entry is one static console_command record that registers itself during static
// initialization through CONSOLE_ENTRY, which declares the handler, the record and its
// registration in one go:
//
//     CONSOLE_ENTRY(print_to_file, "print_to_file", "Print out ...", CONSOLE_KIND_COMMAND)
//     {
//         if (Console_run) ...
//     }
//
// The registry holds pointers to the records, sorted by name without regard to ASCII case;
// names are unique in the same sense. The registry is plain zero-initialized storage, so
// registering from any static constructor, in any order, is safe. Entries stay registered for
// the life of the process.
#pragma once

#include <cstdint>

enum console_kind : uint32_t
{
    CONSOLE_KIND_BOOL = 0,
    CONSOLE_KIND_INT = 1,
    CONSOLE_KIND_COMMAND = 4,
};

struct console_command
{
    const char* name;
    const char* help; // one line, or null
    void (*function)();
    uint32_t kind;
    bool enabled; // set by registration; a disabled entry is skipped by the dispatcher
};

constexpr int MAX_CONSOLE_COMMANDS = 3760;
extern console_command* Console_commands[MAX_CONSOLE_COMMANDS];
extern int Console_num_commands;

// Inserts the record at its place by name and fills name, help and kind; sets enabled.
//   | MAX_CONSOLE_COMMANDS entries already          | false, record untouched |
//   | a registered name equal but for ASCII case    | false, record untouched |
//   | otherwise                                     | true                    |
// The caller stores the handler only when true comes back (CONSOLE_ENTRY does).
bool console_register(console_command* record, const char* name, const char* help, uint32_t kind);

// console_register, then the handler on success.
bool console_register_function(console_command* record, const char* name, const char* help, uint32_t kind,
                               void (*function)());

// The entry of that name (ASCII case ignored), or null.
console_command* console_find(const char* name);

// Orders names as the registry does: <0, 0, >0 like strcmp, with A-Z taken as a-z.
int console_compare_names(const char* a, const char* b);

// Takes a record out again. Only for tests that register records of their own; the library's
// entries are never unregistered.
bool console_unregister(console_command* record);

#define CONSOLE_ENTRY(symbol, name, help, kind)                                                              \
    static void symbol##_console_handler();                                                                  \
    static console_command symbol##_console_record;                                                          \
    [[maybe_unused]] static const bool symbol##_console_registered =                                         \
        console_register_function(&symbol##_console_record, name, help, kind, symbol##_console_handler);     \
    static void symbol##_console_handler()
