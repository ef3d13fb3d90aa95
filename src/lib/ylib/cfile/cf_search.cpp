// The search list and its three finders.
#include "base/str.h"
#include "cfile/cf_internal.h"
#include "cfile/packfile.h"
#include "cfile/pc_cfile.h"
#include "cfile/ydir.h"
#include "os/timers.h"

#include <mutex>
#include <shared_mutex>

namespace
{

// One place to look. The position in the list is the search order, and kind and location together
// identify an entry.
struct search_location
{
    int32_t kind;
    int32_t location;
    bool enabled;
};

using finder = bool (*)(cf_find_result*, const char*, int32_t, bool);

// One finder per kind, indexed by the kind: the list itself only holds data.
constexpr finder Finders[] = {cf_find_file_io_standard, cf_find_file_io_packfile, cf_find_file_io_ydir};

search_location Search_list[CF_MAX_SEARCH_LOCATIONS];
uint32_t Search_count = 0;
// Held through a whole search; searches share it, so lookups on several threads run together.
std::shared_mutex Search_lock;

// Puts the result into its "not found" state, so nothing from an earlier search survives. The
// packfile and ydir finders fill it only on success and rely on this for the fields they leave
// alone.
void reset(cf_find_result* result)
{
    result->kind = CF_KIND_NONE;
    result->location = -1;
    result->path[0] = '\0';
    result->size = 0;
    result->entry = nullptr;
}

// Packfile types a search location selects.
uint32_t packfile_type_mask(int32_t location)
{
    // Several locations may share a packfile type, as 0 and 2 do; a location not listed here
    // selects none.
    switch (location)
    {
    case 0:
    case 2:
        return 8;
    case 1:
        return 16;
    case 3:
        return 4;
    case CF_MEMORY_LOCATION:
        return 32;
    default:
        return PACKFILE_TYPE_NONE;
    }
}

// Counterpart of cf_find_file_io_standard for a caller that will read the file: the lookup also
// opens it.
bool find_standard_and_open(cf_find_result* result, const char* name, int32_t location, pc_file** opened)
{
    profile_marker marker("cf_find_file_io_standard", 0);
    return pc_find_open(result, name, location == -1 ? cf_default_location() : location, opened);
}

} // namespace

// Walks the list in order and stops at the first hit, so an earlier entry hides a file of the same
// name in a later one. The shared lock keeps cf_add_search_location from moving entries during the
// walk.
bool cf_find_file_to_read(cf_find_result* result, const char* name, bool e_flag, int32_t location,
                          pc_file** opened)
{
    std::shared_lock guard(Search_lock);
    reset(result);
    if (opened != nullptr)
    {
        *opened = nullptr;
    }
    if (name == nullptr)
    {
        return false;
    }
    for (uint32_t i = 0; i < Search_count; ++i)
    {
        const search_location& entry = Search_list[i];
        // Location -1 asks in every enabled entry; another value only in entries stored with
        // exactly that location.
        if (!entry.enabled || (location != -1 && entry.location != location))
        {
            continue;
        }
        // The kind is about to index Finders, so a value outside that table must not get further.
        // It ends the whole search; later entries are not tried.
        if (entry.kind < 0 || entry.kind > CF_KIND_YDIR)
        {
            return false;
        }
        // Only a standard file is opened on the way. A hit in a packfile or ydir leaves *opened
        // null, and the caller has to open it from the result.
        bool found = entry.kind == CF_KIND_STANDARD && opened != nullptr
                         ? find_standard_and_open(result, name, entry.location, opened)
                         : Finders[entry.kind](result, name, entry.location, e_flag);
        if (found)
        {
            return true;
        }
    }
    return false;
}

bool cf_find_file(cf_find_result* result, const char* name, bool e_flag, int32_t location)
{
    return cf_find_file_to_read(result, name, e_flag, location, nullptr);
}

// Searches all enabled locations and opens nothing.
bool cf_exists(const char* name)
{
    cf_find_result result;
    return cf_find_file(&result, name, false, -1);
}

// Keeps each pair of kind and location at most once. A known pair is not added again, only moved
// when to_front asks for it, and that succeeds even with a full list. The exclusive lock waits for
// running searches to end.
bool cf_add_search_location(int32_t kind, int32_t location, bool to_front)
{
    std::unique_lock guard(Search_lock);
    for (uint32_t i = 0; i < Search_count; ++i)
    {
        if (Search_list[i].kind == kind && Search_list[i].location == location)
        {
            // Copied first, because the shift overwrites slot i. With A, B, C and C wanted in
            // front, the loop gives A, A, B and the copy then makes it C, A, B.
            search_location found = Search_list[i];
            if (to_front && i > 0)
            {
                for (uint32_t j = i; j > 0; --j)
                {
                    Search_list[j] = Search_list[j - 1];
                }
                Search_list[0] = found;
            }
            return true;
        }
    }
    if (Search_count == CF_MAX_SEARCH_LOCATIONS)
    {
        return false;
    }
    if (to_front)
    {
        // Runs from the end down, so each entry is read before its slot is overwritten.
        for (uint32_t j = Search_count; j > 0; --j)
        {
            Search_list[j] = Search_list[j - 1];
        }
        Search_list[0] = {kind, location, true};
    }
    else
    {
        Search_list[Search_count] = {kind, location, true};
    }
    ++Search_count;
    return true;
}

bool cf_find_file_io_standard(cf_find_result* result, const char* name, int32_t location, bool e_flag)
{
    (void)e_flag;
    profile_marker marker("cf_find_file_io_standard", 0);
    if (location == -1)
    {
        // An entry stored with -1 follows the default location in force at the time of the lookup.
        location = cf_default_location();
    }
    return pc_find(result, name, location);
}

bool cf_find_file_io_packfile(cf_find_result* result, const char* name, int32_t location, bool e_flag)
{
    (void)e_flag;
    profile_marker marker("cf_find_file_io_packfile", 0);
    const packfile_entry* entry = nullptr;
    uint32_t size = 0;
    if (!packfile_find_entry(name, packfile_type_mask(location), &entry, &size))
    {
        return false;
    }
    // The path is the name as it was asked for; the entry pointer is what ties the result to the
    // file inside the packfile.
    result->kind = CF_KIND_PACKFILE;
    result->location = location;
    str_copy(result->path, name, sizeof(result->path));
    result->size = size;
    result->entry = entry;
    return true;
}

// The location does not narrow this lookup; it is only passed on into the result. The time is
// fetched because ydir_find takes a place for it, and is then dropped.
bool cf_find_file_io_ydir(cf_find_result* result, const char* name, int32_t location, bool e_flag)
{
    (void)e_flag;
    profile_marker marker("cf_find_file_io_ydir", 0);
    uint32_t size = 0;
    uint64_t time = 0;
    char path[CF_FIND_PATH_SIZE];
    path[0] = '\0';
    if (!ydir_find(path, sizeof(path), name, &size, false, &time))
    {
        return false;
    }
    result->kind = CF_KIND_YDIR;
    result->location = location;
    str_copy(result->path, path, sizeof(result->path));
    result->size = size;
    return true;
}
