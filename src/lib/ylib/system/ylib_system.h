// Starting and stopping the library.
//
// Before main: the settings hold their defaults (base/ylib_settings.h), the static pools exist
// (system/static_pools.h) and Ylib_mempool is an empty pool. ylib_system_init then, in this
// order:
//   1. answers true at once when the library has started before (whatever the arguments);
//   2. copies a given settings record over Ylib_settings (a request for the retired expat parser
//      is printed and cleared);
//   3. takes the library pool's block from the process heap and sets Ylib_mempool up over it;
//   4. points Ylib_default_allocator and Ylib_temp_mempool at Ylib_mempool;
//   5. creates the system memory manager when the settings ask for it;
//   6. copies the application name ("" for none) into Ylib_mempool: Ylib_app_name;
//   7. starts the timers;
//   8. starts the file layer when asked (cf_init(null, 0, 0, true)); false when that fails;
//   9. makes the error report's lock ready.
// A failed step leaves the earlier ones in place; the library counts as started all the same.
//
// ylib_system_shutdown gives the library pool's block back; nothing may allocate from
// Ylib_mempool afterwards, and the library cannot be started again.
#pragma once

#include "base/ylib_settings.h"
#include "memory/mempool.h"

extern bool Ylib_initialized;
extern mempool Ylib_mempool;
extern const char* Ylib_app_name;

bool ylib_system_init(const char* app_name, int unused, bool start_cfile, const ylib_settings* settings);

void ylib_system_shutdown();
