// Writing the record tree as the target file (the format is described in README.md).
#pragma once

#include "vehicle_records.h"

struct cf_handle;

inline constexpr uint32_t TARGET_MAGIC = 0x63767466; // "ftvc" in a little-endian file
inline constexpr uint32_t TARGET_VERSION = 2;

// write_target: the header and the whole tree, in the byte order of the file layer's target
// platform, into the file at path (created or emptied).
// | case                                  | answer | log error                             | file     |
// |---------------------------------------|--------|---------------------------------------|----------|
// | written                               | true   |                                       | complete |
// | cannot be opened                      | false  | "Error opening target file '%s'."     | none new |
// | a write or the close fails (disk full)| false  | "Error writing target file '%s'."     | removed  |
// A component of an unknown kind is reported through y_error_report ("Unknown VCCT type") and
// written without kind-specific fields or items.
bool write_target(const char* path, const vehicle_customization* root);

// The same items into an open handle (a memory file in tests); answers whether the handle is
// still free of errors.
bool write_target_items(cf_handle* file, const vehicle_customization* root);
