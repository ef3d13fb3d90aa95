// Console variables: a variable's handler passes its current value and stores the answer back.
//
//     CONSOLE_ENTRY(suppress_errors, "Suppress_errors", "Toggles Suppress_errors", CONSOLE_KIND_BOOL)
//     {
//         Suppress_errors = console_bool_variable("Suppress_errors", "Suppress_errors", Suppress_errors);
//     }
//
// Only run mode changes a value. What each line does (name N, help name H):
//   | line            | bool variable                        | int variable                  |
//   |-----------------|--------------------------------------|-------------------------------|
//   | N               | toggles, prints "N is TRUE"/"FALSE"  | prints "N is <value>"         |
//   | N on / N 1      | sets true, prints nothing            | (N 1: sets 1, prints nothing) |
//   | N off / N 0     | sets false, prints nothing           | (N 0: sets 0)                 |
//   | N 0x1f          | sets true                            | sets 31                       |
//   | N <other>       | unchanged, prints the usage          | unchanged, prints the usage   |
//   | ? N             | prints the status line               | prints the status line        |
//   | help N / N ?    | prints the usage                     | prints the usage              |
// Usages: "Usage: N [bool]\nSets/toggles H.\n" and "Usage: N [int]\nSets H.\n".
#pragma once

#include <cstdint>

bool console_bool_variable(const char* name, const char* help_name, bool value);
int32_t console_int_variable(const char* name, const char* help_name, int32_t value);
