// Where the project lives: the project folder and configuration file that the suite's registry
// key names, and the depot root that the configuration file names.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t PROJECT_FOLDER_SIZE = 260;
inline constexpr size_t CONFIG_FILE_SIZE = 256; // also the joined configuration path
inline constexpr size_t DEPOT_ROOT_SIZE = 260;
// The configuration is loaded into the pool "data" (1 MiB): a larger file can never load.
inline constexpr uint64_t CONFIG_FILE_MAX_SIZE = 1024 * 1024;

extern char Project_folder[PROJECT_FOLDER_SIZE];
extern char Depot_root[DEPOT_ROOT_SIZE]; // empty: the target is not checked out

// read_project_configuration: reads "Working_dir" and "Config_file" of
// HKEY_LOCAL_MACHINE\Software\Korvane\Mirexa, makes the project folder the current directory,
// loads the configuration file (into the pool "data") and keeps its project/depot text.
// | case                                                      | answer | report (Y_ERROR)     |
// |-----------------------------------------------------------|--------|----------------------|
// | no registry file, no key, a value missing or empty        | true   | none; nothing changes|
// | the registry file is there but no regular file of sane    | false  | log error "Registry  |
// | size                                                      |        | file '%s' <problem>."|
// | the folder cannot be made current                         | goes on| "Failed to set path  |
// |                                                           |        | to project folder.." |
// | the configuration file is missing                         | true   | none; no depot root  |
// | it is there but does not parse (or is empty)              | false  | log error "Could not |
// |                                                           |        | parse project config-|
// |                                                           |        | uration file '%s'.", |
// |                                                           |        | then the parser's    |
// |                                                           |        | line (with its line) |
// | it is there but no regular file of at most                | false  | log error "Project   |
// | CONFIG_FILE_MAX_SIZE bytes                                |        | configuration file   |
// |                                                           |        | '%s' <problem>."     |
// | no "project" element                                      | false  | "... : project"      |
// | no "depot" element or no depot text                       | false  | "... : depot"        |
// | a value or the joined path longer than its buffer         | false  | "... exceeds ..."    |
bool read_project_configuration();
