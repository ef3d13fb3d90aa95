// Starts, uses the C++ library and exits. Linked the default way, with the C++ runtime as a
// shared library, so timing a run of it measures what an ordinary C++ process costs before it
// does any work: the floor that whole tool runs are compared with.
#include <string>

int main(int argc, char** argv)
{
    std::string program = argc > 0 ? argv[0] : "";
    return program.empty() ? 1 : 0;
}
