// Finding a component of the tree by the names the tables use.
#pragma once

#include "checksum_index.h"
#include "vehicle_records.h"

#include <cstdint>
#include <vector>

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

// The same lookups over an index of the slots' and components' name checksums, for a reader that
// looks up thousands of names in slots that do not change meanwhile (the required components
// after the component slots, every choice of the variant table). A lookup then costs the same
// whatever the number of slots and components. Take a new one after a name changes. The names
// looked up are checksummed through name_checksum, which the checks may have done already.
class slot_lookup
{
public:
    explicit slot_lookup(const vehicle_customization* root);

    cust_component* find_component(const char* slot_name, const char* component_name) const;

private:
    const vehicle_customization* root_;
    checksum_index slots_;                  // by crc_str_lower of the name
    checksum_index components_;             // by slot_member_key(slot, crc_str_lower of the name)
    std::vector<uint32_t> first_component_; // by slot: its first component's item in components_
};
