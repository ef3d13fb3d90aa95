#include "platform/standard_streams.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace platform
{

void standard_streams_binary()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
}

} // namespace platform
