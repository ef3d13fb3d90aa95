// Opening a file that a tool reads as its input: only a regular file of bounded size.
//
// A tool given a folder, a device or a named pipe by mistake must say so instead of waiting for
// a writer that never comes (a pipe) or reading without end (/dev/zero). The file is opened
// without blocking, its kind and size are taken from the open descriptor (so the answer is about
// the very file that will be read), and only then is it handed to the caller. Names are taken
// as given: they come from a command line, not from the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform
{

enum class input_problem
{
    none,
    missing,     // nothing of that name
    folder,      // a folder
    not_regular, // a device, a pipe or a socket
    too_large,   // more bytes than the caller accepts
    unreadable,  // no permission or another failure of the system
};

// A short text for the problem, to follow the file name in a message ("is a folder").
const char* input_problem_text(input_problem problem);

// Opens path for reading when it is a regular file of at most max_size bytes. Answers the
// descriptor (read with file_read, close with file_close) and its size, or -1 with the problem.
int input_file_open(const char* path, uint64_t max_size, uint64_t* size, input_problem* problem);

// Reads the whole file (opened as above) into bytes, replacing what they held. A file that ends
// before the size it had when opened is unreadable.
bool input_file_load(const char* path, uint64_t max_size, std::vector<uint8_t>* bytes,
                     input_problem* problem);

} // namespace platform
