// The fixed pool of process records: at most PROCESS_POOL_SIZE children are in use at once.
//
// The records and one link word per record are carved from a linear pool named "object pool"
// laid over the pool object's own buffer, so the pool needs no memory from anywhere and is
// complete after static construction. Free and used records sit in two doubly linked lists of
// 16-bit record indices; take moves the head of the free list to the used list, give_back moves a
// record back. One lock (write side of an rwlock_cs) guards both, so any thread may spawn.
//
// | operation  | answers                                                                    |
// |------------|----------------------------------------------------------------------------|
// | take       | a record from the free list (its contents as last left); null when all are |
// |            | in use                                                                     |
// | give_back  | the record is free again; a record that is not in use is left alone        |
// | holding    | the record in use that published a parent read end; null when none did     |
//
// At exit, every record still in use is given back, each under the lock.
#pragma once

#include "memory/mempool.h"
#include "os/rwlock.h"
#include "source_control/spawn.h"

#include <cstddef>
#include <cstdint>

constexpr uint16_t PROCESS_POOL_SIZE = 30;

class process_pool
{
public:
    process_pool();
    ~process_pool();
    process_pool(const process_pool&) = delete;
    process_pool& operator=(const process_pool&) = delete;

    process_record* take();
    void give_back(process_record* record);

    // Makes the record findable by its two parent read ends (once its wait has kept their output);
    // the ends are kept by the pool, under its lock, until the record is given back.
    void publish_read_ends(const process_record* record, int stdout_read, int stderr_read);

    // The record in use that published this read end; null when none did.
    process_record* holding(int parent_read_end);

    // Records in use right now; for tests and diagnostics.
    uint16_t in_use() const;

private:
    static constexpr uint16_t NONE = 0xFFFF;

    struct link
    {
        uint16_t previous;
        uint16_t next;
    };

    static constexpr size_t STORAGE_SIZE =
        PROCESS_POOL_SIZE * (sizeof(process_record) + sizeof(link)) + alignof(process_record);

    void unlink(uint16_t* head, uint16_t index);
    void push(uint16_t* head, uint16_t index);
    uint16_t index_of(const process_record* record) const;

    alignas(16) unsigned char buffer_[STORAGE_SIZE];
    mempool storage_;
    process_record* records_ = nullptr;
    link* links_ = nullptr;
    // Per record, the read ends publish_read_ends gave; read and written only under the lock, so
    // no thread looks into a record another thread is filling.
    int published_[PROCESS_POOL_SIZE][2];
    uint16_t free_head_ = NONE;
    uint16_t used_head_ = NONE;
    uint16_t used_count_ = 0;
    uint32_t taken_mask_ = 0; // bit i: record i is on the used list
    mutable rwlock_cs lock_;
};

extern process_pool Process_pool;
