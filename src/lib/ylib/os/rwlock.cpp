#include "os/rwlock.h"

#include "base/y_assert.h"
#include "os/dynamic_thread_local.h"
#include "platform/thread.h"

namespace
{

// Report positions users know from the logs of the original build.
constexpr const char* SOURCE_PATH = "os/cs_wrapper";
constexpr int OWNER_ASSERT_LINE = 264;
constexpr int UPGRADE_ASSERT_LINE = 338;

// One thread's holds on one rwlock_mt, kept in that thread's dynamic slot: read holds in the
// low 16 bits, write holds in the high 16 bits.
struct thread_holds
{
    uint32_t read_lock_count;
    uint32_t write_lock_count;
};

thread_holds load_holds(int slot)
{
    auto packed = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Ylib_dynamic_tls_array[slot]));
    return {packed & 0xFFFFu, packed >> 16};
}

void store_holds(int slot, thread_holds holds)
{
    uintptr_t packed = (holds.read_lock_count & 0xFFFFu) | ((holds.write_lock_count & 0xFFFFu) << 16);
    Ylib_dynamic_tls_array[slot] = reinterpret_cast<void*>(packed);
}

} // namespace

void rwlock_st::claim()
{
    uint32_t caller = platform::current_thread_id();
    if (owner_thread_ != 0 && owner_thread_ != caller)
    {
        y_assert_fail("!\"Concurrency bug, another thread using this object pool.\"", SOURCE_PATH,
                      OWNER_ASSERT_LINE);
    }
    owner_thread_ = caller;
}

void rwlock_st::read_lock()
{
    claim();
}

void rwlock_st::write_lock()
{
    claim();
}

rwlock_mt::rwlock_mt() : slot_(dynamic_tls_alloc()) {}

rwlock_mt::~rwlock_mt()
{
    dynamic_tls_free(slot_);
}

void rwlock_mt::read_lock()
{
    cs_scope hold(lock_);
    ++reader_count_;
    thread_holds holds = load_holds(slot_);
    ++holds.read_lock_count;
    store_holds(slot_, holds);
}

void rwlock_mt::read_unlock()
{
    cs_scope hold(lock_);
    --reader_count_;
    thread_holds holds = load_holds(slot_);
    --holds.read_lock_count;
    store_holds(slot_, holds);
    if (reader_count_ == 0 && writer_count_ != 0)
    {
        readers_gone_.set();
    }
}

void rwlock_mt::write_lock()
{
    lock_.enter(); // held until write_unlock
    thread_holds count = load_holds(slot_);
    if (count.read_lock_count != 0)
    {
        y_assert_fail("count.rw.read_lock_count == 0", SOURCE_PATH, UPGRADE_ASSERT_LINE);
    }
    ++writer_count_;
    ++count.write_lock_count;
    store_holds(slot_, count);
    if (count.write_lock_count != 1)
    {
        return; // re-entered: the readers were already waited for
    }
    while (reader_count_ != 0)
    {
        lock_.leave();
        readers_gone_.wait(SYNC_EVENT_INFINITE);
        lock_.enter();
    }
}

void rwlock_mt::write_unlock()
{
    --writer_count_;
    thread_holds holds = load_holds(slot_);
    --holds.write_lock_count;
    store_holds(slot_, holds);
    // Another writer may be asleep on the event: the last reader's signal woke only one of them.
    // Waking it here lets it look at the reader count again instead of sleeping for ever.
    if (holds.write_lock_count == 0 && writer_count_ != 0)
    {
        readers_gone_.set();
    }
    lock_.leave();
}
