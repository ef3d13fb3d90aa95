// Index: the VID list; one reader per kind (variant/chassis, texture,
// performance, dirt, grime, license plate, underglow); read_component, which
// picks the kind.
#include "component_reader.h"

#include "base/crc.h"
#include "base/str.h"
#include "color_conversion.h"
#include "name_checksums.h"
#include "name_list.h"
#include "table_text.h"
#include "util/fastxml.h"
#include "util/log.h"

namespace
{

// ---- the VID list
// -------------------------------------------------------------------------------

// A "VID_list" text as values in the data image: the first 127 characters are
// read.
bool read_vid_list(const char* text, uint32_t* count, image_ref<int32_t>* vids)
{
    char copy[VID_LIST_TEXT_MAX + 1];
    str_copy(copy, text, sizeof copy);
    list_field fields[VID_LIST_TEXT_MAX / 2 + 1]; // a field takes at least a character and a comma
    uint32_t found = split_list(copy, fields, sizeof fields / sizeof fields[0]);
    if (!image_alloc_array(found, vids))
    {
        return false; // the pool reported it
    }
    for (uint32_t i = 0; i < found; ++i)
    {
        (*vids)[i] = decimal_value(fields[i]);
    }
    *count = found;
    return true;
}

void raise_slot_vid_count(cust_slot* slot, uint8_t count)
{
    if (count > slot->vid_count)
    {
        slot->vid_count = count;
    }
}

// ---- variant and chassis
// ------------------------------------------------------------------------

// Records each "Required_Element" as a pending reference to the cell that is to
// receive it.
bool read_required_list(const component_reading& reading, const xml_element* list, variant_data* data)
{
    uint32_t count = xml_count_children(list, "Required_Element");
    if (!count_fits(count, 255, "Required component list", reading.file_name) ||
        !image_alloc_array(count, &data->required))
    {
        return false;
    }
    data->required_count = static_cast<uint8_t>(count);
    const xml_element* element = xml_find_child(list, "Required_Element");
    for (uint32_t k = 0; k < count; ++k, element = xml_find_next(list, element, "Required_Element"))
    {
        pending_list& pending = *reading.pending;
        if (!count_fits(pending.count + 1, PENDING_COMPONENTS_MAX, "Required components", reading.file_name))
        {
            return false;
        }
        pending_component_ref& ref = pending.entries[pending.count++];
        const char* slot_name = child_text(element, "Slot");
        const char* component_name = child_text(element, "Component");
        str_copy(ref.slot_name, slot_name != nullptr ? slot_name : "", sizeof ref.slot_name);
        str_copy(ref.component_name, component_name != nullptr ? component_name : "",
                 sizeof ref.component_name);
        ref.target = image_ref_of(&data->required[k]);
    }
    return true;
}

bool read_variant(const component_reading& reading, cust_slot* slot, cust_component* component,
                  const xml_element* element, const xml_element* kind_element)
{
    variant_data& data = component->kind_data.variant;
    component->kind = text_is(slot->name.get(), "chassis") ? VCCT_CHASSIS : VCCT_VARIANT;
    const char* vid_text = child_text(kind_element, "VID_list");
    if (vid_text != nullptr)
    {
        uint32_t count = 0;
        if (!read_vid_list(vid_text, &count, &data.vids))
        {
            return false;
        }
        data.vid_count = static_cast<uint8_t>(count);
        raise_slot_vid_count(slot, data.vid_count);
    }
    if (!read_name_list(child_text(kind_element, "Material_list"), reading.file_name, &data.material_count,
                        &data.materials))
    {
        return false;
    }
    const xml_element* none = xml_find_child(kind_element, "None_Component");
    if (none != nullptr && xml_get_bool(none, false))
    {
        component->flags |= COMPONENT_NONE;
    }
    const xml_element* required = xml_find_child(kind_element, "Required_list");
    if (required != nullptr && !read_required_list(reading, required, &data))
    {
        return false;
    }
    const xml_element* externalized = xml_find_child(kind_element, "Externalized_Name");
    if (externalized != nullptr)
    {
        data.externalized_name_crc = crc_str_lower(xml_get_text(externalized, nullptr), 0);
        const char* icon = child_text(element, "Icon_name");
        data.icon_crc = (icon == nullptr || text_is(icon, "ui_menu_none")) ? 0 : crc_str_lower(icon, 0);
    }
    return true;
}

// ---- texture
// --------------------------------------------------------------------------------------

uint8_t clamped_channel(const xml_element* color, const char* name)
{
    uint32_t value = xml_get_uint(xml_find_child(color, name), 0);
    return static_cast<uint8_t>(value >= 255 ? 255 : value);
}

bool read_texture(const component_reading& reading, cust_component* component,
                  const xml_element* kind_element)
{
    texture_data& data = component->kind_data.texture;
    component->kind = VCCT_TEXTURE;
    if (!read_name_list(child_text(kind_element, "Material_list"), reading.file_name, &data.material_count,
                        &data.materials))
    {
        return false;
    }
    data.texture_variable_crc = crc_str_lower(child_text(kind_element, "Texture_var_name"), 0);
    const char* bitmap = child_text(kind_element, "Texture_bmp_name");
    if (!image_strdup(bitmap != nullptr ? bitmap : "Dcl_Blank.tga", &data.texture_bitmap))
    {
        return false;
    }
    data.distance_field = text_is(child_text(kind_element, "Distance_Field"), "yes") ? 1 : 0;
    data.null_component = text_is(child_text(kind_element, "Null_Component"), "yes") ? 1 : 0;
    data.shader_constant_crc = crc_str_lower(child_text(kind_element, "Color_Shader_Constant_Name"), 0);
    data.color[0] = data.color[1] = data.color[2] = 1.0f;
    const xml_element* color = xml_find_child(kind_element, "Color");
    if (color != nullptr)
    {
        float linear[4];
        color_to_linear(clamped_channel(color, "Red"), clamped_channel(color, "Green"),
                        clamped_channel(color, "Blue"), 255, linear);
        data.color[0] = linear[0];
        data.color[1] = linear[1];
        data.color[2] = linear[2];
    }
    data.color[3] = xml_get_float(xml_find_child(kind_element, "Color_Opacity"), 1.0f);
    return true;
}

// ---- performance, dirt, grime
// ----------------------------------------------------------------------

void read_performance(cust_component* component, const xml_element* kind_element)
{
    performance_data& data = component->kind_data.performance;
    component->kind = VCCT_PERFORMANCE;
    const xml_element* flags = xml_find_child(kind_element, "Performance_flags");
    data.gives_nos = has_flag(flags, "Gives NOS") ? 1 : 0;
    data.hydraulics = has_flag(flags, "Hydraulics") ? 1 : 0;
    data.torque = has_flag(flags, "Torque") ? 1 : 0;
    data.tire_durability = has_flag(flags, "Tire Durability") ? 1 : 0;
    data.reinforced_frame = has_flag(flags, "Reinforced Frame") ? 1 : 0;
    data.reinforced_bumper = has_flag(flags, "Reinforced Bumper") ? 1 : 0;
    data.adjustable_suspension = has_flag(flags, "Adjustable Suspension") ? 1 : 0;
    data.kneecappers = has_flag(flags, "Kneecappers") ? 1 : 0;
}

bool read_dirt(const component_reading& reading, cust_component* component, const xml_element* kind_element)
{
    dirt_data& data = component->kind_data.dirt;
    component->kind = VCCT_DIRT;
    return image_strdup(child_text(kind_element, "Dirt_Map"), &data.dirt_map) &&
           read_name_list(child_text(kind_element, "Material_list"), reading.file_name, &data.material_count,
                          &data.materials);
}

bool read_grime(const component_reading& reading, cust_component* component, const xml_element* kind_element)
{
    grime_data& data = component->kind_data.grime;
    component->kind = VCCT_GRIME;
    return image_strdup(child_text(kind_element, "Externalized_Grime_Amount"), &data.grime_amount_name) &&
           image_strdup(child_text(kind_element, "Grime_Map"), &data.grime_map) &&
           read_name_list(child_text(kind_element, "Material_list"), reading.file_name, &data.material_count,
                          &data.materials);
}

// ---- license plate, underglow
// ---------------------------------------------------------------------

// An absent or empty text is stored as no string at all.
bool copy_non_empty(const char* text, image_ref<char>* out)
{
    return image_strdup((text != nullptr && text[0] != '\0') ? text : nullptr, out);
}

float font_channel(const xml_element* kind_element, const char* name)
{
    return static_cast<float>(static_cast<double>(xml_get_float(xml_find_child(kind_element, name), 0.0f)) /
                              255.0);
}

bool read_license_plate(cust_slot* slot, cust_component* component, const xml_element* kind_element)
{
    license_plate_data& data = component->kind_data.license_plate;
    component->kind = VCCT_LICENSE_PLATE;
    if (!copy_non_empty(child_text(kind_element, "License_Text"), &data.license_text) ||
        !copy_non_empty(child_text(kind_element, "Background_Image"), &data.background_image))
    {
        return false;
    }
    data.font_scale = xml_get_float(xml_find_child(kind_element, "Font_Scale"), 0.0f);
    data.font_color[0] = font_channel(kind_element, "Font_Red");
    data.font_color[1] = font_channel(kind_element, "Font_Green");
    data.font_color[2] = font_channel(kind_element, "Font_Blue");
    const char* vid_text = child_text(kind_element, "VID_list");
    if (vid_text != nullptr)
    {
        if (!read_vid_list(vid_text, &data.vid_count, &data.vids))
        {
            return false;
        }
        raise_slot_vid_count(slot, static_cast<uint8_t>(data.vid_count & 0xFF));
    }
    return true;
}

void read_underglow(cust_component* component, const xml_element* kind_element)
{
    underglow_data& data = component->kind_data.underglow;
    component->kind = VCCT_UNDERGLOW;
    const xml_element* color = xml_find_child(kind_element, "Color");
    data.red = static_cast<uint8_t>(xml_get_int(xml_find_child(color, "Red"), 0) & 0xFF);
    data.green = static_cast<uint8_t>(xml_get_int(xml_find_child(color, "Green"), 0) & 0xFF);
    data.blue = static_cast<uint8_t>(xml_get_int(xml_find_child(color, "Blue"), 0) & 0xFF);
}

} // namespace

bool has_flag(const xml_element* element, const char* name)
{
    if (element == nullptr)
    {
        return false;
    }
    for (const xml_element* flag = xml_find_child(element, "Flag"); flag != nullptr;
         flag = xml_find_next(element, flag, "Flag"))
    {
        if (text_is(xml_get_text(flag, nullptr), name))
        {
            return true;
        }
    }
    return false;
}

bool read_component(const component_reading& reading, cust_slot* slot, cust_component* component,
                    const xml_element* element)
{
    const char* name = child_text(element, "Name");
    component->name_crc = name_checksum(name);
    if (!image_strdup(child_text(element, "DisplayName"), &component->display_name))
    {
        return false;
    }
    component->price = xml_get_int(xml_find_child(element, "Price"), 0);
    component->flags = 0;
    if (text_is(child_text(element, "Buyable"), "yes"))
    {
        component->flags |= COMPONENT_BUYABLE;
    }
    if (text_is(child_text(element, "No_Backseat_Passengers"), "yes"))
    {
        component->flags |= COMPONENT_NO_BACKSEAT_PASSENGERS;
    }
    component->owner_slot = image_ref_of(slot);

    const xml_element* properties = xml_find_child(element, "Properties");
    const xml_element* kind = nullptr;
    if ((kind = xml_find_child(properties, "Variant_component")) != nullptr)
    {
        return read_variant(reading, slot, component, element, kind);
    }
    if ((kind = xml_find_child(properties, "Texture_component")) != nullptr)
    {
        return read_texture(reading, component, kind);
    }
    if ((kind = xml_find_child(properties, "Performance_component")) != nullptr)
    {
        read_performance(component, kind);
        return true;
    }
    if ((kind = xml_find_child(properties, "Dirt_component")) != nullptr)
    {
        return read_dirt(reading, component, kind);
    }
    if ((kind = xml_find_child(properties, "Grime_component")) != nullptr)
    {
        return read_grime(reading, component, kind);
    }
    if ((kind = xml_find_child(properties, "License_plate")) != nullptr)
    {
        return read_license_plate(slot, component, kind);
    }
    if ((kind = xml_find_child(properties, "Underglow")) != nullptr)
    {
        read_underglow(component, kind);
        return true;
    }
    ylog_error(false, ylog_default_channel(), "Failed to get the type for component \"%s\"!", shown(name));
    return false;
}
