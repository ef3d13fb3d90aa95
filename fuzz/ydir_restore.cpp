// A ydir file is data from another tool: any bytes must restore or be refused without reading
// or writing outside the records' blocks, and every lookup afterwards must stay inside them.
// The first input byte picks the byte order; the rest is the file.
#include "base/y_error.h"
#include "base/ylib_settings.h"
#include "cfile/cfile.h"
#include "cfile/ydir.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

bool quiet_report(const char*, const char*, int, uint32_t)
{
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = []
    {
        y_error_remove_handler(y_error_dialog, 0);
        y_error_add_handler(quiet_report, 0);
        // Small blocks, so that texts and entries that do not fit are reached quickly.
        Ylib_settings.ydir_data_size = 24 * 64;
        Ylib_settings.ydir_directory_pool_size = 512;
        Ylib_settings.ydir_filename_pool_size = 512;
        Ylib_settings.ydir_extension_pool_size = 512;
        return cf_init(nullptr, nullptr, nullptr, false);
    }();
    if (!started || size == 0)
    {
        return 0;
    }
    std::string path = "/tmp/ydir_fuzz_" + std::to_string(::getpid());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        return 0;
    }
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    int32_t platform = (data[0] & 1) != 0 ? 2 : 0;
    ydir_restore(path.c_str(), platform, false, "root\\");
    char found[256];
    uint32_t length = 0;
    uint64_t time = 0;
    for (const char* name : {"a", "texture.peg", "readme", "sedan.xtbl", "x.y"})
    {
        ydir_find(found, sizeof(found), name, &length, false, &time);
    }
    std::remove(path.c_str());
    return 0;
}
