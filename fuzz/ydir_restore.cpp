// Restores arbitrary bytes as a ydir file and looks up every name it holds.
//
// The first input byte picks the platform (its value modulo 5), so both byte orders are read;
// the rest is the file, written to a scratch folder. The virtual directories are sized small
// (a few KiB per block) so that files whose tables or entries do not fit are common.
//
// A restore that succeeds is checked against a model of the format read here independently:
// every usable entry whose name is a lower-case file name must be found, with the size of the
// entry indexed last among those of that name that share its index chain (later entries go to
// the front of a chain).
#include "base/y_error.h"
#include "base/ylib_settings.h"
#include "cfile/cfile.h"
#include "cfile/ydir.h"
#include "fuzz_scratch.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <strings.h>
#include <vector>

namespace
{

constexpr uint32_t BLOCK_SIZE = 4096;
constexpr size_t NAME_LIMIT = 64;

bool never_ask(const char*, const char*, int, uint32_t)
{
    return false;
}

bool set_up()
{
    y_error_remove_handler(y_error_dialog, 0);
    y_error_add_handler(never_ask, 0);
    Ylib_settings.ydir_data_size = BLOCK_SIZE;
    Ylib_settings.ydir_directory_pool_size = BLOCK_SIZE;
    Ylib_settings.ydir_filename_pool_size = BLOCK_SIZE;
    Ylib_settings.ydir_extension_pool_size = BLOCK_SIZE;
    if (!cf_init(nullptr, nullptr, nullptr, false))
    {
        std::abort();
    }
    return true;
}

struct model_entry
{
    std::string name; // "base.extension" as the index builds it
    uint32_t size;
};

struct reader
{
    const uint8_t* data;
    size_t size;
    bool big_endian;

    std::optional<uint32_t> word(size_t offset) const
    {
        if (offset > size || size - offset < 4)
        {
            return std::nullopt;
        }
        const uint8_t* p = data + offset;
        return big_endian ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]
                          : (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
};

// A text of a table, or none when the offset is outside it or the text runs past its end.
std::optional<std::string> table_text(const uint8_t* table, uint32_t table_size, uint32_t offset)
{
    if (offset == YDIR_NONE || offset >= table_size)
    {
        return std::nullopt;
    }
    const uint8_t* text = table + offset;
    const void* end = std::memchr(text, 0, table_size - offset);
    if (end == nullptr)
    {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(text), static_cast<const uint8_t*>(end) - text);
}

// The entries a successful restore indexed, in index order; none when the model disagrees that
// the file is sound (the check is then skipped, and a mismatch shows as an abort elsewhere).
std::optional<std::vector<model_entry>> model(const reader& file)
{
    auto version = file.word(0);
    if (!version || *version < YDIR_VERSION)
    {
        return std::nullopt;
    }
    size_t start = YDIR_HEADER_SIZE;
    if (*version > YDIR_VERSION)
    {
        start = *file.word(4);
    }
    uint32_t sizes[4];
    for (int i = 0; i < 4; ++i)
    {
        sizes[i] = *file.word(16 + 4 * static_cast<size_t>(i));
    }
    uint64_t total = uint64_t{start} + sizes[0] + sizes[1] + sizes[2] + sizes[3];
    if (total > file.size)
    {
        return std::nullopt;
    }
    const uint8_t* names = file.data + start + sizes[0];
    const uint8_t* extensions = names + sizes[1];
    const uint8_t* entries = extensions + sizes[2];
    std::vector<model_entry> indexed;
    for (uint32_t offset = 0; offset + YDIR_ENTRY_SIZE <= sizes[3]; offset += YDIR_ENTRY_SIZE)
    {
        reader entry{entries + offset, YDIR_ENTRY_SIZE, file.big_endian};
        auto base = table_text(names, sizes[1], *entry.word(16));
        if (!base)
        {
            break;
        }
        std::string name = *base;
        if (auto extension = table_text(extensions, sizes[2], *entry.word(20)))
        {
            name += "." + *extension;
        }
        indexed.push_back({name.substr(0, NAME_LIMIT), *entry.word(4)});
    }
    return indexed;
}

bool lookup_name(const std::string& name)
{
    if (name.empty() || name.find_first_of("/\\") != std::string::npos)
    {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

void check_lookups(const std::vector<model_entry>& indexed)
{
    for (const model_entry& wanted : indexed)
    {
        if (!lookup_name(wanted.name))
        {
            continue;
        }
        uint32_t chain = ydir_hash(wanted.name.c_str(), YDIR_DEFAULT_INDEX_SIZE);
        const model_entry* expected = nullptr;
        for (const model_entry& entry : indexed)
        {
            if (ydir_hash(entry.name.c_str(), YDIR_DEFAULT_INDEX_SIZE) == chain &&
                strcasecmp(entry.name.c_str(), wanted.name.c_str()) == 0)
            {
                expected = &entry;
            }
        }
        uint32_t size = 0;
        uint64_t time = 0;
        char path[CF_FIND_PATH_SIZE] = "unchanged";
        if (!ydir_find(path, sizeof(path), wanted.name.c_str(), &size, false, &time) ||
            size != expected->size || std::memchr(path, 0, sizeof(path)) == nullptr)
        {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz_scratch scratch("ydir");
    static bool ready = set_up();
    (void)ready;
    if (size == 0)
    {
        return 0;
    }
    int32_t platform = data[0] % 5;
    std::string path = scratch.write("fuzz_ydir", data + 1, size - 1);
    bool restored = ydir_restore(path.c_str(), platform, true, "root\\");
    if (cf_get_target_platform() != 0)
    {
        std::abort(); // the restore puts the platform back on every path
    }
    if (!restored)
    {
        return 0;
    }
    auto indexed = model(reader{data + 1, size - 1, cf_platform_swaps(platform)});
    if (!indexed)
    {
        std::abort(); // the restore took a file the model finds unsound
    }
    check_lookups(*indexed);
    return 0;
}
