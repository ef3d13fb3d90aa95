#include "memory/ylib_allocators.h"

#include "memory/system_memmgr.h"

y_allocator* Ylib_default_allocator = nullptr;
y_allocator* Ylib_temp_mempool = nullptr;

void ylib_set_temp_mempool(y_allocator* allocator)
{
    Ylib_temp_mempool = allocator;
}

y_allocator* Ylib_system_memmgr = nullptr;

y_allocator* ylib_get_system_memmgr()
{
    if (Ylib_system_memmgr == nullptr)
    {
        // Built on the first call, so a static container that asks during static construction
        // gets a finished manager whatever the order of the translation units; its destructor
        // then runs at normal exit.
        static system_memmgr manager("ylib system memmgr", 0);
        manager.private_acquire();
        Ylib_system_memmgr = &manager;
    }
    return Ylib_system_memmgr;
}
