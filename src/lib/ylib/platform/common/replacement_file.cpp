#include "platform/replacement_file.h"

#include "platform/common/replacement_file_common.h"

#include <cerrno>
#include <string>

// The parts of the replacing writer that every system shares: the hidden names of a target, the
// wait for a free one, the leftover sweep and the whole-file call.
namespace platform
{
namespace
{

// How often a writer that found every hidden name held looks again.
constexpr long SLOT_RETRY_MILLISECONDS = 2;

std::string base_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string replacement_detail::folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
    {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

replacement_file::~replacement_file()
{
    abandon();
}

bool replacement_file::fail(int error)
{
    if (error_ == 0)
    {
        error_ = error != 0 ? error : EIO;
    }
    return false;
}

std::string replacement_file::hidden_prefix() const
{
    return "." + base_of(target_).substr(0, REPLACEMENT_BASE_LENGTH) + ".";
}

std::string replacement_file::hidden_name(int slot) const
{
    std::string folder = folder_ == "/" ? "/" : folder_ + "/";
    return folder + hidden_prefix() + std::to_string(slot) + ".tmp";
}

void replacement_file::remove_leftovers() const
{
    for (int slot = 0; slot < REPLACEMENT_HIDDEN_SLOTS; ++slot)
    {
        replacement_detail::remove_if_abandoned(hidden_name(slot));
    }
}

bool replacement_file::name_hidden(bool create)
{
    // Writers of one target hold its names only until their rename (an unnamed file from its
    // link, a named one for its writing time): when every name is held, they are tried again
    // for a while, so that many runs of one vehicle at once all succeed.
    for (long waited = 0;; waited += SLOT_RETRY_MILLISECONDS)
    {
        for (int slot = 0; slot < REPLACEMENT_HIDDEN_SLOTS; ++slot)
        {
            std::string name = hidden_name(slot);
            // A slot taken by a leftover is freed and tried once more; one a writer holds is
            // passed.
            for (int attempt = 0; attempt < 2; ++attempt)
            {
                int error = 0;
                if (take_hidden_name(name, create, &error))
                {
                    hidden_ = name;
                    return true;
                }
                if (error != EEXIST)
                {
                    return fail(error);
                }
                if (!replacement_detail::remove_if_abandoned(name))
                {
                    break;
                }
            }
        }
        if (waited >= REPLACEMENT_SLOT_WAIT_MILLISECONDS)
        {
            return fail(EEXIST);
        }
        replacement_detail::pause_milliseconds(SLOT_RETRY_MILLISECONDS);
    }
}

bool replace_file(const char* path, const void* bytes, size_t count, int* error)
{
    replacement_file file;
    bool done = file.open(path) && file.write(bytes, count) && file.commit();
    if (!done && error != nullptr)
    {
        *error = file.error();
    }
    return done;
}

} // namespace platform
