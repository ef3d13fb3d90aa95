// The format check of printf-style functions.
//
// Every printf-style function of the library formats through the C++ runtime's own printf
// family, which takes the C99 conversions (%zu, %lld) on every system we build for; g++ is told
// so with gnu_printf, since its plain "printf" means the older Microsoft rules on Windows. clang
// knows only the plain name, with the same meaning as g++'s gnu_printf.
#pragma once

#if defined(__clang__)
#define Y_PRINTF_FORMAT(format_index, first_argument)                                                        \
    __attribute__((format(printf, format_index, first_argument)))
#else
#define Y_PRINTF_FORMAT(format_index, first_argument)                                                        \
    __attribute__((format(gnu_printf, format_index, first_argument)))
#endif
