// Writing the record tree as the target file (the format is described in README.md).
#pragma once

#include "platform/replacement_file.h"
#include "vehicle_records.h"

struct cf_handle;

inline constexpr uint32_t TARGET_MAGIC = 0x63767466; // "ftvc" in a little-endian file
inline constexpr uint32_t TARGET_VERSION = 2;

// write_target: the header and the whole tree, in the byte order of the file layer's target
// platform, into the file at path. The missing levels of the path's folder are made first. The
// bytes go to a new file beside the target, which replaces the target whole only once every
// byte was written and it closed cleanly (platform/replacement_file.h): a reader never sees a
// partial target, and two runs of one vehicle at once both succeed.
// | case                                  | answer | log errors                            | target    |
// |---------------------------------------|--------|---------------------------------------|-----------|
// | written                               | true   |                                       | the new   |
// | cannot be opened (no write bits: not  | false  | "Error opening target file '%s'.",    | unchanged |
// | checked out; no folder)               |        | then the system's reason              |           |
// | a write or the close fails (disk full)| false  | "Error writing target file '%s'.",    | unchanged |
// |                                       |        | then the system's reason              |           |
// A component of an unknown kind is reported through y_error_report ("Unknown VCCT type") and
// written without kind-specific fields or items.
bool write_target(const char* path, const vehicle_customization* root);

// write_target up to the rename: the new file is whole and closed beside the target (prepared),
// and file->commit() puts it in place. Reports as write_target does; on false nothing was left on
// disk and the target is untouched.
bool write_target_aside(const char* path, const vehicle_customization* root,
                        platform::replacement_file* file);

// The report of a prepared target whose rename failed: "Error writing target file '%s'." and the
// system's reason.
void report_target_rename_failure(const char* path, int error);

// The same items into an open handle (a memory file in tests); answers whether the handle is
// still free of errors.
bool write_target_items(cf_handle* file, const vehicle_customization* root);
