// Index: record conversions (one per record type); the stream of items; the
// items of a component, a slot, a variant; write_target.
//
// The file is the data image written item by item in allocation order, so every
// reference can keep its image position. A record is converted in a private
// copy: references become positions (0xFFFFFFFF for null and for an empty
// array), 16- and 32-bit fields take the target byte order through the file
// layer's swaps, single bytes stay as they are.
#include "target_writer.h"

#include "base/y_error.h"
#include "cfile/cfile.h"
#include "platform/file.h"
#include "platform/replacement_file.h"
#include "platform/system_error.h"
#include "util/log.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace
{

// ---- field conversions
// ------------------------------------------------------------------------

template <typename T>
void to_file(image_ref<T>& ref)
{
    ref.raw = ref.position();
    cf_swap_u32(&ref.raw);
}

void to_file(uint32_t& value)
{
    cf_swap_u32(&value);
}

void to_file(int32_t& value)
{
    cf_swap_u32(&value);
}

void to_file(float& value)
{
    cf_swap_float(&value);
}

void to_file(uint16_t& value)
{
    cf_swap_u16(&value);
}

template <typename... Fields>
void fields_to_file(Fields&... fields)
{
    (to_file(fields), ...);
}

void report_unknown_kind()
{
    Y_ERROR("molvar", "Unknown VCCT type");
}

// ---- record conversions
// ------------------------------------------------------------------------

vehicle_customization converted(vehicle_customization r)
{
    fields_to_file(r.slot_count, r.slots, r.clean_components, r.clean_count, r.variants, r.variant_count,
                   r.externalized_components, r.externalized_component_count, r.externalized_wheel_groups,
                   r.externalized_wheel_group_count);
    return r;
}

clean_component converted(clean_component r)
{
    fields_to_file(r.material_count, r.materials, r.texture_variable_crc, r.texture_image_name);
    return r;
}

cust_slot converted(cust_slot r)
{
    fields_to_file(r.name, r.camera_info, r.components);
    return r;
}

void kind_data_to_file(uint32_t kind, component_kind_data& d)
{
    switch (kind)
    {
    case VCCT_VARIANT:
    case VCCT_CHASSIS:
        fields_to_file(d.variant.vids, d.variant.materials, d.variant.required,
                       d.variant.externalized_name_crc, d.variant.icon_crc);
        return;
    case VCCT_TEXTURE:
        fields_to_file(d.texture.materials, d.texture.texture_variable_crc, d.texture.texture_bitmap,
                       d.texture.shader_constant_crc);
        cf_swap_vector4(d.texture.color);
        return;
    case VCCT_PERFORMANCE:
    case VCCT_UNDERGLOW:
        return; // single bytes only
    case VCCT_COLOR:
        fields_to_file(d.color.colors);
        return;
    case VCCT_DIRT:
        fields_to_file(d.dirt.dirt_map, d.dirt.materials);
        return;
    case VCCT_GRIME:
        fields_to_file(d.grime.grime_map, d.grime.grime_amount_name, d.grime.materials);
        return;
    case VCCT_LICENSE_PLATE:
        fields_to_file(d.license_plate.license_text, d.license_plate.font_color[0],
                       d.license_plate.font_color[1], d.license_plate.font_color[2],
                       d.license_plate.font_scale, d.license_plate.background_image,
                       d.license_plate.vid_count, d.license_plate.vids);
        return;
    default:
        report_unknown_kind();
        return;
    }
}

cust_component converted(cust_component r)
{
    uint32_t kind = r.kind;
    fields_to_file(r.name_crc, r.display_name, r.price, r.kind, r.owner_slot);
    kind_data_to_file(kind, r.kind_data);
    return r;
}

color_entry converted(color_entry r)
{
    fields_to_file(r.display_name, r.name_crc, r.materials, r.palette_names, r.palette_prices,
                   r.required_vids, r.borrowed_components, r.borrowed_colors, r.borrowed_count);
    return r;
}

vehicle_variant converted(vehicle_variant r)
{
    fields_to_file(r.name, r.name_crc, r.weight, r.parking_weight, r.bitmap, r.display_name, r.type,
                   r.component_groups, r.color_groups, r.wheel_groups, r.file_id);
    return r;
}

component_group converted(component_group r)
{
    fields_to_file(r.chances, r.chance_count);
    return r;
}

component_chance converted(component_chance r)
{
    fields_to_file(r.entries);
    return r;
}

color_group converted(color_group r)
{
    fields_to_file(r.chances, r.chance_count);
    return r;
}

color_chance converted(color_chance r)
{
    fields_to_file(r.choices);
    return r;
}

color_choice converted(color_choice r)
{
    fields_to_file(r.component, r.color_index, r.source, r.source_name);
    return r;
}

wheel_group converted(wheel_group r)
{
    return r; // five single bytes
}

// ---- the stream of items
// ------------------------------------------------------------------------

class item_stream
{
public:
    explicit item_stream(cf_handle* file) : file_(file) {}

    // Zero bytes up to the next multiple of 4 of the length written so far.
    void pad() { cf_align(4, file_); }

    // An array of records, each converted and written as its raw bytes.
    template <typename T>
    void records(image_ref<T> array, uint32_t count)
    {
        const T* items = array.get();
        for (uint32_t i = 0; i < count; ++i)
        {
            T copy = converted(items[i]);
            cf_write(&copy, static_cast<uint32_t>(sizeof copy), file_);
        }
    }

    // An array of 32-bit values (checksums, VIDs, prices).
    template <typename T>
    void values(image_ref<T> array, uint32_t count)
    {
        static_assert(sizeof(T) == 4);
        const T* items = array.get();
        words(count, [items](uint32_t i) { return static_cast<uint32_t>(items[i]); });
    }

    // An array of references, as positions.
    template <typename T>
    void positions(image_ref<image_ref<T>> array, uint32_t count)
    {
        const image_ref<T>* items = array.get();
        words(count, [items](uint32_t i) { return items[i].position(); });
    }

    // A text with its terminator; nothing for a null text.
    void text(image_ref<char> string)
    {
        if (!string.is_null())
        {
            cf_write_string(string.get(), file_);
        }
    }

    template <typename T>
    void texts(image_ref<image_ref<T>> array, uint32_t first, uint32_t end)
    {
        const image_ref<T>* items = array.get();
        for (uint32_t i = first; i < end; ++i)
        {
            text(items[i].template as<char>());
        }
    }

private:
    // count 32-bit words, word_at(i) the i-th, a block of them to each write rather than one.
    template <typename Word>
    void words(uint32_t count, Word word_at)
    {
        uint32_t block[WORDS_A_WRITE];
        for (uint32_t done = 0; done < count;)
        {
            uint32_t taken = std::min(count - done, WORDS_A_WRITE);
            for (uint32_t i = 0; i < taken; ++i)
            {
                block[i] = word_at(done + i);
            }
            cf_write_u32_array(block, taken, file_);
            done += taken;
        }
    }

    static constexpr uint32_t WORDS_A_WRITE = 64;

    cf_handle* file_;
};

// ---- components and slots
// -----------------------------------------------------------------------

void write_color_entry(item_stream& out, const color_entry& color)
{
    out.text(color.display_name);
    if (color.material_count > 0)
    {
        out.pad();
        out.values(color.materials, color.material_count);
    }
    if (color.borrowed_count > 0)
    {
        out.pad();
        out.positions(color.borrowed_components, color.borrowed_count);
        out.pad();
        out.positions(color.borrowed_colors, color.borrowed_count);
    }
    out.pad();
    out.positions(color.palette_names, color.palette_count);
    out.pad();
    out.values(color.palette_prices, color.palette_count);
    out.texts(color.palette_names, 0, color.palette_count);
    if (color.required_vid_count > 0)
    {
        out.pad();
        out.values(color.required_vids, color.required_vid_count);
    }
}

void write_variant_items(item_stream& out, const variant_data& data)
{
    if (data.vid_count > 0)
    {
        out.pad();
        out.values(data.vids, data.vid_count);
    }
    if (data.material_count > 0)
    {
        out.pad();
        out.values(data.materials, data.material_count);
    }
    if (data.required_count > 0)
    {
        out.pad();
        out.positions(data.required, data.required_count);
    }
}

void write_component_items(item_stream& out, const cust_component& component)
{
    const component_kind_data& d = component.kind_data;
    out.text(component.display_name);
    switch (component.kind)
    {
    case VCCT_VARIANT:
    case VCCT_CHASSIS:
        write_variant_items(out, d.variant);
        return;
    case VCCT_TEXTURE:
        out.pad();
        out.values(d.texture.materials, d.texture.material_count);
        out.text(d.texture.texture_bitmap);
        return;
    case VCCT_PERFORMANCE:
    case VCCT_UNDERGLOW:
        return;
    case VCCT_COLOR:
        out.pad();
        out.records(d.color.colors, d.color.color_count);
        for (uint32_t n = 0; n < d.color.color_count; ++n)
        {
            write_color_entry(out, d.color.colors[n]);
        }
        return;
    case VCCT_DIRT:
        out.text(d.dirt.dirt_map);
        out.pad();
        out.values(d.dirt.materials, d.dirt.material_count);
        return;
    case VCCT_GRIME:
        out.text(d.grime.grime_amount_name);
        out.text(d.grime.grime_map);
        out.pad();
        out.values(d.grime.materials, d.grime.material_count);
        return;
    case VCCT_LICENSE_PLATE:
        out.text(d.license_plate.license_text);
        out.text(d.license_plate.background_image);
        if (d.license_plate.vid_count > 0)
        {
            out.pad();
            out.values(d.license_plate.vids, d.license_plate.vid_count);
        }
        return;
    default:
        report_unknown_kind();
        return;
    }
}

void write_slots(item_stream& out, const vehicle_customization& root)
{
    out.pad();
    out.records(root.slots, root.slot_count);
    for (uint32_t s = 0; s < root.slot_count; ++s)
    {
        const cust_slot& slot = root.slots[s];
        out.text(slot.name);
        out.text(slot.camera_info);
        out.pad();
        out.records(slot.components, slot.component_count);
        for (uint32_t c = 0; c < slot.component_count; ++c)
        {
            write_component_items(out, slot.components[c]);
        }
    }
}

void write_clean_components(item_stream& out, const vehicle_customization& root)
{
    if (root.clean_count == 0)
    {
        return;
    }
    out.pad();
    out.records(root.clean_components, root.clean_count);
    for (uint32_t k = 0; k < root.clean_count; ++k)
    {
        const clean_component& clean = root.clean_components[k];
        out.pad();
        out.values(clean.materials, clean.material_count);
        out.text(clean.texture_image_name);
    }
}

void write_text_list(item_stream& out, image_ref<image_ref<char>> texts, uint32_t count)
{
    out.pad();
    out.positions(texts, count);
    out.texts(texts, 0, count);
}

// ---- variants
// ----------------------------------------------------------------------------------------

void write_component_groups(item_stream& out, const vehicle_variant& variant)
{
    out.pad();
    out.records(variant.component_groups, variant.component_group_count);
    for (uint32_t g = 0; g < variant.component_group_count; ++g)
    {
        const component_group& group = variant.component_groups[g];
        out.pad();
        out.records(group.chances, group.chance_count);
        for (uint32_t c = 0; c < group.chance_count; ++c)
        {
            const component_chance& chance = group.chances[c];
            out.pad();
            out.positions(chance.entries, chance.entry_count);
            out.texts(chance.entries, static_cast<uint32_t>(chance.entry_count - chance.externalized_count),
                      chance.entry_count);
        }
    }
}

void write_color_groups(item_stream& out, const vehicle_variant& variant)
{
    out.pad();
    out.records(variant.color_groups, variant.color_group_count);
    for (uint32_t g = 0; g < variant.color_group_count; ++g)
    {
        const color_group& group = variant.color_groups[g];
        out.pad();
        out.records(group.chances, group.chance_count);
        for (uint32_t c = 0; c < group.chance_count; ++c)
        {
            const color_chance& chance = group.chances[c];
            out.pad();
            out.records(chance.choices, chance.choice_count);
            for (uint32_t k = 0; k < chance.choice_count; ++k)
            {
                out.text(chance.choices[k].source_name);
            }
        }
    }
}

void write_variants(item_stream& out, const vehicle_customization& root)
{
    out.pad();
    out.records(root.variants, root.variant_count);
    for (uint32_t v = 0; v < root.variant_count; ++v)
    {
        const vehicle_variant& variant = root.variants[v];
        out.text(variant.name);
        out.text(variant.bitmap);
        out.text(variant.display_name);
        write_component_groups(out, variant);
        write_color_groups(out, variant);
        out.pad();
        out.records(variant.wheel_groups, variant.wheel_group_count);
    }
}

// ---- the file
// ----------------------------------------------------------------------------------------

// The memory file's start size beyond the image: a fixed part (the header, a small image's
// pads) and a share of the image for the pads of its arrays.
constexpr size_t TARGET_IMAGE_MIN_CAPACITY = 16 * 1024;
constexpr size_t TARGET_PAD_SLACK_DIVISOR = 8;

// Makes every missing level of the folder part of the path (up to its last separator).
// True when the target's folder is there afterwards; otherwise *error holds the system's reason.
bool make_target_folder(const char* path, int* error)
{
    *error = 0;
    const char* last = nullptr;
    for (const char* c = path; *c != '\0'; ++c)
    {
        if (*c == '\\' || *c == '/')
        {
            last = c;
        }
    }
    if (last != nullptr)
    {
        std::string folder(path, static_cast<size_t>(last - path) + 1);
        return platform::make_directory_levels(folder.c_str(), error);
    }
    return true;
}

// The system's reason as a line of its own under the tool's message.
void report_reason(int error)
{
    if (error != 0)
    {
        ylog_error(false, ylog_default_channel(), "%s", platform::system_error_text(error));
    }
}

} // namespace

bool write_target_items(cf_handle* file, const vehicle_customization* root)
{
    item_stream out(file);
    cf_write_u32(TARGET_MAGIC, file);
    cf_write_u32(TARGET_VERSION, file);
    out.pad();
    vehicle_customization head = converted(*root);
    cf_write(&head, static_cast<uint32_t>(sizeof head), file);
    write_clean_components(out, *root);
    write_slots(out, *root);
    write_text_list(out, root->externalized_components, root->externalized_component_count);
    write_text_list(out, root->externalized_wheel_groups, root->externalized_wheel_group_count);
    write_variants(out, *root);
    return cf_error(file) == CF_ERROR_NONE;
}

bool write_target_aside(const char* path, const vehicle_customization* root, platform::replacement_file* file)
{
    // The folder may not exist where the target is written (the project folder of a fresh
    // checkout); its missing levels are made relative to the current folder.
    int folder_error = 0;
    bool folder_made = make_target_folder(path, &folder_error);
    if (!folder_made || !file->open(path))
    {
        ylog_error(false, ylog_default_channel(), "Error opening target file '%s'.", path);
        // The folder step's reason is the real one: the open only finds the folder missing.
        report_reason(folder_made ? file->error() : folder_error);
        return false;
    }
    // The items go to a memory file first and reach the disk in one write: a target has
    // thousands of items. The file holds the image, its header and the pads before its arrays;
    // sized for that from the start, it never grows by copying itself into fresh pages.
    size_t capacity = image_size() + image_size() / TARGET_PAD_SLACK_DIVISOR + TARGET_IMAGE_MIN_CAPACITY;
    cf_handle* image = cf_open_memory(nullptr, static_cast<uint32_t>(capacity), "wb",
                                      cf_get_target_platform(), "target image");
    bool imaged = image != nullptr && write_target_items(image, root);
    // The new file may take the target's place only when every byte was written and it closed
    // cleanly; otherwise the previous target stays as it was.
    bool written = imaged && file->write(cf_memory_data(image), cf_size(image)) && file->prepare();
    cf_close(image);
    if (!written)
    {
        int error = file->error();
        file->abandon();
        ylog_error(false, ylog_default_channel(), "Error writing target file '%s'.", path);
        // The image lives in memory: only memory can have run out there.
        report_reason(imaged ? error : static_cast<int>(std::errc::not_enough_memory));
        return false;
    }
    return true;
}

void report_target_rename_failure(const char* path, int error)
{
    ylog_error(false, ylog_default_channel(), "Error writing target file '%s'.", path);
    report_reason(error);
}

bool write_target(const char* path, const vehicle_customization* root)
{
    platform::replacement_file file;
    if (!write_target_aside(path, root, &file))
    {
        return false;
    }
    if (!file.commit())
    {
        report_target_rename_failure(path, file.error());
        return false;
    }
    return true;
}
