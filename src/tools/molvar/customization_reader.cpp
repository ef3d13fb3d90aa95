// Index: clean components; component slots; pending references; color slots
// (components, color entries, borrowed colors); externalized lists;
// read_customization_table.
#include "customization_reader.h"

#include "base/crc.h"
#include "base/str.h"
#include "component_reader.h"
#include "find_component.h"
#include "memory/y_allocator.h"
#include "name_checksums.h"
#include "name_list.h"
#include "table_text.h"
#include "util/fastxml.h"
#include "util/log.h"

namespace
{

constexpr uint32_t SLOTS_MAX = 256; // the reader counts slots in 8 bits
constexpr uint32_t COUNT8_MAX = 255;

struct table_reading
{
    const char* file_name = nullptr;
    vehicle_customization* root = nullptr;
    uint32_t slot_index = 0;
    // crc_str_lower of the name of every slot read so far: borrowed colors are looked up by it,
    // and a slot's name does not change once it is read.
    uint32_t slot_crc[SLOTS_MAX] = {};
    pending_list pending;
};

// Checks an 8-bit count, naming what it counts and the element it belongs to.
bool count8_fits(uint32_t count, const char* what, const char* owner, const table_reading& reading)
{
    char described[160];
    str_format(described, sizeof described, "%s '%s'", what, shown(owner));
    return count_fits(count, COUNT8_MAX, described, reading.file_name);
}

// ---- clean components
// ----------------------------------------------------------------------------

// A clean element's "Material_List" through the number list: no length limit on
// the text, at most 128 names.
bool read_clean_materials(const table_reading& reading, const char* text, clean_component* clean)
{
    list_field fields[NUMBER_LIST_MAX];
    uint32_t count = split_list(text, fields, NUMBER_LIST_MAX);
    if (!count_fits(count, NUMBER_LIST_MAX, "Clean component material list", reading.file_name) ||
        !image_alloc_array(count, &clean->materials))
    {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        clean->materials[i] = trimmed_name_crc(fields[i]);
    }
    clean->material_count = count;
    return true;
}

bool read_clean_components(const table_reading& reading, const xml_element* properties)
{
    vehicle_customization* root = reading.root;
    const xml_element* list = xml_find_child(properties, "Clean_Components");
    root->clean_count = xml_count_children(list, "Clean_Element");
    if (root->clean_count == 0)
    {
        return true; // clean_components stays null
    }
    if (!image_alloc_array(root->clean_count, &root->clean_components))
    {
        return false;
    }
    const xml_element* element = xml_find_child(list, "Clean_Element");
    for (uint32_t k = 0; k < root->clean_count; ++k, element = xml_find_next(list, element, "Clean_Element"))
    {
        clean_component* clean = &root->clean_components[k];
        const char* materials = child_text(element, "Material_List");
        if (materials != nullptr && !read_clean_materials(reading, materials, clean))
        {
            return false;
        }
        clean->texture_variable_crc = crc_str_lower(child_text(element, "Texture_Variable_Name"), 0);
        if (!image_strdup(child_text(element, "Texture_Image_Name"), &clean->texture_image_name))
        {
            return false;
        }
    }
    return true;
}

// ---- slots
// -----------------------------------------------------------------------------------------

// The fields both kinds of slot read first: name, camera information, the
// component array.
bool read_slot_head(table_reading& reading, const xml_element* element, cust_slot* slot)
{
    const char* name = child_text(element, "Name");
    reading.slot_crc[reading.slot_index] = name_checksum(name);
    const char* camera = child_text(element, "Camera_Info");
    if (text_is(camera, "(none selected)"))
    {
        camera = nullptr;
    }
    if (!image_strdup(name, &slot->name) || !image_strdup(camera, &slot->camera_info))
    {
        return false;
    }
    return true;
}

bool allocate_components(const table_reading& reading, const xml_element* element, cust_slot* slot,
                         const xml_element** components)
{
    *components = xml_find_child(element, "Components");
    uint32_t count = xml_count_children(*components, "Component");
    if (!count8_fits(count, "Component count of slot", slot->name.get(), reading) ||
        !image_alloc_array(count, &slot->components))
    {
        return false;
    }
    slot->component_count = static_cast<uint8_t>(count);
    return true;
}

bool read_component_slot(table_reading& reading, const xml_element* element, cust_slot* slot)
{
    slot->vid_count = 1;
    if (!read_slot_head(reading, element, slot))
    {
        return false;
    }
    slot->demo_derby = xml_get_bool(xml_find_child(element, "Demo_Derby_Component"), false) ? 1 : 0;
    const xml_element* components = nullptr;
    if (!allocate_components(reading, element, slot, &components))
    {
        return false;
    }
    component_reading component_context{reading.file_name, &reading.pending};
    const xml_element* component = xml_find_child(components, "Component");
    for (uint32_t j = 0; j < slot->component_count;
         ++j, component = xml_find_next(components, component, "Component"))
    {
        if (!read_component(component_context, slot, &slot->components[j], component))
        {
            return false;
        }
    }
    return true;
}

void resolve_pending(const table_reading& reading)
{
    slot_lookup lookup(reading.root); // the component slots are read, the color slots not yet
    for (uint32_t i = 0; i < reading.pending.count; ++i)
    {
        const pending_component_ref& ref = reading.pending.entries[i];
        *ref.target.get() = image_ref_of(lookup.find_component(ref.slot_name, ref.component_name));
    }
}

// ---- color slots
// ---------------------------------------------------------------------------------------

// Finds the color named color_name (case-sensitive) of a color component in a
// slot named slot_name (any case) among the slots read before the current one.
void find_borrowed_color(const table_reading& reading, const char* slot_name, const char* color_name,
                         image_ref<cust_component>* component_cell, image_ref<color_entry>* color_cell)
{
    uint32_t slot_crc = crc_str_lower(slot_name, 0);
    uint32_t color_crc = crc_str_n(color_name, 0, CRC_NO_LIMIT);
    const cust_slot* slots = reading.root->slots.get();
    for (uint32_t s = 0; s < reading.slot_index; ++s)
    {
        if (reading.slot_crc[s] != slot_crc)
        {
            continue;
        }
        for (uint32_t c = 0; c < slots[s].component_count; ++c)
        {
            cust_component* component = &slots[s].components[c];
            if (component->kind != VCCT_COLOR)
            {
                continue; // only color components have colors
            }
            const color_data& colors = component->kind_data.color;
            for (uint32_t n = 0; n < colors.color_count; ++n)
            {
                if (colors.colors[n].name_crc == color_crc)
                {
                    *component_cell = image_ref_of(component);
                    *color_cell = image_ref_of(&colors.colors[n]);
                    return;
                }
            }
        }
    }
    ylog_error(false, ylog_default_channel(),
               "Could not find the borrowed color component with slot=%s and "
               "component=%s",
               shown(slot_name), shown(color_name));
}

bool read_borrowed_colors(const table_reading& reading, const xml_element* entry, color_entry* color)
{
    const xml_element* grid = xml_find_child(entry, "Color_Components_Grid");
    color->borrowed_count = xml_count_children(grid, "Component_Element");
    if (!image_alloc_array(color->borrowed_count, &color->borrowed_components) ||
        !image_alloc_array(color->borrowed_count, &color->borrowed_colors))
    {
        return false;
    }
    const xml_element* element = xml_find_child(grid, "Component_Element");
    for (uint32_t b = 0; b < color->borrowed_count;
         ++b, element = xml_find_next(grid, element, "Component_Element"))
    {
        find_borrowed_color(reading, child_text(element, "Slot"), child_text(element, "Component"),
                            &color->borrowed_components[b], &color->borrowed_colors[b]);
    }
    return true;
}

bool read_palettes(const table_reading& reading, const xml_element* entry, color_entry* color,
                   const char* color_name)
{
    const xml_element* palettes = xml_find_child(entry, "Palettes");
    uint32_t count = xml_count_children(palettes, "Palette");
    if (!count8_fits(count, "Palette count of color", color_name, reading) ||
        !image_alloc_array(count, &color->palette_names) || !image_alloc_array(count, &color->palette_prices))
    {
        return false;
    }
    color->palette_count = static_cast<uint8_t>(count);
    const xml_element* palette = xml_find_child(palettes, "Palette");
    for (uint32_t m = 0; m < count; ++m, palette = xml_find_next(palettes, palette, "Palette"))
    {
        if (!image_strdup(child_text(palette, "Name"), &color->palette_names[m]))
        {
            return false;
        }
        color->palette_prices[m] = xml_get_int(xml_find_child(palette, "Price"), 0);
    }
    return true;
}

bool read_required_vids(const table_reading& reading, const char* text, color_entry* color)
{
    list_field fields[NUMBER_LIST_MAX];
    uint32_t count = split_list(text, fields, NUMBER_LIST_MAX);
    if (!count_fits(count, NUMBER_LIST_MAX, "Required VID list", reading.file_name))
    {
        return false;
    }
    if (count == 0)
    {
        return true; // required_vids stays null
    }
    if (!image_alloc_array(count, &color->required_vids))
    {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        color->required_vids[i] = decimal_value(fields[i]);
    }
    color->required_vid_count = static_cast<uint8_t>(count);
    return true;
}

bool read_color_entry(const table_reading& reading, const xml_element* entry, color_entry* color)
{
    const char* name = child_text(entry, "Name");
    color->name_crc = crc_str_n(name, 0, CRC_NO_LIMIT);
    if (!image_strdup(child_text(entry, "DisplayName"), &color->display_name))
    {
        return false;
    }
    const char* materials = child_text(entry, "Material_list");
    bool have_sources = materials != nullptr ? read_name_list(materials, reading.file_name,
                                                              &color->material_count, &color->materials)
                                             : read_borrowed_colors(reading, entry, color);
    if (!have_sources || !read_palettes(reading, entry, color, name))
    {
        return false;
    }
    if (text_is(child_text(entry, "Advanced"), "advanced"))
    {
        color->flags |= COLOR_ADVANCED;
    }
    const char* vids = child_text(entry, "Required_VIDs");
    if (vids != nullptr && !read_required_vids(reading, vids, color))
    {
        return false;
    }
    if (text_is(child_text(entry, "All_VID_Required"), "yes"))
    {
        color->flags |= COLOR_ALL_VID_REQUIRED;
    }
    return true;
}

bool read_color_component(const table_reading& reading, const xml_element* element, cust_slot* slot,
                          cust_component* component)
{
    component->kind = VCCT_COLOR;
    component->flags = 0;
    const char* name = child_text(element, "Name");
    component->name_crc = name_checksum(name);
    if (!image_strdup(child_text(element, "DisplayName"), &component->display_name))
    {
        return false;
    }
    component->price = xml_get_int(xml_find_child(element, "Price"), 0);
    if (text_is(child_text(element, "Buyable"), "yes"))
    {
        component->flags |= COMPONENT_BUYABLE;
    }
    if (text_is(child_text(element, "No_Backseat_Passengers"), "yes"))
    {
        component->flags |= COMPONENT_NO_BACKSEAT_PASSENGERS;
    }
    component->owner_slot = image_ref_of(slot);

    const xml_element* list = xml_find_child(element, "Color_slots");
    uint32_t count = xml_count_children(list, "Color_slot");
    image_ref<color_entry> colors;
    if (!count8_fits(count, "Color count of component", name, reading) || !image_alloc_array(count, &colors))
    {
        return false;
    }
    const xml_element* entry = xml_find_child(list, "Color_slot");
    for (uint32_t n = 0; n < count; ++n, entry = xml_find_next(list, entry, "Color_slot"))
    {
        if (!read_color_entry(reading, entry, &colors[n]))
        {
            return false;
        }
        // The component shows its colors from the first one on; without any it
        // keeps null.
        component->kind_data.color.color_count = static_cast<uint8_t>(count);
        component->kind_data.color.colors = colors;
    }
    return true;
}

bool read_color_slot(table_reading& reading, const xml_element* element, cust_slot* slot)
{
    const xml_element* components = nullptr;
    if (!read_slot_head(reading, element, slot) || !allocate_components(reading, element, slot, &components))
    {
        return false;
    }
    const xml_element* component = xml_find_child(components, "Component");
    for (uint32_t j = 0; j < slot->component_count;
         ++j, component = xml_find_next(components, component, "Component"))
    {
        if (!read_color_component(reading, component, slot, &slot->components[j]))
        {
            return false;
        }
    }
    return true;
}

// ---- externalized lists
// ------------------------------------------------------------------------------

// A list of texts: list_name holding element_name children, each with a
// text_name text. Null and 0 when the table has no list_name element.
bool read_text_list(const xml_element* properties, const char* list_name, const char* element_name,
                    const char* text_name, image_ref<image_ref<char>>* texts, uint32_t* count)
{
    const xml_element* list = xml_find_child(properties, list_name);
    if (list == nullptr)
    {
        return true;
    }
    *count = xml_count_children(list, element_name);
    if (!image_alloc_array(*count, texts))
    {
        return false;
    }
    const xml_element* element = xml_find_child(list, element_name);
    for (uint32_t i = 0; i < *count; ++i, element = xml_find_next(list, element, element_name))
    {
        if (!image_strdup(child_text(element, text_name), &(*texts)[i]))
        {
            return false;
        }
    }
    return true;
}

// ---- the table
// ---------------------------------------------------------------------------------------------

// Steps after the table was found: everything in the order it goes to the
// image.
bool read_properties(table_reading& reading, const xml_element* properties)
{
    vehicle_customization* root = reading.root;
    if (!read_clean_components(reading, properties))
    {
        return false;
    }
    const xml_element* component_slots = xml_find_child(properties, "Component_Slots");
    const xml_element* color_slots = xml_find_child(properties, "Color_Slots");
    root->slot_count = xml_count_children(component_slots, "Slot") + xml_count_children(color_slots, "Slot");
    if (!count_fits(root->slot_count, SLOTS_MAX, "Slot count", reading.file_name) ||
        !image_alloc_array(root->slot_count, &root->slots))
    {
        return false;
    }
    for (const xml_element* slot = xml_find_child(component_slots, "Slot"); slot != nullptr;
         slot = xml_find_next(component_slots, slot, "Slot"), ++reading.slot_index)
    {
        if (!read_component_slot(reading, slot, &root->slots[reading.slot_index]))
        {
            return false;
        }
    }
    resolve_pending(reading);
    for (const xml_element* slot = xml_find_child(color_slots, "Slot"); slot != nullptr;
         slot = xml_find_next(color_slots, slot, "Slot"), ++reading.slot_index)
    {
        if (!read_color_slot(reading, slot, &root->slots[reading.slot_index]))
        {
            return false;
        }
    }
    return read_text_list(properties, "Externalized_Components", "Externalized_Element",
                          "Externalized_Component", &root->externalized_components,
                          &root->externalized_component_count) &&
           read_text_list(properties, "Externalized_Wheel_Groups", "Wheel_Group_Element", "Group",
                          &root->externalized_wheel_groups, &root->externalized_wheel_group_count);
}

} // namespace

namespace
{

// Nothing of the customization document outlives its read: the reader copies every text it
// keeps into the image, and the pending references hold their own copies of the names. So the
// node pool is given back to where it stood when the read ends, and the variant table is then
// loaded into the same memory, whose pages the first table has already mapped. A pool that
// traces keeps both documents, so that its trace shows only the loads.
class document_memory_scope
{
public:
    explicit document_memory_scope(y_allocator* pool)
        : pool_(pool != nullptr && pool->private_is_mempool() && (pool->flags & TRACE_ALLOCS) == 0 ? pool
                                                                                                   : nullptr),
          used_(pool_ != nullptr ? pool_->private_get_space_used() : 0)
    {
    }
    ~document_memory_scope()
    {
        if (pool_ != nullptr)
        {
            pool_->private_restore_to_mark(used_);
        }
    }
    document_memory_scope(const document_memory_scope&) = delete;
    document_memory_scope& operator=(const document_memory_scope&) = delete;

private:
    y_allocator* pool_;
    size_t used_;
};

} // namespace

bool read_customization_table(const char* file_name, vehicle_customization* root)
{
    ylog_info(false, ylog_default_channel(), "molvar: Crunching customization table %s.", file_name);
    document_memory_scope document_memory(Xml_node_pool);
    const xml_element* properties =
        load_table_entry(table_kind::customization, file_name, "Could not parse customization table '%s'.",
                         "Custom_vehicle_properties", "Could not find a vehicle entry in the table '%s'.");
    if (properties == nullptr)
    {
        return false; // reported by load_table_entry
    }
    table_reading reading;
    reading.file_name = file_name;
    reading.root = root;
    return read_properties(reading, properties);
}
