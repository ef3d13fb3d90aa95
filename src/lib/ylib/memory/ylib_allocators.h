// The library's process-wide allocator pointers. They live down here, beside the allocators,
// so that every layer that allocates on the library's behalf (the file parser, the packfile
// layer, the growable arrays) can reach them; the library start (system/ylib_system.h) sets
// them.
#pragma once

class y_allocator;

// The library's general allocator: the library pool once the library has started; null before.
extern y_allocator* Ylib_default_allocator;

// The library's temporary pool (the "Ylib temp mempool" of the file parser's messages): the
// library pool after start-up until the application sets its own. Null before start-up.
extern y_allocator* Ylib_temp_mempool;

void ylib_set_temp_mempool(y_allocator* allocator);

// The process-heap manager "ylib system memmgr", created on the first call (also during static
// construction: static containers may ask for it). The same object on every call.
extern y_allocator* Ylib_system_memmgr;
y_allocator* ylib_get_system_memmgr();
