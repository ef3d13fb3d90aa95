#include "memory/ylib_allocators.h"

y_allocator* Ylib_default_allocator = nullptr;
y_allocator* Ylib_temp_mempool = nullptr;

void ylib_set_temp_mempool(y_allocator* allocator)
{
    Ylib_temp_mempool = allocator;
}
