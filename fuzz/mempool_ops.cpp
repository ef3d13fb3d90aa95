// Drives a linear pool and a virtual pool with a byte string of operations and checks, after
// every one, what must always hold: the cursor stays inside the block, a refused operation
// changes nothing, every block lies inside the pool, aligned as asked, and is writable.
#include "base/y_error.h"
#include "memory/mempool.h"
#include "memory/virtual_mempool.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

bool quiet(const char*, const char*, int, uint32_t)
{
    return false; // refusals are answers here
}

// Comparing all three fields also catches a refused operation that leaves used alone but moves the
// mark or the peak.
struct cursor_state
{
    size_t used, mark, high_water;
    bool operator==(const cursor_state&) const = default;
};

cursor_state state_of(const y_mempool_base& pool)
{
    return {pool.used, pool.mark, pool.high_water};
}

void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

void run(y_mempool_base& pool, const uint8_t* data, size_t size)
{
    // Each operation takes three bytes; one or two left over at the end are ignored.
    for (size_t i = 0; i + 2 < size; i += 3)
    {
        uint8_t op = data[i] % 6;
        // Ranges from 0 to 255 * 37 + 255 = 9690, so a single request can exceed the 8192-byte
        // block and reach the refusal paths.
        size_t amount = static_cast<size_t>(data[i + 1]) * 37 + data[i + 2];
        // A power of two from 1 to 64, sharing its byte with amount: bytes 2 and 5 give amount 79
        // and alignment 32.
        size_t alignment = size_t{1} << (data[i + 2] % 7);
        cursor_state before = state_of(pool);
        switch (op)
        {
        case 0:
        {
            auto* p = static_cast<char*>(pool.private_alloc(amount, alignment));
            if (p == nullptr)
            {
                check(state_of(pool) == before);
            }
            else if (amount != 0)
            {
                check(p >= pool.base && p + amount <= pool.base + pool.size);
                check(reinterpret_cast<uintptr_t>(p) % alignment == 0);
                check(pool.high_water >= pool.used);
                // Touching every byte makes memory that is not really backed fail here.
                std::memset(p, 0xA5, amount);
            }
            break;
        }
        case 1:
            if (void* p = pool.private_extend(pool.last_alloc, amount, 1))
            {
                std::memset(p, 0x5A, amount);
            }
            break;
        case 2:
            pool.private_mark();
            break;
        case 3:
            // An odd byte restores the saved mark; an even one passes amount as the position,
            // which may lie beyond the cursor.
            if (!pool.private_restore_to_mark(data[i + 1] % 2 != 0 ? RESTORE_TO_SAVED_MARK : amount))
            {
                check(state_of(pool) == before);
            }
            break;
        case 4:
            if (!pool.private_release_bytes(amount))
            {
                check(state_of(pool) == before);
            }
            break;
        default:
            pool.private_clear();
            break;
        }
        check(pool.used <= pool.size);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool handler_set = []
    {
        y_error_remove_handler(y_error_dialog, 0);
        return y_error_add_handler(quiet, 0);
    }();
    (void)handler_set;
    // Empty input can arrive as a null pointer.
    if (data == nullptr)
    {
        return 0;
    }
    // Aligned to 64, the largest alignment run asks for.
    alignas(64) static char block[8192];
    mempool pool(block, sizeof(block), "fuzz", 4);
    run(pool, data, size);
    // The same operations run again on a pool that obtains its own memory.
    virtual_mempool pages(nullptr, "fuzz virtual", 20000, 0, 8, true);
    run(pages, data, size);
    return 0;
}
