// Reader/writer locks that generic containers take as their lock, in three strengths:
//
// | class       | readers exclude each other | writers exclude readers | threads                     |
// |-------------|----------------------------|-------------------------|-----------------------------|
// | rwlock_st   | -                          | -                       | one: the first user owns it |
// | rwlock_cs   | yes                        | yes                     | any                         |
// | rwlock_mt   | no                         | yes                     | any                         |
//
// rwlock_st locks nothing; it only catches a second thread using an object meant for one
// (fatal assertion). rwlock_mt lets readers in together; a writer holds its critical section for
// the whole write, so new readers wait to enter, and sleeps until the readers already inside
// have left. A thread may take the write lock again while it holds it (release it as often), but
// may never take the write lock while it holds a read lock on the same lock: that is a fatal
// assertion, since waiting for itself to leave would never end.
//
// There is no try-lock and no time-out.
#pragma once

#include "os/cs_wrapper.h"
#include "os/sync_event.h"

#include <cstdint>

class rwlock
{
public:
    virtual ~rwlock() = default;
    virtual void read_lock() = 0;
    virtual void read_unlock() = 0;
    virtual void write_lock() = 0;
    virtual void write_unlock() = 0;
};

class rwlock_st : public rwlock
{
public:
    void read_lock() override;
    void read_unlock() override {}
    void write_lock() override;
    void write_unlock() override {}

private:
    void claim();

    uint32_t owner_thread_ = 0;
};

class rwlock_cs : public rwlock
{
public:
    void read_lock() override { section_.enter(); }
    void read_unlock() override { section_.leave(); }
    void write_lock() override { section_.enter(); }
    void write_unlock() override { section_.leave(); }

private:
    cs_wrapper section_{0};
};

class rwlock_mt : public rwlock
{
public:
    rwlock_mt();
    ~rwlock_mt() override;
    rwlock_mt(const rwlock_mt&) = delete;
    rwlock_mt& operator=(const rwlock_mt&) = delete;

    void read_lock() override;
    void read_unlock() override;
    void write_lock() override;
    void write_unlock() override;

private:
    cs_wrapper lock_{0};
    sync_event readers_gone_{false, false};
    int32_t reader_count_ = 0;
    int32_t writer_count_ = 0;
    int slot_;
};
