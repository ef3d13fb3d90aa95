#include "os/dynamic_thread_local.h"

#include "base/y_assert.h"
#include "os/cs_wrapper.h"

#include <cstdint>

thread_local void* Ylib_dynamic_tls_array[MAX_YLIB_THREAD_LOCALS];

namespace
{

// Reports name the module these slots were first written in.
constexpr const char* SOURCE_PATH = "memory/dynamic_thread_local_memory";

// Constant-initialised: static constructors may reserve slots before this file's turn.
constinit cs_wrapper Slot_lock{0};
int Slots_handed_out = 0;
uint8_t Freed_slots[MAX_YLIB_THREAD_LOCALS];
int Freed_count = 0;

} // namespace

int dynamic_tls_alloc()
{
    cs_scope hold(Slot_lock);
    if (Slots_handed_out < MAX_YLIB_THREAD_LOCALS)
    {
        return Slots_handed_out++;
    }
    Y_ASSERT_AT(Freed_count > 0, SOURCE_PATH,
                "!\"OOPS, ran out of dynamic tls slots, what are you DOING? bump YLIB_MAX_THREAD_LOCALS "
                "after talking to Dorrin.\"");
    int this_ndx = Freed_slots[--Freed_count];
    Y_ASSERT_AT(Ylib_dynamic_tls_array[this_ndx] == nullptr, SOURCE_PATH,
                "Ylib_dynamic_tls_array[this_ndx] == 0");
    return this_ndx;
}

void dynamic_tls_free(int ndx)
{
    cs_scope hold(Slot_lock);
    Y_ASSERT_AT(ndx >= 0 && ndx < MAX_YLIB_THREAD_LOCALS, SOURCE_PATH, "ndx < MAX_YLIB_THREAD_LOCALS");
    Y_ASSERT_AT(Ylib_dynamic_tls_array[ndx] == nullptr, SOURCE_PATH, "Ylib_dynamic_tls_array[ndx] == 0");
    // An index given back twice would otherwise overrun the stack of freed indices.
    Y_ASSERT_AT(Freed_count < MAX_YLIB_THREAD_LOCALS, SOURCE_PATH, "free_count < MAX_YLIB_THREAD_LOCALS");
    Freed_slots[Freed_count++] = static_cast<uint8_t>(ndx);
}

void dynamic_tls_reset_for_tests()
{
    cs_scope hold(Slot_lock);
    Slots_handed_out = 0;
    Freed_count = 0;
}
