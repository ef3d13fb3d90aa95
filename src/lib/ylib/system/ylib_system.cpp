#include "system/ylib_system.h"

#include "base/error_lock.h"
#include "base/error_switches.h"
#include "base/str.h"
#include "base/y_error.h"
#include "base/ylib_exit.h"
#include "cfile/cfile.h"
#include "memory/ylib_allocators.h"
#include "os/timers.h"

#include <cstring>
#include <new>

bool Ylib_initialized = false;
mempool Ylib_mempool;
const char* Ylib_app_name = "";

namespace
{

void add_exit_handler(void (*handler)())
{
    ylib_register_exit_handler(handler);
}

[[noreturn]] void library_exit(int code)
{
    ylib_exit(code);
}

// The error report and the assert log sit below the library start, so they reach the library's
// exit through hooks, set before main runs.
[[maybe_unused]] const bool Exit_hooks_set = []
{
    y_error_set_library_exit_hook(library_exit);
    assert_log_set_exit_callback_hook(add_exit_handler);
    return true;
}();

void* Ylib_mempool_block = nullptr;
size_t Ylib_mempool_block_alignment = 1;

// The block of a pool of the default size or less. In static storage its pages cost nothing
// until they are used, where a block from the heap of this size is a mapping of its own, made
// at the start and unmade at the end of every run.
constexpr size_t STATIC_BLOCK_BYTES = 10485760;
constexpr size_t STATIC_BLOCK_ALIGNMENT = 4096;
alignas(STATIC_BLOCK_ALIGNMENT) char Static_block[STATIC_BLOCK_BYTES];

// A power of two of at least the pointer size, as the aligned allocation needs.
size_t block_alignment(uint32_t alignment)
{
    size_t chosen = sizeof(void*);
    while (chosen < alignment)
    {
        chosen *= 2;
    }
    return chosen;
}

void take_settings(const ylib_settings* settings)
{
    if (settings == nullptr)
    {
        return;
    }
    Ylib_settings = *settings;
    if ((Ylib_settings.xml_bits & YLIB_XML_USE_EXPAT) != 0)
    {
        debug_print(
            "ylib_system_init: xml_use_expat flag deprecated - forcing to false (please remove from code)\n");
        Ylib_settings.xml_bits = static_cast<uint8_t>(Ylib_settings.xml_bits & ~YLIB_XML_USE_EXPAT);
    }
}

// Without its block the pool stays empty (every allocation then fails with the pool's report)
// rather than being set up over nothing.
void set_up_library_pool()
{
    Ylib_mempool_block_alignment = block_alignment(Ylib_settings.mempool_alignment);
    if (Ylib_settings.mempool_size <= STATIC_BLOCK_BYTES &&
        Ylib_mempool_block_alignment <= STATIC_BLOCK_ALIGNMENT)
    {
        Ylib_mempool_block = Static_block;
    }
    else
    {
        Ylib_mempool_block = ::operator new (Ylib_settings.mempool_size,
                                             std::align_val_t{Ylib_mempool_block_alignment}, std::nothrow);
    }
    size_t alignment = Ylib_settings.mempool_alignment > 0 ? Ylib_settings.mempool_alignment : 1;
    Ylib_mempool.init(Ylib_mempool_block, Ylib_mempool_block != nullptr ? Ylib_settings.mempool_size : 0,
                      Ylib_settings.mempool_name, alignment, Ylib_settings.mempool_flags);
}

void copy_app_name(const char* app_name)
{
    const char* name = app_name != nullptr ? app_name : "";
    size_t bytes = std::strlen(name) + 1;
    char* copy = static_cast<char*>(Ylib_default_allocator->private_alloc(bytes, 0));
    if (copy != nullptr)
    {
        std::memcpy(copy, name, bytes);
        Ylib_app_name = copy;
    }
}

} // namespace

bool ylib_system_init(const char* app_name, int unused, bool start_cfile, const ylib_settings* settings)
{
    (void)unused;
    if (Ylib_initialized)
    {
        return true;
    }
    Ylib_initialized = true;
    take_settings(settings);
    set_up_library_pool();
    Ylib_default_allocator = &Ylib_mempool;
    Ylib_temp_mempool = &Ylib_mempool;
    if (Ylib_settings.system_memmgr_request[0] != 0 || Ylib_settings.system_memmgr_request[1] != 0)
    {
        ylib_get_system_memmgr();
    }
    copy_app_name(app_name);
    timers_init();
    if (start_cfile && !cf_init(nullptr, nullptr, nullptr, true))
    {
        return false;
    }
    // The error lock lives in static storage from the first report on; this makes sure it is
    // built before any other thread can report.
    error_lock();
    return true;
}

void ylib_system_shutdown()
{
    if (Ylib_mempool_block != nullptr && Ylib_mempool_block != Static_block)
    {
        ::operator delete (Ylib_mempool_block, std::align_val_t{Ylib_mempool_block_alignment});
        Ylib_mempool_block = nullptr;
    }
}
