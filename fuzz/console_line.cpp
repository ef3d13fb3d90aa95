// Runs arbitrary bytes as console lines, one per line feed. Besides not crashing and staying
// inside its buffers (the sanitizers watch that), the dispatcher must answer 0 or -1 and leave
// its reading position inside the static empty text once the line is done.
#include "base/y_error.h"
#include "console/console_args.h"
#include "console/console_execute.h"
#include "console/console_output.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

void discard(const char*, void*) {}

// Nobody answers a dialog here; a report must neither ask nor break.
bool answer_no(const char*, const char*, int, uint32_t)
{
    return false;
}

[[maybe_unused]] const bool Set_up = []
{
    console_set_output_sink(discard, nullptr);
    y_error_remove_handler(y_error_dialog, 0);
    y_error_add_handler(answer_no, 0);
    return true;
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= input.size())
    {
        size_t end = input.find('\n', start);
        if (end == std::string::npos)
        {
            end = input.size();
        }
        std::string line = input.substr(start, end - start);
        int result = console_execute(line.c_str());
        if (result != 0 && result != -1)
        {
            std::abort();
        }
        if (Console_rest == nullptr || Console_rest[0] != '\0')
        {
            std::abort();
        }
        start = end + 1;
    }
    return 0;
}
