// Index: spans; the walk (children, values, counts); symbols and
// their duplicates; references and their resolution; the two entry points.
#include "table_checker.h"

#include "base/crc.h"
#include "base/str.h"
#include "base/y_assert.h"
#include "table_children.h"
#include "table_entries.h"
#include "table_values.h"
#include "util/fastxml.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace
{

constexpr uint32_t SLOTS_MAX = 256;          // the customization reader counts slots in 8 bits
constexpr uint32_t PENDING_MAX = 64;         // required components of one table
constexpr uint32_t CHANCE_ENTRIES_MAX = 255; // components and externalized names of one chance

bool is_blank(char c)
{
    return c >= 1 && c <= 32;
}

// Names equal with their case.
inline bool same_text(const char* a, const char* b)
{
    return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

std::string quoted(const char* text)
{
    return std::string("'") + (text != nullptr ? text : "") + "'";
}

// The known name nearest to `name` within `limit` edits (ASCII case ignored); null when none is.
// A name that equals one of them ignoring case is no suggestion.
template <typename Names>
const std::string* nearest_name(const char* name, const Names& names, uint32_t limit)
{
    const std::string* best = nullptr;
    uint32_t best_distance = limit + 1;
    for (const std::string& known : names)
    {
        uint32_t d = name_distance(name, known, limit);
        if (d < best_distance)
        {
            best = &known;
            best_distance = d;
        }
    }
    return best;
}

// Every name as near to `name` as `nearest` is (itself included), in their order.
std::vector<std::string> names_at_its_distance(const char* name, const std::vector<std::string>& names,
                                               const std::string& nearest)
{
    uint32_t d = name_distance(name, nearest, 64);
    std::vector<std::string> tied;
    std::copy_if(names.begin(), names.end(), std::back_inserter(tied),
                 [&](const std::string& known) { return name_distance(name, known, 64) == d; });
    return tied;
}

// What to offer for a name that is not found: "did you mean" the names within a third of its
// length (at least two edits), else the three nearest names there are.
struct offered_names
{
    std::vector<std::string> names;
    bool close = false;
};

offered_names candidates(const char* name, const std::vector<std::string>& names)
{
    uint32_t limit = std::max<uint32_t>(2, static_cast<uint32_t>(std::strlen(name) / 3));
    std::vector<std::pair<uint32_t, std::string>> near;
    for (const std::string& known : names)
    {
        near.emplace_back(name_distance(name, known, 64), known);
    }
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    offered_names out;
    out.close = !near.empty() && near[0].first <= limit;
    for (size_t i = 0; i < near.size() && out.names.size() < 3; ++i)
    {
        if (!out.close || near[i].first <= limit)
        {
            out.names.push_back(near[i].second);
        }
    }
    return out;
}

std::string name_list_text(const std::vector<std::string>& names, const char* last_joint)
{
    std::string out;
    for (size_t i = 0; i < names.size(); ++i)
    {
        out += (i == 0 ? "" : (i + 1 == names.size() ? last_joint : ", ")) + quoted(names[i].c_str());
    }
    return out;
}

// "; did you mean 'a'?" or "; the nearest slots are 'a', 'b' and 'c'" (noun: "slots").
std::string did_you_mean(const offered_names& offered, const char* noun)
{
    if (offered.names.empty())
    {
        return {};
    }
    if (offered.close)
    {
        return "; did you mean " + name_list_text(offered.names, " or ") + "?";
    }
    return std::string("; the nearest ") + noun + (offered.names.size() == 1 ? " is " : " are ") +
           name_list_text(offered.names, " and ");
}

std::string hex32(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// ---- the walk ------------------------------------------------------------------------------

// The entries the walk has something to do at, found by the compiler.
constexpr table_kind CUSTOMIZATION = table_kind::customization;
constexpr table_kind VARIANTS = table_kind::variants;
constexpr int16_t C_PROPERTIES_OF =
    table_entries::entry_at_path(CUSTOMIZATION, {"Table", "Custom_vehicle_properties", "Component_Slots",
                                                 "Slot", "Components", "Component", "Properties"});
constexpr int16_t C_COLOR_ENTRY =
    table_entries::entry_at_path(CUSTOMIZATION, {"Table", "Custom_vehicle_properties", "Color_Slots", "Slot",
                                                 "Components", "Component", "Color_slots", "Color_slot"});
constexpr int16_t C_REQUIRED_ELEMENT = table_entries::entry_at_path(
    CUSTOMIZATION, {"Table", "Custom_vehicle_properties", "Component_Slots", "Slot", "Components",
                    "Component", "Properties", "Variant_component", "Required_list", "Required_Element"});
constexpr int16_t C_GRID_ELEMENT = table_entries::entry_at_path(
    CUSTOMIZATION, {"Table", "Custom_vehicle_properties", "Color_Slots", "Slot", "Components", "Component",
                    "Color_slots", "Color_slot", "Color_Components_Grid", "Component_Element"});
constexpr int16_t C_COLOR_SLOTS =
    table_entries::entry_at_path(CUSTOMIZATION, {"Table", "Custom_vehicle_properties", "Color_Slots"});
constexpr int16_t C_GRID = table_entries::entry_at_path(
    CUSTOMIZATION, {"Table", "Custom_vehicle_properties", "Color_Slots", "Slot", "Components", "Component",
                    "Color_slots", "Color_slot", "Color_Components_Grid"});
constexpr int16_t V_COMPONENT_ELEMENT = table_entries::entry_at_path(
    VARIANTS, {"Table", "Vehicle", "Variants", "Variant", "Components", "Component_Group",
               "Component_Chances", "Component_Chance", "Components", "Component_Element"});
constexpr int16_t V_COMPONENT_CHANCE =
    table_entries::entry_at_path(VARIANTS, {"Table", "Vehicle", "Variants", "Variant", "Components",
                                            "Component_Group", "Component_Chances", "Component_Chance"});
constexpr int16_t V_COLOR_CHOICE = table_entries::entry_at_path(
    VARIANTS, {"Table", "Vehicle", "Variants", "Variant", "Colors", "Color_Group", "Color_Chances",
               "Color_Chance", "Color_Choices", "Color_Choice"});
constexpr int16_t V_CHANCE_COMPONENTS = table_entries::entry_at_path(
    VARIANTS, {"Table", "Vehicle", "Variants", "Variant", "Components", "Component_Group",
               "Component_Chances", "Component_Chance", "Components"});
constexpr int16_t V_CHANCE_EXTERNALIZED = table_entries::entry_at_path(
    VARIANTS, {"Table", "Vehicle", "Variants", "Variant", "Components", "Component_Group",
               "Component_Chances", "Component_Chance", "Externalized_Components"});
constexpr int16_t V_COLOR_SET = table_entries::entry_at_path(
    VARIANTS, {"Table", "Vehicle", "Variants", "Variant", "Colors", "Color_Group", "Color_Chances",
               "Color_Chance", "Color_Choices", "Color_Choice", "Color", "Color_Set"});
constexpr int16_t V_CHOICE_COLOR = table_entries::entry_at_path(
    VARIANTS, {"Table", "Vehicle", "Variants", "Variant", "Colors", "Color_Group", "Color_Chances",
               "Color_Chance", "Color_Choices", "Color_Choice", "Color"});
static_assert(C_PROPERTIES_OF >= 0 && C_COLOR_ENTRY >= 0 && C_REQUIRED_ELEMENT >= 0 && C_GRID_ELEMENT >= 0 &&
                  C_COLOR_SLOTS >= 0 && C_GRID >= 0 && V_COMPONENT_ELEMENT >= 0 && V_COMPONENT_CHANCE >= 0 &&
                  V_COLOR_CHOICE >= 0 && V_CHANCE_COMPONENTS >= 0 && V_CHANCE_EXTERNALIZED >= 0 &&
                  V_COLOR_SET >= 0 && V_CHOICE_COLOR >= 0,
              "the description holds every entry the walk looks for");

// Where a referring text lies: the text of `text_of`, or the element `holder` that lacks it.
// Its span is found only when a finding or the editor needs it, which most references never do.
struct text_place
{
    const xml_element* text_of;
    const xml_element* holder;
};

// A reference of the customization table, resolved once all its slots are known.
struct deferred_reference
{
    bool borrowed; // a borrowed color (else a required component)
    const char* slot;
    text_place slot_at;
    const char* name;
    text_place name_at;
    uint32_t color_slot_ordinal; // borrowed: the color slot it stands in
};

// A name of a list where lookups go by checksum, for duplicates and checksum collisions.
struct name_entry
{
    uint32_t crc;
    uint32_t order; // in the document
    std::string_view name;
    text_span at;
};

// The first element of each child entry of an element, and how many of each there are, by the
// child's position in its parent entry's child list. A position holds something only while its
// bit of `present` is set, so that a frame starts empty without clearing its arrays.
struct walk_frame
{
    const xml_element* first[MAX_CHILDREN];
    uint32_t count[MAX_CHILDREN];
    uint32_t present = 0;

    const xml_element* first_at(size_t position) const
    {
        return (present >> position & 1) != 0 ? first[position] : nullptr;
    }
    uint32_t count_at(size_t position) const { return (present >> position & 1) != 0 ? count[position] : 0; }
};

class table_walk
{
public:
    table_walk(table_kind kind, const check_request& request, table_findings* out)
        : kind_(kind), request_(request), out_(out), all_(table_elements(kind)), lists_(children_of(kind)),
          children_(kind, request.text, request.length)
    {
        if (kind == table_kind::customization)
        {
            properties_of_ = C_PROPERTIES_OF;
            color_entry_ = C_COLOR_ENTRY;
            required_element_ = C_REQUIRED_ELEMENT;
            grid_element_ = C_GRID_ELEMENT;
            color_slots_entry_ = C_COLOR_SLOTS;
            grid_entry_ = C_GRID;
            // A required element and a borrowed color name their slot and component alike.
            slot_position_ = position_in(required_element_, "Slot");
            component_position_ = position_in(required_element_, "Component");
            Y_ASSERT(position_in(grid_element_, "Slot") == slot_position_ &&
                     position_in(grid_element_, "Component") == component_position_);
        }
        else
        {
            component_element_ = V_COMPONENT_ELEMENT;
            component_chance_ = V_COMPONENT_CHANCE;
            color_choice_ = V_COLOR_CHOICE;
            chance_components_ = V_CHANCE_COMPONENTS;
            chance_externalized_ = V_CHANCE_EXTERNALIZED;
            slot_position_ = position_in(component_element_, "Slot");
            component_position_ = position_in(component_element_, "Component");
            element_position_ = position_in(chance_components_, "Component_Element");
            externalized_position_ = position_in(chance_externalized_, "Externalized_Component");
            choice_slot_position_ = position_in(color_choice_, "Slot");
            choice_component_position_ = position_in(color_choice_, "Component");
            choice_color_slot_position_ = position_in(color_choice_, "Color_Slot");
            color_set_entry_ = V_COLOR_SET;
            choice_color_ = V_CHOICE_COLOR;
        }
        mark_entries();
    }

    void run_customization(const xml_element* document, customization_model* model)
    {
        model_ = model;
        walk_frame frame;
        walk(document, -1, frame);
        // Without its table and vehicle element the reader fails, and no variant table is read
        // after it: references to it would only repeat that.
        model->present =
            xml_find_child(xml_find_child(document, "Table"), "Custom_vehicle_properties") != nullptr;
        model->slots = std::move(component_slots_);
        for (slot_model& slot : color_slots_)
        {
            model->slots.push_back(std::move(slot));
        }
        index_model(model);
        for (const deferred_reference& ref : deferred_)
        {
            ref.borrowed ? resolve_borrowed(*model, ref) : resolve_required(*model, ref);
        }
        report_model_duplicates(*model);
        in_document_order();
    }

    void run_variants(const xml_element* document, const customization_model& model)
    {
        lookup_ = &model;
        walk_frame frame;
        walk(document, -1, frame);
        report_duplicates(variant_names_, "variant", false);
        in_document_order();
    }

private:
    // The position of the child named `name` in the child list of entry `parent`.
    int8_t position_in(int16_t parent, const char* name) const
    {
        const child_list& children = lists_.of[static_cast<size_t>(parent + 1)];
        for (size_t i = 0; i < children.size(); ++i)
        {
            if (same_name(entry(children[i]).name, name))
            {
                return static_cast<int8_t>(i);
            }
        }
        Y_ASSERT(false); // the description names it
        return -1;
    }

    // ---- spans

    bool in_text(const char* p) const { return p >= request_.text && p < request_.text + request_.length; }

    // From the "<" of the element's open tag to the end of its name.
    text_span element_span(const xml_element* e) const
    {
        if (!in_text(e->name))
        {
            return {};
        }
        const char* p = e->name;
        while (p > request_.text && is_blank(p[-1]))
        {
            --p;
        }
        if (p > request_.text)
        {
            --p; // the "<" (the parser wrote a terminator over it)
        }
        auto offset = [this](const char* q) { return static_cast<uint32_t>(q - request_.text); };
        return {offset(p), offset(e->name) + static_cast<uint32_t>(std::strlen(e->name))};
    }

    // The element's name alone.
    text_span name_span(const xml_element* e) const
    {
        if (!in_text(e->name))
        {
            return {};
        }
        uint32_t begin = static_cast<uint32_t>(e->name - request_.text);
        return {begin, begin + static_cast<uint32_t>(std::strlen(e->name))};
    }

    // The element's text where it lies in the document; the element itself for a text that was
    // joined from pieces (it lies in the node pool, not in the document).
    text_span text_span_of(const xml_element* e) const
    {
        if (e->text == nullptr || !in_text(e->text))
        {
            return element_span(e);
        }
        uint32_t begin = static_cast<uint32_t>(e->text - request_.text);
        return {begin, begin + static_cast<uint32_t>(std::strlen(e->text))};
    }

    // ---- close tags in the parsed text
    //
    // The parser has written a terminator over the "<" of every tag, over the byte behind every
    // name and over the white space behind texts; attributes hold no "/" or ">". So in the parsed
    // text an element's close tag is a terminator, "/", blanks, the name; nothing else there is
    // a terminator followed by "/" once the scan starts behind the open tag's name.

    static bool is_tag_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // Whether an element with neither text nor children was written as "<name/>" (or with
    // attributes, "<name a='1' />"). The "/" right behind the name lies under its terminator,
    // and "<name>" followed by ">" would have given the element a text.
    bool self_closing(const xml_element* e) const
    {
        if (e->text != nullptr || e->first_child != nullptr)
        {
            return false;
        }
        const char* end = request_.text + request_.length;
        const char* q = e->name + std::strlen(e->name) + 1;
        if (q < end && *q == '>')
        {
            return true;
        }
        while (q < end && *q != '\0' && *q != '/' && *q != '>')
        {
            ++q;
        }
        return q + 1 < end && q[0] == '/' && q[1] == '>';
    }

    // The close tag's name of element e, found behind its last child's; an empty span when e
    // closes itself or the close tag is not in the text.
    text_span close_name_span(const xml_element* e) const
    {
        if (!in_text(e->name) || self_closing(e))
        {
            return {};
        }
        const char* from = e->name + std::strlen(e->name) + 1;
        const xml_element* last = e->first_child;
        while (last != nullptr && last->next != nullptr)
        {
            last = last->next;
        }
        if (last != nullptr)
        {
            text_span inner = close_name_span(last);
            uint32_t behind = inner.end != 0 ? inner.end : name_span(last).end;
            from = request_.text + behind + 1;
        }
        const char* end = request_.text + request_.length;
        for (const char* p = from; p + 1 < end; ++p)
        {
            if (p[0] == '\0' && std::strncmp(p + 1, "!--", 3) == 0)
            {
                const char* close = std::strstr(p + 4, "-->"); // comments hold no terminator
                p = close != nullptr ? close + 2 : end;
                continue;
            }
            if (p[0] == '\0' && p[1] == '?')
            {
                const char* close = std::strstr(p + 2, "?>");
                p = close != nullptr ? close + 1 : end;
                continue;
            }
            if (p[0] == '\0' && p[1] == '/')
            {
                const char* name = p + 2;
                while (name < end && is_tag_blank(*name))
                {
                    ++name;
                }
                uint32_t begin = static_cast<uint32_t>(name - request_.text);
                return {begin, begin + static_cast<uint32_t>(std::strlen(name))};
            }
        }
        return {};
    }

    // Renaming element e: its open tag's name and, unless it closes itself, its close tag's.
    pending_fix rename_fix(const xml_element* e, std::string name) const
    {
        pending_fix fix{{name_span(e)}, std::move(name)};
        text_span close = close_name_span(e);
        if (close.end != 0)
        {
            fix.at.push_back(close);
        }
        return fix;
    }

    pending_finding& add(diagnostic_severity severity, const char* class_name, std::string message,
                         text_span at)
    {
        out_->findings.push_back({severity, class_name, std::move(message), at, false, {}, std::nullopt});
        return out_->findings.back();
    }

    const table_element& entry(int16_t index) const { return all_[static_cast<size_t>(index)]; }

    const char* entry_name(int16_t index) const
    {
        return index < 0 ? "the document's root" : entry(index).name;
    }

    // ---- children

    // The child entry of `parent` that an element named `name` is; -1 when the reader reads no
    // such element there.
    [[gnu::always_inline]] int16_t child_entry(int16_t parent, const char* name, size_t* hint,
                                               size_t* position) const
    {
        return children_.child_entry(parent, name, hint, position);
    }

    void unknown_element(const xml_element* e, int16_t parent)
    {
        std::vector<std::string> names;
        for (int16_t c : lists_.of[static_cast<size_t>(parent + 1)])
        {
            names.emplace_back(entry(c).name);
        }
        const std::string* near = nearest_name(e->name, names, 2);
        std::string message = "element " + quoted(e->name) + " is not read in " + quoted(entry_name(parent));
        if (parent < 0)
        {
            message =
                "element " + quoted(e->name) + " is not read: the table is read from its 'Table' element";
        }
        // Names as near as each other are all offered, and none is taken for the fix.
        std::vector<std::string> tied;
        if (near != nullptr)
        {
            tied = names_at_its_distance(e->name, names, *near);
            message += "; did you mean " + name_list_text(tied, " or ") + "?";
        }
        pending_finding& f =
            add(diagnostic_severity::warning, "unknown-element", std::move(message), element_span(e));
        if (tied.size() == 1 && in_text(e->name) && (self_closing(e) || close_name_span(e).end != 0))
        {
            f.fix = rename_fix(e, *near);
        }
    }

    // Which kind element of a component's Properties the reader takes: the first present in the
    // description's order; -1 when none is.
    int16_t chosen_kind(const xml_element* properties) const
    {
        int16_t chosen = -1;
        size_t hint = 0;
        for (const xml_element* child = properties->first_child; child != nullptr; child = child->next)
        {
            size_t position = 0;
            int16_t c = child_entry(properties_of_, child->name, &hint, &position);
            if (c >= 0 && (chosen < 0 || c < chosen))
            {
                chosen = c; // the description lists the kinds in the order the reader tries them
            }
        }
        return chosen;
    }

    // Whether the reader reads this child where it stands, given its siblings; false after a
    // finding that says why not.
    bool child_is_read(const xml_element* parent, int16_t parent_entry, const xml_element* child,
                       int16_t child_entry_index, int16_t chosen)
    {
        if (parent_entry == properties_of_ && child_entry_index != chosen)
        {
            add(diagnostic_severity::warning, "unknown-element",
                "element " + quoted(child->name) + " is not read: the component's kind is " +
                    quoted(entry(chosen).name) + ", which the reader looks for first",
                element_span(child));
            return false;
        }
        if (parent_entry == color_entry_ && child_entry_index == grid_entry_ &&
            xml_get_text(xml_find_child(parent, "Material_list"), nullptr) != nullptr)
        {
            add(diagnostic_severity::warning, "unknown-element",
                "element 'Color_Components_Grid' is not read: the color has a 'Material_list'",
                element_span(child));
            return false;
        }
        if (parent_entry == choice_color_ && child_entry_index == color_set_entry_ &&
            xml_get_text(xml_find_child(parent, "Color_Pool"), nullptr) != nullptr)
        {
            add(diagnostic_severity::warning, "unknown-element",
                "element 'Color_Set' is not read: the choice has a 'Color_Pool'", element_span(child));
            return false;
        }
        return true;
    }

    void walk(const xml_element* e, int16_t e_entry, walk_frame& frame)
    {
        frame.present = 0;
        const xml_element** first = frame.first;
        uint32_t* count = frame.count;
        int16_t chosen = e_entry == properties_of_ && e_entry >= 0 ? chosen_kind(e) : -1;
        size_t hint = 0;
        for (const xml_element* child = e->first_child; child != nullptr; child = child->next)
        {
            size_t slot = 0; // the child's position in its parent entry's child list
            int16_t c = child_entry(e_entry, child->name, &hint, &slot);
            if (c < 0)
            {
                unknown_element(child, e_entry);
                continue;
            }
            const table_element& ce = entry(c);
            uint32_t bit = uint32_t{1} << slot;
            if ((frame.present & bit) == 0)
            {
                frame.present |= bit;
                first[slot] = child;
                count[slot] = 1;
            }
            else if (!again(child, e_entry, ce, first[slot], ++count[slot]))
            {
                continue;
            }
            if (read_depends_on_siblings_[static_cast<size_t>(c)] &&
                !child_is_read(e, e_entry, child, c, chosen))
            {
                continue;
            }
            if (ce.kind == element_kind::container)
            {
                visit_container(child, c);
            }
            else
            {
                check_leaf(child, ce);
            }
        }
        for (uint32_t absent = lists_.required[static_cast<size_t>(e_entry + 1)] & ~frame.present;
             absent != 0; absent &= absent - 1)
        {
            missing(e, e_entry, entry(lists_.of[static_cast<size_t>(e_entry + 1)][std::countr_zero(absent)]));
        }
        if (e_entry >= 0 && e_entry == properties_of_ && chosen < 0)
        {
            const child_list& children = lists_.of[static_cast<size_t>(e_entry + 1)];
            std::string kinds;
            for (int16_t c : children)
            {
                kinds += (kinds.empty() ? "" : ", ") + std::string(entry(c).name);
            }
            add(diagnostic_severity::error, "unknown-type",
                "the component has no kind: 'Properties' holds none of " + kinds + "; the read fails",
                element_span(e));
        }
    }

    // A child of an entry that stands in its parent before: false, after a finding, when the
    // reader reads only the first; a list's element past the reader's limit is told once.
    bool again(const xml_element* child, int16_t e_entry, const table_element& ce, const xml_element* first,
               uint32_t count)
    {
        if (!ce.repeats)
        {
            pending_finding& f = add(diagnostic_severity::warning, "unknown-element",
                                     "a second " + quoted(child->name) + " in " +
                                         quoted(entry_name(e_entry)) + " is not read: only the first is",
                                     element_span(child));
            f.notes.push_back({kind_, element_span(first), "the first " + quoted(ce.name) + " is here"});
            return false;
        }
        if (ce.max_count != 0 && count == uint32_t{ce.max_count} + 1)
        {
            add(diagnostic_severity::error, "count-limit",
                "more than " + std::to_string(ce.max_count) + " " + quoted(ce.name) + " in " +
                    quoted(entry_name(e_entry)) + ": the read fails",
                element_span(child));
        }
        return true;
    }

    void missing(const xml_element* e, int16_t e_entry, const table_element& needed)
    {
        diagnostic_severity severity =
            needed.fails_without ? diagnostic_severity::error : diagnostic_severity::warning;
        std::string message = quoted(entry_name(e_entry)) + " has no " + quoted(needed.name) +
                              (needed.fails_without ? ": the read fails" : "");
        if (e_entry < 0)
        {
            message = "the table has no 'Table' element: the read fails";
        }
        add(severity, "missing-element", std::move(message), element_span(e));
    }

    // ---- one element

    // A container: its own symbol, its children, then what its children tell together. Leaves
    // are looked at in the parent's walk, which saves a call for most elements.
    void visit_container(const xml_element* e, int16_t index)
    {
        walk_frame frame;
        enter(e, index);
        walk(e, index, frame);
        leave(e, index, frame);
    }

    void check_leaf(const xml_element* e, const table_element& el)
    {
        switch (el.kind)
        {
        case element_kind::int_number:
        case element_kind::uint_number:
        case element_kind::float_number:
        case element_kind::yes_no:
        case element_kind::choice:
            if (e->text != nullptr && !plainly_read(el, e->text))
            {
                check_value(e, el);
            }
            return;
        case element_kind::list:
            if (e->text != nullptr)
            {
                check_list(e, el);
            }
            return;
        default:
            return;
        }
    }

    // The common texts that need no closer look: a plain decimal number inside its field, an
    // exact yes or no. Everything else goes through read_stored_value.
    static bool plainly_read(const table_element& el, const char* text)
    {
        switch (el.kind)
        {
        case element_kind::int_number:
        case element_kind::uint_number:
        {
            const char* p = text;
            bool negative = *p == '-';
            if (negative && el.kind == element_kind::int_number)
            {
                ++p;
            }
            if (*p == '0')
            {
                return p[1] == '\0';
            }
            int64_t value = 0;
            int digits = 0;
            for (; *p >= '0' && *p <= '9'; ++p, ++digits)
            {
                value = value * 10 + (*p - '0');
            }
            if (*p != '\0' || digits == 0 || digits > 9)
            {
                return false;
            }
            value = negative ? -value : value;
            return value >= el.min && value <= el.max;
        }
        case element_kind::float_number:
        {
            const char* p = text;
            if (*p == '-')
            {
                ++p;
            }
            bool digit = false, point = false;
            for (; *p != '\0'; ++p)
            {
                if (*p >= '0' && *p <= '9')
                {
                    digit = true;
                }
                else if (*p == '.' && !point)
                {
                    point = true;
                }
                else
                {
                    return false;
                }
            }
            return digit;
        }
        case element_kind::yes_no:
            return plain_truth(el.truth, text);
        case element_kind::choice:
            for (const char* const* word = el.choices; word != nullptr && *word != nullptr; ++word)
            {
                if (same_name(text, *word))
                {
                    return true;
                }
            }
            return false;
        default:
            return false;
        }
    }

    // Whether a yes/no text is one of the words its rule reads (read_stored_value's words, case
    // ignored as there: same_name folds exactly the letters str_equal_nocase folds, inline), so
    // that only the others are looked at closer.
    static bool plain_truth(truth_rule rule, const char* text)
    {
        switch (rule)
        {
        case truth_rule::yes_word:
            return same_name(text, "yes") || same_name(text, "no");
        case truth_rule::xml_bool:
            return same_name(text, "yes") || same_name(text, "no") || same_name(text, "true") ||
                   same_name(text, "false") || std::strcmp(text, "1") == 0 || std::strcmp(text, "0") == 0;
        case truth_rule::one:
            return std::strcmp(text, "1") == 0 || std::strcmp(text, "0") == 0;
        case truth_rule::advanced_word:
            return same_name(text, "advanced") || same_name(text, "no");
        default:
            return false;
        }
    }

    void check_value(const xml_element* e, const table_element& el)
    {
        stored_reading reading = read_stored_value(el, e->text);
        if (reading.class_name == nullptr)
        {
            return;
        }
        std::string message;
        if (el.kind == element_kind::yes_no)
        {
            message = std::string(el.name) + " " + quoted(e->text) + " is " + reading.why + ": it reads as " +
                      reading.stored;
        }
        else if (el.kind == element_kind::choice)
        {
            message = std::string(el.name) + " " + quoted(e->text) + " is " + reading.why + ": it reads as " +
                      reading.stored;
        }
        else
        {
            message = std::string(el.name) + " " + quoted(e->text) + " is " + describe_reading(reading);
        }
        pending_finding& f = add(diagnostic_severity::warning, reading.class_name, "", text_span_of(e));
        if (el.kind == element_kind::choice)
        {
            std::vector<std::string> words;
            for (const char* const* w = el.choices; *w != nullptr; ++w)
            {
                words.emplace_back(*w);
            }
            const std::string* near = nearest_name(e->text, words, 2);
            if (near != nullptr)
            {
                message += "; did you mean " + quoted(near->c_str()) + "?";
                f.fix = pending_fix{{text_span_of(e)}, *near};
            }
        }
        f.message = std::move(message);
    }

    void check_list(const xml_element* e, const table_element& el)
    {
        list_reading reading = read_list(el, e->text);
        if (reading.cut)
        {
            add(diagnostic_severity::warning, "value-range",
                quoted(el.name) + " is longer than " + std::to_string(el.max_text) +
                    " characters: only the first " + std::to_string(el.max_text) + " are read",
                text_span_of(e));
        }
        if (el.max != 0 && reading.items > el.max)
        {
            add(diagnostic_severity::error, "count-limit",
                quoted(el.name) + " holds " + std::to_string(reading.items) + " items, more than " +
                    std::to_string(el.max) + ": the read fails",
                text_span_of(e));
        }
        if (!reading.first_bad_item.empty())
        {
            add(diagnostic_severity::warning, "number-format",
                "item " + quoted(reading.first_bad_item.c_str()) + " of " + quoted(el.name) +
                    " is stored as " + std::to_string(reading.first_bad_value) +
                    " (not a plain decimal number)",
                text_span_of(e));
        }
    }

    // ---- symbols

    // The symbol a container defines, named by its "Name" child; null without one (the walk
    // reports a missing "Name"). Name is mostly the first child, so this costs one compare.
    const xml_element* symbol_name(const xml_element* e, symbol_kind kind, std::string_view parent)
    {
        const xml_element* name = xml_find_child(e, "Name");
        if (name == nullptr || name->text == nullptr)
        {
            return nullptr;
        }
        if (request_.collect_symbols)
        {
            out_->symbols.push_back({kind, name->text, std::string(parent), text_span_of(name)});
        }
        return name;
    }

    // Names of one list that lookups find by checksum: a second one of the same name, or a
    // different name of the same checksum, is reported at the later one.
    void report_duplicates(std::vector<name_entry>& names, const char* what, bool case_sensitive)
    {
        if (names.size() < 2)
        {
            return;
        }
        std::sort(names.begin(), names.end(),
                  [](const name_entry& x, const name_entry& y)
                  { return x.crc != y.crc ? x.crc < y.crc : x.order < y.order; });
        for (size_t i = 1; i < names.size(); ++i)
        {
            size_t first_index = i - 1;
            while (first_index > 0 && names[first_index - 1].crc == names[i].crc)
            {
                --first_index;
            }
            if (names[first_index].crc != names[i].crc)
            {
                continue;
            }
            const name_entry& first = names[first_index];
            const name_entry& later = names[i];
            std::string first_name(first.name), later_name(later.name);
            bool same = case_sensitive ? first.name == later.name
                                       : str_equal_nocase(first_name.c_str(), later_name.c_str());
            if (same)
            {
                pending_finding& f = add(diagnostic_severity::warning, "duplicate-name",
                                         std::string("a second ") + what + " named " +
                                             quoted(later_name.c_str()) + ": lookups by name find the first",
                                         later.at);
                f.notes.push_back(
                    {kind_, first.at,
                     std::string("the first ") + what + " " + quoted(first_name.c_str()) + " is here"});
            }
            else
            {
                pending_finding& f =
                    add(diagnostic_severity::warning, "checksum-collision",
                        std::string("the ") + what + " names " + quoted(first_name.c_str()) + " and " +
                            quoted(later_name.c_str()) + " have the same checksum " + hex32(later.crc) +
                            ": the game cannot tell them apart",
                        later.at);
                f.notes.push_back({kind_, first.at, quoted(first_name.c_str()) + " is here"});
            }
        }
    }

    // Slots by name over the whole table, components by name within their slot, colors by name
    // (with case) within their component: the lists the game looks names up in.
    void report_model_duplicates(const customization_model& model)
    {
        std::vector<name_entry> names;
        auto collect = [&names](uint32_t crc, uint32_t order, std::string_view name, text_span at, bool named)
        {
            if (named)
            {
                names.push_back({crc, order, name, at});
            }
        };
        for (uint32_t s = 0; s < model.slots.size(); ++s)
        {
            const slot_model& slot = model.slots[s];
            collect(slot.crc, slot.at.begin, slot.name, slot.at, slot.named);
        }
        report_duplicates(names, "slot", false);
        for (const slot_model& slot : model.slots)
        {
            names.clear();
            for (const component_model& c : slot.components)
            {
                collect(c.crc, c.at.begin, c.name, c.at, c.named);
            }
            report_duplicates(names, "component of this slot", false);
            for (const component_model& c : slot.components)
            {
                names.clear();
                for (const color_model& color : c.colors)
                {
                    collect(color.crc, color.at.begin, color.name, color.at, color.named);
                }
                report_duplicates(names, "color of this component", true);
            }
        }
    }

    // The findings of one table in the order of the places they name.
    void in_document_order()
    {
        std::stable_sort(out_->findings.begin(), out_->findings.end(),
                         [](const pending_finding& x, const pending_finding& y)
                         { return x.at.begin < y.at.begin; });
    }

    void enter(const xml_element* e, int16_t index)
    {
        const table_element& el = entry(index);
        if (kind_ == table_kind::customization)
        {
            enter_customization(e, el);
        }
        else if (el.symbol == defines_symbol::variant)
        {
            const xml_element* name = symbol_name(e, symbol_kind::variant, {});
            if (name != nullptr)
            {
                variant_names_.push_back({crc_str_lower(name->text, 0),
                                          static_cast<uint32_t>(variant_names_.size()), name->text,
                                          text_span_of(name)});
            }
        }
    }

    void enter_customization(const xml_element* e, const table_element& el)
    {
        switch (el.symbol)
        {
        case defines_symbol::slot:
        {
            bool color = el.parent_index == color_slots_entry_;
            std::vector<slot_model>& slots = color ? color_slots_ : component_slots_;
            if (component_slots_.size() + color_slots_.size() == SLOTS_MAX)
            {
                add(diagnostic_severity::error, "count-limit", "more than 256 slots: the read fails",
                    element_span(e));
            }
            const xml_element* name = symbol_name(e, symbol_kind::slot, {});
            slot_model& slot = slots.emplace_back();
            slot.color = color;
            slot.named = name != nullptr;
            slot.name = model_->names.keep(name != nullptr ? name->text : "");
            slot.crc = crc_str_lower(name != nullptr ? name->text : nullptr, 0);
            keep_checksum(name != nullptr ? name->text : nullptr, slot.crc);
            slot.at = name != nullptr ? text_span_of(name) : element_span(e);
            // Room for every child of its Components at once: growing the list a component at a
            // time moved each one several times.
            slot.components.reserve(children_in(xml_find_child(e, "Components")));
            slot_ = &slot;
            return;
        }
        case defines_symbol::component:
        {
            const xml_element* name =
                symbol_name(e, symbol_kind::component, slot_ != nullptr ? slot_->name.c_str() : "");
            if (slot_ == nullptr)
            {
                return;
            }
            component_model& component = slot_->components.emplace_back();
            component.color = slot_->color;
            component.named = name != nullptr;
            component.name = model_->names.keep(name != nullptr ? name->text : "");
            component.crc = crc_str_lower(name != nullptr ? name->text : nullptr, 0);
            keep_checksum(name != nullptr ? name->text : nullptr, component.crc);
            component.at = name != nullptr ? text_span_of(name) : element_span(e);
            component_ = &component;
            return;
        }
        case defines_symbol::color_slot:
        {
            const xml_element* name = symbol_name(e, symbol_kind::color_slot,
                                                  component_ != nullptr ? component_->name.c_str() : "");
            if (component_ == nullptr)
            {
                return;
            }
            // A color without a name is still a color of the component: its index counts.
            const char* text = name != nullptr ? name->text : nullptr;
            color_model& color = component_->colors.emplace_back();
            color.named = text != nullptr;
            color.name = model_->names.keep(text != nullptr ? text : "");
            color.crc = crc_str_n(text, 0, CRC_NO_LIMIT);
            color.at = name != nullptr ? text_span_of(name) : element_span(e);
            color_ = &color;
            return;
        }
        case defines_symbol::palette:
            symbol_name(e, symbol_kind::palette, color_ != nullptr ? color_->name.c_str() : "");
            return;
        default:
            return;
        }
    }

    // The first child of a holder at a position of its entry's child list; null when absent.
    static const xml_element* child_at(const walk_frame& frame, int8_t position)
    {
        return position >= 0 ? frame.first_at(static_cast<size_t>(position)) : nullptr;
    }

    void leave(const xml_element* e, int16_t index, const walk_frame& frame)
    {
        switch (leave_role_[static_cast<size_t>(index)])
        {
        case leave_role::none:
            return;
        case leave_role::defer_required:
        case leave_role::defer_borrowed:
            defer(e, frame, leave_role_[static_cast<size_t>(index)] == leave_role::defer_borrowed);
            return;
        case leave_role::resolve_component:
            resolve_variant_component(e, frame);
            return;
        case leave_role::resolve_color_choice:
            resolve_color_choice(e, frame);
            return;
        case leave_role::count_components:
            chance_entries_ += frame.count_at(static_cast<size_t>(element_position_));
            return;
        case leave_role::count_externalized:
            chance_entries_ += frame.count_at(static_cast<size_t>(externalized_position_));
            return;
        case leave_role::end_chance:
            if (chance_entries_ > CHANCE_ENTRIES_MAX)
            {
                add(diagnostic_severity::error, "count-limit",
                    "the chance names " + std::to_string(chance_entries_) +
                        " components, more than 255: the read fails",
                    element_span(e));
            }
            chance_entries_ = 0;
            return;
        }
    }

    // What leave and the walk do for each entry, by its index: one look instead of a compare
    // with every entry that has something to do.
    void mark_entries()
    {
        leave_role_.assign(all_.size(), leave_role::none);
        read_depends_on_siblings_.assign(all_.size(), 0);
        auto mark = [this](int16_t index, leave_role role)
        {
            if (index >= 0)
            {
                leave_role_[static_cast<size_t>(index)] = role;
            }
        };
        mark(required_element_, leave_role::defer_required);
        mark(grid_element_, leave_role::defer_borrowed);
        mark(component_element_, leave_role::resolve_component);
        mark(color_choice_, leave_role::resolve_color_choice);
        mark(chance_components_, leave_role::count_components);
        mark(chance_externalized_, leave_role::count_externalized);
        mark(component_chance_, leave_role::end_chance);
        // The children that child_is_read looks at: the kinds of a component's Properties, a
        // color's grid and a choice's color set.
        for (size_t i = 0; i < all_.size(); ++i)
        {
            int16_t index = static_cast<int16_t>(i);
            bool kind = properties_of_ >= 0 && all_[i].parent_index == properties_of_;
            bool depends = kind || (index == grid_entry_ && all_[i].parent_index == color_entry_) ||
                           (index == color_set_entry_ && all_[i].parent_index == choice_color_);
            read_depends_on_siblings_[i] = depends ? 1 : 0;
        }
    }

    // ---- references

    void defer(const xml_element* e, const walk_frame& frame, bool borrowed)
    {
        const xml_element* slot = child_at(frame, slot_position_);
        const xml_element* name = child_at(frame, component_position_);
        if (!borrowed && ++required_count_ == PENDING_MAX + 1)
        {
            add(diagnostic_severity::error, "count-limit",
                "more than 64 required components in the table: the read fails", element_span(e));
        }
        deferred_.push_back({borrowed,
                             xml_get_text(slot, nullptr),
                             {slot, e},
                             xml_get_text(name, nullptr),
                             {name, e},
                             static_cast<uint32_t>(color_slots_.empty() ? 0 : color_slots_.size() - 1)});
    }

    // The model's slots and components by their names' checksums, for the references.
    static void index_model(customization_model* model)
    {
        std::vector<uint64_t> keys;
        keys.reserve(model->slots.size());
        for (const slot_model& slot : model->slots)
        {
            keys.push_back(slot.crc);
        }
        model->slot_index.assign(keys.data(), static_cast<uint32_t>(keys.size()));
        keys.clear();
        model->first_component.clear();
        for (uint32_t s = 0; s < model->slots.size(); ++s)
        {
            model->first_component.push_back(static_cast<uint32_t>(keys.size()));
            for (const component_model& component : model->slots[s].components)
            {
                keys.push_back(slot_member_key(s, component.crc));
            }
        }
        model->component_index.assign(keys.data(), static_cast<uint32_t>(keys.size()));
    }

    // A name's checksum, kept for the reader when it lies in the document behind
    // the last one kept (a text joined from pieces lies elsewhere, and a reader asks in address
    // order anyway).
    void keep_checksum(const char* text, uint32_t crc)
    {
        std::vector<text_checksum>* kept = request_.name_checksums;
        if (kept != nullptr && text != nullptr && in_text(text) &&
            (kept->empty() || kept->back().text < text))
        {
            kept->push_back({text, crc});
        }
    }

    text_span span_of(const text_place& place) const
    {
        return place.text_of != nullptr ? text_span_of(place.text_of) : element_span(place.holder);
    }

    // The number of children of an element (null: none).
    static size_t children_in(const xml_element* e)
    {
        size_t count = 0;
        for (const xml_element* child = e != nullptr ? e->first_child : nullptr; child != nullptr;
             child = child->next)
        {
            ++count;
        }
        return count;
    }

    // Only the editor asks for references: a crunch pays one test.
    [[gnu::always_inline]] void record_reference(symbol_kind kind, const char* name, std::string_view parent,
                                                 const text_place& at, bool resolved)
    {
        if (request_.collect_symbols)
        {
            keep_reference(kind, name, parent, at, resolved);
        }
    }

    [[gnu::noinline]] void keep_reference(symbol_kind kind, const char* name, std::string_view parent,
                                          const text_place& at, bool resolved)
    {
        out_->references.push_back(
            {kind, name != nullptr ? name : "", std::string(parent), span_of(at), resolved});
    }

    // The slot names of the model's slots, for candidates.
    static std::vector<std::string> slot_names(const customization_model& model, size_t count)
    {
        std::vector<std::string> names;
        for (size_t s = 0; s < count && s < model.slots.size(); ++s)
        {
            names.push_back(model.slots[s].name);
        }
        return names;
    }

    // One close name replaces the text that named the missing one.
    static void offer_fix(pending_finding& f, const offered_names& near, text_span at)
    {
        if (near.close && near.names.size() == 1)
        {
            f.fix = pending_fix{{at}, near.names[0]};
        }
    }

    // A component named in this table or the variant table, found as the readers find it: in the
    // first of the first `slot_count` slots of that name that has it. Reports what is not found,
    // once, at the text that names it.
    const component_model* find_component(const customization_model& model, size_t slot_count,
                                          const char* slot_text, const text_place& slot_at,
                                          const char* component_text, const text_place& component_at,
                                          const char* what, const char* where)
    {
        uint32_t slot_crc = crc_str_lower(slot_text, 0);
        uint32_t component_crc = crc_str_lower(component_text, 0);
        keep_checksum(slot_text, slot_crc);
        keep_checksum(component_text, component_crc);
        const slot_model* first_slot = nullptr;
        const char* slot_name = slot_text != nullptr ? slot_text : "";
        const char* component_name = component_text != nullptr ? component_text : "";
        for (uint32_t s = model.slot_index.first(slot_crc); s != checksum_index::NONE && s < slot_count;
             s = model.slot_index.next(s))
        {
            // In slot order: the rest lie beyond the slots searched once one does.
            const slot_model& slot = model.slots[s];
            if (!same_name(slot.name.c_str(), slot_name))
            {
                continue;
            }
            first_slot = first_slot != nullptr ? first_slot : &slot;
            for (uint32_t item = model.component_index.first(slot_member_key(s, component_crc));
                 item != checksum_index::NONE; item = model.component_index.next(item))
            {
                const component_model& component = slot.components[item - model.first_component[s]];
                if (same_name(component.name.c_str(), component_name))
                {
                    record_reference(symbol_kind::slot, slot_text, {}, slot_at, true);
                    record_reference(symbol_kind::component, component_text, slot.name, component_at, true);
                    return &component;
                }
            }
        }
        if (first_slot == nullptr)
        {
            record_reference(symbol_kind::slot, slot_text, {}, slot_at, false);
            record_reference(symbol_kind::component, component_text, slot_text != nullptr ? slot_text : "",
                             component_at, false);
            if (!model.present)
            {
                return nullptr;
            }
            offered_names near =
                candidates(slot_text != nullptr ? slot_text : "", slot_names(model, slot_count));
            pending_finding& f = add(diagnostic_severity::error, "unresolved-reference",
                                     std::string(what) + "no slot " + quoted(slot_text) + " in the " + where +
                                         did_you_mean(near, "slots"),
                                     span_of(slot_at));
            offer_fix(f, near, span_of(slot_at));
            return nullptr;
        }
        record_reference(symbol_kind::slot, slot_text, {}, slot_at, true);
        record_reference(symbol_kind::component, component_text, first_slot->name, component_at, false);
        std::vector<std::string> names;
        for (const component_model& c : first_slot->components)
        {
            names.push_back(c.name);
        }
        offered_names near = candidates(component_text != nullptr ? component_text : "", names);
        pending_finding& f = add(diagnostic_severity::error, "unresolved-reference",
                                 std::string(what) + "no component " + quoted(component_text) + " in slot " +
                                     quoted(first_slot->name.c_str()) + did_you_mean(near, "components"),
                                 span_of(component_at));
        f.notes.push_back({table_kind::customization, first_slot->at,
                           "slot " + quoted(first_slot->name.c_str()) + " is here"});
        offer_fix(f, near, span_of(component_at));
        return nullptr;
    }

    void resolve_required(const customization_model& model, const deferred_reference& ref)
    {
        size_t component_slots = 0;
        while (component_slots < model.slots.size() && !model.slots[component_slots].color)
        {
            ++component_slots;
        }
        find_component(model, component_slots, ref.slot, ref.slot_at, ref.name, ref.name_at,
                       "required component: ", "component slots");
    }

    void resolve_borrowed(const customization_model& model, const deferred_reference& ref)
    {
        size_t component_slots = 0;
        while (component_slots < model.slots.size() && !model.slots[component_slots].color)
        {
            ++component_slots;
        }
        size_t before = component_slots + ref.color_slot_ordinal; // the slots read before this one
        uint32_t slot_crc = crc_str_lower(ref.slot, 0);
        uint32_t color_crc = crc_str_n(ref.name, 0, CRC_NO_LIMIT);
        auto is_searched_slot = [&](const slot_model& slot)
        { return slot.crc == slot_crc && same_name(slot.name.c_str(), ref.slot != nullptr ? ref.slot : ""); };
        const slot_model* later = nullptr; // a slot of that name at or after this one
        for (size_t s = 0; s < model.slots.size(); ++s)
        {
            const slot_model& slot = model.slots[s];
            if (!is_searched_slot(slot))
            {
                continue;
            }
            if (s >= before)
            {
                later = later != nullptr ? later : &slot;
                continue;
            }
            for (const component_model& c : slot.components)
            {
                for (const color_model& color : c.colors)
                {
                    if (color.crc == color_crc && same_text(color.name.c_str(), ref.name))
                    {
                        record_reference(symbol_kind::slot, ref.slot, {}, ref.slot_at, true);
                        record_reference(symbol_kind::color_slot, ref.name, c.name, ref.name_at, true);
                        return;
                    }
                }
            }
        }
        // Not found: the candidates are the colors of the slots searched, in their order.
        std::vector<std::string> colors;
        for (size_t s = 0; s < before && s < model.slots.size(); ++s)
        {
            if (is_searched_slot(model.slots[s]))
            {
                for (const component_model& c : model.slots[s].components)
                {
                    for (const color_model& color : c.colors)
                    {
                        colors.push_back(color.name);
                    }
                }
            }
        }
        record_reference(symbol_kind::color_slot, ref.name, ref.slot != nullptr ? ref.slot : "", ref.name_at,
                         false);
        offered_names near = candidates(ref.name != nullptr ? ref.name : "", colors);
        pending_finding& f = add(diagnostic_severity::error, "unresolved-reference",
                                 "borrowed color: no color " + quoted(ref.name) + " in a slot " +
                                     quoted(ref.slot) + " before this one" + did_you_mean(near, "colors"),
                                 span_of(ref.name_at));
        if (later != nullptr)
        {
            f.notes.push_back({table_kind::customization, later->at,
                               "slot " + quoted(later->name.c_str()) +
                                   " is here, at or after this one: only earlier slots are searched"});
        }
        offer_fix(f, near, span_of(ref.name_at));
    }

    void resolve_variant_component(const xml_element* e, const walk_frame& frame)
    {
        const xml_element* slot = child_at(frame, slot_position_);
        const xml_element* name = child_at(frame, component_position_);
        find_component(*lookup_, lookup_->slots.size(), xml_get_text(slot, nullptr), {slot, e},
                       xml_get_text(name, nullptr), {name, e}, "", "customization table");
    }

    void resolve_color_choice(const xml_element* e, const walk_frame& frame)
    {
        const xml_element* slot = child_at(frame, choice_slot_position_);
        const xml_element* name = child_at(frame, choice_component_position_);
        const component_model* component =
            find_component(*lookup_, lookup_->slots.size(), xml_get_text(slot, nullptr), {slot, e},
                           xml_get_text(name, nullptr), {name, e}, "", "customization table");
        const xml_element* color_slot = child_at(frame, choice_color_slot_position_);
        const char* color_text = xml_get_text(color_slot, nullptr);
        text_place color_at{color_slot, e};
        if (component == nullptr)
        {
            // Reported once, at the component; the color cannot be looked for.
            record_reference(symbol_kind::color_slot, color_text, xml_get_text(name, ""), color_at, false);
            return;
        }
        uint32_t color_crc = crc_str_n(color_text, 0, CRC_NO_LIMIT);
        std::vector<std::string> names; // the candidates, gathered once the color is not found
        if (component->color)
        {
            for (const color_model& color : component->colors)
            {
                if (color.crc == color_crc && same_text(color.name.c_str(), color_text))
                {
                    record_reference(symbol_kind::color_slot, color_text, component->name, color_at, true);
                    return;
                }
            }
            for (const color_model& color : component->colors)
            {
                names.push_back(color.name);
            }
        }
        record_reference(symbol_kind::color_slot, color_text, component->name, color_at, false);
        offered_names near = candidates(color_text != nullptr ? color_text : "", names);
        std::string message = component->color
                                  ? "no color " + quoted(color_text) + " in component " +
                                        quoted(component->name.c_str()) +
                                        " (color names keep their case): the choice takes its first color" +
                                        did_you_mean(near, "colors")
                                  : "no color " + quoted(color_text) + ": component " +
                                        quoted(component->name.c_str()) + " is not a color component";
        pending_finding& f =
            add(diagnostic_severity::warning, "unresolved-reference", std::move(message), span_of(color_at));
        f.notes.push_back({table_kind::customization, component->at,
                           "component " + quoted(component->name.c_str()) + " is here"});
        offer_fix(f, near, span_of(color_at));
    }

    enum class leave_role : uint8_t
    {
        none,
        defer_required,       // a required component, resolved once all slots are known
        defer_borrowed,       // a borrowed color, likewise
        resolve_component,    // a variant's component choice
        resolve_color_choice, // a variant's color choice
        count_components,     // a chance's components
        count_externalized,   // a chance's externalized names
        end_chance,           // a chance, whose entries are counted now
    };

    table_kind kind_;
    const check_request& request_;
    table_findings* out_;
    std::span<const table_element> all_;
    const child_lists& lists_;
    child_classifier children_;
    int16_t properties_of_ = -2, color_entry_ = -2, required_element_ = -2, grid_element_ = -2;
    int16_t component_element_ = -2, component_chance_ = -2, color_choice_ = -2, choice_color_ = -2;

    customization_model* model_ = nullptr;
    const customization_model* lookup_ = nullptr;
    std::vector<slot_model> component_slots_, color_slots_;
    slot_model* slot_ = nullptr;
    component_model* component_ = nullptr;
    color_model* color_ = nullptr;
    std::vector<deferred_reference> deferred_;
    uint32_t required_count_ = 0;
    std::vector<name_entry> variant_names_;
    int16_t grid_entry_ = -2, color_set_entry_ = -2;
    int16_t color_slots_entry_ = -2, chance_components_ = -2, chance_externalized_ = -2;
    // Positions of the holders' children in their entries' child lists.
    int8_t slot_position_ = -1, component_position_ = -1, element_position_ = 0, externalized_position_ = 0;
    int8_t choice_slot_position_ = -1, choice_component_position_ = -1, choice_color_slot_position_ = -1;
    uint32_t chance_entries_ = 0;
    std::vector<leave_role> leave_role_;            // by entry
    std::vector<uint8_t> read_depends_on_siblings_; // by entry: child_is_read has a say
};

} // namespace

void check_customization_tree(const xml_element* document, const check_request& request,
                              customization_model* model, table_findings* out)
{
    table_walk walk(table_kind::customization, request, out);
    walk.run_customization(document, model);
}

void check_variant_tree(const xml_element* document, const check_request& request,
                        const customization_model& model, table_findings* out)
{
    table_walk walk(table_kind::variants, request, out);
    walk.run_variants(document, model);
}

model_name model_names::keep(const char* text)
{
    size_t size = std::strlen(text) + 1;
    if (size == 1)
    {
        return {};
    }
    if (size > left_)
    {
        constexpr size_t BLOCK = 16384;
        size_t block = std::max(BLOCK, size);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(block));
        next_ = blocks_.back().get();
        left_ = block;
    }
    char* kept = next_;
    std::memcpy(kept, text, size);
    next_ += size;
    left_ -= size;
    return {kept};
}
