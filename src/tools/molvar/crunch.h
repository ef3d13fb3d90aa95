// One run of the tool: the library's start, the crunch of one vehicle, and how the target file
// is named and checked out.
#pragma once

#include <cstddef>
#include <cstdint>

// The prefix of every target path; "-working_dir" replaces it. No separator is added after it,
// so a folder given on the command line ends with a backslash (or a slash).
extern const char* Output_folder;
inline constexpr const char* DEFAULT_OUTPUT_FOLDER = "data\\tables\\vehicles\\";

// "pc", "ps2", "ps3", "xbox", "xbox2" for platforms 0 to 4; null for any other number.
const char* platform_suffix(int32_t platform);

inline constexpr size_t EXTENSION_SIZE = 64;     // 63 characters
inline constexpr size_t BASE_NAME_SIZE = 256;    // 255 characters
inline constexpr size_t TARGET_NAME_SIZE = 64;   // 63 characters
inline constexpr size_t TARGET_PATH_SIZE = 1024; // 1023 characters
inline constexpr size_t DEPOT_PATH_SIZE = 1024;  // 1023 characters

// The target path of a vehicle: Output_folder, then the vehicle's last path component with its
// extension replaced by "cvtf_<suffix>" ("cars\\sedan.xtbl" and "sedan" both give
// "sedan.cvtf_pc"). False, with an error in the log, when a part exceeds its limit.
bool build_target_path(const char* vehicle, int32_t platform, char* path, size_t path_size);

// "<depot root>\\<target path>" with every backslash turned into a slash; false, with an error
// in the log, when it exceeds 1023 characters.
bool build_depot_path(const char* depot_root, const char* target_path, char* depot_path, size_t size);

// The depfile a crunch writes with its target ("-depfile"); null: none.
extern const char* Depfile_path;

// initialize_tool: starts the library (with the output-window listener registered while it
// starts), hands temp_pool to the library and the XML parser, and reads the project
// configuration. False when either fails (reported there, or "Could not initialize YLIB.
// Unable to crunch." in the log).
bool initialize_tool();

// crunch_vehicle: both tables into the pool "data", the checkout of the target when a depot
// root is configured, then the target file and, when Depfile_path is set, its depfile. True when
// the target (and the depfile) were written; every failure is reported and leaves the previous
// target as it was. Both files are written whole and closed beside their places before either
// is renamed into it, the depfile first: a depfile that cannot be written (a folder, a name too
// long) fails the run before the target is touched. When the checkout added a file that did not
// exist before and the run then failed, the add is reverted.
bool crunch_vehicle(const char* vehicle, const char* customization_table, const char* variant_table,
                    int32_t platform);
