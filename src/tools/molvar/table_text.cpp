/*
 * Loads a table file and finds its entry element, with the text helpers and the count check that
 * go with it. load_table_entry passes the loader's result to the checks and fills the caller's
 * classifier, then descends from the document to "Table" to the entry, logging at the first level
 * that fails. The other functions depend only on their arguments.
 */
#include "table_text.h"

#include "crunch_diagnostics.h"
#include "parse/xml_load_file.h"
#include "util/fastxml.h"
#include "util/log.h"

const char* child_text(const xml_element* element, const char* name)
{
    return xml_get_text(xml_find_child(element, name), nullptr);
}

bool text_is(const char* text, const char* word)
{
    return text != nullptr && same_name(text, word); // ASCII case ignored, as str_equal_nocase does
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

const xml_element* load_table_entry(table_kind kind, const char* file_name, const char* parse_failure,
                                    const char* entry, const char* missing_entry, child_classifier* children)
{
    xml_element* document = xml_load_file(file_name, nullptr);
    // This runs ahead of the null test so that a failed load reaches the checks too, and *children
    // is assigned on every path, including those that return null.
    diagnose_loaded_table(kind, file_name, document);
    xml_loaded_text text = xml_last_loaded_text();
    *children = child_classifier(kind, text.text, text.length);
    if (document == nullptr)
    {
        // parse_failure is itself the format string and must hold one %s for the file name, as
        // must missing_entry below.
        ylog_error(false, ylog_default_channel(), parse_failure, file_name);
        ylog_error(false, ylog_default_channel(), "%s", Xml_error_text);
        return nullptr;
    }
    const xml_element* table = xml_find_child(document, "Table");
    if (table == nullptr)
    {
        ylog_error(false, ylog_default_channel(), "Not a valid table file.");
        return nullptr;
    }
    const xml_element* found = xml_find_child(table, entry);
    if (found == nullptr)
    {
        ylog_error(false, ylog_default_channel(), missing_entry, file_name);
    }
    return found;
}
