// Finding a component of the tree by the names the tables use.
#pragma once

#include "vehicle_records.h"

#include <cstdint>

// find_component: the first component named component_name in the first slot named slot_name
// that has one; both names compare by crc_str_lower, so case does not matter, and a null or
// empty name matches a slot whose name is still null. Every slot of the array is searched, in
// order, also slots the customization reader has not filled yet.
// | case                                  | answer         | log errors                          |
// |---------------------------------------|----------------|-------------------------------------|
// | found in slot k                       | the component  | "Could not find component named %s  |
// |                                       |                | in slot %s." once for each earlier  |
// |                                       |                | slot of that name that lacks it     |
// | no slot of that name has it           | null           | the same, then "Could not find slot |
// |                                       |                | named %s."                          |
cust_component* find_component(const vehicle_customization* root, const char* slot_name,
                               const char* component_name);

// The same lookups over a snapshot of the slots' name checksums, for a reader that looks up
// thousands of names in slots that do not change meanwhile (the required components after the
// component slots, every choice of the variant table). A lookup then costs the same whatever the
// number of slots. Take a new snapshot after a slot's name changes.
class slot_lookup
{
public:
    explicit slot_lookup(const vehicle_customization* root);

    cust_component* find_component(const char* slot_name, const char* component_name) const;

private:
    static constexpr uint32_t SLOTS_MAX = 256;
    static constexpr uint32_t BUCKETS = 512; // at most half full
    static constexpr uint16_t NONE = 0xFFFF;

    const vehicle_customization* root_;
    uint32_t slot_count_;
    uint32_t slot_crc_[SLOTS_MAX];
    uint16_t next_same_name_[SLOTS_MAX]; // the next slot with the same checksum, in slot order
    uint16_t bucket_slot_[BUCKETS];      // the first slot of a checksum, or NONE
};
