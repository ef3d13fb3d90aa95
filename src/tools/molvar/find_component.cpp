/*
 * Resolves slot and component names to a component of the customization tree by comparing
 * checksums instead of text. The constructor hashes the slot names into an open-addressed table,
 * where slots with the same checksum share one bucket and form a chain; a lookup probes for the
 * bucket and walks its chain. Slot checksums are fixed at construction but components are read
 * from the tree at each lookup, so the tree must outlive the object.
 */
#include "find_component.h"

#include "base/crc.h"
#include "base/y_assert.h"
#include "table_text.h"
#include "util/log.h"

slot_lookup::slot_lookup(const vehicle_customization* root) : root_(root), slot_count_(root->slot_count)
{
    Y_ASSERT(slot_count_ <= SLOTS_MAX); // the customization reader refuses more
    for (uint16_t& bucket : bucket_slot_)
    {
        bucket = NONE;
    }
    const cust_slot* slots = root->slots.get();
    // Inserted from the last slot to the first, so every chain runs in slot order.
    for (uint32_t s = slot_count_; s-- > 0;)
    {
        uint32_t crc = crc_str_lower(slots[s].name.get(), 0);
        slot_crc_[s] = crc;
        uint32_t b = crc % BUCKETS;
        uint16_t* link = &bucket_slot_[b];
        // The probing ends because at most 256 slots go into 512 buckets, which leaves free ones.
        while (*link != NONE && slot_crc_[*link] != crc)
        {
            b = (b + 1) % BUCKETS;
            link = &bucket_slot_[b];
        }
        // The slot joins its chain at the front: if slots 2 and 5 share a name, 5 goes in first
        // with NONE after it, then 2 links to 5 and takes over the bucket.
        next_same_name_[s] = *link;
        *link = static_cast<uint16_t>(s);
    }
}

cust_component* slot_lookup::find_component(const char* slot_name, const char* component_name) const
{
    uint32_t slot_crc = crc_str_lower(slot_name, 0);
    uint32_t component_crc = crc_str_lower(component_name, 0);
    uint32_t b = slot_crc % BUCKETS;
    while (bucket_slot_[b] != NONE && slot_crc_[bucket_slot_[b]] != slot_crc)
    {
        b = (b + 1) % BUCKETS;
    }
    const cust_slot* slots = root_->slots.get();
    // A probe that ended on a free bucket gives NONE, which skips the loop.
    for (uint16_t s = bucket_slot_[b]; s != NONE; s = next_same_name_[s])
    {
        cust_component* components = slots[s].components.get();
        for (uint32_t c = 0; c < slots[s].component_count; ++c)
        {
            if (components[c].name_crc == component_crc)
            {
                return &components[c];
            }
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
    // The snapshot lasts for this one call; the answer points into the tree, so it stays valid
    // afterwards.
    return slot_lookup(root).find_component(slot_name, component_name);
}
