#include "source_control/process_pool.h"

#include "base/y_assert.h"

#include <new>

static_assert(PROCESS_POOL_SIZE <= 32, "taken_mask_ has one bit per record");

process_pool Process_pool;

process_pool::process_pool() : storage_(buffer_, sizeof(buffer_), "object pool", alignof(process_record), 0)
{
    void* records =
        storage_.private_alloc(PROCESS_POOL_SIZE * sizeof(process_record), alignof(process_record));
    void* links = storage_.private_alloc(PROCESS_POOL_SIZE * sizeof(link), alignof(link));
    // The buffer is sized for both blocks; a failure here is a build mistake, not a run-time state.
    Y_ASSERT(records != nullptr && links != nullptr);
    records_ = static_cast<process_record*>(records);
    links_ = static_cast<link*>(links);
    // The records are made when they are taken: each keeps two output buffers, and making all
    // of them here would write some 240 KB of fresh pages in every process that starts, child
    // or not.
    for (uint16_t i = PROCESS_POOL_SIZE; i-- > 0;)
    {
        published_[i][0] = published_[i][1] = platform::INVALID_HANDLE;
        push(&free_head_, i);
    }
}

process_pool::~process_pool()
{
    while (true)
    {
        // The lock is released before give_back, which takes it itself. Each pass takes an entry
        // off the used list, so the loop ends.
        lock_.write_lock();
        uint16_t index = used_head_;
        lock_.write_unlock();
        if (index == NONE)
        {
            break;
        }
        give_back(&records_[index]);
    }
}

process_record* process_pool::take()
{
    lock_.write_lock();
    process_record* record = nullptr;
    uint16_t index = free_head_;
    if (index != NONE)
    {
        unlink(&free_head_, index);
        push(&used_head_, index);
        taken_mask_ |= 1u << index;
        ++used_count_;
        record = new (&records_[index]) process_record();
    }
    lock_.write_unlock();
    return record;
}

void process_pool::give_back(process_record* record)
{
    uint16_t index = index_of(record);
    lock_.write_lock();
    if (index != NONE && (taken_mask_ & (1u << index)) != 0)
    {
        unlink(&used_head_, index);
        push(&free_head_, index);
        published_[index][0] = published_[index][1] = platform::INVALID_HANDLE;
        taken_mask_ &= ~(1u << index);
        --used_count_;
    }
    lock_.write_unlock();
}

void process_pool::publish_read_ends(const process_record* record, int stdout_read, int stderr_read)
{
    uint16_t index = index_of(record);
    lock_.write_lock();
    if (index != NONE && (taken_mask_ & (1u << index)) != 0)
    {
        published_[index][0] = stdout_read;
        published_[index][1] = stderr_read;
    }
    lock_.write_unlock();
}

process_record* process_pool::holding(int parent_read_end)
{
    process_record* found = nullptr;
    lock_.read_lock();
    for (uint16_t index = used_head_; index != NONE && found == nullptr; index = links_[index].next)
    {
        if (published_[index][0] == parent_read_end || published_[index][1] == parent_read_end)
        {
            found = &records_[index];
        }
    }
    lock_.read_unlock();
    return found;
}

uint16_t process_pool::in_use() const
{
    lock_.read_lock();
    uint16_t count = used_count_;
    lock_.read_unlock();
    return count;
}

uint16_t process_pool::index_of(const process_record* record) const
{
    if (record < records_ || record >= records_ + PROCESS_POOL_SIZE)
    {
        return NONE;
    }
    return static_cast<uint16_t>(record - records_);
}

// head must be that of the list holding index, because removing the first entry rewrites it.
// Taking 2 out of 5, 2, 7 links 5 and 7 to each other.
void process_pool::unlink(uint16_t* head, uint16_t index)
{
    link& entry = links_[index];
    if (entry.previous != NONE)
    {
        links_[entry.previous].next = entry.next;
    }
    else
    {
        *head = entry.next;
    }
    if (entry.next != NONE)
    {
        links_[entry.next].previous = entry.previous;
    }
    entry.previous = NONE;
    entry.next = NONE;
}

void process_pool::push(uint16_t* head, uint16_t index)
{
    links_[index].previous = NONE;
    links_[index].next = *head;
    if (*head != NONE)
    {
        links_[*head].previous = index;
    }
    *head = index;
}
