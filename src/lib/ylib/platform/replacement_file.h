// Files that are replaced whole or not at all.
//
// A file a tool produces (a target, a depfile, a pack) is written into a new file in the same
// folder and put in place of the old one only after every byte was written and the new file
// was closed without error. So:
// - a reader never sees an empty or half-written file: it opens either the old file or the new;
// - a run that fails or is killed while writing leaves the old file byte for byte;
// - two runs producing one file at once both succeed: each writes its own new file, and the
//   last one put in place wins (the file is always one run's whole output).
//
// The new file is an unnamed file of the folder (O_TMPFILE) where the file system allows it,
// linked under a hidden name (".<name>.<slot>.tmp": <name> cut to 120 characters, <slot> the first
// of 16 that no other writer of that name holds, waiting for one to come free when all are) only
// just before the rename. Elsewhere it has that
// hidden name from the start. A failed or abandoned file is removed. A run killed while its file
// has the hidden name (all its writing time on a file system without unnamed files, an instant
// otherwise) leaves it behind; every writer holds its file locked from the moment it is made until
// its close, and a later writer of that name removes, at each of the 16 names, a file that no
// writer holds and that is older than ten minutes (a live writer touches its file with every
// write and renames it right after the close): when it takes a slot, and once more after its own
// rename. No folder is listed for it, so a folder of many targets costs nothing more.
//
// | rule                                   | because                                          |
// |----------------------------------------|--------------------------------------------------|
// | an existing target without any write   | that is a file source control left read-only     |
// | bit is refused at open (EACCES), also  | (not checked out); a privileged build must not   |
// | for a privileged user                  | slip past it                                     |
// | the replacement keeps the old file's   | an executable or group-writable file stays so    |
// | mode; a new file gets 0666 less umask  |                                                  |
// | a symbolic link is written through:    | as an in-place write did; the link stays a link  |
// | the file it names is replaced          |                                                  |
// | the data is not forced to the disk     | a crunch is rebuilt cheaply; a sync per file     |
// | (no fsync)                             | would cost parallel builds more than it saves    |
// Paths arrive in the data's Windows style; backslashes are folder separators here.
//
//     platform::replacement_file out;
//     if (!out.open(path) || !out.write(bytes, size) || !out.commit())
//         report(path, platform::system_error_text(out.error()));
//
// Not shared between threads; distinct objects are independent.
#pragma once

#include <cstddef>
#include <string>

namespace platform
{

class replacement_file
{
public:
    replacement_file() = default;
    ~replacement_file(); // abandons a file that was not committed
    replacement_file(const replacement_file&) = delete;
    replacement_file& operator=(const replacement_file&) = delete;

    // Starts the new file for the target path. False, with error() set, when the target is an
    // existing file without write bits (EACCES), a folder (EISDIR) or no regular file at all (a
    // device, a pipe, a socket: EPERM), when its folder is missing (ENOENT) or refuses a new
    // file, or when the name is empty or too long. EEXIST when all 16 hidden names of the target
    // stay held by writers at work for REPLACEMENT_SLOT_WAIT_MILLISECONDS (on a file system without
    // unnamed files; elsewhere the name is taken by prepare, which then answers EEXIST).
    bool open(const char* path);

    // Appends bytes. False when the system refused any of them (ENOSPC, EFBIG, EIO); after the
    // first failure every later call answers false and error() keeps the first reason.
    bool write(const void* bytes, size_t count);

    // Finishes the new file without putting it in place yet: gives it its hidden name and closes
    // it. False, with error() set and the new file removed, when a write failed before or the
    // close failed. So a file that goes with another one (a target and its depfile) can be made
    // whole first, and both renamed only once both are.
    bool prepare();

    // Prepares the new file (unless that was done) and renames it over the target. False, with
    // error() set and the target untouched, when a write failed before, the close failed or the
    // rename did; the new file is removed then. Either way the object is closed afterwards.
    bool commit();

    // Drops the new file; the target stays as it was. Nothing happens when nothing is open.
    void abandon();

    bool is_open() const { return fd_ >= 0 || prepared_; }

    // The system's error number of the first failure; 0 when there was none.
    int error() const { return error_; }

private:
    bool fail(int error);
    bool open_unnamed();
    bool open_hidden();
    bool link_unnamed();
    std::string hidden_prefix() const;
    std::string hidden_name(int slot) const;
    bool name_hidden(bool create);
    // Each system's: makes the new file under the hidden name (create) or links the unnamed one
    // there. False with *error set, EEXIST when a file has that name already.
    bool take_hidden_name(const std::string& name, bool create, int* error);
    bool create_locked(const std::string& name);
    bool link_unnamed_as(const std::string& name) const;
    void remove_leftovers() const;

    int fd_ = -1;
    int error_ = 0;
    bool unnamed_ = false;  // O_TMPFILE: no name until prepare links one
    bool prepared_ = false; // closed and named, waiting for the rename
    std::string target_;    // system form, links resolved
    std::string folder_;    // the target's folder, "." for a bare name
    std::string hidden_;    // the hidden name, once there is one
};

// The part of the target's name a hidden name repeats: enough to tell whose it is, short enough
// that the whole stays within a file name's limit.
constexpr size_t REPLACEMENT_BASE_LENGTH = 120;
// A hidden file older than this, that no writer holds, is a leftover of a run that is gone.
constexpr long REPLACEMENT_LEFTOVER_AGE_SECONDS = 10 * 60;

// A hidden name is one of this many slots; a writer takes the first free one.
constexpr int REPLACEMENT_HIDDEN_SLOTS = 16;
// A writer that finds every slot held tries them again for this long before it answers EEXIST.
constexpr long REPLACEMENT_SLOT_WAIT_MILLISECONDS = 5000;

// The whole file in one call: open, write, commit. Answers false with *error set (when error
// is not null) to the reason of the step that failed.
bool replace_file(const char* path, const void* bytes, size_t count, int* error);

// Tests only: true makes every later open use a hidden name from the start, as on a file system
// without unnamed files.
void replacement_file_force_hidden_names(bool force);

} // namespace platform
