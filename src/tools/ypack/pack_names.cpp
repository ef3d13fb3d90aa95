/*
 * Turns entry names into lists of parts and refuses names that could not each become their own
 * file below one folder. pack_names_check first judges each name alone through pack_name_problem,
 * then compares names by a key built from their parts. Both rely on pack_name_parts, so spellings
 * that differ only in separators or "." parts are judged alike. The first problem found ends the
 * check.
 */
#include "pack_names.h"

#include "base/printable.h"

#include <map>

namespace
{

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

bool has_drive(const std::string& name)
{
    // A name shorter than two characters gives '\0', which fails the letter test before name[1] is
    // looked at.
    const char c = name.size() >= 2 ? name[0] : '\0';
    return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && name[1] == ':';
}

// The form two colliding names share: lower-case parts joined by "/".
std::string collision_key(const std::vector<std::string>& parts, size_t count)
{
    // With count below the number of parts this is the key of a leading folder: "Cars\Red/a.tga"
    // gives "cars/red" for 2 and "cars/red/a.tga" for 3.
    std::string key;
    for (size_t i = 0; i < count; ++i)
    {
        key += i == 0 ? "" : "/";
        for (char c : parts[i])
        {
            // Only A to Z are folded; other bytes stay as they are, whatever the locale.
            key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    return key;
}

std::string quoted(const std::string& name)
{
    return "'" + printable_text(name) + "'";
}

} // namespace

std::vector<std::string> pack_name_parts(const std::string& name)
{
    std::vector<std::string> parts;
    std::string part;
    // Runs one step past the last character so that the final part is stored too.
    for (size_t i = 0; i <= name.size(); ++i)
    {
        if (i == name.size() || is_separator(name[i]))
        {
            // ".." is kept as a part, since pack_name_problem looks for it there.
            if (!part.empty() && part != ".")
            {
                parts.push_back(part);
            }
            part.clear();
        }
        else
        {
            part += name[i];
        }
    }
    return parts;
}

const char* pack_name_problem(const std::string& name)
{
    if (!name.empty() && (is_separator(name[0]) || has_drive(name)))
    {
        return "is absolute: entries are named relative to the folder they are extracted into";
    }
    // Must be tested on the raw name, because splitting drops the trailing separator.
    if (!name.empty() && is_separator(name.back()))
    {
        return "ends in a separator: it names a folder, not a file";
    }
    std::vector<std::string> parts = pack_name_parts(name);
    // Also reached by names such as "." or "./.", which leave no parts.
    if (parts.empty())
    {
        return "is empty";
    }
    for (const std::string& part : parts)
    {
        if (part == "..")
        {
            return "has a '..' part: it would reach outside the folder it is extracted into";
        }
    }
    return nullptr;
}

bool pack_names_check(const std::vector<std::string>& names, std::string* error)
{
    // The values point into names, which must stay unchanged while the map is in use.
    std::map<std::string, const std::string*> files; // collision key -> the name
    for (const std::string& name : names)
    {
        if (const char* problem = pack_name_problem(name))
        {
            *error = "entry " + quoted(name) + " " + problem;
            return false;
        }
        auto [it, fresh] =
            files.emplace(collision_key(pack_name_parts(name), pack_name_parts(name).size()), &name);
        if (!fresh)
        {
            *error = "entries " + quoted(*it->second) + " and " + quoted(name) +
                     " name the same file (names ignore case, and '/' and '\\' are one separator)";
            return false;
        }
    }
    // Needs a second pass, as the file "a" may be listed after "a/b".
    for (const std::string& name : names)
    {
        std::vector<std::string> parts = pack_name_parts(name);
        // Stops before the full name, which would find itself: "a/b/c" looks up "a" and "a/b".
        for (size_t count = 1; count < parts.size(); ++count)
        {
            auto it = files.find(collision_key(parts, count));
            if (it != files.end())
            {
                *error = "entry " + quoted(*it->second) + " is a file, but entry " + quoted(name) +
                         " needs a folder of that name";
                return false;
            }
        }
    }
    return true;
}
