/*
 * Finds components by slot and component name through two checksum indexes. The constructor goes
 * over the slots twice: first for their name checksums and running component totals, then for the
 * component keys, which are stored at those totals. A lookup tries each slot with the wanted
 * checksum in turn until one has the component. The free function builds both indexes for a single
 * lookup.
 */
#include "find_component.h"

#include "base/crc.h"
#include "name_checksums.h"
#include "table_text.h"
#include "util/log.h"

slot_lookup::slot_lookup(const vehicle_customization* root) : root_(root)
{
    const cust_slot* slots = root->slots.get();
    std::vector<uint64_t> keys(root->slot_count);
    first_component_.resize(root->slot_count);
    uint32_t components = 0;
    for (uint32_t s = 0; s < root->slot_count; ++s)
    {
        keys[s] = crc_str_lower(slots[s].name.get(), 0);
        // Slots with 2, 0 and 3 components start at 0, 2 and 2, and the total ends at 5.
        first_component_[s] = components;
        components += slots[s].component_count;
    }
    slots_.assign(keys.data(), root->slot_count);
    keys.resize(components);
    for (uint32_t s = 0; s < root->slot_count; ++s)
    {
        const cust_component* list = slots[s].components.get();
        for (uint32_t c = 0; c < slots[s].component_count; ++c)
        {
            keys[first_component_[s] + c] = slot_member_key(s, list[c].name_crc);
        }
    }
    components_.assign(keys.data(), components);
}

cust_component* slot_lookup::find_component(const char* slot_name, const char* component_name) const
{
    uint32_t slot_crc = name_checksum(slot_name);
    uint32_t component_crc = name_checksum(component_name);
    cust_slot* slots = root_->slots.get();
    for (uint32_t s = slots_.first(slot_crc); s != checksum_index::NONE; s = slots_.next(s))
    {
        uint32_t item = components_.first(slot_member_key(s, component_crc));
        if (item != checksum_index::NONE)
        {
            // Items count through all slots, so the slot's start is taken off: with starts 0, 2
            // and 2, item 4 in slot 2 is its component 2.
            return &slots[s].components.get()[item - first_component_[s]];
        }
        ylog_error(false, ylog_default_channel(), "Could not find component named %s in slot %s.",
                   shown(component_name), shown(slot_name));
    }
    ylog_error(false, ylog_default_channel(), "Could not find slot named %s.", shown(slot_name));
    return nullptr;
}

cust_component* find_component(const vehicle_customization* root, const char* slot_name,
                               const char* component_name)
{
    return slot_lookup(root).find_component(slot_name, component_name);
}
