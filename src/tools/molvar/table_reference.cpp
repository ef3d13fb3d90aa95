/*
 * Builds two generated texts from the entry tables: a troff man page and an XML schema. Both take
 * the customization table first and the variant table second, following parent_index upwards for
 * an entry's path and downwards for its children. The page describes the entries one by one in
 * array order, with a small example for each repeating one. The schema first declares a named type
 * for each leaf with a pattern, then nests the elements recursively and refers to those types by
 * name, so both passes must form the same names. No state is kept between calls: the helpers
 * append to a string owned by the caller or return a new one.
 */
#include "table_reference.h"

#include "table_format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// ---- shared --------------------------------------------------------------------------------

std::vector<size_t> children_of(table_kind kind, int16_t parent)
{
    // Scans the whole table and keeps array order, which becomes the order of children in the
    // examples and in the schema. Indices are returned rather than entries, so that a caller can
    // pass one on as the next parent.
    std::vector<size_t> out;
    std::span<const table_element> all = table_elements(kind);
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (all[i].parent_index == parent)
        {
            out.push_back(i);
        }
    }
    return out;
}

// "Table/Custom_vehicle_properties/Component_Slots/Slot".
std::string path_of(table_kind kind, size_t index)
{
    std::span<const table_element> all = table_elements(kind);
    std::string path = all[index].name;
    // Climbs from the entry to "Table", putting each parent's name in front, and stops at
    // parent_index -1. Because parents stand before their children, the index shrinks at each step
    // and the loop must end.
    for (int16_t p = all[index].parent_index; p >= 0; p = all[static_cast<size_t>(p)].parent_index)
    {
        path = std::string(all[static_cast<size_t>(p)].name) + "/" + path;
    }
    return path;
}

// Joins the words of a choice with the given joint between them, none before the first or after
// the last. An entry without choices gives an empty string.
std::string words_of(const table_element& e, const char* joint)
{
    std::string out;
    for (const char* const* w = e.choices; w != nullptr && *w != nullptr; ++w)
    {
        out += (out.empty() ? "" : joint) + std::string(*w);
    }
    return out;
}

// What an element's text may be, in words.
std::string kind_text(const table_element& e)
{
    switch (e.kind)
    {
    case element_kind::int_number:
    case element_kind::uint_number:
    {
        // An unsigned 8-bit field from 0 to 255 with the clamp rule reads "an unsigned decimal
        // integer, 0 to 255 (8 bits, more is held at the maximum)". With overflow_rule::none the
        // part after the bits is left out.
        std::string reader = e.kind == element_kind::int_number
                                 ? "an integer (0x for hex, a leading 0 for octal)"
                                 : "an unsigned decimal integer";
        return reader + ", " + std::to_string(e.min) + " to " + std::to_string(e.max) + " (" +
               std::to_string(e.bits) + " bits" +
               (e.overflow == overflow_rule::low_bits  ? ", more keeps the low bits"
                : e.overflow == overflow_rule::clamp   ? ", more is held at the maximum"
                : e.overflow == overflow_rule::file_id ? ", more becomes 0xFFFE"
                                                       : "") +
               ")";
    }
    case element_kind::float_number:
        return "a number (32-bit float)";
    case element_kind::yes_no:
        switch (e.truth)
        {
        case truth_rule::yes_word:
            return "yes or no";
        case truth_rule::xml_bool:
            return "yes, true or 1; no, false or 0";
        case truth_rule::one:
            return "1 or 0";
        case truth_rule::advanced_word:
            return "advanced, or anything else";
        case truth_rule::none:
            // Leaves the inner switch only, so an entry with no truth rule gets the plain "yes or
            // no" below it.
            break;
        }
        return "yes or no";
    case element_kind::list:
        // For a list, max counts items and is not a value limit, while max_text counts characters
        // and is mentioned only when it isn't 0. Names with a max of 8 and a max_text of 63 give
        // "comma-separated names, at most 8 (the first 63 characters)".
        return std::string("comma-separated ") +
               (e.item == list_item::decimal ? "decimal integers" : "names") + ", at most " +
               std::to_string(e.max) +
               (e.max_text != 0 ? " (the first " + std::to_string(e.max_text) + " characters)" : "");
    case element_kind::choice:
        return "one of " + words_of(e, ", ") + " (any case)";
    default:
        return element_kind_text(e.kind);
    }
}

// A leaf's text in an example.
std::string example_text(const table_element& e)
{
    switch (e.kind)
    {
    case element_kind::int_number:
    case element_kind::uint_number:
        // Keeps the sample inside the field's upper limit: a maximum of 127 shows 100, a maximum
        // of 99 shows 1.
        return e.max >= 100 ? "100" : "1";
    case element_kind::float_number:
        return "1.5";
    case element_kind::yes_no:
        return e.truth == truth_rule::one ? "1" : (e.truth == truth_rule::advanced_word ? "advanced" : "yes");
    case element_kind::list:
        return e.item == list_item::decimal ? "1, 2" : "body, trim";
    case element_kind::choice:
        // Needs a choices array with at least one word, unlike words_of, which accepts a null
        // array.
        return e.choices[0];
    case element_kind::reference_slot:
        return "wheels";
    case element_kind::reference_component:
        return "sport_rims";
    case element_kind::reference_color_slot:
    case element_kind::reference_color:
        return "Primary";
    default:
        // Texts and names get a sample made from the element's own name: "Name" gives "my_Name".
        return std::string("my_") + e.name;
    }
}

// ---- the man page ----------------------------------------------------------------------------

std::string troff(const std::string& text)
{
    // Escapes text for troff. A backslash would start an escape sequence, so it becomes \e, and a
    // hyphen becomes \- so that it prints as a plain minus that can be copied and searched: "a-b"
    // is written as "a\-b".
    std::string out;
    for (char c : text)
    {
        if (c == '\\')
        {
            out += "\\e";
        }
        else if (c == '-')
        {
            out += "\\-";
        }
        else
        {
            out += c;
        }
    }
    // A line that starts with a dot or a quote would be a request.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
    {
        // The \& prints nothing but moves the dot or quote away from the start of the line. Only
        // the first character of the whole text is tested, so a text of several lines must not
        // start a later one with either; the lines from example_of start with "<" or a blank.
        out = "\\&" + out;
    }
    return out;
}

// One list element with its direct children, as an example.
std::string example_of(table_kind kind, size_t index)
{
    std::span<const table_element> all = table_elements(kind);
    const table_element& e = all[index];
    std::string out = "<" + std::string(e.name) + ">\n";
    for (size_t c : children_of(kind, static_cast<int16_t>(index)))
    {
        const table_element& child = all[c];
        if (child.kind == element_kind::container)
        {
            // Only one level is spelled out. A child that holds elements is shortened to "...",
            // and if it repeats it has an example under its own entry.
            out += "  <" + std::string(child.name) + ">...</" + child.name + ">\n";
        }
        else
        {
            out += "  <" + std::string(child.name) + ">" + example_text(child) + "</" + child.name + ">\n";
        }
    }
    return out + "</" + e.name + ">\n";
}

// Writes one section with a tagged paragraph for each entry. Everything from the kind to the limit
// is appended to a single output line, so the added sentences start with a blank, which also keeps
// them from being taken as requests.
void describe_table(std::string& out, table_kind kind, const char* title)
{
    std::span<const table_element> all = table_elements(kind);
    out += ".SH " + std::string(title) + "\n";
    for (size_t i = 0; i < all.size(); ++i)
    {
        const table_element& e = all[i];
        // .TP takes the next line as the tag, so the path must stand alone on the .B line and the
        // description must start on a new one.
        out += ".TP\n.B " + troff(path_of(kind, i)) + "\n";
        std::string what = e.kind == element_kind::container ? (e.repeats ? "A list element" : "Elements")
                                                             : "Text: " + kind_text(e);
        out += troff(what + ". " + e.summary);
        if (e.default_text != nullptr)
        {
            out += troff(" Absent: " + std::string(e.default_text) + ".");
        }
        // Two strengths of required: with fails_without the whole read fails, otherwise a missing
        // element only leads to a finding.
        if (e.required)
        {
            out += e.fails_without ? troff(" Required: the read fails without it.")
                                   : troff(" Expected: a finding says when it is missing.");
        }
        // A max_count of 0 means no limit, so nothing is printed for it.
        if (e.repeats && e.max_count != 0)
        {
            out += troff(" At most " + std::to_string(e.max_count) + " in one parent.");
        }
        // Ends the description line. The .IP below must start a line of its own, or troff would
        // print it as text.
        out += "\n";
        if (e.repeats)
        {
            // .IP keeps the example indented under its tag, and .nf keeps its line breaks until
            // .fi turns filling on again.
            out += ".IP\n.nf\n" + troff(example_of(kind, i)) + ".fi\n";
        }
    }
}

// ---- the schema ---------------------------------------------------------------------------------

// A pattern that matches the word in any ASCII case.
std::string any_case(const std::string& word)
{
    // Schema patterns have no switch for ignoring case, so each letter becomes a class of its two
    // forms: "yes" gives "[Yy][Ee][Ss]".
    std::string out;
    for (char c : word)
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        {
            // In ASCII the two cases of a letter differ only in bit 0x20, so setting it gives the
            // lower case: 'Y' (0x59) becomes 'y' (0x79), and 'y' stays as it is.
            char lower = static_cast<char>(c | 0x20);
            out += std::string("[") + static_cast<char>(lower - 'a' + 'A') + lower + "]";
        }
        else if (c == ' ')
        {
            out += " ";
        }
        else
        {
            out += c;
        }
    }
    return out;
}

// Serves both element text and attribute values in double quotes, which is why the quote is
// replaced too. Each input character is looked at once, so the ampersand of a replacement isn't
// escaped again: "a<b" gives "a&lt;b".
std::string xml_escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        out += c == '&'   ? "&amp;"
               : c == '<' ? "&lt;"
               : c == '>' ? "&gt;"
               : c == '"' ? "&quot;"
                          : std::string(1, c);
    }
    return out;
}

// The pattern a leaf's text must match; empty for any text.
std::string pattern_of(const table_element& e)
{
    // A schema pattern has to match the whole text, so no anchors are needed. The number patterns
    // check the form and not the range: 300 passes for an 8-bit field, and its limits are told
    // only by kind_text on the page.
    switch (e.kind)
    {
    case element_kind::int_number:
        // Takes a sign, hex and blanks around the number, as in " -0x1F ". Octal needs no branch
        // of its own, since its digits already match the decimal one.
        return R"(\s*[+\-]?(0[xX][0-9a-fA-F]+|[0-9]+)\s*)";
    case element_kind::uint_number:
        // Decimal only: "+12" matches, "-1" and "0x10" don't.
        return R"(\s*\+?[0-9]+\s*)";
    case element_kind::float_number:
        // Digits are needed on at least one side of the point: "1.", ".5" and "1.5e-3" match, a
        // lone "." doesn't.
        return R"(\s*[+\-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+\-]?[0-9]+)?\s*)";
    case element_kind::yes_no:
        switch (e.truth)
        {
        case truth_rule::xml_bool:
            return any_case("yes") + "|" + any_case("true") + "|1|" + any_case("no") + "|" +
                   any_case("false") + "|0";
        case truth_rule::one:
            return "1|0";
        case truth_rule::advanced_word:
            // Any text is valid here, since whatever isn't "advanced" just leaves the value unset,
            // so there is nothing to restrict.
            return {};
        default:
            return any_case("yes") + "|" + any_case("no");
        }
    case element_kind::choice:
    {
        std::string out;
        for (const char* const* w = e.choices; *w != nullptr; ++w)
        {
            // The bar binds weakest in a pattern, so the words need no brackets around them. Two
            // words "on" and "off" would give "[Oo][Nn]|[Oo][Ff][Ff]".
            out += (out.empty() ? "" : "|") + any_case(*w);
        }
        return out;
    }
    default:
        return {};
    }
}

// Writes one element and, through recursion, everything below it, adding six blanks of indent for
// each level. The depth is that of the table's tree.
void schema_element(std::string& out, table_kind kind, size_t index, const std::string& indent)
{
    std::span<const table_element> all = table_elements(kind);
    const table_element& e = all[index];
    // The same for each entry, whatever its required, repeats and max_count say. The schema
    // therefore doesn't report a missing element or one too many; the page states those rules.
    std::string occurs = " minOccurs=\"0\" maxOccurs=\"unbounded\"";
    out += indent + "<xs:element name=\"" + e.name + "\"" + occurs + ">\n";
    out += indent + "  <xs:annotation><xs:documentation>" + xml_escaped(e.summary) +
           "</xs:documentation></xs:annotation>\n";
    if (e.kind == element_kind::container)
    {
        out += indent + "  <xs:complexType>\n";
        std::vector<size_t> children = children_of(kind, static_cast<int16_t>(index));
        if (!children.empty())
        {
            // A choice that may repeat without limit lets the children stand in any order and
            // number, where a sequence would fix their order. A container without children skips
            // it, as its type then has no content model.
            out += indent + "    <xs:choice minOccurs=\"0\" maxOccurs=\"unbounded\">\n";
            for (size_t c : children)
            {
                schema_element(out, kind, c, indent + "      ");
            }
            out += indent + "    </xs:choice>\n";
        }
        // Accepts attributes of any name without checking them. In a complexType the schema
        // language wants this after the content model, so it must stay below the choice.
        out += indent + "    <xs:anyAttribute processContents=\"skip\"/>\n";
        out += indent + "  </xs:complexType>\n";
    }
    else
    {
        // A leaf that may carry attributes has to be a complexType extending a simple type, and an
        // extension can't hold a pattern. The pattern therefore sits in a named type from
        // schema_types, and this base must spell that name exactly: an entry "Mass" at index 12 of
        // the variants gives "xtbl_Mass_12_variants". Without a pattern the base is xs:string.
        std::string pattern = pattern_of(e);
        out += indent + "  <xs:complexType><xs:simpleContent><xs:extension base=\"" +
               (pattern.empty()
                    ? std::string("xs:string")
                    : "xtbl_" + std::string(e.name) + "_" + std::to_string(table_element_index(kind, &e)) +
                          "_" + table_kind_name(kind)) +
               "\"><xs:anyAttribute "
               "processContents=\"skip\"/></xs:extension></xs:simpleContent></xs:complexType>\n";
    }
    out += indent + "</xs:element>\n";
}

void schema_types(std::string& out, table_kind kind)
{
    std::span<const table_element> all = table_elements(kind);
    for (size_t i = 0; i < all.size(); ++i)
    {
        std::string pattern = pattern_of(all[i]);
        // Has to skip the same leaves for which schema_element falls back to xs:string; otherwise
        // an element would refer to a type that is never declared.
        if (all[i].kind == element_kind::container || pattern.empty())
        {
            continue;
        }
        // Element names repeat within a table and across the two, so the index and the table's
        // name make the type name unique. The pattern goes into a quoted attribute and is escaped
        // for that.
        out += "  <xs:simpleType name=\"xtbl_" + std::string(all[i].name) + "_" + std::to_string(i) + "_" +
               table_kind_name(kind) + "\">\n    <xs:restriction base=\"xs:string\"><xs:pattern value=\"" +
               xml_escaped(pattern) + "\"/></xs:restriction>\n  </xs:simpleType>\n";
    }
}

} // namespace

std::string table_reference_page()
{
    // This text is troff source already and doesn't pass through troff(), so hyphens and
    // backslashes in it are escaped by hand where needed. The lines starting with .\" are troff
    // comments and don't show on the page.
    std::string out =
        ".\\\" Generated from the table description (src/tools/molvar/table_format.cpp) by the build\n"
        ".\\\" target table-docs; edit the description, not this page.\n"
        ".TH MOLVAR\\-TABLES 5 \"\" \"ylib\" \"File formats\"\n"
        ".SH NAME\nmolvar\\-tables \\- the customization table and the variant table of a vehicle\n"
        ".SH DESCRIPTION\n"
        "A vehicle is two XML files (extension xtbl) that\n.BR molvar (1)\ncrunches into its target. "
        "Both hold a document root of any name with one\n.B Table\nelement. Element names ignore "
        "ASCII case; attributes, comments and processing instructions are skipped; entities are not "
        "decoded. An element a reader does not read where it stands, a number it reads differently "
        "from what is written, a value outside its field and a name that is not found are reported "
        "by every crunch on standard error (see\n.BR molvar (1)).\n"
        "The schema\n.I xtbl.xsd\nbeside this page describes the same elements for XML editors.\n"
        ".PP\nEach entry below gives the element's path, what its text may be, what it becomes in "
        "the target and what an absent element gives; list elements have a small example.\n";
    describe_table(out, table_kind::customization, "THE CUSTOMIZATION TABLE");
    describe_table(out, table_kind::variants, "THE VARIANT TABLE");
    out += ".SH SEE ALSO\n.BR molvar (1)\n";
    return out;
}

std::string table_schema()
{
    std::string out =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<!-- Generated from the table description (src/tools/molvar/table_format.cpp) by the build "
        "target table-docs; edit the description, not this file. -->\n"
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" elementFormDefault=\"unqualified\">\n";
    // Named types may stand only directly under xs:schema, so both tables' types are written
    // before the root element is opened.
    schema_types(out, table_kind::customization);
    schema_types(out, table_kind::variants);
    out += "  <xs:element name=\"root\">\n    <xs:complexType>\n      <xs:sequence>\n"
           "        <xs:element name=\"Table\">\n          <xs:complexType>\n"
           "            <xs:choice minOccurs=\"0\" maxOccurs=\"unbounded\">\n";
    // One schema serves both kinds of file: the top elements of both tables become alternatives of
    // the same choice inside the "Table" element written above.
    for (table_kind kind : {table_kind::customization, table_kind::variants})
    {
        // Index 0 must be the "Table" entry in each table. That entry itself isn't passed to
        // schema_element, because the fixed text around this loop already writes it once for both.
        for (size_t c : children_of(kind, 0))
        {
            schema_element(out, kind, c, "              ");
        }
    }
    out += "            </xs:choice>\n            <xs:anyAttribute processContents=\"skip\"/>\n"
           "          </xs:complexType>\n        </xs:element>\n      </xs:sequence>\n"
           "      <xs:anyAttribute processContents=\"skip\"/>\n    </xs:complexType>\n  </xs:element>\n"
           "</xs:schema>\n";
    return out;
}
