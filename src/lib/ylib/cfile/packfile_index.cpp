#include "cfile/packfile_index.h"

#include "cfile/packfile_directory.h"
#include "util/hash_table.h"

#include <new>

namespace
{

class name_index : public data_hash_table<const char*, packfile_entry*, packfile_name_hash,
                                          PACKFILE_INDEX_CAPACITY, uint32_t>
{
public:
    bool equals(const char* a, const char* b) override { return a == b || packfile_names_equal(a, b); }

    // The latest mounted entry of each name, beside the earliest in data: a later entry of the
    // name is linked behind it in constant time, however many came before.
    packfile_entry* last[PACKFILE_INDEX_CAPACITY] = {};
};

// About 8 MB: allocated when a pack is first mounted, so a tool that mounts none never pays
// for it.
name_index* Index = nullptr;
uint32_t Indexed = 0; // entries mounted, every entry of a name counted

} // namespace

bool packfile_index_has_room(uint32_t count)
{
    if (Index == nullptr)
    {
        Index = new (std::nothrow) name_index;
        Indexed = 0;
    }
    // Each new entry counts as a new name, so a pack that repeats mounted names can be refused
    // although its distinct names would fit.
    return Index != nullptr && count <= PACKFILE_INDEX_CAPACITY - Indexed;
}

void packfile_index_add(packfile_entry* entries, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        packfile_entry* entry = &entries[i];
        entry->same_name_next = nullptr;
        uint32_t found = Index->find(entry->name);
        if (found != name_index::NONE)
        {
            Index->last[found]->same_name_next = entry;
            Index->last[found] = entry;
        }
        else if (uint32_t slot = Index->insert_entry(entry->name); slot != name_index::NONE)
        {
            Index->data[slot] = entry;
            Index->last[slot] = entry;
        }
    }
    Indexed += count;
}

const packfile_entry* packfile_index_find(const char* name, uint32_t type_mask)
{
    if (Index == nullptr || name == nullptr)
    {
        return nullptr;
    }
    uint32_t found = Index->find(name);
    const packfile_entry* entry = found != name_index::NONE ? Index->data[found] : nullptr;
    // With a name in a DISK pack (8) and then in a MEMORY pack (32), mask 32 passes over the first
    // entry and answers the second; mask 0 matches none.
    while (entry != nullptr && (entry->pack->type & type_mask) == 0)
    {
        entry = entry->same_name_next;
    }
    return entry;
}

// The entries themselves are not freed here. The next packfile_index_has_room builds a new, empty
// table.
void packfile_index_clear()
{
    delete Index;
    Index = nullptr;
    Indexed = 0;
}
