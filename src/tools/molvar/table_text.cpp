#include "table_text.h"

#include "util/fastxml.h"
#include "util/log.h"

const char* child_text(const xml_element* element, const char* name)
{
    return xml_get_text(xml_find_child(element, name), nullptr);
}

bool text_is(const char* text, const char* word)
{
    if (text == nullptr)
    {
        return false;
    }
    for (;; ++text, ++word)
    {
        char a = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text - 'A' + 'a') : *text;
        char b = (*word >= 'A' && *word <= 'Z') ? static_cast<char>(*word - 'A' + 'a') : *word;
        if (a != b)
        {
            return false;
        }
        if (a == '\0')
        {
            return true;
        }
    }
}

const char* shown(const char* text)
{
    return text != nullptr ? text : "(null)";
}

bool count_fits(uint32_t count, uint32_t limit, const char* what, const char* file_name)
{
    if (count <= limit)
    {
        return true;
    }
    ylog_error(false, ylog_default_channel(), "%s in '%s' exceeds %u", what, file_name, limit);
    return false;
}
