// Reading one component of a component slot of the customization table.
#pragma once

#include "pending_components.h"
#include "table_children.h"
#include "vehicle_records.h"

struct xml_element;

// What a component reader needs besides the component: the table it reads (for messages) and
// the list that collects required components for the whole table, and how the table's children
// are told apart.
struct component_reading
{
    const char* file_name;
    pending_list* pending;
    const child_classifier* children; // of the customization table
};

// read_component: fills the zero-filled record from a "Component" element of the slot (whose
// name is set). The first of the property elements "Variant_component", "Texture_component",
// "Performance_component", "Dirt_component", "Grime_component", "License_plate", "Underglow"
// under "Properties" decides the kind; the slot's vid_count grows to the component's VIDs.
// | case                                            | answer | report (log error)              |
// |-------------------------------------------------|--------|---------------------------------|
// | read                                            | true   |                                 |
// | no property element                             | false  | "Failed to get the type for     |
// |                                                 |        | component \"%s\"!"              |
// | a list or count beyond what the format holds,   | false  | "<what> in '<file>' exceeds     |
// | or a 65th required component in the table      |        | <limit>"                        |
// | the data image is full                          | false  | the pool's own report           |
// The record is left partly filled after a failure.
bool read_component(const component_reading& reading, cust_slot* slot, cust_component* component,
                    const xml_element* element);

// has_flag: true when the element has a "Flag" child whose text equals name ignoring case;
// false for a null element.
bool has_flag(const xml_element* element, const char* name);
