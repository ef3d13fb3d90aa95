// The machine registry, kept in a text file.
//
// Tools read a few machine-wide settings (the project folder, a configuration file, where a
// viewer is installed) from keys under HKEY_LOCAL_MACHINE. On this system those keys live in a
// registry file in the text format of a registry export:
//
//     Windows Registry Editor Version 5.00
//
//     [HKEY_LOCAL_MACHINE\Software\Korvane\Mirexa]
//     "Working_dir"="/home/me/proj/"
//     "Config_file"="config.xml"
//     "Retries"=dword:00000003
//
// The file is found through the environment variable YLIB_REGISTRY_FILE, or at
// REGISTRY_FILE_DEFAULT_PATH when that is unset or empty. It is read-only: nothing here writes it.
//
// What the reader accepts:
// | line                          | meaning                                                        |
// |-------------------------------|----------------------------------------------------------------|
// | [ROOT\path\of\key]            | starts a key; ROOT and the path compare ignoring ASCII case    |
// | [-ROOT\path]                  | a deleted key: its values are skipped                          |
// | "name"="text"                 | a string value; \\ stands for \ and \" for " inside the quotes |
// | "name"=dword:0000002a         | a 32-bit value, stored as 4 bytes, least significant first     |
// | "name"=hex:01,02,...          | raw bytes; hex(N): gives the same bytes; a line ending in \    |
// |                               | continues on the next line                                     |
// | @=...                         | the key's unnamed value (name "")                              |
// | "name"=-                      | a deleted value: skipped                                       |
// | ; comment, empty, header line | ignored                                                        |
// Value names compare ignoring ASCII case, as key names do. A file that starts with a UTF-16LE
// byte-order mark is read as UTF-16 (characters above 255 become '?'); a UTF-8 mark is skipped.
// Sections naming the same key add up; when a value appears twice in a key, the first one counts.
#pragma once

#include <cstdint>

namespace platform
{

inline constexpr const char* REGISTRY_FILE_DEFAULT_PATH = "/etc/ylib/registry.reg";
// A registry file holds a few settings; a larger one is refused rather than read.
inline constexpr uint64_t REGISTRY_FILE_MAX_SIZE = 64ull * 1024 * 1024;

// The file in use now: YLIB_REGISTRY_FILE when set and not empty, else the default path.
const char* registry_file_path();

struct registry_key;

// Opens root\path for reading values ("HKEY_LOCAL_MACHINE", "Software\\Korvane\\Mirexa").
// | case                                          | answer                                   |
// |-----------------------------------------------|------------------------------------------|
// | the file has the key                          | a key to close                           |
// | no file, no such key                          | null                                     |
// | the file is no regular file (a folder, a      | null, and registry_file_problem() says   |
// | device, a pipe), is larger than               | why                                      |
// | REGISTRY_FILE_MAX_SIZE or cannot be read      |                                          |
// The key keeps its own copy of the values: later changes to the file are not seen through it.
registry_key* registry_open_key(const char* root, const char* path);

// Why the last registry_open_key of this thread could not read a file that is there: "" when it
// read the file or there was none; otherwise a text to follow the file's name ("is a folder, not
// a file", "is not a regular file (a device, pipe or socket)", "is too large"). Nothing is ever
// read from anything but a regular file, so a pipe or a device never blocks or floods the reader.
const char* registry_file_problem();

// Copies the value's bytes (a string value with its terminator) into output.
// | case                                  | answer | *size               | output      |
// |---------------------------------------|--------|---------------------|-------------|
// | found and fits in *size bytes         | true   | the value's length  | the bytes   |
// | found, larger than *size              | false  | the value's length  | unchanged   |
// | not found, or a null key              | false  | unchanged           | unchanged   |
bool registry_query_value(const registry_key* key, const char* name, void* output, uint32_t* size);

// Releases the key; null is allowed.
void registry_close_key(registry_key* key);

} // namespace platform
