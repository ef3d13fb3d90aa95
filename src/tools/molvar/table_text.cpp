#include "table_text.h"

#include "base/str.h"
#include "util/fastxml.h"
#include "util/log.h"

const char* child_text(const xml_element* element, const char* name)
{
    return xml_get_text(xml_find_child(element, name), nullptr);
}

bool text_is(const char* text, const char* word)
{
    return text != nullptr && str_equal_nocase(text, word);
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
