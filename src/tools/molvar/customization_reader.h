// Reading the customization table into the root record.
#pragma once

#include "vehicle_records.h"

// read_customization_table: fills the zero-filled root (the first allocation of the data image)
// with the clean components, the component slots (then their required components resolved),
// the color slots and the two externalized lists, allocating in exactly that order.
// | case                                               | answer | log error                      |
// |----------------------------------------------------|--------|--------------------------------|
// | read (lookups that fail are logged, not fatal)     | true   |                                |
// | the file cannot be loaded                          | false  | "Could not parse customization |
// |                                                    |        | table '%s'.", then the reason  |
// | no "Table" under the document's root               | false  | "Not a valid table file."      |
// | no "Custom_vehicle_properties"                     | false  | "Could not find a vehicle      |
// |                                                    |        | entry in the table '%s'."      |
// | a component without a kind                         | false  | the component reader's         |
// | a count or list beyond what the format holds       | false  | "<what> in '<file>' exceeds .."|
// | the data image is full                             | false  | the pool's own report          |
bool read_customization_table(const char* file_name, vehicle_customization* root);
