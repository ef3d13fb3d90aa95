// Index: the VID list; one reader per kind (variant/chassis, texture,
// performance, dirt, grime, license plate, underglow); read_component, which
// picks the kind.
#include "component_reader.h"

#include "base/crc.h"
#include "base/str.h"
#include "color_conversion.h"
#include "element_frame.h"
#include "name_checksums.h"
#include "name_list.h"
#include "table_format.h"
#include "table_text.h"
#include "util/fastxml.h"
#include "util/log.h"

#include <iterator>

namespace
{

// ---- the fields read of each element
// -----------------------------------------------------------------

enum : size_t
{
    // The enumerators index the name list in component_fields below, so both must keep the same
    // order: COMPONENT_PRICE is 2 because "Price" is the third name. Inserting a name in only one
    // of the two makes every later field read its neighbour's element. The other index enums pair
    // with their lists in the same way.
    COMPONENT_NAME,
    COMPONENT_DISPLAY_NAME,
    COMPONENT_PRICE,
    COMPONENT_BUYABLE_TEXT,
    COMPONENT_NO_BACKSEAT,
    COMPONENT_PROPERTIES,
    COMPONENT_ICON,
};

const element_fields& component_fields()
{
    // A function-local static is built on the first call, and the descriptions below name their
    // parent by calling its function. A parent is therefore complete before its child is built,
    // whichever is asked for first. This one is the root and spells out the whole element path;
    // the others add one element name to their parent.
    static const element_fields fields(
        table_kind::customization,
        {"Table", "Custom_vehicle_properties", "Component_Slots", "Slot", "Components", "Component"},
        {"Name", "DisplayName", "Price", "Buyable", "No_Backseat_Passengers", "Properties", "Icon_name"});
    return fields;
}

// The kinds in the order they are tried: the first present decides.
enum : size_t
{
    // The order is a priority as well as an index: a component with both "Dirt_component" and
    // "Texture_component" is read as a texture, wherever the two stand in the file.
    KIND_VARIANT,
    KIND_TEXTURE,
    KIND_PERFORMANCE,
    KIND_DIRT,
    KIND_GRIME,
    KIND_LICENSE_PLATE,
    KIND_UNDERGLOW,
    // Not a field: the number of kinds, and also the value the search in read_component ends on
    // when none is present.
    KINDS,
};

const element_fields& properties_fields()
{
    static const element_fields fields(component_fields(), "Properties",
                                       {"Variant_component", "Texture_component", "Performance_component",
                                        "Dirt_component", "Grime_component", "License_plate", "Underglow"});
    return fields;
}

enum : size_t
{
    VARIANT_VIDS,
    VARIANT_MATERIALS,
    VARIANT_NONE,
    VARIANT_REQUIRED,
    VARIANT_EXTERNALIZED_NAME,
};

const element_fields& variant_fields()
{
    static const element_fields fields(
        properties_fields(), "Variant_component",
        {"VID_list", "Material_list", "None_Component", "Required_list", "Externalized_Name"});
    return fields;
}

// Used for "Required_Element" and for "Flag", each the only name in its description, hence index
// 0.
constexpr size_t LIST_ITEMS = 0; // the one field of a list element

const element_fields& required_list_fields()
{
    static const element_fields fields(variant_fields(), "Required_list", {"Required_Element"});
    return fields;
}

enum : size_t
{
    REQUIRED_SLOT,
    REQUIRED_COMPONENT,
};

// The "Slot" and "Component" here are children of a "Required_Element" and hold names. They are
// described apart from the "Slot" and "Component" elements on the path in component_fields, which
// contain the records themselves.
const element_fields& required_fields()
{
    static const element_fields fields(required_list_fields(), "Required_Element", {"Slot", "Component"});
    return fields;
}

enum : size_t
{
    TEXTURE_MATERIALS,
    TEXTURE_VARIABLE,
    TEXTURE_BITMAP,
    TEXTURE_DISTANCE_FIELD,
    TEXTURE_NULL_COMPONENT,
    TEXTURE_SHADER_CONSTANT,
    TEXTURE_COLOR,
    TEXTURE_OPACITY,
};

const element_fields& texture_fields()
{
    static const element_fields fields(properties_fields(), "Texture_component",
                                       {"Material_list", "Texture_var_name", "Texture_bmp_name",
                                        "Distance_Field", "Null_Component", "Color_Shader_Constant_Name",
                                        "Color", "Color_Opacity"});
    return fields;
}

// Shared by the texture and underglow colours, whose descriptions both list Red, Green, Blue in
// this order.
enum : size_t
{
    RED,
    GREEN,
    BLUE,
};

const element_fields& texture_color_fields()
{
    static const element_fields fields(texture_fields(), "Color", {"Red", "Green", "Blue"});
    return fields;
}

const element_fields& performance_fields()
{
    static const element_fields fields(properties_fields(), "Performance_component", {"Performance_flags"});
    return fields;
}

const element_fields& performance_flag_fields()
{
    static const element_fields fields(performance_fields(), "Performance_flags", {"Flag"});
    return fields;
}

enum : size_t
{
    DIRT_MAP,
    DIRT_MATERIALS,
};

const element_fields& dirt_fields()
{
    static const element_fields fields(properties_fields(), "Dirt_component", {"Dirt_Map", "Material_list"});
    return fields;
}

enum : size_t
{
    GRIME_AMOUNT,
    GRIME_MAP,
    GRIME_MATERIALS,
};

const element_fields& grime_fields()
{
    static const element_fields fields(properties_fields(), "Grime_component",
                                       {"Externalized_Grime_Amount", "Grime_Map", "Material_list"});
    return fields;
}

enum : size_t
{
    PLATE_TEXT,
    PLATE_BACKGROUND,
    PLATE_FONT_SCALE,
    PLATE_FONT_RED,
    PLATE_FONT_GREEN,
    PLATE_FONT_BLUE,
    PLATE_VIDS,
};

const element_fields& license_plate_fields()
{
    static const element_fields fields(properties_fields(), "License_plate",
                                       {"License_Text", "Background_Image", "Font_Scale", "Font_Red",
                                        "Font_Green", "Font_Blue", "VID_list"});
    return fields;
}

// "Color" is the only field, so read_underglow asks for index 0.
const element_fields& underglow_fields()
{
    static const element_fields fields(properties_fields(), "Underglow", {"Color"});
    return fields;
}

const element_fields& underglow_color_fields()
{
    static const element_fields fields(underglow_fields(), "Color", {"Red", "Green", "Blue"});
    return fields;
}

// ---- the VID list
// -------------------------------------------------------------------------------

// A "VID_list" text as values in the data image: the first 127 characters are
// read.
bool read_vid_list(const char* text, uint32_t* count, image_ref<int32_t>* vids)
{
    // One-digit entries are the densest case: n of them need 2n - 1 characters with their commas,
    // so 127 characters hold at most 64. That also keeps the count within the uint8_t that
    // read_variant stores it in.
    list_field fields[VID_LIST_TEXT_MAX / 2 + 1]; // a field takes at least a character and a comma
    uint32_t found = split_list(text, fields, sizeof fields / sizeof fields[0], VID_LIST_TEXT_MAX);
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

// Keeps the largest count seen among the slot's components: after components with 3, 2 and 5 VIDs
// the slot holds 5. It never lowers the value, so the order of the components does not matter.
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
bool read_required_list(const component_reading& reading, const xml_element* element, variant_data* data)
{
    element_frame list(required_list_fields(), *reading.children, element);
    uint32_t count = list.count(LIST_ITEMS);
    // The limit of 255 is what the uint8_t required_count can hold. The check comes before the
    // allocation, so an overlong list takes no space in the image.
    if (!count_fits(count, 255, "Required component list", reading.file_name) ||
        !image_alloc_array(count, &data->required))
    {
        return false;
    }
    data->required_count = static_cast<uint8_t>(count);
    const xml_element* required = list.first(LIST_ITEMS);
    for (uint32_t k = 0; k < count; ++k, required = list.next(required, LIST_ITEMS))
    {
        // The pending list is shared by the whole table, so its limit counts the required
        // components of all components read so far, not just this list. With 64 entries in it,
        // count + 1 is 65 and the read fails before an entry past the end is touched.
        pending_list& pending = *reading.pending;
        if (!count_fits(pending.count + 1, PENDING_COMPONENTS_MAX, "Required components", reading.file_name))
        {
            return false;
        }
        pending_component_ref& ref = pending.entries[pending.count++];
        element_frame fields(required_fields(), *reading.children, required);
        const char* slot_name = fields.text(REQUIRED_SLOT);
        const char* component_name = fields.text(REQUIRED_COMPONENT);
        // The names are copied into the entry, and an absent child becomes an empty string, so the
        // entry's text fields are always set.
        str_copy(ref.slot_name, slot_name != nullptr ? slot_name : "", sizeof ref.slot_name);
        str_copy(ref.component_name, component_name != nullptr ? component_name : "",
                 sizeof ref.component_name);
        // The target is the address of this cell in the required array, which is why the array is
        // allocated before the loop. The cell itself is not filled here.
        ref.target = image_ref_of(&data->required[k]);
    }
    return true;
}

bool read_variant(const component_reading& reading, cust_slot* slot, cust_component* component,
                  const element_frame& element, const xml_element* kind_element)
{
    variant_data& data = component->kind_data.variant;
    // Chassis and variant components share one element and one record layout; only the slot's name
    // tells them apart. The slot's name must therefore be set before its components are read.
    component->kind = text_is(slot->name.get(), "chassis") ? VCCT_CHASSIS : VCCT_VARIANT;
    element_frame fields(variant_fields(), *reading.children, kind_element);
    const char* vid_text = fields.text(VARIANT_VIDS);
    // Without a "VID_list" the record keeps the zero count it was handed in with, and the slot's
    // count is not touched.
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
    if (!read_name_list(fields.text(VARIANT_MATERIALS), reading.file_name, &data.material_count,
                        &data.materials))
    {
        return false;
    }
    const xml_element* none = fields.first(VARIANT_NONE);
    if (none != nullptr && xml_get_bool(none, false))
    {
        // Added with |= to the buyable and backseat bits. read_component clears and sets the flags
        // before it calls this function; clearing them afterwards would lose this bit.
        component->flags |= COMPONENT_NONE;
    }
    const xml_element* required = fields.first(VARIANT_REQUIRED);
    if (required != nullptr && !read_required_list(reading, required, &data))
    {
        return false;
    }
    const xml_element* externalized = fields.first(VARIANT_EXTERNALIZED_NAME);
    if (externalized != nullptr)
    {
        data.externalized_name_crc = crc_str_lower(xml_get_text(externalized, nullptr), 0);
        // The icon name belongs to the "Component" element, not to "Variant_component", hence the
        // outer frame. It is looked at only when there is an externalized name; otherwise both
        // checksums stay zero. "ui_menu_none" counts as no icon and also gives 0.
        const char* icon = element.text(COMPONENT_ICON);
        data.icon_crc = (icon == nullptr || text_is(icon, "ui_menu_none")) ? 0 : crc_str_lower(icon, 0);
    }
    return true;
}

// ---- texture
// --------------------------------------------------------------------------------------

uint8_t clamped_channel(const element_frame& color, size_t channel)
{
    // Read as unsigned and capped, so 300 becomes 255 instead of wrapping to 44. A channel with no
    // value counts as 0.
    uint32_t value = xml_get_uint(color.first(channel), 0);
    return static_cast<uint8_t>(value >= 255 ? 255 : value);
}

bool read_texture(const component_reading& reading, cust_component* component,
                  const xml_element* kind_element)
{
    texture_data& data = component->kind_data.texture;
    component->kind = VCCT_TEXTURE;
    element_frame fields(texture_fields(), *reading.children, kind_element);
    if (!read_name_list(fields.text(TEXTURE_MATERIALS), reading.file_name, &data.material_count,
                        &data.materials))
    {
        return false;
    }
    data.texture_variable_crc = crc_str_lower(fields.text(TEXTURE_VARIABLE), 0);
    const char* bitmap = fields.text(TEXTURE_BITMAP);
    // A texture component always gets a bitmap name: without "Texture_bmp_name" it is the blank
    // decal's.
    if (!image_strdup(bitmap != nullptr ? bitmap : "Dcl_Blank.tga", &data.texture_bitmap))
    {
        return false;
    }
    data.distance_field = text_is(fields.text(TEXTURE_DISTANCE_FIELD), "yes") ? 1 : 0;
    data.null_component = text_is(fields.text(TEXTURE_NULL_COMPONENT), "yes") ? 1 : 0;
    data.shader_constant_crc = crc_str_lower(fields.text(TEXTURE_SHADER_CONSTANT), 0);
    // White applies when there is no "Color" element. Once there is one, all three values are
    // replaced, and a channel missing from it counts as 0, not as full.
    data.color[0] = data.color[1] = data.color[2] = 1.0f;
    const xml_element* color_element = fields.first(TEXTURE_COLOR);
    if (color_element != nullptr)
    {
        element_frame color(texture_color_fields(), *reading.children, color_element);
        float linear[4];
        // The fourth input is fixed at 255 and the fourth output is dropped: opacity does not come
        // from the colour but from "Color_Opacity", which is stored below without conversion and
        // defaults to 1.
        color_to_linear(clamped_channel(color, RED), clamped_channel(color, GREEN),
                        clamped_channel(color, BLUE), 255, linear);
        data.color[0] = linear[0];
        data.color[1] = linear[1];
        data.color[2] = linear[2];
    }
    data.color[3] = xml_get_float(fields.first(TEXTURE_OPACITY), 1.0f);
    return true;
}

// ---- performance, dirt, grime
// ----------------------------------------------------------------------

// The words a "Flag" may name, in the order of their fields: the table description's own list.
const char* const* performance_flag_words()
{
    // The lookup runs once and its result is used without a check, so the table description must
    // keep a "Flag" element with choices under "Performance_flags". The list ends with a null
    // pointer, which performance_flags_of relies on.
    static const char* const* const words =
        find_table_element(table_kind::customization, "Performance_flags", "Flag")->choices;
    return words;
}

// The flags the "Flag" children name, one bit each in the order of their words: one pass over the
// children, as has_flag would answer for each name.
uint32_t performance_flags_of(const component_reading& reading, const xml_element* element)
{
    element_frame flags(performance_flag_fields(), *reading.children, element);
    const char* const* words = performance_flag_words();
    uint32_t found = 0;
    for (const xml_element* flag = flags.first(LIST_ITEMS); flag != nullptr;
         flag = flags.next(flag, LIST_ITEMS))
    {
        for (size_t i = 0; words[i] != nullptr; ++i)
        {
            // A word that matches nothing adds no bit, and a repeated one sets the same bit again.
            // Flags naming the second and fourth words give 2 | 8 = 10. The result has 32 bits, so
            // the list of words must not grow beyond that.
            found |= text_is(flag->text, words[i]) ? uint32_t{1} << i : 0;
        }
    }
    return found;
}

void read_performance(const component_reading& reading, cust_component* component,
                      const xml_element* kind_element)
{
    performance_data& data = component->kind_data.performance;
    component->kind = VCCT_PERFORMANCE;
    element_frame fields(performance_fields(), *reading.children, kind_element);
    uint32_t flags = performance_flags_of(reading, fields.first(0));
    // Shifts the wanted bit down to the lowest place and masks the rest: with flags 10, bit(1) is
    // 10 >> 1 & 1 = 1 and bit(2) is 0.
    auto bit = [flags](size_t i) { return static_cast<uint8_t>(flags >> i & 1); };
    // The numbers are positions in the table description's list of choices. Reordering that list,
    // or inserting a word before its end, changes which field a word sets unless these lines
    // change with it.
    data.gives_nos = bit(0);
    data.hydraulics = bit(1);
    data.torque = bit(2);
    data.tire_durability = bit(3);
    data.reinforced_frame = bit(4);
    data.reinforced_bumper = bit(5);
    data.adjustable_suspension = bit(6);
    data.kneecappers = bit(7);
}

bool read_dirt(const component_reading& reading, cust_component* component, const xml_element* kind_element)
{
    dirt_data& data = component->kind_data.dirt;
    component->kind = VCCT_DIRT;
    element_frame fields(dirt_fields(), *reading.children, kind_element);
    // Evaluated left to right and stopped at the first failure, so the material list is not read
    // once the map's name could not be stored.
    return image_strdup(fields.text(DIRT_MAP), &data.dirt_map) &&
           read_name_list(fields.text(DIRT_MATERIALS), reading.file_name, &data.material_count,
                          &data.materials);
}

bool read_grime(const component_reading& reading, cust_component* component, const xml_element* kind_element)
{
    grime_data& data = component->kind_data.grime;
    component->kind = VCCT_GRIME;
    element_frame fields(grime_fields(), *reading.children, kind_element);
    return image_strdup(fields.text(GRIME_AMOUNT), &data.grime_amount_name) &&
           image_strdup(fields.text(GRIME_MAP), &data.grime_map) &&
           read_name_list(fields.text(GRIME_MATERIALS), reading.file_name, &data.material_count,
                          &data.materials);
}

// ---- license plate, underglow
// ---------------------------------------------------------------------

// An absent or empty text is stored as no string at all.
bool copy_non_empty(const char* text, image_ref<char>* out)
{
    return image_strdup((text != nullptr && text[0] != '\0') ? text : nullptr, out);
}

float font_channel(const element_frame& fields, size_t channel)
{
    // A plain scale from 0..255 to 0..1, so 51 gives 0.2. Unlike the texture colour it is neither
    // clamped nor converted to linear, and fractional input is kept. The division is done in
    // double and rounded to float once.
    return static_cast<float>(static_cast<double>(xml_get_float(fields.first(channel), 0.0f)) / 255.0);
}

bool read_license_plate(const component_reading& reading, cust_slot* slot, cust_component* component,
                        const xml_element* kind_element)
{
    license_plate_data& data = component->kind_data.license_plate;
    component->kind = VCCT_LICENSE_PLATE;
    element_frame fields(license_plate_fields(), *reading.children, kind_element);
    if (!copy_non_empty(fields.text(PLATE_TEXT), &data.license_text) ||
        !copy_non_empty(fields.text(PLATE_BACKGROUND), &data.background_image))
    {
        return false;
    }
    data.font_scale = xml_get_float(fields.first(PLATE_FONT_SCALE), 0.0f);
    data.font_color[0] = font_channel(fields, PLATE_FONT_RED);
    data.font_color[1] = font_channel(fields, PLATE_FONT_GREEN);
    data.font_color[2] = font_channel(fields, PLATE_FONT_BLUE);
    const char* vid_text = fields.text(PLATE_VIDS);
    if (vid_text != nullptr)
    {
        // The plate's own count is wider than a byte and is filled directly; only the slot's count
        // needs narrowing.
        if (!read_vid_list(vid_text, &data.vid_count, &data.vids))
        {
            return false;
        }
        raise_slot_vid_count(slot, static_cast<uint8_t>(data.vid_count & 0xFF));
    }
    return true;
}

void read_underglow(const component_reading& reading, cust_component* component,
                    const xml_element* kind_element)
{
    underglow_data& data = component->kind_data.underglow;
    component->kind = VCCT_UNDERGLOW;
    element_frame fields(underglow_fields(), *reading.children, kind_element);
    element_frame color(underglow_color_fields(), *reading.children, fields.first(0));
    // Keeps the low eight bits of a signed value, where the texture channels are clamped: 300 is
    // stored as 44 and -1 as 255. The bytes are stored as they are, with no conversion to linear.
    data.red = static_cast<uint8_t>(xml_get_int(color.first(RED), 0) & 0xFF);
    data.green = static_cast<uint8_t>(xml_get_int(color.first(GREEN), 0) & 0xFF);
    data.blue = static_cast<uint8_t>(xml_get_int(color.first(BLUE), 0) & 0xFF);
}

} // namespace

bool has_flag(const xml_element* element, const char* name)
{
    if (element == nullptr)
    {
        return false;
    }
    // Looks the children up by name in the element itself, so it needs no component_reading, and
    // stops at the first match. Each call walks the list again, which is why performance_flags_of
    // makes a single pass for all its words.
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
    element_frame fields(component_fields(), *reading.children, element);
    const char* name = fields.text(COMPONENT_NAME);
    component->name_crc = name_checksum(name);
    if (!image_strdup(fields.text(COMPONENT_DISPLAY_NAME), &component->display_name))
    {
        return false;
    }
    component->price = xml_get_int(fields.first(COMPONENT_PRICE), 0);
    // Must come before the kind is read, because read_variant adds COMPONENT_NONE to these flags.
    component->flags = 0;
    if (text_is(fields.text(COMPONENT_BUYABLE_TEXT), "yes"))
    {
        component->flags |= COMPONENT_BUYABLE;
    }
    if (text_is(fields.text(COMPONENT_NO_BACKSEAT), "yes"))
    {
        component->flags |= COMPONENT_NO_BACKSEAT_PASSENGERS;
    }
    component->owner_slot = image_ref_of(slot);

    // The kind elements are children of "Properties", not of the component, so they need a frame
    // of their own.
    element_frame kinds(properties_fields(), *reading.children, fields.first(COMPONENT_PROPERTIES));
    size_t chosen = 0;
    // Stops at the first kind present in enum order. With only "Grime_component" there, indices 0
    // to 3 are null and chosen ends at 4, KIND_GRIME. The bound is tested first, so KINDS itself
    // is never used as a field index.
    while (chosen < KINDS && kinds.first(chosen) == nullptr)
    {
        ++chosen;
    }
    const xml_element* kind = chosen < KINDS ? kinds.first(chosen) : nullptr;
    switch (chosen)
    {
    case KIND_VARIANT:
        return read_variant(reading, slot, component, fields, kind);
    case KIND_TEXTURE:
        return read_texture(reading, component, kind);
    case KIND_PERFORMANCE:
        // The performance and underglow readers allocate nothing in the image and have no list to
        // overflow, so they return nothing and the answer is true.
        read_performance(reading, component, kind);
        return true;
    case KIND_DIRT:
        return read_dirt(reading, component, kind);
    case KIND_GRIME:
        return read_grime(reading, component, kind);
    case KIND_LICENSE_PLATE:
        return read_license_plate(reading, slot, component, kind);
    case KIND_UNDERGLOW:
        read_underglow(reading, component, kind);
        return true;
    // Reached only with chosen equal to KINDS. The name, price, flags and owner are already set by
    // then, but the kind is not.
    default:
        break;
    }
    ylog_error(false, ylog_default_channel(), "Failed to get the type for component \"%s\"!", shown(name));
    return false;
}
