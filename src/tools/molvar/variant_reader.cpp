// Index: component groups; color groups; wheel groups; one variant; weights;
// the table.
#include "variant_reader.h"

#include "base/crc.h"
#include "base/str.h"
#include "element_frame.h"
#include "find_component.h"
#include "table_text.h"
#include "util/fastxml.h"
#include "util/log.h"

namespace
{

// The largest number the one-byte counts of the records can hold. Counts are compared with it
// before they are cast to uint8_t.
constexpr uint32_t COUNT8_MAX = 255;

// ---- the fields read of each element
// ----------------------------------------------------------------------------

constexpr size_t LIST_ITEMS = 0; // the one field of a list element

// Root of a chain of field tables: each one names the children wanted from one element and is
// built on the table of the element around it. A name's position in the list is the index later
// given to first, text or count. Each table is a local static, so asking for an inner one first
// builds the outer ones it refers to.
const element_fields& variant_list_fields()
{
    static const element_fields fields(table_kind::variants, {"Table", "Vehicle"}, {"Variants"});
    return fields;
}

const element_fields& variants_fields()
{
    static const element_fields fields(variant_list_fields(), "Variants", {"Variant"});
    return fields;
}

// Positions in the name list of variant_fields. The two must keep the same order, since nothing
// but the position ties a constant to its element name.
enum : size_t
{
    VARIANT_NAME,
    VARIANT_WEIGHT,
    VARIANT_PARKING_WEIGHT,
    VARIANT_TYPE_TEXT,
    VARIANT_BITMAP,
    VARIANT_SIREN_TEXT,
    VARIANT_FULLY_CUSTOMIZABLE_TEXT,
    VARIANT_HAS_PEG_TEXT,
    VARIANT_DISPLAY_NAME,
    VARIANT_FILE_ID,
    VARIANT_COMPONENTS,
    VARIANT_COLORS,
    VARIANT_WHEELS,
};

const element_fields& variant_fields()
{
    static const element_fields fields(variants_fields(), "Variant",
                                       {"Name", "Weight", "ParkingWeight", "Type", "Bitmap", "Siren",
                                        "Fully_Customizable", "Has_Peg", "Display_Name", "File_Id",
                                        "Components", "Colors", "Wheels"});
    return fields;
}

const element_fields& component_group_list_fields()
{
    static const element_fields fields(variant_fields(), "Components", {"Component_Group"});
    return fields;
}

const element_fields& component_group_fields()
{
    static const element_fields fields(component_group_list_fields(), "Component_Group",
                                       {"Component_Chances"});
    return fields;
}

const element_fields& component_chance_list_fields()
{
    static const element_fields fields(component_group_fields(), "Component_Chances", {"Component_Chance"});
    return fields;
}

// Chances of both kinds: their weight first.
enum : size_t
{
    CHANCE_WEIGHT,
    CHANCE_COMPONENTS,
    CHANCE_EXTERNALIZED,
    // Shares index 1 with CHANCE_COMPONENTS: in the shorter table of color_chance_fields the
    // second name is "Color_Choices". Use it only with frames made from that table.
    CHANCE_CHOICES = 1,
};

const element_fields& component_chance_fields()
{
    static const element_fields fields(component_chance_list_fields(), "Component_Chance",
                                       {"Weight", "Components", "Externalized_Components"});
    return fields;
}

const element_fields& chance_component_list_fields()
{
    static const element_fields fields(component_chance_fields(), "Components", {"Component_Element"});
    return fields;
}

// The first two serve both component entries and color choices, whose tables start with "Slot" and
// "Component". The last two exist only in color_choice_fields.
enum : size_t
{
    ENTRY_SLOT,
    ENTRY_COMPONENT,
    CHOICE_COLOR_SLOT,
    CHOICE_COLOR,
};

const element_fields& chance_component_fields()
{
    static const element_fields fields(chance_component_list_fields(), "Component_Element",
                                       {"Slot", "Component"});
    return fields;
}

const element_fields& chance_externalized_list_fields()
{
    static const element_fields fields(component_chance_fields(), "Externalized_Components",
                                       {"Externalized_Component"});
    return fields;
}

// Has a single name, so it is read with the plain index 0 and not with ENTRY_COMPONENT, which is
// 1.
const element_fields& chance_externalized_fields()
{
    static const element_fields fields(chance_externalized_list_fields(), "Externalized_Component",
                                       {"Component"});
    return fields;
}

const element_fields& color_group_list_fields()
{
    static const element_fields fields(variant_fields(), "Colors", {"Color_Group"});
    return fields;
}

const element_fields& color_group_fields()
{
    static const element_fields fields(color_group_list_fields(), "Color_Group", {"Color_Chances"});
    return fields;
}

const element_fields& color_chance_list_fields()
{
    static const element_fields fields(color_group_fields(), "Color_Chances", {"Color_Chance"});
    return fields;
}

const element_fields& color_chance_fields()
{
    static const element_fields fields(color_chance_list_fields(), "Color_Chance",
                                       {"Weight", "Color_Choices"});
    return fields;
}

const element_fields& color_choice_list_fields()
{
    static const element_fields fields(color_chance_fields(), "Color_Choices", {"Color_Choice"});
    return fields;
}

// Keeps "Slot" and "Component" in front so that ENTRY_SLOT and ENTRY_COMPONENT fit here as they do
// in chance_component_fields.
const element_fields& color_choice_fields()
{
    static const element_fields fields(color_choice_list_fields(), "Color_Choice",
                                       {"Slot", "Component", "Color_Slot", "Color"});
    return fields;
}

// Two ways to name where a color comes from; read_color_choice prefers the pool.
enum : size_t
{
    COLOR_POOL,
    COLOR_SET,
};

const element_fields& choice_color_fields()
{
    static const element_fields fields(color_choice_fields(), "Color", {"Color_Pool", "Color_Set"});
    return fields;
}

const element_fields& wheel_group_list_fields()
{
    static const element_fields fields(variant_fields(), "Wheels", {"Wheel_Group"});
    return fields;
}

// Same order as the names in wheel_group_fields. Weight comes last here, so CHANCE_WEIGHT does not
// apply to wheel groups.
enum : size_t
{
    WHEEL_FRONT_WIDTH,
    WHEEL_FRONT_SIZE,
    WHEEL_REAR_WIDTH,
    WHEEL_REAR_SIZE,
    WHEEL_WEIGHT,
};

const element_fields& wheel_group_fields()
{
    static const element_fields fields(wheel_group_list_fields(), "Wheel_Group",
                                       {"Front_Width", "Front_Size", "Rear_Width", "Rear_Size", "Weight"});
    return fields;
}

// ---- one read
// ----------------------------------------------------------------------------

struct variant_reading
{
    // Passed on for the messages about counts that are too large.
    const char* file_name;
    vehicle_customization* root;
    const slot_lookup* lookup; // the slots do not change while the variants are read
    // Handed to every element_frame made during the read, so it has to outlive them.
    const child_classifier* children;
};

// The field's integer reduced to its low 8 bits, as the one-byte fields keep
// it.
uint8_t low8(const element_frame& element, size_t field)
{
    // Larger or negative numbers wrap without a message: 300 becomes 44 and -1 becomes 255. The
    // default passed for a missing field is 0.
    return static_cast<uint8_t>(xml_get_int(element.first(field), 0) & 0xFF);
}

// Guards the casts to uint8_t in the readers below. They call it on the left of "||" with the
// allocation on the right, so nothing is allocated for a count it refuses. The variant name is
// only used to say where the count was found.
bool count8_fits(const variant_reading& reading, uint32_t count, const char* what, const char* variant_name)
{
    if (count <= COUNT8_MAX)
    {
        return true; // the message is made only when it is reported
    }
    char described[160];
    str_format(described, sizeof described, "%s of variant '%s'", what, shown(variant_name));
    return count_fits(count, COUNT8_MAX, described, reading.file_name);
}

// ---- component groups
// ----------------------------------------------------------------------------

bool read_component_chance(const variant_reading& reading, const xml_element* element,
                           component_chance* chance, const char* variant_name)
{
    // Both kinds of entry go into one array, found components first and externalized names after
    // them. With 3 components and 2 names, entries 0 to 2 are components, 3 and 4 are names,
    // entry_count is 5 and externalized_count is 2. A reader finds the first name at entry_count
    // minus externalized_count, so this order must not change.
    element_frame fields(component_chance_fields(), *reading.children, element);
    chance->weight = low8(fields, CHANCE_WEIGHT);
    element_frame components(chance_component_list_fields(), *reading.children,
                             fields.first(CHANCE_COMPONENTS));
    element_frame externalized(chance_externalized_list_fields(), *reading.children,
                               fields.first(CHANCE_EXTERNALIZED));
    uint32_t found = components.count(LIST_ITEMS);
    uint32_t named = externalized.count(LIST_ITEMS);
    // The sum is checked because entry_count covers both lists: 200 components and 100 names each
    // fit in a byte, but their 300 together do not.
    if (!count8_fits(reading, found + named, "Component chance entry count", variant_name) ||
        !image_alloc_array(found + named, &chance->entries))
    {
        return false;
    }
    chance->entry_count = static_cast<uint8_t>(found + named);
    chance->externalized_count = static_cast<uint8_t>(named);
    const xml_element* entry = components.first(LIST_ITEMS);
    for (uint32_t i = 0; i < found; ++i, entry = components.next(entry, LIST_ITEMS))
    {
        element_frame names(chance_component_fields(), *reading.children, entry);
        cust_component* component =
            reading.lookup->find_component(names.text(ENTRY_SLOT), names.text(ENTRY_COMPONENT));
        // The cast to any_item drops the type, so only the position in the array tells a component
        // reference from a name.
        chance->entries[i] = image_ref_of(component).as<any_item>();
    }
    // The index runs on from found while the element pointer starts again at the second list.
    entry = externalized.first(LIST_ITEMS);
    for (uint32_t i = found; i < found + named; ++i, entry = externalized.next(entry, LIST_ITEMS))
    {
        element_frame names(chance_externalized_fields(), *reading.children, entry);
        image_ref<char> name;
        // An externalized component is kept as a copy of its name and is not looked up among the
        // slots.
        if (!image_strdup(names.text(0), &name))
        {
            return false;
        }
        chance->entries[i] = name.as<any_item>();
    }
    return true;
}

// Unwraps the "Component_Chances" list of one group and reads each chance into its place in the
// new array. The chance count does not go through count8_fits, unlike the group count above it and
// the entry count below it. The first chance that fails ends the read.
bool read_component_group(const variant_reading& reading, const xml_element* element, component_group* group,
                          const char* variant_name)
{
    element_frame fields(component_group_fields(), *reading.children, element);
    // Index 0 is "Component_Chances", the only name in the group's table.
    element_frame chances(component_chance_list_fields(), *reading.children, fields.first(0));
    group->chance_count = chances.count(LIST_ITEMS);
    if (!image_alloc_array(group->chance_count, &group->chances))
    {
        return false;
    }
    const xml_element* chance = chances.first(LIST_ITEMS);
    // Bounded by the count and not by a null element, so the array index and the element advance
    // together.
    for (uint32_t i = 0; i < group->chance_count; ++i, chance = chances.next(chance, LIST_ITEMS))
    {
        if (!read_component_chance(reading, chance, &group->chances[i], variant_name))
        {
            return false;
        }
    }
    return true;
}

// ---- color groups
// --------------------------------------------------------------------------------

// The index of the color named color_name (case-sensitive) of a color
// component; 0 with a warning when there is none. A component of another kind
// has no colors.
uint32_t color_index_of(const cust_component* component, const char* color_name)
{
    // Only checksums are compared, so name_crc must have been made by the same function with the
    // same case handling. The first match wins when a name occurs twice.
    uint32_t color_crc = crc_str_n(color_name, 0, CRC_NO_LIMIT);
    // The kind is checked before kind_data.color is touched, because those fields have meaning for
    // color components only.
    if (component != nullptr && component->kind == VCCT_COLOR)
    {
        const color_data& colors = component->kind_data.color;
        for (uint32_t n = 0; n < colors.color_count; ++n)
        {
            if (colors.colors[n].name_crc == color_crc)
            {
                return n;
            }
        }
    }
    // Also reached for a null component or one of another kind. The 0 returned is the same as a
    // match on the first color, so the warning is the only sign of the difference.
    ylog_warning(false, ylog_default_channel(), "Could not find the specified color slot '%s'.",
                 shown(color_name));
    return 0;
}

// Resolves the slot and component names to a component, then the color slot name to an index
// within that same component, so the lookup has to come first. The "Color" child then says where
// the color itself is taken from.
bool read_color_choice(const variant_reading& reading, const xml_element* element, color_choice* choice)
{
    element_frame fields(color_choice_fields(), *reading.children, element);
    cust_component* component =
        reading.lookup->find_component(fields.text(ENTRY_SLOT), fields.text(ENTRY_COMPONENT));
    choice->component = image_ref_of(component);
    choice->color_index = color_index_of(component, fields.text(CHOICE_COLOR_SLOT));
    element_frame color(choice_color_fields(), *reading.children, fields.first(CHOICE_COLOR));
    // A pool name decides the source, and a set name beside it is ignored. Without a pool the
    // source is the set, even when no set is named.
    const char* pool = color.text(COLOR_POOL);
    choice->source = pool != nullptr ? COLOR_SOURCE_POOL : COLOR_SOURCE_SET;
    return image_strdup(pool != nullptr ? pool : color.text(COLOR_SET), &choice->source_name);
}

// Weight and choices of one color chance. It follows read_component_chance, but with a single list
// and therefore one count to check.
bool read_color_chance(const variant_reading& reading, const xml_element* element, color_chance* chance,
                       const char* variant_name)
{
    element_frame fields(color_chance_fields(), *reading.children, element);
    chance->weight = low8(fields, CHANCE_WEIGHT);
    element_frame choices(color_choice_list_fields(), *reading.children, fields.first(CHANCE_CHOICES));
    uint32_t count = choices.count(LIST_ITEMS);
    if (!count8_fits(reading, count, "Color choice count", variant_name) ||
        !image_alloc_array(count, &chance->choices))
    {
        return false;
    }
    // The check above keeps count at 255 or less, so the cast loses nothing.
    chance->choice_count = static_cast<uint8_t>(count);
    const xml_element* choice = choices.first(LIST_ITEMS);
    for (uint32_t i = 0; i < count; ++i, choice = choices.next(choice, LIST_ITEMS))
    {
        if (!read_color_choice(reading, choice, &chance->choices[i]))
        {
            return false;
        }
    }
    return true;
}

// The color counterpart of read_component_group: it has the same unwrapping of one list, the same
// unchecked chance count and the same stop at the first failure.
bool read_color_group(const variant_reading& reading, const xml_element* element, color_group* group,
                      const char* variant_name)
{
    element_frame fields(color_group_fields(), *reading.children, element);
    element_frame chances(color_chance_list_fields(), *reading.children, fields.first(0));
    group->chance_count = chances.count(LIST_ITEMS);
    if (!image_alloc_array(group->chance_count, &group->chances))
    {
        return false;
    }
    const xml_element* chance = chances.first(LIST_ITEMS);
    for (uint32_t i = 0; i < group->chance_count; ++i, chance = chances.next(chance, LIST_ITEMS))
    {
        if (!read_color_chance(reading, chance, &group->chances[i], variant_name))
        {
            return false;
        }
    }
    return true;
}

// ---- the groups of one variant
// --------------------------------------------------------------------

bool read_component_groups(const variant_reading& reading, const element_frame& element,
                           vehicle_variant* variant, const char* variant_name)
{
    // The frame of the variant is handed in ready made, so the three group readers share it and
    // each picks its own list by index.
    element_frame groups(component_group_list_fields(), *reading.children, element.first(VARIANT_COMPONENTS));
    uint32_t count = groups.count(LIST_ITEMS);
    if (!count8_fits(reading, count, "Component group count", variant_name) ||
        !image_alloc_array(count, &variant->component_groups))
    {
        return false;
    }
    variant->component_group_count = static_cast<uint8_t>(count);
    const xml_element* group = groups.first(LIST_ITEMS);
    for (uint32_t i = 0; i < count; ++i, group = groups.next(group, LIST_ITEMS))
    {
        if (!read_component_group(reading, group, &variant->component_groups[i], variant_name))
        {
            return false;
        }
    }
    return true;
}

// Works as read_component_groups does, on the "Colors" list. The count is checked, the array
// allocated and the count stored before the first group is read.
bool read_color_groups(const variant_reading& reading, const element_frame& element, vehicle_variant* variant,
                       const char* variant_name)
{
    element_frame groups(color_group_list_fields(), *reading.children, element.first(VARIANT_COLORS));
    uint32_t count = groups.count(LIST_ITEMS);
    if (!count8_fits(reading, count, "Color group count", variant_name) ||
        !image_alloc_array(count, &variant->color_groups))
    {
        return false;
    }
    variant->color_group_count = static_cast<uint8_t>(count);
    const xml_element* group = groups.first(LIST_ITEMS);
    for (uint32_t i = 0; i < count; ++i, group = groups.next(group, LIST_ITEMS))
    {
        if (!read_color_group(reading, group, &variant->color_groups[i], variant_name))
        {
            return false;
        }
    }
    return true;
}

// Reads wheel groups in place, without a reader for each, since they hold just five one-byte
// numbers. After the allocation nothing here can fail.
bool read_wheel_groups(const variant_reading& reading, const element_frame& element, vehicle_variant* variant,
                       const char* variant_name)
{
    const xml_element* wheels_element = element.first(VARIANT_WHEELS);
    // Leaves before the count is written, so wheel_group_count also keeps the value it had. The
    // component and color readers have no such early exit.
    if (wheels_element == nullptr)
    {
        return true; // wheel_groups stays null
    }
    element_frame wheels(wheel_group_list_fields(), *reading.children, wheels_element);
    uint32_t count = wheels.count(LIST_ITEMS);
    if (!count8_fits(reading, count, "Wheel group count", variant_name) ||
        !image_alloc_array(count, &variant->wheel_groups))
    {
        return false;
    }
    variant->wheel_group_count = static_cast<uint8_t>(count);
    const xml_element* group = wheels.first(LIST_ITEMS);
    for (uint32_t i = 0; i < count; ++i, group = wheels.next(group, LIST_ITEMS))
    {
        element_frame fields(wheel_group_fields(), *reading.children, group);
        wheel_group& wheel = variant->wheel_groups[i];
        // All five go through low8, so a width of 260 would be stored as 4.
        wheel.front_width = low8(fields, WHEEL_FRONT_WIDTH);
        wheel.front_size = low8(fields, WHEEL_FRONT_SIZE);
        wheel.rear_width = low8(fields, WHEEL_REAR_WIDTH);
        wheel.rear_size = low8(fields, WHEEL_REAR_SIZE);
        wheel.weight = low8(fields, WHEEL_WEIGHT);
    }
    return true;
}

// ---- one variant
// ------------------------------------------------------------------------------------

uint32_t variant_type_of(const element_frame& element)
{
    // A missing type is taken as normal without a word, while an unknown text also gives normal
    // but with a warning.
    const char* type = element.text(VARIANT_TYPE_TEXT);
    if (type == nullptr)
    {
        return VARIANT_NORMAL;
    }
    static const struct
    {
        const char* text;
        variant_type type;
    } types[] = {{"rich", VARIANT_RICH},
                 {"poor", VARIANT_POOR},
                 {"riced", VARIANT_RICED},
                 {"pimped", VARIANT_PIMPED},
                 {"normal", VARIANT_NORMAL}};
    // Adding a type takes a new row in the table above; texts not listed there end at the warning.
    for (const auto& known : types)
    {
        if (text_is(type, known.text))
        {
            return known.type;
        }
    }
    ylog_warning(false, ylog_default_channel(), "Unrecognized vehicle variant type %s.", type);
    return VARIANT_NORMAL;
}

// Gathers three yes-or-no elements into one byte. Each bit is set only when the text is "1"; words
// such as "true" leave it clear.
uint8_t variant_flags_of(const element_frame& element)
{
    uint8_t flags = 0;
    if (text_is(element.text(VARIANT_SIREN_TEXT), "1"))
    {
        flags |= VARIANT_SIREN;
    }
    if (text_is(element.text(VARIANT_FULLY_CUSTOMIZABLE_TEXT), "1"))
    {
        flags |= VARIANT_FULLY_CUSTOMIZABLE;
    }
    if (text_is(element.text(VARIANT_HAS_PEG_TEXT), "1"))
    {
        flags |= VARIANT_HAS_PEG;
    }
    return flags;
}

// Fills one record from its "Variant" element: name and plain fields first, then the three kinds
// of group. False from any step ends the whole table read, and the record stays partly filled. The
// name is passed down so that messages about counts can say which variant they mean.
bool read_variant(const variant_reading& reading, const xml_element* variant_element,
                  vehicle_variant* variant)
{
    element_frame element(variant_fields(), *reading.children, variant_element);
    const char* name = element.text(VARIANT_NAME);
    if (!image_strdup(name, &variant->name))
    {
        return false;
    }
    // Made by a different function from the one color_index_of uses, so the two kinds of checksum
    // are not to be compared with each other.
    variant->name_crc = crc_str_lower(name, 0);
    // The weight as written in the table; read_variant_table rescales it once all variants are in.
    // The parking weight is left as read.
    variant->weight = xml_get_float(element.first(VARIANT_WEIGHT), 0.0f);
    variant->parking_weight = xml_get_float(element.first(VARIANT_PARKING_WEIGHT), 0.0f);
    variant->type = variant_type_of(element);
    if (!image_strdup(element.text(VARIANT_BITMAP), &variant->bitmap))
    {
        return false;
    }
    variant->flags = variant_flags_of(element);
    if (!image_strdup(element.text(VARIANT_DISPLAY_NAME), &variant->display_name))
    {
        return false;
    }
    // The default is above 0xFFFF on purpose of the next step: a missing id and one too large for
    // 16 bits both become 0xFFFE. So 70000 is stored as 65534, whereas a written 65535 fits and
    // stays 65535.
    uint32_t file_id = xml_get_uint(element.first(VARIANT_FILE_ID), 0xFFFFFFFFu);
    variant->file_id = static_cast<uint16_t>(file_id > 0xFFFF ? 0xFFFE : file_id);
    // Stops at the first reader that fails, so later groups are neither read nor reported.
    return read_component_groups(reading, element, variant, name) &&
           read_color_groups(reading, element, variant, name) &&
           read_wheel_groups(reading, element, variant, name);
}

} // namespace

// Rescales the weights in place so that they add up to 100, apart from rounding. Weights 1, 1 and
// 2 have the sum 4 and the factor 25, and become 25, 25 and 50. The count may be 0: the sum is
// then 0 and nothing is touched.
void scale_variant_weights(vehicle_variant* variants, uint32_t count)
{
    // A lone variant gets exactly 100 whatever its weight was, even 0, which the general path
    // would leave at 0.
    if (count == 1)
    {
        variants[0].weight = 100.0f;
        return;
    }
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        sum += variants[i].weight; // each partial sum in single precision
    }
    // Avoids a division by zero; the weights stay as they were read.
    if (sum == 0.0f)
    {
        return;
    }
    // Factor and products are in double and each result is rounded to float once. Doing this in
    // single precision could change the last bits of the stored weights.
    double factor = 100.0 / static_cast<double>(sum);
    for (uint32_t i = 0; i < count; ++i)
    {
        variants[i].weight = static_cast<float>(static_cast<double>(variants[i].weight) * factor);
    }
}

// Loads the vehicle's entry, sizes the variant array, reads each variant into it and scales the
// weights last, because the sum needs all of them. Components are resolved against root, so its
// slots must be filled in before this call. On false root may already hold the full variant_count
// with only some variants read, so it must not be used as a finished table.
bool read_variant_table(const char* file_name, vehicle_customization* root)
{
    ylog_info(false, ylog_default_channel(), "molvar: Crunching variant table %s.", file_name);
    // Made before the load, which receives its address, and used afterwards by every frame of this
    // read.
    child_classifier children(table_kind::variants, nullptr, 0);
    const xml_element* vehicle =
        load_table_entry(table_kind::variants, file_name, "Could not parse variant table %s.\n", "Vehicle",
                         "Could not find a vehicle entry in the table %s.", &children);
    if (vehicle == nullptr)
    {
        return false; // reported by load_table_entry
    }
    // Two wrappers are opened in turn: "Variants" inside the vehicle, then the "Variant" elements
    // inside that.
    element_frame vehicle_fields(variant_list_fields(), children, vehicle);
    element_frame variants(variants_fields(), children, vehicle_fields.first(0));
    root->variant_count = variants.count(LIST_ITEMS);
    if (!image_alloc_array(root->variant_count, &root->variants))
    {
        return false;
    }
    // Built once for the whole table and shared by all variants through reading.
    slot_lookup lookup(root);
    // The values follow the member order of variant_reading. It points at locals of this function,
    // so it must not be kept after the return.
    variant_reading reading{file_name, root, &lookup, &children};
    const xml_element* element = variants.first(LIST_ITEMS);
    for (uint32_t i = 0; i < root->variant_count; ++i, element = variants.next(element, LIST_ITEMS))
    {
        if (!read_variant(reading, element, &root->variants[i]))
        {
            return false;
        }
    }
    // With no variants there is no first element to point to, and an empty table still counts as
    // success.
    if (root->variant_count > 0)
    {
        scale_variant_weights(root->variants.get(), root->variant_count);
    }
    return true;
}
