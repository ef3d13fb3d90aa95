#include "system/static_pools.h"

#include <cstring>

namespace
{

alignas(16) unsigned char Temp_pool_block[TEMP_POOL_SIZE];
alignas(16) unsigned char Data_pool_block[DATA_POOL_SIZE];

} // namespace

mempool temp_pool(Temp_pool_block, sizeof(Temp_pool_block), "temp_pool", 4, 0);
mempool data_pool(Data_pool_block, sizeof(Data_pool_block), "data", 1, 0);

void data_pool_clear_zeroed()
{
    // Growing the last block in place does not move the high-water mark, so the cursor counts too.
    size_t touched = data_pool.private_get_high_water();
    size_t used = data_pool.private_get_space_used();
    touched = used > touched ? used : touched;
    data_pool.private_clear(nullptr, 0);
    std::memset(Data_pool_block, 0, touched < sizeof(Data_pool_block) ? touched : sizeof(Data_pool_block));
}
