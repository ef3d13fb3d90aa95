// The two table readers and the target writer over arbitrary tables: the input is the
// customization table, a zero byte, and the variant table. Whatever the tables hold, a crunch
// either fails with a message or writes a target; it never reads or writes out of bounds.
#include "customization_reader.h"
#include "data_image.h"
#include "target_writer.h"
#include "variant_reader.h"

#include "base/y_error.h"
#include "cfile/cfile.h"
#include "system/static_pools.h"
#include "util/fastxml.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

bool quiet_report(const char*, const char*, int, uint32_t)
{
    return false; // an exhausted pool is an answer here, not a dialog
}

std::string write_table(const char* suffix, const uint8_t* data, size_t size)
{
    std::string path = "/tmp/molvar_fuzz_" + std::to_string(::getpid()) + suffix;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file != nullptr)
    {
        if (size > 0)
        {
            std::fwrite(data, 1, size, file);
        }
        std::fclose(file);
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = []
    {
        y_error_remove_handler(y_error_dialog, 0);
        y_error_add_handler(quiet_report, 0);
        cf_init(nullptr, nullptr, nullptr, false);
        xml_set_node_pool(&temp_pool);
        return true;
    }();
    (void)started;
    const uint8_t* split = size > 0 ? static_cast<const uint8_t*>(std::memchr(data, 0, size)) : nullptr;
    size_t first = split != nullptr ? static_cast<size_t>(split - data) : size;
    std::string customization = write_table(".cust.xtbl", data, first);
    std::string variants = write_table(".var.xtbl", split != nullptr ? split + 1 : data,
                                       split != nullptr ? size - first - 1 : 0);

    temp_pool.private_clear(nullptr, 0);
    data_image_reset();
    auto* root = static_cast<vehicle_customization*>(image_alloc(sizeof(vehicle_customization)));
    if (read_customization_table(customization.c_str(), root) && read_variant_table(variants.c_str(), root))
    {
        cf_handle* file = cf_open_memory(nullptr, 4096, "wb", 0, nullptr);
        write_target_items(file, root);
        cf_close(file);
    }
    std::remove(customization.c_str());
    std::remove(variants.c_str());
    return 0;
}
