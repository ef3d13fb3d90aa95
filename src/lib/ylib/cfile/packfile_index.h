// The name index of the mounted packs: every entry of every pack, found by name in constant
// time with the library's string-keyed hash table (util/hash_table.h).
//
// Names are compared as packfile_names_equal compares them (ASCII case and the separator
// ignored) and bucketed by packfile_name_hash, which sees them the same way. The table holds
// the earliest mounted entry of each name; later entries of that name (in a later pack, or
// later in the same pack's directory) hang from it in mount order
// (packfile_entry::same_name_next), so a lookup answers what a walk over the packs in mount
// order would: the first entry of a name wins, and a later one is found only through a type
// mask that leaves out the packs of the earlier ones. Linking a later entry costs constant time.
//
// The table has room for PACKFILE_INDEX_CAPACITY mounted entries over all mounted packs, every
// entry counted whether its name is new or not, so a lookup's walk along one name stays bounded
// too. It is allocated at the first mount and freed when the packs are forgotten. The caller
// locks: adding and clearing exclude every other use, lookups may run together.
#pragma once

#include "cfile/packfile_records.h"

constexpr uint32_t PACKFILE_INDEX_CAPACITY = 256000;

// Whether count more entries fit. False also when the table cannot be allocated.
bool packfile_index_has_room(uint32_t count);

// Adds the entries of one pack; the caller checked packfile_index_has_room first.
void packfile_index_add(packfile_entry* entries, uint32_t count);

// The earliest mounted entry of that name whose pack's type matches the mask; null for none.
const packfile_entry* packfile_index_find(const char* name, uint32_t type_mask);

// Forgets every entry and frees the table.
void packfile_index_clear();
