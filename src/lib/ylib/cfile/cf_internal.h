// What the parts of the file layer share among themselves; not for callers of cfile.
#pragma once

#include "cfile/cfile.h"

// The two tables of the layer, built by cf_init with cfile_max_files entries each. Taking and
// giving back lock the table; a full table answers null without a message.
bool cf_tables_build(uint32_t count);
void cf_tables_destroy(); // gives every entry back, then frees the blocks
bool cf_tables_built();
cf_handle* cf_take_handle();
void cf_give_back_handle(cf_handle* handle); // resets every field first
cf_memory_handle* cf_take_memory_handle();
void cf_give_back_memory_handle(cf_memory_handle* memory);

// The default location of the layer (from the settings at cf_init).
int32_t cf_default_location();
void cf_set_default_location(int32_t location);

// Memory backend: reading from and appending to a memory file.
uint32_t cf_memory_read(cf_handle* handle, void* destination, uint32_t count);
uint32_t cf_memory_write(cf_handle* handle, const void* source, uint32_t count);
// Frees the library's own block of a memory file and gives its memory handle back.
void cf_memory_close(cf_handle* handle);
// Ends a compressed memory file's decompression and frees its state (nothing without one).
void cf_memory_end_stream(cf_memory_handle* memory);

// cf_find_file for an open for synchronous reading: a file found on disk is opened on the way
// (pc_find_open) and *opened receives its record; null for every other result.
struct pc_file;
bool cf_find_file_to_read(cf_find_result* result, const char* name, bool e_flag, int32_t location,
                          pc_file** opened);

// True while the target platform stores numbers in the other byte order than "pc".
bool cf_target_swaps();
