/*
 * Turns rejected command-line arguments into hints and reports what a parsed line lacks.
 * note_misspelt_option rewrites one argument into a candidate option, and a note is printed only
 * when the command-line code recognises it. report_usage_problems works on the finished
 * command_line and prints every problem it finds before answering.
 */
#include "usage_problems.h"

#include "base/str.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// "-vehicle" for "--vehicle" when that is an option.
bool single_dash_form(const char* argument, std::string* option)
{
    // Tested left to right, so a short argument is not read past its end. A bare "--" and "---x"
    // are both refused.
    if (argument[0] != '-' || argument[1] != '-' || argument[2] == '-' || argument[2] == '\0')
    {
        return false;
    }
    *option = argument + 1;
    return command_line_knows_option(option->c_str());
}

// "-vehicle" and "coupe" for "-vehicle=coupe" (or "--vehicle=coupe") when that option takes a
// value.
bool split_value_form(const char* argument, std::string* option, std::string* value)
{
    // The first "=" splits, so a value may itself contain "=".
    const char* equals = std::strchr(argument, '=');
    if (argument[0] != '-' || equals == nullptr)
    {
        return false;
    }
    *option = std::string(argument, equals);
    *value = equals + 1;
    // "--vehicle" becomes "-vehicle", the spelling the lookup is asked about.
    if (option->size() > 2 && (*option)[1] == '-')
    {
        option->erase(0, 1);
    }
    return command_line_takes_value(option->c_str());
}

} // namespace

void note_misspelt_option(const char* argument)
{
    std::string option;
    std::string value;
    // A failed split may leave text in option; single_dash_form overwrites it before it can answer
    // true.
    if (split_value_form(argument, &option, &value))
    {
        std::fprintf(stderr, "molvar: note: an option and its value are two arguments: '%s %s'\n",
                     option.c_str(), value.c_str());
    }
    else if (single_dash_form(argument, &option))
    {
        std::fprintf(stderr, "molvar: note: options take one dash: '%s'\n", option.c_str());
    }
}

bool report_usage_problems(const command_line& line)
{
    std::vector<const char*> missing;
    if (line.vehicle == nullptr)
    {
        missing.push_back("-vehicle");
    }
    if (line.customization_table == nullptr)
    {
        missing.push_back("-cust_table");
    }
    if (line.variant_table == nullptr)
    {
        missing.push_back("-variant_table");
    }
    if (!missing.empty())
    {
        std::string names = missing[0];
        for (size_t i = 1; i < missing.size(); ++i)
        {
            // The last name is joined with " and ", so three give "-vehicle, -cust_table and
            // -variant_table".
            names += i + 1 == missing.size() ? " and " : ", ";
            names += missing[i];
        }
        std::fprintf(stderr, "molvar: required option%s %s %s missing\n", missing.size() == 1 ? "" : "s",
                     names.c_str(), missing.size() == 1 ? "is" : "are");
    }
    for (const char* option : line.options_without_value)
    {
        std::fprintf(stderr, "molvar: option '%s' needs a value\n", option);
    }
    return !missing.empty() || !line.options_without_value.empty();
}
