// Runs the server over two byte streams: a reader thread takes the input as it comes and frames
// it, the calling thread handles the messages and, between them, the checks that are due.
// Reading on its own thread keeps the debounce's timer running while no byte arrives.
#pragma once

namespace lsp
{

// Serves on the process's standard input and output until "exit" or the end of the input;
// answers the exit code (0 after shutdown and exit, 1 otherwise).
int serve();

} // namespace lsp
