// Fatal assertion failures: a broken invariant prints
//     Assertion Failed! (<expression>)
//     File: <source path> - Line:<line>
// through debug_print and stops the process (in the debugger when one is attached).
#pragma once

[[noreturn]] void y_assert_fail(const char* expression, const char* file, int line);

// Turns __FILE__ into the library-relative source path without extension ("util/log").
const char* y_source_path(const char* file);

#define Y_ASSERT(condition)                                                                                  \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
        {                                                                                                    \
            y_assert_fail(#condition, y_source_path(__FILE__), __LINE__);                                    \
        }                                                                                                    \
    } while (0)

// The same with an explicit source path and condition text, where the reported text is fixed.
#define Y_ASSERT_AT(condition, path, text)                                                                   \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
        {                                                                                                    \
            y_assert_fail(text, path, __LINE__);                                                             \
        }                                                                                                    \
    } while (0)
