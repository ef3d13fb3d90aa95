// Reading a packfile's directory (cfile/packfile_format.h) safely: every figure of the header
// and of each entry is checked against the file before anything trusts it.
//
// Each check answers null when all is well, or a short text that says what is wrong, for the
// caller's own message.
#pragma once

#include "cfile/packfile_format.h"

#include <cstddef>

// Bytes from the start of the file that hold the header, the entries and the names.
uint64_t packfile_directory_size(const packfile_header& header);

// Reads the header from the first bytes of a file of file_size bytes, swapping every number
// when swap is set. Checks the magic, the version and that the directory fits before the data.
const char* packfile_check_header(const void* bytes, size_t size, uint64_t file_size, bool swap,
                                  packfile_header* header);

// Reads entry index from a directory already checked by packfile_check_header (directory
// holds packfile_directory_size bytes) and checks that its name ends inside the name table and
// its bytes lie inside the file. name receives the entry's name inside directory.
const char* packfile_check_entry(const void* directory, const packfile_header& header, uint32_t index,
                                 uint64_t file_size, bool swap, packfile_disk_entry* entry,
                                 const char** name);

// Bytes the entry occupies in the file: its compressed size when it is stored compressed, else
// its size.
uint32_t packfile_stored_size(const packfile_header& header, const packfile_disk_entry& entry);

// Compares entry names ignoring ASCII case, with "/" and "\" alike.
bool packfile_names_equal(const char* a, const char* b);

// The bucket of a name among m: string_hash's rule (h = h * 33 ^ byte) over the name as
// packfile_names_equal sees it, so that names it takes as equal always share a bucket.
uint32_t packfile_name_hash(const char* name, uint32_t m);
