// The entries of both tables as constant data, parents before children: what table_elements
// answers at run time, and what derived tables are built from by the compiler (the child lists
// of table_children.cpp), so that no process builds them again and nothing restates them. Every
// entry names its parent by the index of the parent's entry; the parent's name is filled in from
// that index, so the two cannot disagree. Include it only where such a table is built: the rest
// reads the entries through table_format.h.
#pragma once

#include "table_format.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>

namespace table_entries
{

// Written as a subtraction because 2147483648 does not fit a 32-bit int: with that literal the
// minus sign would be applied to a value of a wider type, while here the whole expression stays
// within int.
inline constexpr int32_t I32_MIN = -2147483647 - 1;
// Together with I32_MIN the range that int32 gives its entries; the byte and float builders do not
// use them.
inline constexpr int32_t I32_MAX = 2147483647;

// An entry gets only the pointer to the first word (see choice), no count, so the nullptr has to
// stay the last element: it is what marks the end of the list. A new word goes in front of it.
inline constexpr const char* VARIANT_TYPES[] = {"rich", "poor", "riced", "pimped", "normal", nullptr};
// Ends with nullptr for the same reason as VARIANT_TYPES. The eight words stand for the eight flag
// bytes that the Performance_component entry speaks of, one word per Flag element.
inline constexpr const char* PERFORMANCE_FLAGS[] = {"Gives NOS",
                                                    "Hydraulics",
                                                    "Torque",
                                                    "Tire Durability",
                                                    "Reinforced Frame",
                                                    "Reinforced Bumper",
                                                    "Adjustable Suspension",
                                                    "Kneecappers",
                                                    nullptr};

// The base of all the builders below: each of them starts from this entry and then sets the fields
// its kind needs. Whatever neither sets keeps the value that the empty braces gave it. It takes
// and returns values and is constexpr, so the calls can be nested freely inside the initializers
// of the two tables.
constexpr table_element entry(int16_t parent, const char* name, element_kind kind, const char* summary)
{
    table_element e{};
    e.name = name;
    // Left null on purpose: only the parent's index is known at this point, and the name is looked
    // up by with_parent_names once the whole array exists. The raw arrays CUSTOMIZATION and
    // VARIANTS therefore hold no parent names; CUSTOMIZATION_ENTRIES and VARIANT_ENTRIES do.
    e.parent = nullptr;
    // An index into the same table's array, or -1 for the entry at the top. It is the one link
    // between an entry and its parent, and the lookup in entry_at_path goes by it.
    e.parent_index = parent;
    e.kind = kind;
    // Both limits are 0 until a builder sets them. The byte builders set only max and rely on this
    // 0 as their lower limit; for text, names, references and containers both stay 0.
    e.min = 0;
    e.max = 0;
    e.summary = summary;
    return e;
}

// An element that holds other elements and no value of its own. Its children are not listed here:
// they point back to it by passing its index as their parent, so a container that is given an enum
// name below can be moved without touching its children's lines.
constexpr table_element container(int16_t parent, const char* name, const char* summary)
{
    return entry(parent, name, element_kind::container, summary);
}

// A list element: may repeat, at most max_count in one parent (0: no limit).
constexpr table_element repeated(table_element e, uint16_t max_count = 0)
{
    // The functions from here to with_default take a finished entry by value, change a few fields
    // and hand the copy back. They set different fields, so it makes no difference in which order
    // they are wrapped around one another.
    e.repeats = true;
    e.max_count = max_count;
    return e;
}

// Marks an entry as required; read_fails separately records whether reading fails without it. In
// both tables the value is true for containers that the rest hangs on (such as Table or
// Properties) and false for the Name elements, which are required but do not make the read fail.
constexpr table_element needed(table_element e, bool read_fails)
{
    e.required = true;
    e.fails_without = read_fails;
    return e;
}

// Marks an element as one that declares something other elements can refer to, and says of which
// sort. Component slots and color slots both use defines_symbol::slot, and their components both
// use defines_symbol::component, so the sort alone does not tell the two apart.
constexpr table_element defining(table_element e, defines_symbol symbol)
{
    e.symbol = symbol;
    return e;
}

// Replaces the default text that the inner builder may have set. It is given as words, not as a
// value of the element's type: "none", "no flag" or "Dcl_Blank.tga".
constexpr table_element with_default(table_element e, const char* text)
{
    e.default_text = text;
    return e;
}

// Free text, as opposed to named: no limits, no default and no case rule are set. Where the
// absence of the element has a meaning of its own, the call is wrapped in with_default, as
// Camera_Info is.
constexpr table_element text(int16_t parent, const char* name, const char* summary)
{
    return entry(parent, name, element_kind::text, summary);
}

// A text that serves as a name. The case rule belongs to the entry that declares the name: in the
// two tables only the Name of a Color_slot passes true, because its checksum is taken with case.
// References to color entries pass true as well, and the two have to be kept in step.
constexpr table_element named(int16_t parent, const char* element, const char* summary,
                              bool case_sensitive = false)
{
    table_element e = entry(parent, element, element_kind::name, summary);
    e.case_sensitive = case_sensitive;
    return e;
}

// A flag of one bit. Which text counts as set differs from element to element, so the caller has
// to pick the rule: Siren is set by "1", Advanced by the word "advanced", and others by yes_word
// or xml_bool.
constexpr table_element yes_no(int16_t parent, const char* name, truth_rule rule, const char* summary)
{
    table_element e = entry(parent, name, element_kind::yes_no, summary);
    e.truth = rule;
    e.bits = 1;
    e.max = 1;
    // The default is worded after the rule: an element whose set value is the word "advanced" is
    // described as "not advanced" when it is missing, every other flag as "no".
    e.default_text = rule == truth_rule::advanced_word ? "not advanced" : "no";
    return e;
}

// The full signed 32-bit range with 0 for a missing element. No overflow rule is set here, unlike
// in the byte builders, whose fields are narrower than the number that is read.
constexpr table_element int32(int16_t parent, const char* name, const char* summary)
{
    table_element e = entry(parent, name, element_kind::int_number, summary);
    e.bits = 32;
    e.is_signed = true;
    e.min = I32_MIN;
    e.max = I32_MAX;
    e.default_text = "0";
    return e;
}

// xml_get_int reduced to the field's low 8 bits.
constexpr table_element byte_low(int16_t parent, const char* name, const char* summary)
{
    table_element e = entry(parent, name, element_kind::int_number, summary);
    e.bits = 8;
    e.max = 255;
    // The number wraps and is not held at the limit: 300 is 0x12C and leaves 0x2C, which is 44,
    // and -1 leaves 255. So max describes what can be stored, not which inputs are accepted
    // unchanged.
    e.overflow = overflow_rule::low_bits;
    e.default_text = "0";
    return e;
}

// xml_get_uint held at 255.
constexpr table_element byte_clamped(int16_t parent, const char* name, const char* summary)
{
    // Differs from byte_low in two ways that belong together: the number is read as unsigned, and
    // a value that is too large stops at the limit. With the same input of 300 this one stores 255
    // where byte_low stores 44.
    table_element e = entry(parent, name, element_kind::uint_number, summary);
    e.bits = 8;
    e.max = 255;
    e.overflow = overflow_rule::clamp;
    e.default_text = "0";
    return e;
}

// The default is a parameter because it is not the same everywhere: Color_Opacity starts at "1.0",
// the font values and the weights at "0.0". min and max stay at 0 and carry no range for a float;
// where one matters, as with Font_Red, it is told in the summary.
constexpr table_element float32(int16_t parent, const char* name, const char* default_text,
                                const char* summary)
{
    table_element e = entry(parent, name, element_kind::float_number, summary);
    e.bits = 32;
    e.is_signed = true;
    e.default_text = default_text;
    return e;
}

// A single element whose text holds several items, as opposed to repeated, where the element
// itself occurs several times. max_items limits the items and max_text the characters read; two
// lists (the clean Material_List and Required_VIDs) pass 0 for the latter.
constexpr table_element list(int16_t parent, const char* name, list_item item, uint16_t max_items,
                             uint16_t max_text, const char* summary)
{
    table_element e = entry(parent, name, element_kind::list, summary);
    e.item = item;
    // For a list, max is a number of items and not the largest value of one: VID_list has 255
    // here, which says nothing about how large a single VID may be.
    e.max = max_items;
    e.max_text = max_text;
    return e;
}

// Text that names something declared by another entry. Unlike named it takes the kind from the
// caller, since the kind says what is looked up: a slot, a component, a color or a color slot. The
// case rule has to agree with that of the entry declaring the name.
constexpr table_element reference(int16_t parent, const char* name, element_kind kind, const char* summary,
                                  bool case_sensitive = false)
{
    table_element e = entry(parent, name, kind, summary);
    e.case_sensitive = case_sensitive;
    return e;
}

// words must be a list closed by nullptr that lives as long as the table, since only the pointer
// is kept. No default is set, so both uses, Flag and Type, are wrapped in with_default.
constexpr table_element choice(int16_t parent, const char* name, const char* const* words,
                               const char* summary)
{
    table_element e = entry(parent, name, element_kind::choice, summary);
    e.choices = words;
    return e;
}

// ---- the customization table ---------------------------------------------------------------

enum c : int16_t
{
    // These are positions in CUSTOMIZATION. Containers get names because children need them as
    // parents; plain values are only counted, in the offset of the next name. C_CLEAN_ELEMENT is
    // 3, and with its three values it takes four places, so C_COMPONENT_SLOTS is 7. Whoever adds
    // or removes a value has to change the offset that follows it.
    C_TABLE,
    C_PROPERTIES,
    C_CLEAN_COMPONENTS,
    C_CLEAN_ELEMENT,
    C_COMPONENT_SLOTS = C_CLEAN_ELEMENT + 4,
    C_SLOT,
    C_SLOT_COMPONENTS = C_SLOT + 4,
    C_COMPONENT,
    C_PROPERTIES_OF = C_COMPONENT + 7,
    C_VARIANT_COMPONENT,
    C_REQUIRED_LIST = C_VARIANT_COMPONENT + 4,
    C_REQUIRED_ELEMENT,
    // The 4 covers Required_Element, its Slot and Component, and also Externalized_Name, which is
    // a child of Variant_component but stands behind the list in the array. Offsets count places
    // in the array, not children of the entry they start from.
    C_TEXTURE_COMPONENT = C_REQUIRED_ELEMENT + 4,
    C_TEXTURE_COLOR = C_TEXTURE_COMPONENT + 7,
    // The 5 is the Color container, its three channels and Color_Opacity, which belongs to
    // Texture_component again.
    C_PERFORMANCE_COMPONENT = C_TEXTURE_COLOR + 5,
    C_PERFORMANCE_FLAGS,
    C_DIRT_COMPONENT = C_PERFORMANCE_FLAGS + 2,
    C_GRIME_COMPONENT = C_DIRT_COMPONENT + 3,
    C_LICENSE_PLATE = C_GRIME_COMPONENT + 4,
    C_UNDERGLOW = C_LICENSE_PLATE + 8,
    C_UNDERGLOW_COLOR,
    C_COLOR_SLOTS = C_UNDERGLOW_COLOR + 4,
    C_COLOR_SLOT,
    C_COLOR_SLOT_COMPONENTS = C_COLOR_SLOT + 3,
    C_COLOR_COMPONENT,
    C_COLOR_LIST = C_COLOR_COMPONENT + 6,
    C_COLOR_ENTRY,
    C_GRID = C_COLOR_ENTRY + 4,
    C_GRID_ELEMENT,
    C_PALETTES = C_GRID_ELEMENT + 3,
    C_PALETTE,
    // The first 3 is Palette with its Name and Price; the second is Advanced, Required_VIDs and
    // All_VID_Required, values of the enclosing Color_slot that follow its palettes.
    C_EXTERNALIZED = C_PALETTE + 3 + 3,
    C_EXTERNALIZED_ELEMENT,
    C_WHEEL_GROUPS = C_EXTERNALIZED_ELEMENT + 2,
    C_WHEEL_GROUP_ELEMENT,
    // One past the last entry, so also the number of entries: 98. It has to stay last, because it
    // is the size of CUSTOMIZATION_ENTRIES; table_children.h has room for MAX_ENTRIES, 128.
    C_END = C_WHEEL_GROUP_ELEMENT + 2,
};

// The order is part of the data: an entry's place is its index, so it must match the enum above,
// and the order of siblings is the order of their parent's child list. To add a value, put it
// beside its siblings, pass the parent's enum name and raise the next offset by one. One parent
// may have at most MAX_CHILDREN children.
inline constexpr table_element CUSTOMIZATION[] = {
    // C_TABLE
    needed(container(-1, "Table",
                     "The table; it stands in the document's root element, whatever that is named."),
           true),
    // C_PROPERTIES
    needed(container(C_TABLE, "Custom_vehicle_properties",
                     "The vehicle: everything the target's root record holds."),
           true),
    // C_CLEAN_COMPONENTS
    container(C_PROPERTIES, "Clean_Components", "The clean components: the root's clean_components array."),
    // C_CLEAN_ELEMENT
    repeated(container(C_CLEAN_COMPONENTS, "Clean_Element", "One clean component record (16 bytes).")),
    list(C_CLEAN_ELEMENT, "Material_List", list_item::name, 128, 0,
         "Material names, comma-separated; stored as their lower-case checksums."),
    named(C_CLEAN_ELEMENT, "Texture_Variable_Name", "Stored as its lower-case checksum; absent gives 0."),
    text(C_CLEAN_ELEMENT, "Texture_Image_Name", "Copied into the target as the texture image name."),
    // C_COMPONENT_SLOTS
    container(C_PROPERTIES, "Component_Slots",
              "The component slots; they come first in the root's slots array."),
    // C_SLOT
    defining(repeated(container(C_COMPONENT_SLOTS, "Slot", "One component slot record (16 bytes).")),
             defines_symbol::slot),
    needed(named(C_SLOT, "Name",
                 "The slot's name, copied; variants and required components find the slot by it."),
           false),
    with_default(
        text(C_SLOT, "Camera_Info", "The camera of the slot's menu, copied; \"(none selected)\" gives none."),
        "none"),
    yes_no(C_SLOT, "Demo_Derby_Component", truth_rule::xml_bool, "Sets the slot's demo derby byte."),
    // C_SLOT_COMPONENTS
    container(C_SLOT, "Components", "The slot's components."),
    // C_COMPONENT
    defining(repeated(container(C_SLOT_COMPONENTS, "Component", "One component record (60 bytes)."), 255),
             defines_symbol::component),
    needed(named(C_COMPONENT, "Name", "The component's name, stored as its lower-case checksum."), false),
    text(C_COMPONENT, "DisplayName", "The name shown in the game, copied."),
    int32(C_COMPONENT, "Price", "The price, a signed 32-bit number."),
    yes_no(C_COMPONENT, "Buyable", truth_rule::yes_word, "Sets the component's buyable flag."),
    yes_no(C_COMPONENT, "No_Backseat_Passengers", truth_rule::yes_word,
           "Sets the component's no-backseat-passengers flag."),
    named(C_COMPONENT, "Icon_name",
          "The icon, stored as its lower-case checksum; read only beside Externalized_Name; ui_menu_none "
          "gives 0."),
    // C_PROPERTIES_OF
    needed(container(C_COMPONENT, "Properties",
                     "Holds the element that gives the component its kind; the first of them present wins."),
           true),
    // C_VARIANT_COMPONENT
    container(C_PROPERTIES_OF, "Variant_component",
              "A variant part (a chassis part in a slot named chassis)."),
    list(C_VARIANT_COMPONENT, "VID_list", list_item::decimal, 255, 127,
         "Comma-separated decimal VIDs (the first 127 characters are read)."),
    list(C_VARIANT_COMPONENT, "Material_list", list_item::name, 128, 1023,
         "Material names, comma-separated; stored as their lower-case checksums."),
    yes_no(C_VARIANT_COMPONENT, "None_Component", truth_rule::xml_bool, "Sets the component's none flag."),
    // C_REQUIRED_LIST
    container(C_VARIANT_COMPONENT, "Required_list", "Components this one needs."),
    // C_REQUIRED_ELEMENT
    repeated(container(C_REQUIRED_LIST, "Required_Element",
                       "One required component, found among the component slots once they are all read."),
             255),
    reference(C_REQUIRED_ELEMENT, "Slot", element_kind::reference_slot,
              "The slot of the required component (any case, at most 31 characters)."),
    reference(C_REQUIRED_ELEMENT, "Component", element_kind::reference_component,
              "The required component of that slot (any case, at most 31 characters)."),
    named(C_VARIANT_COMPONENT, "Externalized_Name",
          "Stored as its lower-case checksum; makes the icon read."),
    // C_TEXTURE_COMPONENT
    container(C_PROPERTIES_OF, "Texture_component", "A texture (decal) component."),
    list(C_TEXTURE_COMPONENT, "Material_list", list_item::name, 128, 1023,
         "Material names, comma-separated; stored as their lower-case checksums."),
    named(C_TEXTURE_COMPONENT, "Texture_var_name", "Stored as its lower-case checksum."),
    with_default(text(C_TEXTURE_COMPONENT, "Texture_bmp_name", "The texture bitmap, copied."),
                 "Dcl_Blank.tga"),
    yes_no(C_TEXTURE_COMPONENT, "Distance_Field", truth_rule::yes_word, "Sets the distance-field byte."),
    yes_no(C_TEXTURE_COMPONENT, "Null_Component", truth_rule::yes_word, "Sets the null-component byte."),
    named(C_TEXTURE_COMPONENT, "Color_Shader_Constant_Name",
          "Stored as its lower-case checksum; absent gives 0."),
    // C_TEXTURE_COLOR
    container(C_TEXTURE_COMPONENT, "Color", "The texture's color; absent gives white (1.0, 1.0, 1.0)."),
    byte_clamped(C_TEXTURE_COLOR, "Red",
                 "The red channel, 0 to 255 (more is held at 255), stored linearized."),
    byte_clamped(C_TEXTURE_COLOR, "Green",
                 "The green channel, 0 to 255 (more is held at 255), stored linearized."),
    byte_clamped(C_TEXTURE_COLOR, "Blue",
                 "The blue channel, 0 to 255 (more is held at 255), stored linearized."),
    float32(C_TEXTURE_COMPONENT, "Color_Opacity", "1.0", "The color's opacity, stored as it is read."),
    // C_PERFORMANCE_COMPONENT
    container(C_PROPERTIES_OF, "Performance_component", "A performance upgrade: eight flag bytes."),
    // C_PERFORMANCE_FLAGS
    container(C_PERFORMANCE_COMPONENT, "Performance_flags", "The upgrade's flags."),
    repeated(with_default(choice(C_PERFORMANCE_FLAGS, "Flag", PERFORMANCE_FLAGS,
                                 "Sets the byte of the flag it names (any case)."),
                          "no flag")),
    // C_DIRT_COMPONENT
    container(C_PROPERTIES_OF, "Dirt_component", "A dirt component."),
    text(C_DIRT_COMPONENT, "Dirt_Map", "The dirt map, copied."),
    list(C_DIRT_COMPONENT, "Material_list", list_item::name, 128, 1023,
         "Material names, comma-separated; stored as their lower-case checksums."),
    // C_GRIME_COMPONENT
    container(C_PROPERTIES_OF, "Grime_component", "A grime component."),
    text(C_GRIME_COMPONENT, "Externalized_Grime_Amount", "The grime amount's name, copied."),
    text(C_GRIME_COMPONENT, "Grime_Map", "The grime map, copied."),
    list(C_GRIME_COMPONENT, "Material_list", list_item::name, 128, 1023,
         "Material names, comma-separated; stored as their lower-case checksums."),
    // C_LICENSE_PLATE
    container(C_PROPERTIES_OF, "License_plate", "A license plate."),
    text(C_LICENSE_PLATE, "License_Text", "The plate's text, copied; empty gives none."),
    text(C_LICENSE_PLATE, "Background_Image", "The plate's background, copied; empty gives none."),
    float32(C_LICENSE_PLATE, "Font_Scale", "0.0", "The font scale."),
    float32(C_LICENSE_PLATE, "Font_Red", "0.0", "The font's red, 0 to 255, stored divided by 255."),
    float32(C_LICENSE_PLATE, "Font_Green", "0.0", "The font's green, 0 to 255, stored divided by 255."),
    float32(C_LICENSE_PLATE, "Font_Blue", "0.0", "The font's blue, 0 to 255, stored divided by 255."),
    list(C_LICENSE_PLATE, "VID_list", list_item::decimal, 255, 127,
         "Comma-separated decimal VIDs (the first 127 characters are read)."),
    // C_UNDERGLOW
    container(C_PROPERTIES_OF, "Underglow", "An underglow light."),
    // C_UNDERGLOW_COLOR
    container(C_UNDERGLOW, "Color", "The light's color."),
    byte_low(C_UNDERGLOW_COLOR, "Red", "The red byte: the number's low 8 bits (no clamping)."),
    byte_low(C_UNDERGLOW_COLOR, "Green", "The green byte: the number's low 8 bits (no clamping)."),
    byte_low(C_UNDERGLOW_COLOR, "Blue", "The blue byte: the number's low 8 bits (no clamping)."),
    // C_COLOR_SLOTS
    container(C_PROPERTIES, "Color_Slots",
              "The color slots; they follow the component slots in the slots array."),
    // C_COLOR_SLOT
    defining(repeated(container(C_COLOR_SLOTS, "Slot", "One color slot record (16 bytes).")),
             defines_symbol::slot),
    needed(named(C_COLOR_SLOT, "Name",
                 "The slot's name, copied; variants and borrowed colors find the slot by it."),
           false),
    with_default(text(C_COLOR_SLOT, "Camera_Info",
                      "The camera of the slot's menu, copied; \"(none selected)\" gives none."),
                 "none"),
    // C_COLOR_SLOT_COMPONENTS
    container(C_COLOR_SLOT, "Components", "The slot's color components."),
    // C_COLOR_COMPONENT
    defining(
        repeated(container(C_COLOR_SLOT_COMPONENTS, "Component", "One color component record (60 bytes)."),
                 255),
        defines_symbol::component),
    needed(named(C_COLOR_COMPONENT, "Name", "The component's name, stored as its lower-case checksum."),
           false),
    text(C_COLOR_COMPONENT, "DisplayName", "The name shown in the game, copied."),
    int32(C_COLOR_COMPONENT, "Price", "The price, a signed 32-bit number."),
    yes_no(C_COLOR_COMPONENT, "Buyable", truth_rule::yes_word, "Sets the component's buyable flag."),
    yes_no(C_COLOR_COMPONENT, "No_Backseat_Passengers", truth_rule::yes_word,
           "Sets the component's no-backseat-passengers flag."),
    // C_COLOR_LIST
    container(C_COLOR_COMPONENT, "Color_slots", "The component's color entries."),
    // C_COLOR_ENTRY
    defining(repeated(container(C_COLOR_LIST, "Color_slot", "One color entry record (40 bytes)."), 255),
             defines_symbol::color_slot),
    needed(named(C_COLOR_ENTRY, "Name",
                 "The color's name, stored as its checksum with case: variants and borrowed colors must "
                 "match its case.",
                 true),
           false),
    text(C_COLOR_ENTRY, "DisplayName", "The name shown in the game, copied."),
    list(C_COLOR_ENTRY, "Material_list", list_item::name, 128, 1023,
         "Material names, comma-separated; stored as their lower-case checksums. With it the grid is not "
         "read."),
    // C_GRID
    container(C_COLOR_ENTRY, "Color_Components_Grid",
              "Colors borrowed from earlier slots (read without Material_list)."),
    // C_GRID_ELEMENT
    repeated(container(C_GRID, "Component_Element", "One borrowed color.")),
    reference(C_GRID_ELEMENT, "Slot", element_kind::reference_slot, "A slot before this one (any case)."),
    reference(C_GRID_ELEMENT, "Component", element_kind::reference_color,
              "The name of a color entry in that slot, with its case.", true),
    // C_PALETTES
    container(C_COLOR_ENTRY, "Palettes", "The color's palettes."),
    // C_PALETTE
    defining(repeated(container(C_PALETTES, "Palette", "One palette: a name and a price."), 255),
             defines_symbol::palette),
    named(C_PALETTE, "Name", "The palette's name, copied."),
    int32(C_PALETTE, "Price", "The palette's price, a signed 32-bit number."),
    yes_no(C_COLOR_ENTRY, "Advanced", truth_rule::advanced_word,
           "\"advanced\" sets the color's advanced flag."),
    list(C_COLOR_ENTRY, "Required_VIDs", list_item::decimal, 128, 0,
         "Comma-separated decimal VIDs the color needs."),
    yes_no(C_COLOR_ENTRY, "All_VID_Required", truth_rule::yes_word,
           "Sets the color's all-VIDs-required flag."),
    // C_EXTERNALIZED
    container(C_PROPERTIES, "Externalized_Components", "Names of components kept outside this table."),
    // C_EXTERNALIZED_ELEMENT
    repeated(container(C_EXTERNALIZED, "Externalized_Element", "One externalized component.")),
    text(C_EXTERNALIZED_ELEMENT, "Externalized_Component", "The component's name, copied."),
    // C_WHEEL_GROUPS
    container(C_PROPERTIES, "Externalized_Wheel_Groups", "Names of wheel groups kept outside this table."),
    // C_WHEEL_GROUP_ELEMENT
    repeated(container(C_WHEEL_GROUPS, "Wheel_Group_Element", "One externalized wheel group.")),
    text(C_WHEEL_GROUP_ELEMENT, "Group", "The group's name, copied."),
};
// Stops the build when a value was added without its offset, or the other way round. It compares
// totals only, so two entries that trade places keep it true; the comments with the enum names
// inside the array are there for checking the order by eye.
static_assert(sizeof CUSTOMIZATION / sizeof CUSTOMIZATION[0] == C_END, "the index names follow the entries");

// ---- the variant table ---------------------------------------------------------------------

enum v : int16_t
{
    // Positions in VARIANTS, counted like those of the other table but from 0 again. Both enums
    // turn into plain int16_t when passed as a parent, so the compiler accepts a C_ name in this
    // table too; it would just pick whatever entry has that number here. Use V_ names only.
    V_TABLE,
    V_VEHICLE,
    V_VARIANTS,
    V_VARIANT,
    // Variant itself and its ten plain values, from Name to File_Id, make 11. The containers
    // Components, Colors and Wheels are children of Variant as well but come after the values,
    // each followed by its own subtree.
    V_COMPONENT_GROUPS = V_VARIANT + 11,
    V_COMPONENT_GROUP,
    V_COMPONENT_CHANCES,
    V_COMPONENT_CHANCE,
    V_CHANCE_COMPONENTS = V_COMPONENT_CHANCE + 2,
    V_COMPONENT_ELEMENT,
    V_EXTERNALIZED = V_COMPONENT_ELEMENT + 3,
    V_EXTERNALIZED_COMPONENT,
    V_COLORS = V_EXTERNALIZED_COMPONENT + 2,
    V_COLOR_GROUP,
    V_COLOR_CHANCES,
    V_COLOR_CHANCE,
    V_COLOR_CHOICES = V_COLOR_CHANCE + 2,
    V_COLOR_CHOICE,
    V_COLOR = V_COLOR_CHOICE + 4,
    V_WHEELS = V_COLOR + 3,
    V_WHEEL_GROUP,
    // The number of entries, 46, and the size of VARIANT_ENTRIES.
    V_END = V_WHEEL_GROUP + 6,
};

// Follows the same rules as CUSTOMIZATION. Slot, Component and Color_Slot entries in here are
// references to things that the customization table declares, which is why they are built with
// reference and define no symbol.
inline constexpr table_element VARIANTS[] = {
    // V_TABLE
    needed(container(-1, "Table",
                     "The table; it stands in the document's root element, whatever that is named."),
           true),
    // V_VEHICLE
    needed(container(V_TABLE, "Vehicle", "The vehicle's variants."), true),
    // V_VARIANTS
    container(V_VEHICLE, "Variants", "The variants: the root's variants array."),
    // V_VARIANT
    defining(repeated(container(V_VARIANTS, "Variant", "One variant record (48 bytes).")),
             defines_symbol::variant),
    needed(named(V_VARIANT, "Name", "The variant's name, copied, and its lower-case checksum."), false),
    float32(V_VARIANT, "Weight", "0.0",
            "The variant's share; the weights of all variants are scaled to add up to 100."),
    float32(V_VARIANT, "ParkingWeight", "0.0", "The parking weight, stored as it is read."),
    with_default(choice(V_VARIANT, "Type", VARIANT_TYPES, "The variant's type (any case)."), "normal"),
    text(V_VARIANT, "Bitmap", "The variant's bitmap, copied."),
    yes_no(V_VARIANT, "Siren", truth_rule::one, "\"1\" sets the siren flag."),
    yes_no(V_VARIANT, "Fully_Customizable", truth_rule::one, "\"1\" sets the fully-customizable flag."),
    yes_no(V_VARIANT, "Has_Peg", truth_rule::one, "\"1\" sets the has-peg flag."),
    text(V_VARIANT, "Display_Name", "The name shown in the game, copied."),
    []
    {
        // Built in place by a lambda that is called at once, because no builder above makes a
        // 16-bit number with this overflow rule. It still runs in the compiler, as the array is
        // constexpr.
        table_element e = entry(V_VARIANT, "File_Id", element_kind::uint_number,
                                "The variant's file id, 16 bits; above 0xFFFF (and absent) it is 0xFFFE.");
        e.bits = 16;
        e.max = 0xFFFF;
        // Too large a number is replaced, not cut or held at the limit: 65535 is kept, while 65536
        // becomes 65534, the same value that a missing element gets.
        e.overflow = overflow_rule::file_id;
        e.default_text = "0xFFFE";
        return e;
    }(),
    // V_COMPONENT_GROUPS
    container(V_VARIANT, "Components", "The variant's component groups."),
    // V_COMPONENT_GROUP
    repeated(container(V_COMPONENT_GROUPS, "Component_Group", "One component group: chances of components."),
             255),
    // V_COMPONENT_CHANCES
    container(V_COMPONENT_GROUP, "Component_Chances", "The group's chances."),
    // V_COMPONENT_CHANCE
    repeated(container(V_COMPONENT_CHANCES, "Component_Chance",
                       "One chance: a weight and the components it picks.")),
    byte_low(V_COMPONENT_CHANCE, "Weight", "The chance's weight: the number's low 8 bits."),
    // V_CHANCE_COMPONENTS
    container(V_COMPONENT_CHANCE, "Components", "Components of the customization table."),
    // V_COMPONENT_ELEMENT
    repeated(container(V_CHANCE_COMPONENTS, "Component_Element", "One component, by its slot and its name.")),
    reference(V_COMPONENT_ELEMENT, "Slot", element_kind::reference_slot, "The slot (any case)."),
    reference(V_COMPONENT_ELEMENT, "Component", element_kind::reference_component,
              "The component of that slot (any case)."),
    // V_EXTERNALIZED
    container(V_COMPONENT_CHANCE, "Externalized_Components",
              "Components kept outside the customization table."),
    // V_EXTERNALIZED_COMPONENT
    repeated(container(V_EXTERNALIZED, "Externalized_Component", "One externalized component.")),
    text(V_EXTERNALIZED_COMPONENT, "Component", "The component's name, copied."),
    // V_COLORS
    container(V_VARIANT, "Colors", "The variant's color groups."),
    // V_COLOR_GROUP
    repeated(container(V_COLORS, "Color_Group", "One color group: chances of colors."), 255),
    // V_COLOR_CHANCES
    container(V_COLOR_GROUP, "Color_Chances", "The group's chances."),
    // V_COLOR_CHANCE
    repeated(container(V_COLOR_CHANCES, "Color_Chance", "One chance: a weight and the colors it picks.")),
    byte_low(V_COLOR_CHANCE, "Weight", "The chance's weight: the number's low 8 bits."),
    // V_COLOR_CHOICES
    container(V_COLOR_CHANCE, "Color_Choices", "The chance's color choices."),
    // V_COLOR_CHOICE
    repeated(
        container(V_COLOR_CHOICES, "Color_Choice", "One color of a color component, from a pool or a set."),
        255),
    reference(V_COLOR_CHOICE, "Slot", element_kind::reference_slot, "The color slot (any case)."),
    reference(V_COLOR_CHOICE, "Component", element_kind::reference_component,
              "The color component of that slot (any case)."),
    reference(V_COLOR_CHOICE, "Color_Slot", element_kind::reference_color_slot,
              "The color entry of that component, with its case; not found gives index 0.", true),
    // V_COLOR
    container(V_COLOR_CHOICE, "Color", "Where the color comes from: a pool, else a set."),
    named(V_COLOR, "Color_Pool", "The color pool's name, copied; it wins over Color_Set."),
    named(V_COLOR, "Color_Set", "The color set's name, copied; read without Color_Pool."),
    // V_WHEELS
    container(V_VARIANT, "Wheels", "The variant's wheel groups."),
    // V_WHEEL_GROUP
    repeated(container(V_WHEELS, "Wheel_Group", "One wheel group: five bytes."), 255),
    byte_low(V_WHEEL_GROUP, "Front_Width", "The front tyre width: the number's low 8 bits."),
    byte_low(V_WHEEL_GROUP, "Front_Size", "The front rim size: the number's low 8 bits."),
    byte_low(V_WHEEL_GROUP, "Rear_Width", "The rear tyre width: the number's low 8 bits."),
    byte_low(V_WHEEL_GROUP, "Rear_Size", "The rear rim size: the number's low 8 bits."),
    byte_low(V_WHEEL_GROUP, "Weight", "The group's weight: the number's low 8 bits."),
};
static_assert(sizeof VARIANTS / sizeof VARIANTS[0] == V_END, "the index names follow the entries");

// The entries with their parents' names filled in from the indices.
template <size_t N>
constexpr std::array<table_element, N> with_parent_names(const table_element (&entries)[N])
{
    // A new array is filled because the entries passed in are constant. N comes from the array
    // itself, while the two results below are declared with C_END and V_END, so a wrong count does
    // not compile there either.
    std::array<table_element, N> filled{};
    for (size_t i = 0; i < N; ++i)
    {
        filled[i] = entries[i];
        // Only the top entry has a negative index and keeps a null parent name. The name is taken
        // from the source array, so the result does not depend on the parent having been filled
        // first: the values at 4 to 6 with parent index 3 get "Clean_Element". An index outside
        // the array is a compile error, since the results are constants.
        filled[i].parent = entries[i].parent_index >= 0 ? entries[entries[i].parent_index].name : nullptr;
    }
    return filled;
}

// The finished tables, evaluated at compile time. Code that needs parent names must use these and
// not the raw arrays.
inline constexpr std::array<table_element, C_END> CUSTOMIZATION_ENTRIES = with_parent_names(CUSTOMIZATION);
inline constexpr std::array<table_element, V_END> VARIANT_ENTRIES = with_parent_names(VARIANTS);

// The entries of one table, as table_elements answers them.
constexpr std::span<const table_element> entries_of(table_kind kind)
{
    // Any kind but customization gets the variant table, so a third kind would need a branch of
    // its own. The two arrays have different types because of their sizes, hence the conversion of
    // both to one span type. The spans point at constants that live as long as the program and may
    // be kept.
    return kind == table_kind::customization ? std::span<const table_element>(CUSTOMIZATION_ENTRIES)
                                             : std::span<const table_element>(VARIANT_ENTRIES);
}

// Names equal ignoring ASCII case, for the compiler.
constexpr bool same_entry_name(const char* a, const char* b)
{
    // Only "A" to "Z" change, so "_" and digits have to match exactly. This gives the same answer
    // as same_name in table_children.h, which is not constexpr and so cannot be used in a
    // constant.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Stops at the end of a or at the first difference. A shorter b needs no test of its own: its
    // terminator differs from the letter in a, so the loop does not run past it.
    for (; *a != '\0' && lower(*a) == lower(*b); ++a, ++b)
    {
    }
    // Tells the two ways out of the loop apart: equal here means that both names ended together.
    // "Slot" against "Slots" stops at the terminator of the first, which differs from "s", so the
    // answer is false.
    return lower(*a) == lower(*b);
}

// The entry at a path of names from "Table" down, for constants; -1 when the description has
// none.
constexpr int16_t entry_at_path(table_kind kind, std::initializer_list<const char*> path)
{
    std::span<const table_element> all = entries_of(kind);
    // -1 is both the parent index of the top entry and the answer for nothing found, so the first
    // name is looked up among the top entries, and an empty path gives -1.
    int16_t at = -1;
    for (const char* name : path)
    {
        int16_t found = -1;
        // Scans the whole table for each name of the path and stops at the first match. It needs
        // no child lists, so it can be used while those are still being built.
        for (size_t i = 0; i < all.size() && found < 0; ++i)
        {
            // The parent has to match as well as the name, since names such as "Slot", "Component"
            // and "Name" occur under several parents. The path Table, Custom_vehicle_properties,
            // Color_Slots, Slot goes through 0, 1 and 65 to 66, passing over the Slot at 8, whose
            // parent is Component_Slots.
            if (all[i].parent_index == at && same_entry_name(all[i].name, name))
            {
                found = static_cast<int16_t>(i);
            }
        }
        // Has to end the search here: going on with -1 would look for the next name at the top
        // again, and a path with a wrong name before "Table" would find an entry.
        if (found < 0)
        {
            return -1;
        }
        // The entry just found becomes the parent for the next name; after the last name it is the
        // answer.
        at = found;
    }
    return at;
}

} // namespace table_entries
