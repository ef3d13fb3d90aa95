// The asynchronous path of the disk backend (cfile/pc_cfile.h), for pc_cfile.cpp only.
#pragma once

#include "cfile/pc_cfile.h"

// Opens the file for overlapped, unbuffered reading; answers its buffered descriptor (the
// record's fd), -1 when it cannot be opened.
int pc_async_open(pc_file* file, const char* path);

// pc_read of an asynchronous file.
uint32_t pc_async_read(pc_file* file, void* destination, uint32_t count, uint32_t position, bool wait);

// Completes what is outstanding and closes; answers whether closing succeeded.
bool pc_async_close(pc_file* file);
