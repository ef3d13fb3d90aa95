// Named locks across processes: the stand-in for a named mutex.
//
// A name maps to a lock file in the user's runtime folder (XDG_RUNTIME_DIR, or /tmp with the
// user id in the file name), which is locked with flock. Characters of the name that could leave
// that folder ('/' and '\\') become '_'. The lock dies with its holder: when a process ends,
// the system releases what it held.
//
// Like the mutex it replaces, a lock_file is recursive for the thread that holds it, and
// excludes the other threads of this process as well as other processes.
//
// | call          | answers                                                                  |
// |---------------|--------------------------------------------------------------------------|
// | open(name)    | the lock, not held; null when the file cannot be made                    |
// | lock(true)    | acquired, after waiting as long as it takes; failed on a system error    |
// | lock(false)   | acquired when free or held by this thread, busy otherwise, at once       |
// | unlock()      | true when this thread held it (one level released), false otherwise      |
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace platform
{

enum class lock_result
{
    acquired,
    busy,
    failed
};

class lock_file
{
public:
    static lock_file* open(const char* name);
    ~lock_file();
    lock_file(const lock_file&) = delete;
    lock_file& operator=(const lock_file&) = delete;

    lock_result lock(bool wait);
    bool unlock();

private:
    explicit lock_file(int fd) : fd_(fd) {}

    int fd_;
    std::recursive_mutex threads_;          // excludes this process's other threads
    std::atomic<uint32_t> owner_thread_{0}; // read by other threads to refuse their unlock
    uint32_t depth_ = 0;                    // the owner's holds; touched only by the owner
};

} // namespace platform
