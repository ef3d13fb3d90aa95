// Lets the library's hash tables write themselves through this layer (they sit below it and
// cannot call it directly): cf_init registers the write, position and byte-order operations.
#pragma once

void cf_register_table_writes();
