// Required components that wait until every component slot is read.
//
// A variant or chassis component names the components it requires by slot and component name;
// those may stand in later slots, so the component reader only records each one here, with the
// cell of its required array that is to receive it, and the customization reader resolves the
// whole list once the last component slot is read.
#pragma once

#include "vehicle_records.h"

#include <cstdint>

inline constexpr uint32_t PENDING_COMPONENTS_MAX = 64; // for one whole table
inline constexpr uint32_t PENDING_NAME_SIZE = 32;      // 31 characters and a terminator

struct pending_component_ref
{
    char slot_name[PENDING_NAME_SIZE];
    char component_name[PENDING_NAME_SIZE];
    image_ref<image_ref<cust_component>> target; // the cell that receives the component
};

struct pending_list
{
    pending_component_ref entries[PENDING_COMPONENTS_MAX];
    uint32_t count = 0;
};
