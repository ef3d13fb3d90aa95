/*
 * Adapts cfile's write, position and byte-order calls to the operations a hash table writes itself
 * with. The table's untyped file pointer must be a cf_handle, since the adapters cast it
 * unchecked.
 */
#include "cfile/cf_table_writes.h"

#include "cfile/cfile.h"
#include "util/hash_table.h"

namespace
{

uint32_t table_write(void* file, const void* data, uint32_t bytes)
{
    return cf_write(data, bytes, static_cast<cf_handle*>(file));
}

uint32_t table_tell(void* file)
{
    return cf_tell(static_cast<cf_handle*>(file));
}

bool table_big_endian()
{
    return cf_platform_swaps(cf_get_target_platform());
}

const hash_table_file_ops Cfile_table_ops = {table_write, table_tell, table_big_endian};

} // namespace

void cf_register_table_writes()
{
    hash_table_set_file_ops(&Cfile_table_ops);
}
