// The library's start-up settings: one process-wide record, filled with the defaults during
// static construction. ylib_system_init may replace it whole before the library starts; every
// layer that is sized at start-up (the file layer's handle tables, the virtual directories, the
// library pool) reads its figures here. It lives on the floor so that those layers can read it
// without reaching up to the library start.
#pragma once

#include <cstdint>

// option_bits
constexpr uint8_t YLIB_OPTION_CONSOLE = 1u << 3;     // read by the console
constexpr uint8_t YLIB_OPTION_CFILE_START = 1u << 6; // read by the file layer's start

// xml_bits
constexpr uint8_t YLIB_XML_USE_EXPAT = 1u << 1; // no longer supported: forced off at start
constexpr uint8_t YLIB_XML_DEFAULT = 1u << 2;

struct ylib_settings
{
    uint32_t mempool_size = 10485760;
    char mempool_name[32] = "YLIB mempool";
    uint32_t mempool_alignment = 4;
    uint32_t mempool_flags = 0;
    uint32_t ydir_data_size = 31457280;
    uint32_t ydir_directory_pool_size = 1048576;
    uint32_t ydir_filename_pool_size = 8388608;
    uint32_t ydir_extension_pool_size = 1048576;
    uint32_t cfile_max_files = 64;
    int32_t cfile_default_location = 0;
    // When the first or second word is non-zero the library start creates the system memory
    // manager at once; the values are not used otherwise.
    uint32_t system_memmgr_request[3] = {0, 0, 0};
    uint8_t option_bits = YLIB_OPTION_CONSOLE;
    uint8_t xml_bits = YLIB_XML_DEFAULT;
};

// The library's copy. Constant-initialized, so it holds the defaults before any constructor runs.
extern ylib_settings Ylib_settings;
