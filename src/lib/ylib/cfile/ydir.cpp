// Virtual directories: the records, the restore of a ydir file, the name index and the lookup.
//
//   records ......... take_record, build_blocks, release_blocks
//   index ........... entry_file_name, index_entries, unindex_entries
//   restore ......... read_header, read_contents, ydir_restore
//   lookup .......... ydir_find
#include "cfile/ydir.h"

#include "base/str.h"
#include "base/y_error.h"
#include "base/ylib_settings.h"
#include "cfile/cfile.h"
#include "memory/dynamic_mempool.h"
#include "memory/mempool.h"
#include "os/cs_wrapper.h"

#include <cstring>
#include <new>

namespace
{

constexpr size_t FILE_NAME_SIZE = 65; // "base.extension", 64 characters
constexpr size_t NORMAL_NAME_SIZE = 256;
constexpr uint32_t SKIP_PIECE = 255;
constexpr size_t BLOCK_ALIGNMENT = 4;

struct ydir_record
{
    char name[256];
    char root[64];
    uint8_t* entries;
    uint32_t entries_capacity;
    uint32_t entry_bytes;
    uint32_t entry_count;
    mempool directory_pool{"Ydir directory pool"};
    mempool filename_pool{"Ydir filename pool"};
    mempool extension_pool{"Ydir extension pool"};
    void* text_blocks[3];
    uint32_t text_sizes[3]; // bytes of each text table as restored
    bool built;
};

ydir_record Ydir_records[YDIR_MAX_RECORDS];
uint32_t Ydir_record_count = 0;
uint32_t* Ydir_index = nullptr;
uint32_t Ydir_index_size = YDIR_DEFAULT_INDEX_SIZE;
// The index is taken and emptied when the first entries go in, not at the start: a run without
// a ydir file (the usual case) never maps it.
bool Ydir_index_emptied = false;
cs_wrapper Ydir_lock(0);

struct ydir_header
{
    uint32_t version;
    uint32_t header_size;
    uint32_t compatible_version;
    uint32_t unused;
    uint32_t directory_bytes;
    uint32_t filename_bytes;
    uint32_t extension_bytes;
    uint32_t entry_bytes;
};
static_assert(sizeof(ydir_header) == YDIR_HEADER_SIZE);

uint32_t swapped(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

// The name index comes from a heap manager of its own, built on first use: making its heap (and
// reading the memory status, as the first manager does) is work a run without a ydir file never
// needs.
dynamic_mempool& ydir_mempool()
{
    static dynamic_mempool pool("Ydir mempool (tools)");
    return pool;
}

uint32_t* allocate_index(uint32_t heads)
{
    return static_cast<uint32_t*>(ydir_mempool().private_alloc(size_t{heads} * 4, 4, nullptr, 0));
}

void free_index()
{
    if (Ydir_index != nullptr)
    {
        ydir_mempool().private_free(Ydir_index, nullptr, 0);
        Ydir_index = nullptr;
    }
}

// The index is taken and emptied (every chain all-ones) before the first entry is linked;
// false when there is no memory for it.
bool prepare_index()
{
    if (Ydir_index == nullptr)
    {
        Ydir_index = allocate_index(Ydir_index_size);
        Ydir_index_emptied = false;
    }
    if (Ydir_index != nullptr && !Ydir_index_emptied)
    {
        std::memset(Ydir_index, 0xFF, static_cast<size_t>(Ydir_index_size) * 4);
        Ydir_index_emptied = true;
    }
    return Ydir_index != nullptr;
}

// --- records ---------------------------------------------------------------------------------

void* aligned_block(uint32_t size)
{
    return ::operator new (size, std::align_val_t{BLOCK_ALIGNMENT}, std::nothrow);
}

void free_block(void* block)
{
    ::operator delete (block, std::align_val_t{BLOCK_ALIGNMENT});
}

void release_blocks(ydir_record& record)
{
    if (!record.built)
    {
        return;
    }
    mempool* pools[] = {&record.directory_pool, &record.filename_pool, &record.extension_pool};
    for (int i = 0; i < 3; ++i)
    {
        pools[i]->private_clear(nullptr, 0);
        free_block(record.text_blocks[i]);
        record.text_blocks[i] = nullptr;
        record.text_sizes[i] = 0;
    }
    free_block(record.entries);
    record.entries = nullptr;
    record.entry_bytes = 0;
    record.entry_count = 0;
    record.built = false;
}

// The entry block and the three text blocks with their pools, sized by the library settings.
bool build_blocks(ydir_record& record)
{
    const uint32_t sizes[] = {Ylib_settings.ydir_directory_pool_size, Ylib_settings.ydir_filename_pool_size,
                              Ylib_settings.ydir_extension_pool_size};
    const char* names[] = {"Ydir directory pool", "Ydir filename pool", "Ydir extension pool"};
    mempool* pools[] = {&record.directory_pool, &record.filename_pool, &record.extension_pool};
    // A record keeps its capacity from its first build on: the global positions of every later
    // record's entries count it, so it must not change while they are indexed.
    if (record.entries_capacity == 0)
    {
        record.entries_capacity = Ylib_settings.ydir_data_size;
    }
    record.entries = static_cast<uint8_t*>(aligned_block(record.entries_capacity));
    bool ok = record.entries != nullptr;
    for (int i = 0; i < 3; ++i)
    {
        record.text_blocks[i] = aligned_block(sizes[i]);
        ok = ok && record.text_blocks[i] != nullptr;
        pools[i]->init(record.text_blocks[i], record.text_blocks[i] != nullptr ? sizes[i] : 0, names[i], 1,
                       0);
        record.text_sizes[i] = 0;
    }
    record.entry_bytes = 0;
    record.entry_count = 0;
    record.built = true;
    if (!ok)
    {
        release_blocks(record);
    }
    return ok;
}

// The record a restore of this name goes into: the one of that name, the empty first record,
// or the next new one. Null when ten exist already.
ydir_record* take_record(const char* name, uint32_t* index)
{
    uint32_t existing = Ydir_record_count > 0 ? Ydir_record_count : 1;
    for (uint32_t i = 0; i < existing; ++i)
    {
        if (str_equal_nocase(Ydir_records[i].name, name) || (i == 0 && Ydir_records[0].name[0] == '\0'))
        {
            *index = i;
            return &Ydir_records[i];
        }
    }
    if (Ydir_record_count >= YDIR_MAX_RECORDS)
    {
        return nullptr;
    }
    *index = Ydir_record_count;
    return &Ydir_records[Ydir_record_count];
}

uint32_t global_position(uint32_t record_index, uint32_t offset)
{
    uint32_t position = offset;
    for (uint32_t i = 0; i < record_index; ++i)
    {
        position += Ydir_records[i].entries_capacity;
    }
    return position;
}

// --- index -----------------------------------------------------------------------------------

uint32_t* entry_words(const ydir_record& record, uint32_t offset)
{
    return reinterpret_cast<uint32_t*>(record.entries + offset);
}

// A text of a table at an offset, or null when the offset lies outside what was restored or
// the text runs past it: a damaged file must not send the lookup outside its block.
const char* text_at(const ydir_record& record, int table, uint32_t offset)
{
    if (offset == YDIR_NONE || offset >= record.text_sizes[table])
    {
        return nullptr;
    }
    const char* text = static_cast<const char*>(record.text_blocks[table]) + offset;
    if (std::memchr(text, '\0', record.text_sizes[table] - offset) == nullptr)
    {
        return nullptr;
    }
    return text;
}

// "base.extension" of an entry, at most 64 characters; false for an unusable entry.
bool entry_file_name(const ydir_record& record, const uint32_t* words, char* out)
{
    const char* base = text_at(record, 1, words[4]);
    if (base == nullptr)
    {
        return false;
    }
    str_copy(out, base, FILE_NAME_SIZE);
    const char* extension = text_at(record, 2, words[5]);
    if (extension != nullptr)
    {
        str_append(out, ".", FILE_NAME_SIZE);
        str_append(out, extension, FILE_NAME_SIZE);
    }
    return true;
}

void index_entries(ydir_record& record, uint32_t record_index, bool swap)
{
    char file_name[FILE_NAME_SIZE];
    for (uint32_t offset = 0; offset + YDIR_ENTRY_SIZE <= record.entry_bytes; offset += YDIR_ENTRY_SIZE)
    {
        uint32_t* words = entry_words(record, offset);
        if (swap)
        {
            for (int i = 0; i < 6; ++i)
            {
                words[i] = swapped(words[i]);
            }
        }
        ++record.entry_count;
        if (!entry_file_name(record, words, file_name))
        {
            break;
        }
        uint32_t chain = ydir_hash(file_name, Ydir_index_size);
        words[0] = Ydir_index[chain];
        Ydir_index[chain] = global_position(record_index, offset);
    }
}

// Takes the record's entries out of their chains before the record is replaced. Each entry is
// unlinked by its own position, so an entry of another record with the same text offsets stays.
void unindex_entries(ydir_record& record, uint32_t record_index)
{
    char file_name[FILE_NAME_SIZE];
    for (uint32_t n = 0; n < record.entry_count; ++n)
    {
        uint32_t offset = n * YDIR_ENTRY_SIZE;
        uint32_t* words = entry_words(record, offset);
        if (!entry_file_name(record, words, file_name))
        {
            continue;
        }
        uint32_t wanted = global_position(record_index, offset);
        uint32_t* link = &Ydir_index[ydir_hash(file_name, Ydir_index_size)];
        while (*link != YDIR_NONE && *link != wanted)
        {
            uint32_t position = *link;
            uint32_t index = 0;
            while (index + 1 < Ydir_record_count && position >= Ydir_records[index].entries_capacity)
            {
                position -= Ydir_records[index].entries_capacity;
                ++index;
            }
            link = &entry_words(Ydir_records[index], position)[0];
        }
        if (*link == wanted)
        {
            *link = words[0];
        }
    }
}

// --- restore ---------------------------------------------------------------------------------

void normalise(char* out, const char* in)
{
    str_copy(out, in != nullptr ? in : "", NORMAL_NAME_SIZE);
    // Each "\.." goes together with the folder before it.
    while (char* up = std::strstr(out, "\\.."))
    {
        char* folder = up;
        while (folder > out && folder[-1] != '\\')
        {
            --folder;
        }
        char* rest = up + 3;
        if (folder == out && *rest == '\\')
        {
            ++rest; // no folder separator is left in front to keep
        }
        else if (folder > out)
        {
            --folder; // drop the separator in front of the folder
        }
        std::memmove(folder, rest, std::strlen(rest) + 1);
    }
}

bool read_header(cf_handle* file, bool swap, ydir_header* header)
{
    if (cf_read(header, sizeof(*header), file) != sizeof(*header) || cf_error(file) != CF_ERROR_NONE)
    {
        return false;
    }
    if (swap)
    {
        uint32_t* words = reinterpret_cast<uint32_t*>(header);
        for (size_t i = 0; i < sizeof(*header) / 4; ++i)
        {
            words[i] = swapped(words[i]);
        }
    }
    if (header->version < YDIR_VERSION)
    {
        return false;
    }
    if (header->version == YDIR_VERSION)
    {
        return true;
    }
    if (header->compatible_version > YDIR_VERSION || header->header_size < YDIR_HEADER_SIZE)
    {
        return false;
    }
    char skipped[SKIP_PIECE];
    for (uint32_t left = header->header_size - YDIR_HEADER_SIZE; left > 0;)
    {
        uint32_t piece = left < SKIP_PIECE ? left : SKIP_PIECE;
        if (cf_read(skipped, piece, file) != piece)
        {
            return false;
        }
        left -= piece;
    }
    return true;
}

// One text table: room from its pool (asked first, so a pool that is too small refuses
// silently), then the bytes.
bool read_texts(cf_handle* file, ydir_record& record, int table, mempool& pool, uint32_t bytes)
{
    if (!pool.private_can_alloc(bytes, 0))
    {
        return false;
    }
    void* room = pool.private_alloc(bytes, 0, nullptr, 0);
    if (room == nullptr || (bytes > 0 && cf_read(room, bytes, file) != bytes))
    {
        return false;
    }
    record.text_sizes[table] = bytes;
    return true;
}

bool read_contents(cf_handle* file, ydir_record& record, const ydir_header& header)
{
    record.entry_bytes = 0;
    record.entry_count = 0;
    if (!read_texts(file, record, 0, record.directory_pool, header.directory_bytes) ||
        !read_texts(file, record, 1, record.filename_pool, header.filename_bytes) ||
        !read_texts(file, record, 2, record.extension_pool, header.extension_bytes))
    {
        return false;
    }
    // The entry block has a fixed size; a file with more entries than fit is refused whole
    // rather than cut.
    if (header.entry_bytes > record.entries_capacity)
    {
        return false;
    }
    if (header.entry_bytes > 0 && cf_read(record.entries, header.entry_bytes, file) != header.entry_bytes)
    {
        return false;
    }
    record.entry_bytes = header.entry_bytes;
    return true;
}

// Opens with the synchronous-access lock lifted, as a restore runs inside the file layer's
// own start.
cf_handle* open_unlocked(const char* name)
{
    bool was_locked = cf_sync_access_locked();
    cf_set_sync_access_locked(false);
    cf_handle* file = cf_open(name, "rb", 0, false, -1);
    cf_set_sync_access_locked(was_locked);
    return file;
}

// Runs under the ydir lock with the file already opened (or not found).
bool restore_locked(cf_handle* file, const char* name, const char* root, bool swap)
{
    uint32_t index = 0;
    ydir_record* record = take_record(name, &index);
    if (record == nullptr)
    {
        cf_close(file);
        return false;
    }
    str_copy(record->name, name, sizeof(record->name));
    str_copy(record->root, root, sizeof(record->root));
    if (file == nullptr)
    {
        debug_notice("ydir_restore: Ydir file '%s' not found!.\n", name);
        return false;
    }
    ydir_header header;
    if (!read_header(file, swap, &header) || !prepare_index())
    {
        cf_close(file);
        return false;
    }
    if (record->built && index < Ydir_record_count)
    {
        unindex_entries(*record, index);
    }
    release_blocks(*record);
    if (!build_blocks(*record) || !read_contents(file, *record, header))
    {
        cf_close(file);
        return false;
    }
    cf_close(file);
    index_entries(*record, index, swap);
    if (index == Ydir_record_count)
    {
        ++Ydir_record_count;
    }
    return true;
}

} // namespace

uint32_t ydir_hash(const char* file_name, uint32_t index_size)
{
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(file_name); *p != '\0'; ++p)
    {
        h = ((h + *p) * 127u) & (index_size - 1);
    }
    return h;
}

bool ydir_start(const ydir_settings* settings)
{
    cs_scope guard(Ydir_lock);
    ydir_settings defaults;
    const ydir_settings& chosen = settings != nullptr ? *settings : defaults;
    for (ydir_record& record : Ydir_records)
    {
        // Records never used are left alone: they are zero from the start.
        if (record.built || record.name[0] != '\0' || record.entries_capacity != 0)
        {
            release_blocks(record);
            record.name[0] = '\0';
            record.root[0] = '\0';
            record.entries_capacity = 0;
        }
    }
    Ydir_record_count = 0;
    free_index();
    Ydir_index_size = chosen.index_size;
    Ydir_index_emptied = false;
    // The first record starts empty; its blocks come with the restore that takes it (a restore
    // gives a record fresh blocks anyway), so a run without a ydir file never maps them.
    return true;
}

bool ydir_restore_platform(int32_t platform, bool replace, const char* root)
{
    static const char* const names[] = {"ydir_pc", "ydir_ps2", "ydir_ps3", "ydir_xbox", "ydir_xbox2"};
    if (platform < 0 || platform > 4)
    {
        return false;
    }
    return ydir_restore(names[platform], platform, replace, root);
}

bool ydir_restore(const char* file_name, int32_t platform, bool replace, const char* root)
{
    (void)replace; // a record of the same name is replaced either way
    if (file_name == nullptr)
    {
        return false;
    }
    char name[NORMAL_NAME_SIZE];
    char normal_root[NORMAL_NAME_SIZE];
    normalise(name, file_name);
    normalise(normal_root, root);
    int32_t previous = cf_get_target_platform();
    cf_set_target_platform(platform);
    // The file is opened before the ydir lock is taken: a search holds the file layer's search
    // lock while it asks the ydir, so the two locks are always taken in that order.
    cf_handle* file = open_unlocked(name);
    bool restored = false;
    {
        cs_scope guard(Ydir_lock);
        restored = restore_locked(file, name, normal_root, cf_platform_swaps(platform));
    }
    cf_set_target_platform(previous);
    return restored;
}

bool ydir_find(char* path, size_t path_size, const char* name, uint32_t* size, bool name_only, uint64_t* time)
{
    if (name == nullptr)
    {
        return false;
    }
    char wanted[FILE_NAME_SIZE];
    path_file_name(wanted, sizeof(wanted), name);
    str_lower(wanted);
    cs_scope guard(Ydir_lock);
    if (Ydir_index == nullptr || !Ydir_index_emptied)
    {
        return false; // nothing restored yet
    }
    char file_name[FILE_NAME_SIZE];
    for (uint32_t position = Ydir_index[ydir_hash(wanted, Ydir_index_size)]; position != YDIR_NONE;)
    {
        uint32_t index = 0;
        uint32_t offset = position;
        while (index + 1 < Ydir_record_count && offset >= Ydir_records[index].entries_capacity)
        {
            offset -= Ydir_records[index].entries_capacity;
            ++index;
        }
        const ydir_record& record = Ydir_records[index];
        const uint32_t* words = entry_words(record, offset);
        if (entry_file_name(record, words, file_name) && str_equal_nocase(file_name, wanted))
        {
            if (size != nullptr)
            {
                *size = words[1];
            }
            if (time != nullptr)
            {
                *time = static_cast<uint64_t>(words[2]) << YDIR_TIME_SHIFT;
            }
            if (path != nullptr && path_size > 0)
            {
                char built[NORMAL_NAME_SIZE * 2];
                str_copy(built, name_only ? "" : record.root, sizeof(built));
                const char* folder = text_at(record, 0, words[3]);
                if (folder != nullptr)
                {
                    str_append(built, folder, sizeof(built));
                    str_append(built, "\\", sizeof(built));
                }
                str_append(built, file_name, sizeof(built));
                if (std::strlen(built) < path_size)
                {
                    str_copy(path, built, path_size);
                }
            }
            return true;
        }
        position = words[0];
    }
    return false;
}

uint32_t ydir_record_count()
{
    return Ydir_record_count;
}
