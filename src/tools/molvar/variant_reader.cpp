// Index: component groups; color groups; wheel groups; one variant; weights;
// the table.
#include "variant_reader.h"

#include "base/crc.h"
#include "base/str.h"
#include "find_component.h"
#include "table_text.h"
#include "util/fastxml.h"
#include "util/log.h"

namespace
{

constexpr uint32_t COUNT8_MAX = 255;

struct variant_reading
{
    const char* file_name;
    vehicle_customization* root;
    const slot_lookup* lookup; // the slots do not change while the variants are read
};

// The element's integer reduced to its low 8 bits, as the one-byte fields keep
// it.
uint8_t low8(const xml_element* element, const char* name)
{
    return static_cast<uint8_t>(xml_get_int(xml_find_child(element, name), 0) & 0xFF);
}

bool count8_fits(const variant_reading& reading, uint32_t count, const char* what, const char* variant_name)
{
    char described[160];
    str_format(described, sizeof described, "%s of variant '%s'", what, shown(variant_name));
    return count_fits(count, COUNT8_MAX, described, reading.file_name);
}

// ---- component groups
// ----------------------------------------------------------------------------

bool read_component_chance(const variant_reading& reading, const xml_element* element,
                           component_chance* chance, const char* variant_name)
{
    chance->weight = low8(element, "Weight");
    const xml_element* components = xml_find_child(element, "Components");
    const xml_element* externalized = xml_find_child(element, "Externalized_Components");
    uint32_t found = xml_count_children(components, "Component_Element");
    uint32_t named = xml_count_children(externalized, "Externalized_Component");
    if (!count8_fits(reading, found + named, "Component chance entry count", variant_name) ||
        !image_alloc_array(found + named, &chance->entries))
    {
        return false;
    }
    chance->entry_count = static_cast<uint8_t>(found + named);
    chance->externalized_count = static_cast<uint8_t>(named);
    const xml_element* entry = xml_find_child(components, "Component_Element");
    for (uint32_t i = 0; i < found; ++i, entry = xml_find_next(components, entry, "Component_Element"))
    {
        cust_component* component =
            reading.lookup->find_component(child_text(entry, "Slot"), child_text(entry, "Component"));
        chance->entries[i] = image_ref_of(component).as<any_item>();
    }
    entry = xml_find_child(externalized, "Externalized_Component");
    for (uint32_t i = found; i < found + named;
         ++i, entry = xml_find_next(externalized, entry, "Externalized_Component"))
    {
        image_ref<char> name;
        if (!image_strdup(child_text(entry, "Component"), &name))
        {
            return false;
        }
        chance->entries[i] = name.as<any_item>();
    }
    return true;
}

bool read_component_group(const variant_reading& reading, const xml_element* element, component_group* group,
                          const char* variant_name)
{
    const xml_element* chances = xml_find_child(element, "Component_Chances");
    group->chance_count = xml_count_children(chances, "Component_Chance");
    if (!image_alloc_array(group->chance_count, &group->chances))
    {
        return false;
    }
    const xml_element* chance = xml_find_child(chances, "Component_Chance");
    for (uint32_t i = 0; i < group->chance_count;
         ++i, chance = xml_find_next(chances, chance, "Component_Chance"))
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
    uint32_t color_crc = crc_str_n(color_name, 0, CRC_NO_LIMIT);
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
    ylog_warning(false, ylog_default_channel(), "Could not find the specified color slot '%s'.",
                 shown(color_name));
    return 0;
}

bool read_color_choice(const variant_reading& reading, const xml_element* element, color_choice* choice)
{
    cust_component* component =
        reading.lookup->find_component(child_text(element, "Slot"), child_text(element, "Component"));
    choice->component = image_ref_of(component);
    choice->color_index = color_index_of(component, child_text(element, "Color_Slot"));
    const xml_element* color = xml_find_child(element, "Color");
    const char* pool = child_text(color, "Color_Pool");
    choice->source = pool != nullptr ? COLOR_SOURCE_POOL : COLOR_SOURCE_SET;
    return image_strdup(pool != nullptr ? pool : child_text(color, "Color_Set"), &choice->source_name);
}

bool read_color_chance(const variant_reading& reading, const xml_element* element, color_chance* chance,
                       const char* variant_name)
{
    chance->weight = low8(element, "Weight");
    const xml_element* choices = xml_find_child(element, "Color_Choices");
    uint32_t count = xml_count_children(choices, "Color_Choice");
    if (!count8_fits(reading, count, "Color choice count", variant_name) ||
        !image_alloc_array(count, &chance->choices))
    {
        return false;
    }
    chance->choice_count = static_cast<uint8_t>(count);
    const xml_element* choice = xml_find_child(choices, "Color_Choice");
    for (uint32_t i = 0; i < count; ++i, choice = xml_find_next(choices, choice, "Color_Choice"))
    {
        if (!read_color_choice(reading, choice, &chance->choices[i]))
        {
            return false;
        }
    }
    return true;
}

bool read_color_group(const variant_reading& reading, const xml_element* element, color_group* group,
                      const char* variant_name)
{
    const xml_element* chances = xml_find_child(element, "Color_Chances");
    group->chance_count = xml_count_children(chances, "Color_Chance");
    if (!image_alloc_array(group->chance_count, &group->chances))
    {
        return false;
    }
    const xml_element* chance = xml_find_child(chances, "Color_Chance");
    for (uint32_t i = 0; i < group->chance_count;
         ++i, chance = xml_find_next(chances, chance, "Color_Chance"))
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

bool read_component_groups(const variant_reading& reading, const xml_element* element,
                           vehicle_variant* variant, const char* variant_name)
{
    const xml_element* groups = xml_find_child(element, "Components");
    uint32_t count = xml_count_children(groups, "Component_Group");
    if (!count8_fits(reading, count, "Component group count", variant_name) ||
        !image_alloc_array(count, &variant->component_groups))
    {
        return false;
    }
    variant->component_group_count = static_cast<uint8_t>(count);
    const xml_element* group = xml_find_child(groups, "Component_Group");
    for (uint32_t i = 0; i < count; ++i, group = xml_find_next(groups, group, "Component_Group"))
    {
        if (!read_component_group(reading, group, &variant->component_groups[i], variant_name))
        {
            return false;
        }
    }
    return true;
}

bool read_color_groups(const variant_reading& reading, const xml_element* element, vehicle_variant* variant,
                       const char* variant_name)
{
    const xml_element* groups = xml_find_child(element, "Colors");
    uint32_t count = xml_count_children(groups, "Color_Group");
    if (!count8_fits(reading, count, "Color group count", variant_name) ||
        !image_alloc_array(count, &variant->color_groups))
    {
        return false;
    }
    variant->color_group_count = static_cast<uint8_t>(count);
    const xml_element* group = xml_find_child(groups, "Color_Group");
    for (uint32_t i = 0; i < count; ++i, group = xml_find_next(groups, group, "Color_Group"))
    {
        if (!read_color_group(reading, group, &variant->color_groups[i], variant_name))
        {
            return false;
        }
    }
    return true;
}

bool read_wheel_groups(const variant_reading& reading, const xml_element* element, vehicle_variant* variant,
                       const char* variant_name)
{
    const xml_element* wheels = xml_find_child(element, "Wheels");
    if (wheels == nullptr)
    {
        return true; // wheel_groups stays null
    }
    uint32_t count = xml_count_children(wheels, "Wheel_Group");
    if (!count8_fits(reading, count, "Wheel group count", variant_name) ||
        !image_alloc_array(count, &variant->wheel_groups))
    {
        return false;
    }
    variant->wheel_group_count = static_cast<uint8_t>(count);
    const xml_element* group = xml_find_child(wheels, "Wheel_Group");
    for (uint32_t i = 0; i < count; ++i, group = xml_find_next(wheels, group, "Wheel_Group"))
    {
        wheel_group& wheel = variant->wheel_groups[i];
        wheel.front_width = low8(group, "Front_Width");
        wheel.front_size = low8(group, "Front_Size");
        wheel.rear_width = low8(group, "Rear_Width");
        wheel.rear_size = low8(group, "Rear_Size");
        wheel.weight = low8(group, "Weight");
    }
    return true;
}

// ---- one variant
// ------------------------------------------------------------------------------------

uint32_t variant_type_of(const xml_element* element)
{
    const char* type = child_text(element, "Type");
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

uint8_t variant_flags_of(const xml_element* element)
{
    uint8_t flags = 0;
    if (text_is(child_text(element, "Siren"), "1"))
    {
        flags |= VARIANT_SIREN;
    }
    if (text_is(child_text(element, "Fully_Customizable"), "1"))
    {
        flags |= VARIANT_FULLY_CUSTOMIZABLE;
    }
    if (text_is(child_text(element, "Has_Peg"), "1"))
    {
        flags |= VARIANT_HAS_PEG;
    }
    return flags;
}

bool read_variant(const variant_reading& reading, const xml_element* element, vehicle_variant* variant)
{
    const char* name = child_text(element, "Name");
    if (!image_strdup(name, &variant->name))
    {
        return false;
    }
    variant->name_crc = crc_str_lower(name, 0);
    variant->weight = xml_get_float(xml_find_child(element, "Weight"), 0.0f);
    variant->parking_weight = xml_get_float(xml_find_child(element, "ParkingWeight"), 0.0f);
    variant->type = variant_type_of(element);
    if (!image_strdup(child_text(element, "Bitmap"), &variant->bitmap))
    {
        return false;
    }
    variant->flags = variant_flags_of(element);
    if (!image_strdup(child_text(element, "Display_Name"), &variant->display_name))
    {
        return false;
    }
    uint32_t file_id = xml_get_uint(xml_find_child(element, "File_Id"), 0xFFFFFFFFu);
    variant->file_id = static_cast<uint16_t>(file_id > 0xFFFF ? 0xFFFE : file_id);
    return read_component_groups(reading, element, variant, name) &&
           read_color_groups(reading, element, variant, name) &&
           read_wheel_groups(reading, element, variant, name);
}

} // namespace

void scale_variant_weights(vehicle_variant* variants, uint32_t count)
{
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
    if (sum == 0.0f)
    {
        return;
    }
    double factor = 100.0 / static_cast<double>(sum);
    for (uint32_t i = 0; i < count; ++i)
    {
        variants[i].weight = static_cast<float>(static_cast<double>(variants[i].weight) * factor);
    }
}

bool read_variant_table(const char* file_name, vehicle_customization* root)
{
    ylog_info(false, ylog_default_channel(), "molvar: Crunching variant table %s.", file_name);
    const xml_element* vehicle =
        load_table_entry(table_kind::variants, file_name, "Could not parse variant table %s.\n", "Vehicle",
                         "Could not find a vehicle entry in the table %s.");
    if (vehicle == nullptr)
    {
        return false; // reported by load_table_entry
    }
    const xml_element* variants = xml_find_child(vehicle, "Variants");
    root->variant_count = xml_count_children(variants, "Variant");
    if (!image_alloc_array(root->variant_count, &root->variants))
    {
        return false;
    }
    slot_lookup lookup(root);
    variant_reading reading{file_name, root, &lookup};
    const xml_element* element = xml_find_child(variants, "Variant");
    for (uint32_t i = 0; i < root->variant_count; ++i, element = xml_find_next(variants, element, "Variant"))
    {
        if (!read_variant(reading, element, &root->variants[i]))
        {
            return false;
        }
    }
    if (root->variant_count > 0)
    {
        scale_variant_weights(root->variants.get(), root->variant_count);
    }
    return true;
}
