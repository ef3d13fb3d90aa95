// The whole crunch of one vehicle from two table texts, into a target held in memory.
//
// Input layout: the first byte picks the target platform (its value modulo 5, so both byte
// orders are written); the rest splits at its first line that holds only "%%" (the bytes
// "\n%%\n"): the customization table before it, the variant table after it. Without that line
// both tables are the whole rest.
//
// The tables go to files in a scratch folder (the readers load them by name through the file
// layer); the target is written into a memory file (cf_open_memory), never to the disk. When both
// tables read, the target must be written without a file error and must pass the target
// inspector, which walks it item by item and checks every reference, count, string and pad.
#include "customization_reader.h"
#include "data_image.h"
#include "fuzz_scratch.h"
#include "target_inspector.h"
#include "target_writer.h"
#include "variant_reader.h"

#include "base/str.h"
#include "base/y_error.h"
#include "cfile/cfile.h"
#include "system/static_pools.h"
#include "util/fastxml.h"
#include "util/log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

constexpr const char SEPARATOR[] = "\n%%\n";

bool never_ask(const char*, const char*, int, uint32_t)
{
    return false;
}

// Formats every message as a listener that prints would, so the readers' messages with table
// texts in them are formatted too.
class formatting_listener : public ylog_user_listener
{
public:
    void info(bool, const char*, const char* format, va_list args) override { format_message(format, args); }
    void error(bool, const char*, const char* format, va_list args) override { format_message(format, args); }
    void warning(bool, const char*, const char* format, va_list args) override
    {
        format_message(format, args);
    }

    void push_level() override {}
    void status(const char*) override {}
    void progress(int32_t) override {}
    void tick() override {}
    void pop_level() override {}

private:
    static void format_message(const char* format, va_list args)
    {
        char text[4096];
        str_vformat(text, sizeof(text), format, args);
        if (std::memchr(text, 0, sizeof(text)) == nullptr)
        {
            std::abort();
        }
    }
};

formatting_listener Listener;

bool set_up()
{
    y_error_remove_handler(y_error_dialog, 0);
    y_error_add_handler(never_ask, 0);
    if (!cf_init(nullptr, nullptr, nullptr, false))
    {
        std::abort();
    }
    xml_set_node_pool(&temp_pool);
    ylog_add_listener(&Listener);
    return true;
}

void check_target(const vehicle_customization* root)
{
    cf_handle* target = cf_open_memory(nullptr, 4096, "wb", cf_get_target_platform(), "fuzz target");
    if (target == nullptr)
    {
        std::abort();
    }
    if (!write_target_items(target, root))
    {
        std::abort(); // a memory file grows; nothing may fail while writing a tree that was read
    }
    inspect::inspection result = inspect::inspect_target(cf_memory_data(target), cf_size(target));
    if (!result.ok || result.big_endian != cf_platform_swaps(cf_get_target_platform()))
    {
        std::fprintf(stderr, "target refused at offset %llu: %s\n",
                     static_cast<unsigned long long>(result.offset), result.problem.c_str());
        std::abort();
    }
    cf_close(target);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz_scratch scratch("crunch");
    static bool ready = set_up();
    (void)ready;
    if (size == 0)
    {
        return 0;
    }
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t split = rest.find(SEPARATOR);
    std::string customization = split == std::string::npos ? rest : rest.substr(0, split);
    std::string variants = split == std::string::npos ? rest : rest.substr(split + sizeof(SEPARATOR) - 1);
    std::string customization_path =
        scratch.write("fuzz_cust.xtbl", customization.data(), customization.size());
    std::string variant_path = scratch.write("fuzz_variants.xtbl", variants.data(), variants.size());

    cf_set_target_platform(data[0] % 5);
    temp_pool.private_clear(nullptr, 0);
    data_image_reset();
    auto* root = static_cast<vehicle_customization*>(image_alloc(sizeof(vehicle_customization)));
    if (root == nullptr)
    {
        std::abort();
    }
    if (read_customization_table(customization_path.c_str(), root) &&
        read_variant_table(variant_path.c_str(), root))
    {
        check_target(root);
    }
    cf_set_target_platform(0);
    return 0;
}
