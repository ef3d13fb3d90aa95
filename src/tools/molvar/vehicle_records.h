// The vehicle record tree: the records of the target file, exactly as the game loads them.
//
// Every record has the byte layout of the file (sizes and offsets are checked below), so the
// tree in the data image is the file's data block before byte order and references are
// converted. Fields are ordered so that no record has a hole: a byte that no field covers is an
// explicit zero field. References are image_ref (data_image.h); texts are image_ref<char>.
//
// Index: enumerations and flags; root and clean components; slots and components (kind data);
// color entries; variants and their groups; layout checks.
#pragma once

#include "data_image.h"

#include <cstddef>
#include <cstdint>

// ---- enumerations and flags -------------------------------------------------------------------

// Component kinds (cust_component::kind). 6 and 8 do not exist.
enum vcct_type : uint32_t
{
    VCCT_VARIANT = 0,
    VCCT_TEXTURE = 1,
    VCCT_PERFORMANCE = 2,
    VCCT_COLOR = 3,
    VCCT_CHASSIS = 4,
    VCCT_DIRT = 5,
    VCCT_GRIME = 7,
    VCCT_LICENSE_PLATE = 9,
    VCCT_UNDERGLOW = 10,
};

enum variant_type : uint32_t
{
    VARIANT_RICH = 0,
    VARIANT_POOR = 1,
    VARIANT_PIMPED = 2,
    VARIANT_RICED = 3,
    VARIANT_NORMAL = 4,
};

enum color_source : uint32_t
{
    COLOR_SOURCE_POOL = 0,
    COLOR_SOURCE_SET = 1,
};

inline constexpr uint8_t COMPONENT_BUYABLE = 0x02;
inline constexpr uint8_t COMPONENT_NO_BACKSEAT_PASSENGERS = 0x04;
inline constexpr uint8_t COMPONENT_NONE = 0x10;

inline constexpr uint8_t COLOR_ADVANCED = 0x01;
inline constexpr uint8_t COLOR_ALL_VID_REQUIRED = 0x02;

inline constexpr uint8_t VARIANT_SIREN = 0x01;
inline constexpr uint8_t VARIANT_FULLY_CUSTOMIZABLE = 0x02;
inline constexpr uint8_t VARIANT_HAS_PEG = 0x04;

struct cust_slot;
struct cust_component;
struct color_entry;
struct vehicle_variant;

// ---- root and clean components ----------------------------------------------------------------

struct clean_component
{
    uint32_t material_count;
    image_ref<uint32_t> materials; // crc_str_lower of each material name
    uint32_t texture_variable_crc;
    image_ref<char> texture_image_name;
};

struct vehicle_customization
{
    uint32_t slot_count; // component slots, then color slots
    image_ref<cust_slot> slots;
    image_ref<clean_component> clean_components;
    uint32_t clean_count;
    image_ref<vehicle_variant> variants;
    uint32_t variant_count;
    image_ref<image_ref<char>> externalized_components;
    uint32_t externalized_component_count;
    image_ref<image_ref<char>> externalized_wheel_groups;
    uint32_t externalized_wheel_group_count;
};

// ---- slots and components ---------------------------------------------------------------------

struct cust_slot
{
    image_ref<char> name;
    image_ref<char> camera_info;
    image_ref<cust_component> components;
    uint8_t component_count;
    uint8_t vid_count;
    uint8_t demo_derby;
    uint8_t zero;
};

// kind_data of VCCT_VARIANT and VCCT_CHASSIS.
struct variant_data
{
    uint8_t vid_count;
    uint8_t material_count;
    uint8_t required_count;
    uint8_t zero;
    image_ref<int32_t> vids;
    image_ref<uint32_t> materials;
    image_ref<image_ref<cust_component>> required; // a cell is null when its lookup failed
    uint32_t externalized_name_crc;
    uint32_t icon_crc;
    uint8_t zeros[12];
};

struct texture_data
{
    uint8_t null_component;
    uint8_t distance_field;
    uint8_t material_count;
    uint8_t zero;
    image_ref<uint32_t> materials;
    uint32_t texture_variable_crc;
    image_ref<char> texture_bitmap;
    uint32_t shader_constant_crc;
    float color[4]; // linear red, green, blue, then opacity
};

struct performance_data
{
    uint8_t gives_nos;
    uint8_t hydraulics;
    uint8_t torque;
    uint8_t tire_durability;
    uint8_t reinforced_frame;
    uint8_t reinforced_bumper;
    uint8_t adjustable_suspension;
    uint8_t kneecappers;
    uint8_t zeros[28];
};

struct color_data
{
    uint8_t color_count;
    uint8_t zero[3];
    image_ref<color_entry> colors;
    uint8_t zeros[28];
};

struct dirt_data
{
    image_ref<char> dirt_map;
    image_ref<uint32_t> materials;
    uint8_t material_count;
    uint8_t zeros[27];
};

struct grime_data
{
    image_ref<char> grime_map;
    image_ref<char> grime_amount_name;
    image_ref<uint32_t> materials;
    uint8_t material_count;
    uint8_t zeros[23];
};

struct license_plate_data
{
    image_ref<char> license_text;
    float font_color[3];
    float font_scale;
    image_ref<char> background_image;
    uint32_t vid_count;
    image_ref<int32_t> vids;
    uint8_t zeros[4];
};

struct underglow_data
{
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t zeros[33];
};

union component_kind_data
{
    variant_data variant; // VCCT_VARIANT and VCCT_CHASSIS
    texture_data texture;
    performance_data performance;
    color_data color;
    dirt_data dirt;
    grime_data grime;
    license_plate_data license_plate;
    underglow_data underglow;
    uint8_t bytes[36];
};

struct cust_component
{
    uint32_t name_crc;
    image_ref<char> display_name;
    int32_t price;
    uint32_t kind; // vcct_type
    component_kind_data kind_data;
    image_ref<cust_slot> owner_slot;
    uint8_t flags;
    uint8_t zero[3];
};

// ---- color entries ----------------------------------------------------------------------------

struct color_entry
{
    image_ref<char> display_name;
    uint32_t name_crc; // crc_str_n: case matters
    image_ref<uint32_t> materials;
    image_ref<image_ref<char>> palette_names;
    image_ref<int32_t> palette_prices;
    image_ref<int32_t> required_vids;
    image_ref<image_ref<cust_component>> borrowed_components;
    image_ref<image_ref<color_entry>> borrowed_colors; // cell k is a color of borrowed component k
    uint32_t borrowed_count;
    uint8_t material_count;
    uint8_t palette_count;
    uint8_t required_vid_count;
    uint8_t flags;
};

// ---- variants and their groups ----------------------------------------------------------------

// One cell of a component chance: a cust_component, or (for the last externalized_count cells)
// a text; as<cust_component>() or as<char>() says which it is read as.
struct any_item;
using chance_entry = image_ref<any_item>;

struct component_chance
{
    image_ref<chance_entry> entries;
    uint8_t entry_count;
    uint8_t externalized_count;
    uint8_t weight;
    uint8_t zero;
};

struct component_group
{
    image_ref<component_chance> chances;
    uint32_t chance_count;
};

struct color_choice
{
    image_ref<cust_component> component; // a VCCT_COLOR component, null when unresolved
    uint32_t color_index;
    uint32_t source; // color_source
    image_ref<char> source_name;
};

struct color_chance
{
    image_ref<color_choice> choices;
    uint8_t choice_count;
    uint8_t weight;
    uint8_t zero[2];
};

struct color_group
{
    image_ref<color_chance> chances;
    uint32_t chance_count;
};

struct wheel_group
{
    uint8_t front_width;
    uint8_t front_size;
    uint8_t rear_width;
    uint8_t rear_size;
    uint8_t weight;
};

struct vehicle_variant
{
    image_ref<char> name;
    uint32_t name_crc;
    float weight; // scaled so that all variants add up to 100
    float parking_weight;
    image_ref<char> bitmap;
    image_ref<char> display_name;
    uint32_t type; // variant_type
    image_ref<component_group> component_groups;
    image_ref<color_group> color_groups;
    image_ref<wheel_group> wheel_groups;
    uint16_t file_id;
    uint8_t color_group_count;
    uint8_t component_group_count;
    uint8_t wheel_group_count;
    uint8_t flags;
    uint8_t zero[2];
};

// ---- layout checks: the sizes and offsets of the file ------------------------------------------

static_assert(sizeof(vehicle_customization) == 40);
static_assert(offsetof(vehicle_customization, externalized_wheel_group_count) == 36);
static_assert(sizeof(clean_component) == 16);
static_assert(sizeof(cust_slot) == 16 && offsetof(cust_slot, component_count) == 12);
static_assert(sizeof(component_kind_data) == 36);
static_assert(sizeof(variant_data) == 36 && sizeof(texture_data) == 36 && sizeof(performance_data) == 36);
static_assert(sizeof(color_data) == 36 && sizeof(dirt_data) == 36 && sizeof(grime_data) == 36);
static_assert(sizeof(license_plate_data) == 36 && sizeof(underglow_data) == 36);
static_assert(offsetof(variant_data, icon_crc) == 20 && offsetof(texture_data, color) == 20);
static_assert(offsetof(license_plate_data, vids) == 28 && offsetof(grime_data, material_count) == 12);
static_assert(sizeof(cust_component) == 60);
static_assert(offsetof(cust_component, kind_data) == 16 && offsetof(cust_component, owner_slot) == 52);
static_assert(sizeof(color_entry) == 40 && offsetof(color_entry, borrowed_count) == 32);
static_assert(sizeof(vehicle_variant) == 48 && offsetof(vehicle_variant, file_id) == 40);
static_assert(sizeof(component_group) == 8 && sizeof(component_chance) == 8);
static_assert(sizeof(color_group) == 8 && sizeof(color_chance) == 8 && sizeof(color_choice) == 16);
static_assert(sizeof(wheel_group) == 5 && alignof(wheel_group) == 1);
