// Reading the variant table into the root record that the customization reader filled.
#pragma once

#include "vehicle_records.h"

// read_variant_table: adds the variants (names, weights, type, flags, component groups, color
// groups, wheel groups) and scales their weights to a total of 100; components and colors are
// looked up in the slots of the root.
// | case                                                | answer | log                           |
// |-----------------------------------------------------|--------|-------------------------------|
// | read (failed lookups and unknown types are logged)  | true   |                               |
// | the file cannot be loaded                           | false  | error "Could not parse variant|
// |                                                     |        | table %s.\n", then the reason |
// | no "Table" under the document's root                | false  | error "Not a valid table      |
// |                                                     |        | file."                        |
// | no "Vehicle"                                        | false  | error "Could not find a       |
// |                                                     |        | vehicle entry in the table %s"|
// | a count beyond what the format holds                | false  | "<what> in '<file>' exceeds.."|
// | the data image is full                              | false  | the pool's own report         |
bool read_variant_table(const char* file_name, vehicle_customization* root);

// The weights scaled to a total of 100: a single variant gets 100; otherwise the weights are
// summed in single precision, in order, and each multiplied (in double precision) by 100 / sum.
// A sum of 0 leaves the weights as they are (there is no scale that reaches 100).
void scale_variant_weights(vehicle_variant* variants, uint32_t count);
