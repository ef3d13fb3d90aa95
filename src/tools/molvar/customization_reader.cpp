// Index: clean components; component slots; pending references; color slots
// (components, color entries, borrowed colors); externalized lists;
// read_customization_table.
#include "customization_reader.h"

#include "base/crc.h"
#include "base/str.h"
#include "component_reader.h"
#include "element_frame.h"
#include "find_component.h"
#include "memory/y_allocator.h"
#include "name_checksums.h"
#include "name_list.h"
#include "table_text.h"
#include "util/fastxml.h"
#include "util/log.h"

namespace
{

// Also the length of slot_crc, so the slot count check in read_properties is what keeps slot_index
// inside that array.
constexpr uint32_t SLOTS_MAX = 256; // the reader counts slots in 8 bits
// Counts checked against this are stored through a cast to uint8_t, where 256 would turn into 0.
constexpr uint32_t COUNT8_MAX = 255;

// ---- the fields read of each element
// ----------------------------------------------------------------------------

// Field numbers are the places in the lists below.
enum : size_t
{
    // The order must match the names in properties_fields: PROPERTIES_COLOR_SLOTS is 2 and
    // "Color_Slots" is the third name. A name inserted in one list alone would make the reader
    // take the wrong element without any message. The same holds for the other enums here.
    PROPERTIES_CLEAN,
    PROPERTIES_COMPONENT_SLOTS,
    PROPERTIES_COLOR_SLOTS,
    PROPERTIES_EXTERNALIZED_COMPONENTS,
    PROPERTIES_EXTERNALIZED_WHEEL_GROUPS,
};

// The list is built at the first call and lives until the program ends. The functions below pass
// their parent's list to the constructor, so asking for an inner element builds the lists of the
// elements around it first, whatever the order of the calls.
const element_fields& properties_fields()
{
    static const element_fields fields(table_kind::customization, {"Table", "Custom_vehicle_properties"},
                                       {"Clean_Components", "Component_Slots", "Color_Slots",
                                        "Externalized_Components", "Externalized_Wheel_Groups"});
    return fields;
}

// The one field of a list element: its items.
constexpr size_t LIST_ITEMS = 0;

const element_fields& clean_list_fields()
{
    static const element_fields fields(properties_fields(), "Clean_Components", {"Clean_Element"});
    return fields;
}

enum : size_t
{
    CLEAN_MATERIALS,
    CLEAN_TEXTURE_VARIABLE,
    CLEAN_TEXTURE_IMAGE,
};

const element_fields& clean_fields()
{
    static const element_fields fields(clean_list_fields(), "Clean_Element",
                                       {"Material_List", "Texture_Variable_Name", "Texture_Image_Name"});
    return fields;
}

const element_fields& component_slot_list_fields()
{
    static const element_fields fields(properties_fields(), "Component_Slots", {"Slot"});
    return fields;
}

enum : size_t
{
    SLOT_NAME,
    SLOT_CAMERA_INFO,
    SLOT_COMPONENTS,
    SLOT_DEMO_DERBY, // component slots only
};

const element_fields& component_slot_fields()
{
    static const element_fields fields(component_slot_list_fields(), "Slot",
                                       {"Name", "Camera_Info", "Components", "Demo_Derby_Component"});
    return fields;
}

const element_fields& component_list_fields()
{
    static const element_fields fields(component_slot_fields(), "Components", {"Component"});
    return fields;
}

const element_fields& color_slot_list_fields()
{
    static const element_fields fields(properties_fields(), "Color_Slots", {"Slot"});
    return fields;
}

// The first three names must keep the order they have in component_slot_fields, because
// read_slot_head and the slot readers use SLOT_NAME, SLOT_CAMERA_INFO and SLOT_COMPONENTS for both
// kinds. SLOT_DEMO_DERBY has no name here and must not be asked of a color slot.
const element_fields& color_slot_fields()
{
    static const element_fields fields(color_slot_list_fields(), "Slot",
                                       {"Name", "Camera_Info", "Components"});
    return fields;
}

const element_fields& color_component_list_fields()
{
    static const element_fields fields(color_slot_fields(), "Components", {"Component"});
    return fields;
}

enum : size_t
{
    COLOR_COMPONENT_NAME,
    COLOR_COMPONENT_DISPLAY_NAME,
    COLOR_COMPONENT_PRICE,
    COLOR_COMPONENT_BUYABLE,
    COLOR_COMPONENT_NO_BACKSEAT,
    COLOR_COMPONENT_COLORS,
};

const element_fields& color_component_fields()
{
    static const element_fields fields(
        color_component_list_fields(), "Component",
        {"Name", "DisplayName", "Price", "Buyable", "No_Backseat_Passengers", "Color_slots"});
    return fields;
}

const element_fields& color_list_fields()
{
    static const element_fields fields(color_component_fields(), "Color_slots", {"Color_slot"});
    return fields;
}

enum : size_t
{
    COLOR_NAME,
    COLOR_DISPLAY_NAME,
    COLOR_MATERIALS,
    COLOR_GRID,
    COLOR_PALETTES,
    COLOR_ADVANCED_TEXT,
    COLOR_REQUIRED_VIDS,
    COLOR_ALL_VID_REQUIRED_TEXT,
};

const element_fields& color_fields()
{
    static const element_fields fields(color_list_fields(), "Color_slot",
                                       {"Name", "DisplayName", "Material_list", "Color_Components_Grid",
                                        "Palettes", "Advanced", "Required_VIDs", "All_VID_Required"});
    return fields;
}

const element_fields& grid_fields()
{
    static const element_fields fields(color_fields(), "Color_Components_Grid", {"Component_Element"});
    return fields;
}

enum : size_t
{
    BORROWED_SLOT,
    // Whatever the tag says, this text is matched against the names of color entries, not of
    // components; see find_borrowed_color.
    BORROWED_COMPONENT,
};

const element_fields& grid_element_fields()
{
    static const element_fields fields(grid_fields(), "Component_Element", {"Slot", "Component"});
    return fields;
}

const element_fields& palette_list_fields()
{
    static const element_fields fields(color_fields(), "Palettes", {"Palette"});
    return fields;
}

enum : size_t
{
    PALETTE_NAME,
    PALETTE_PRICE,
};

const element_fields& palette_fields()
{
    static const element_fields fields(palette_list_fields(), "Palette", {"Name", "Price"});
    return fields;
}

const element_fields& externalized_component_list_fields()
{
    static const element_fields fields(properties_fields(), "Externalized_Components",
                                       {"Externalized_Element"});
    return fields;
}

// The text must stay the first field, since read_text_list asks for field 0. The same goes for
// wheel_group_fields.
const element_fields& externalized_component_fields()
{
    static const element_fields fields(externalized_component_list_fields(), "Externalized_Element",
                                       {"Externalized_Component"});
    return fields;
}

const element_fields& wheel_group_list_fields()
{
    static const element_fields fields(properties_fields(), "Externalized_Wheel_Groups",
                                       {"Wheel_Group_Element"});
    return fields;
}

const element_fields& wheel_group_fields()
{
    static const element_fields fields(wheel_group_list_fields(), "Wheel_Group_Element", {"Group"});
    return fields;
}

// ---- one read
// ----------------------------------------------------------------------------

struct table_reading
{
    const char* file_name = nullptr;
    const child_classifier* children = nullptr;
    vehicle_customization* root = nullptr;
    // The place in root->slots of the slot being read. It moves on after a slot is complete and
    // runs through the component slots and then the color slots without a reset, so it is also the
    // number of finished slots.
    uint32_t slot_index = 0;
    // crc_str_lower of the name of every slot read so far: borrowed colors are looked up by it,
    // and a slot's name does not change once it is read.
    uint32_t slot_crc[SLOTS_MAX] = {};
    // References to components that may stand in a slot not read yet; resolve_pending fills them
    // in.
    pending_list pending;
};

// Checks an 8-bit count, naming what it counts and the element it belongs to.
bool count8_fits(uint32_t count, const char* what, const char* owner, const table_reading& reading)
{
    if (count <= COUNT8_MAX)
    {
        return true; // the message is made only when it is reported
    }
    char described[160];
    str_format(described, sizeof described, "%s '%s'", what, shown(owner));
    // Reached with a count of 256 or more, so this call is there to report it.
    return count_fits(count, COUNT8_MAX, described, reading.file_name);
}

// ---- clean components
// ----------------------------------------------------------------------------

// A clean element's "Material_List" through the number list: no length limit on
// the text, at most 128 names.
bool read_clean_materials(const table_reading& reading, const char* text, clean_component* clean)
{
    // The count must pass count_fits before fields is indexed, because the array has just
    // NUMBER_LIST_MAX places.
    list_field fields[NUMBER_LIST_MAX];
    uint32_t count = split_list(text, fields, NUMBER_LIST_MAX);
    if (!count_fits(count, NUMBER_LIST_MAX, "Clean component material list", reading.file_name) ||
        !image_alloc_array(count, &clean->materials))
    {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        // The names themselves are not kept, only a checksum of each in the order of the list.
        clean->materials[i] = trimmed_name_crc(fields[i]);
    }
    clean->material_count = count;
    return true;
}

// Unlike slots, components and colors, the clean elements have no upper limit here. A failure part
// way leaves clean_count at the full number with the later entries unread, so the image must not
// be used after false.
bool read_clean_components(const table_reading& reading, const element_frame& properties)
{
    vehicle_customization* root = reading.root;
    element_frame list(clean_list_fields(), *reading.children, properties.first(PROPERTIES_CLEAN));
    root->clean_count = list.count(LIST_ITEMS);
    if (root->clean_count == 0)
    {
        return true; // clean_components stays null
    }
    if (!image_alloc_array(root->clean_count, &root->clean_components))
    {
        return false;
    }
    const xml_element* element = list.first(LIST_ITEMS);
    // The index and the element advance together. count and next go by the same field, so there is
    // an element for each index below the count; the other list loops here rely on this too.
    for (uint32_t k = 0; k < root->clean_count; ++k, element = list.next(element, LIST_ITEMS))
    {
        clean_component* clean = &root->clean_components[k];
        element_frame fields(clean_fields(), *reading.children, element);
        const char* materials = fields.text(CLEAN_MATERIALS);
        // Without a material list the element keeps what the allocation gave it and its texture
        // fields are still read.
        if (materials != nullptr && !read_clean_materials(reading, materials, clean))
        {
            return false;
        }
        clean->texture_variable_crc = crc_str_lower(fields.text(CLEAN_TEXTURE_VARIABLE), 0);
        if (!image_strdup(fields.text(CLEAN_TEXTURE_IMAGE), &clean->texture_image_name))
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
bool read_slot_head(table_reading& reading, const element_frame& element, cust_slot* slot)
{
    const char* name = element.text(SLOT_NAME);
    // name_checksum has to give the same value as crc_str_lower(name, 0), because
    // find_borrowed_color compares this entry with that. It is stored at slot_index, so the caller
    // must not advance the index before the slot is done.
    reading.slot_crc[reading.slot_index] = name_checksum(name);
    const char* camera = element.text(SLOT_CAMERA_INFO);
    // The table's way to say that no camera is chosen; it is treated like a missing element, so
    // this text does not reach the image.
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

// Needs slot->name, which the message about too many components prints, so read_slot_head has to
// run first. The count is stored after the check and the allocation, so the loops over
// component_count see a number that fits 8 bits and an array of that length.
bool allocate_components(const table_reading& reading, const element_frame& components, cust_slot* slot)
{
    uint32_t count = components.count(LIST_ITEMS);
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
    // Component slots start with 1 here, while read_color_slot leaves vid_count alone.
    slot->vid_count = 1;
    element_frame fields(component_slot_fields(), *reading.children, element);
    if (!read_slot_head(reading, fields, slot))
    {
        return false;
    }
    slot->demo_derby = xml_get_bool(fields.first(SLOT_DEMO_DERBY), false) ? 1 : 0;
    element_frame components(component_list_fields(), *reading.children, fields.first(SLOT_COMPONENTS));
    if (!allocate_components(reading, components, slot))
    {
        return false;
    }
    // One pending list serves the components of all component slots, because a reference can be
    // resolved only when the last of these slots has been read.
    component_reading component_context{reading.file_name, &reading.pending, reading.children};
    const xml_element* component = components.first(LIST_ITEMS);
    for (uint32_t j = 0; j < slot->component_count; ++j, component = components.next(component, LIST_ITEMS))
    {
        if (!read_component(component_context, slot, &slot->components[j], component))
        {
            return false;
        }
    }
    return true;
}

// Lets a component name another one in a later slot: a component of slot 0 may refer to one in
// slot 3, which does not exist yet when slot 0 is read. Runs once, between the two slot loops of
// read_properties.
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
    // Must be computed just as read_color_entry computes name_crc, or no color would be found. The
    // slot name goes through crc_str_lower instead: "BODY" finds the slot "Body", but "red" does
    // not find the color "Red".
    uint32_t color_crc = crc_str_n(color_name, 0, CRC_NO_LIMIT);
    const cust_slot* slots = reading.root->slots.get();
    // slot_index is the slot being read, so a color cannot borrow from its own slot or a later
    // one. With slot_index 13 the slots 0 to 12 are searched, component slots among them.
    for (uint32_t s = 0; s < reading.slot_index; ++s)
    {
        if (reading.slot_crc[s] != slot_crc)
        {
            // The search does not stop at the first slot of that name. When two slots share a name
            // and the first lacks the color, the second is searched too; when both have it, the
            // earlier one wins.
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
                    // Both cells are set together, so the component and the color at one index
                    // belong to each other.
                    return;
                }
            }
        }
    }
    // A missing color is logged but does not fail the read. Both cells keep what the allocation
    // gave them, and the entry still counts in borrowed_count.
    ylog_error(false, ylog_default_channel(),
               "Could not find the borrowed color component with slot=%s and "
               "component=%s",
               shown(slot_name), shown(color_name));
}

// The two arrays run in parallel: index b of both describes the same Component_Element. They are
// allocated before the search because find_borrowed_color writes straight into their cells.
bool read_borrowed_colors(const table_reading& reading, const element_frame& entry, color_entry* color)
{
    element_frame grid(grid_fields(), *reading.children, entry.first(COLOR_GRID));
    color->borrowed_count = grid.count(LIST_ITEMS);
    if (!image_alloc_array(color->borrowed_count, &color->borrowed_components) ||
        !image_alloc_array(color->borrowed_count, &color->borrowed_colors))
    {
        return false;
    }
    const xml_element* element = grid.first(LIST_ITEMS);
    for (uint32_t b = 0; b < color->borrowed_count; ++b, element = grid.next(element, LIST_ITEMS))
    {
        element_frame fields(grid_element_fields(), *reading.children, element);
        find_borrowed_color(reading, fields.text(BORROWED_SLOT), fields.text(BORROWED_COMPONENT),
                            &color->borrowed_components[b], &color->borrowed_colors[b]);
    }
    return true;
}

bool read_palettes(const table_reading& reading, const element_frame& entry, color_entry* color,
                   const char* color_name)
{
    element_frame palettes(palette_list_fields(), *reading.children, entry.first(COLOR_PALETTES));
    uint32_t count = palettes.count(LIST_ITEMS);
    // Names and prices are parallel arrays of the same length, so one check covers both.
    // color_name is passed in for the message alone, as the entry itself keeps just the checksum
    // of its name.
    if (!count8_fits(count, "Palette count of color", color_name, reading) ||
        !image_alloc_array(count, &color->palette_names) || !image_alloc_array(count, &color->palette_prices))
    {
        return false;
    }
    color->palette_count = static_cast<uint8_t>(count);
    const xml_element* palette = palettes.first(LIST_ITEMS);
    for (uint32_t m = 0; m < count; ++m, palette = palettes.next(palette, LIST_ITEMS))
    {
        element_frame fields(palette_fields(), *reading.children, palette);
        if (!image_strdup(fields.text(PALETTE_NAME), &color->palette_names[m]))
        {
            return false;
        }
        // A palette without a price costs 0.
        color->palette_prices[m] = xml_get_int(fields.first(PALETTE_PRICE), 0);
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
    // The cast loses nothing, because the count has passed the NUMBER_LIST_MAX check above and
    // that limit lies below 256. The count is stored last, when the values are in place.
    color->required_vid_count = static_cast<uint8_t>(count);
    return true;
}

bool read_color_entry(const table_reading& reading, const xml_element* element, color_entry* color)
{
    element_frame entry(color_fields(), *reading.children, element);
    const char* name = entry.text(COLOR_NAME);
    // Case counts here, unlike in the names of slots. find_borrowed_color repeats this very call
    // for the name it looks for, so the two must change together.
    color->name_crc = crc_str_n(name, 0, CRC_NO_LIMIT);
    if (!image_strdup(entry.text(COLOR_DISPLAY_NAME), &color->display_name))
    {
        return false;
    }
    const char* materials = entry.text(COLOR_MATERIALS);
    // A color has its own materials or borrows from other colors, not both. When the entry has a
    // material list its grid is not read, so an entry with both ends up with the materials and no
    // borrowed colors.
    bool have_sources = materials != nullptr ? read_name_list(materials, reading.file_name,
                                                              &color->material_count, &color->materials)
                                             : read_borrowed_colors(reading, entry, color);
    // The palettes come after the sources and are skipped when those failed. The image is
    // allocated in the order of these calls, so swapping them would change the layout of the
    // output.
    if (!have_sources || !read_palettes(reading, entry, color, name))
    {
        return false;
    }
    // This flag and the one for the required VIDs are independent bits, so an entry may have both.
    // Any other text leaves the bit alone.
    if (text_is(entry.text(COLOR_ADVANCED_TEXT), "advanced"))
    {
        color->flags |= COLOR_ADVANCED;
    }
    const char* vids = entry.text(COLOR_REQUIRED_VIDS);
    if (vids != nullptr && !read_required_vids(reading, vids, color))
    {
        return false;
    }
    if (text_is(entry.text(COLOR_ALL_VID_REQUIRED_TEXT), "yes"))
    {
        color->flags |= COLOR_ALL_VID_REQUIRED;
    }
    return true;
}

bool read_color_component(const table_reading& reading, const xml_element* element, cust_slot* slot,
                          cust_component* component)
{
    // find_borrowed_color passes over components of another kind, so without this no later slot
    // could borrow the colors read below.
    component->kind = VCCT_COLOR;
    component->flags = 0;
    element_frame fields(color_component_fields(), *reading.children, element);
    const char* name = fields.text(COLOR_COMPONENT_NAME);
    component->name_crc = name_checksum(name);
    if (!image_strdup(fields.text(COLOR_COMPONENT_DISPLAY_NAME), &component->display_name))
    {
        return false;
    }
    component->price = xml_get_int(fields.first(COLOR_COMPONENT_PRICE), 0);
    if (text_is(fields.text(COLOR_COMPONENT_BUYABLE), "yes"))
    {
        component->flags |= COMPONENT_BUYABLE;
    }
    if (text_is(fields.text(COLOR_COMPONENT_NO_BACKSEAT), "yes"))
    {
        component->flags |= COMPONENT_NO_BACKSEAT_PASSENGERS;
    }
    // A reference back to the slot that holds the component. The slots array was allocated at its
    // full length before any slot was read, so this address does not move.
    component->owner_slot = image_ref_of(slot);

    element_frame list(color_list_fields(), *reading.children, fields.first(COLOR_COMPONENT_COLORS));
    uint32_t count = list.count(LIST_ITEMS);
    // Held in a local until the first entry is read. With three colors the component gets the same
    // count and array three times; with none the loop does not run and kind_data is not touched.
    image_ref<color_entry> colors;
    if (!count8_fits(count, "Color count of component", name, reading) || !image_alloc_array(count, &colors))
    {
        return false;
    }
    const xml_element* entry = list.first(LIST_ITEMS);
    for (uint32_t n = 0; n < count; ++n, entry = list.next(entry, LIST_ITEMS))
    {
        // Each entry is filled in place in the array. Its borrowed colors come from finished
        // slots, so the order of the colors within a component does not matter to the search.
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
    element_frame fields(color_slot_fields(), *reading.children, element);
    element_frame components(color_component_list_fields(), *reading.children, fields.first(SLOT_COMPONENTS));
    // The head has to come first in this condition: it stores the name that allocate_components
    // prints when there are too many components.
    if (!read_slot_head(reading, fields, slot) || !allocate_components(reading, components, slot))
    {
        return false;
    }
    const xml_element* component = components.first(LIST_ITEMS);
    for (uint32_t j = 0; j < slot->component_count; ++j, component = components.next(component, LIST_ITEMS))
    {
        // Whatever stands in a color slot is read as a color component; there is no choice of kind
        // as there is no field for it.
        if (!read_color_component(reading, component, slot, &slot->components[j]))
        {
            return false;
        }
    }
    return true;
}

// ---- externalized lists
// ------------------------------------------------------------------------------

// A list of texts: the list element (list_fields) holding elements (element_fields), each with
// one text. Null and 0 when the table has no such list.
bool read_text_list(const table_reading& reading, const xml_element* list_element,
                    const element_fields& list_fields, const element_fields& element_fields,
                    image_ref<image_ref<char>>* texts, uint32_t* count)
{
    // Leaves *texts and *count untouched, so the caller must hand in fields that are already null
    // and 0.
    if (list_element == nullptr)
    {
        return true;
    }
    element_frame list(list_fields, *reading.children, list_element);
    *count = list.count(LIST_ITEMS);
    if (!image_alloc_array(*count, texts))
    {
        return false;
    }
    const xml_element* element = list.first(LIST_ITEMS);
    for (uint32_t i = 0; i < *count; ++i, element = list.next(element, LIST_ITEMS))
    {
        element_frame fields(element_fields, *reading.children, element);
        // Field 0 is the single text of an element, which is why both field lists passed in name
        // just one.
        if (!image_strdup(fields.text(0), &(*texts)[i]))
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
bool read_properties(table_reading& reading, const xml_element* element)
{
    vehicle_customization* root = reading.root;
    element_frame properties(properties_fields(), *reading.children, element);
    if (!read_clean_components(reading, properties))
    {
        return false;
    }
    // Both lists are opened and counted before any slot is read, because the two kinds share one
    // array: component slots first, color slots behind them. With 12 component slots and 3 color
    // slots, slot_count is 15 and the color slots take the places 12 to 14.
    element_frame component_slots(component_slot_list_fields(), *reading.children,
                                  properties.first(PROPERTIES_COMPONENT_SLOTS));
    element_frame color_slots(color_slot_list_fields(), *reading.children,
                              properties.first(PROPERTIES_COLOR_SLOTS));
    root->slot_count = component_slots.count(LIST_ITEMS) + color_slots.count(LIST_ITEMS);
    // Has to pass before the loops, which write to slots and slot_crc by slot_index without a test
    // of their own.
    if (!count_fits(root->slot_count, SLOTS_MAX, "Slot count", reading.file_name) ||
        !image_alloc_array(root->slot_count, &root->slots))
    {
        return false;
    }
    for (const xml_element* slot = component_slots.first(LIST_ITEMS); slot != nullptr;
         slot = component_slots.next(slot, LIST_ITEMS), ++reading.slot_index)
    {
        if (!read_component_slot(reading, slot, &root->slots[reading.slot_index]))
        {
            return false;
        }
    }
    // Stands between the loops on purpose: earlier, some component slots would be missing from the
    // lookup; later, it would no longer run on the component slots alone.
    resolve_pending(reading);
    // slot_index goes on from the last component slot. Color slots are read in table order, so a
    // slot that borrows must stand behind the one it borrows from.
    for (const xml_element* slot = color_slots.first(LIST_ITEMS); slot != nullptr;
         slot = color_slots.next(slot, LIST_ITEMS), ++reading.slot_index)
    {
        if (!read_color_slot(reading, slot, &root->slots[reading.slot_index]))
        {
            return false;
        }
    }
    // The second list is not read when the first one failed. A table without either list still
    // succeeds.
    return read_text_list(reading, properties.first(PROPERTIES_EXTERNALIZED_COMPONENTS),
                          externalized_component_list_fields(), externalized_component_fields(),
                          &root->externalized_components, &root->externalized_component_count) &&
           read_text_list(reading, properties.first(PROPERTIES_EXTERNALIZED_WHEEL_GROUPS),
                          wheel_group_list_fields(), wheel_group_fields(), &root->externalized_wheel_groups,
                          &root->externalized_wheel_group_count);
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
    // Takes the mark when it is built, so it must exist before the document is loaded. With a null
    // pool, one that is not a memory pool, or one that traces its allocations, pool_ becomes null
    // and the scope does nothing.
    explicit document_memory_scope(y_allocator* pool)
        : pool_(pool != nullptr && pool->private_is_mempool() && (pool->flags & TRACE_ALLOCS) == 0 ? pool
                                                                                                   : nullptr),
          used_(pool_ != nullptr ? pool_->private_get_space_used() : 0)
    {
    }
    // Gives back whatever was taken from the pool since the mark, on each way out of the reader.
    // Pointers into the document, such as xml_element pointers and the texts of its elements, are
    // invalid from here on.
    ~document_memory_scope()
    {
        if (pool_ != nullptr)
        {
            pool_->private_restore_to_mark(used_);
        }
    }
    // A copy would return the pool to the mark a second time, possibly when the next document is
    // already in it.
    document_memory_scope(const document_memory_scope&) = delete;
    document_memory_scope& operator=(const document_memory_scope&) = delete;

private:
    // Must stay declared before used_: members are initialized in the order of their declaration,
    // and the initializer of used_ reads pool_.
    y_allocator* pool_;
    size_t used_;
};

} // namespace

// After false, root may be filled in part, since the readers store counts and arrays as they go; a
// caller must not use it.
bool read_customization_table(const char* file_name, vehicle_customization* root)
{
    ylog_info(false, ylog_default_channel(), "molvar: Crunching customization table %s.", file_name);
    // Declared first so that it is destroyed last: children and reading, which deal with the
    // document, are gone before its memory is given back.
    document_memory_scope document_memory(Xml_node_pool);
    // Starts empty and is handed to load_table_entry. The element frames of the whole read share
    // it through reading.children, so it has to live as long as the reading.
    child_classifier children(table_kind::customization, nullptr, 0);
    const xml_element* properties = load_table_entry(
        table_kind::customization, file_name, "Could not parse customization table '%s'.",
        "Custom_vehicle_properties", "Could not find a vehicle entry in the table '%s'.", &children);
    if (properties == nullptr)
    {
        return false; // reported by load_table_entry
    }
    table_reading reading;
    reading.file_name = file_name;
    reading.children = &children;
    reading.root = root;
    return read_properties(reading, properties);
}
