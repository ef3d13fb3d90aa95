// Reads arbitrary bytes as a text file, line by line, and then runs them as a console script.
//
// The bytes become the file "fuzz_script.txt" in a scratch folder, which is the current directory
// while one input runs (text_parser and the scripts find their files through the file layer,
// which works with relative names, and print_to_file writes there); libFuzzer's own relative
// paths need the original directory back in between. Besides not crashing (the sanitizers watch the buffers),
// the line reader must hand out exactly the text up to its first zero byte without its line ends, in the same
// lines whatever capacities it is asked with, and give the temporary pool back on close.
//
// "log_asserts" is disabled here: it would create a file at any path the input names.
#include "console/console_script.h"
#include "base/y_error.h"
#include "console/console_command.h"
#include "console/console_output.h"
#include "fuzz_scratch.h"
#include "memory/y_allocator.h"
#include "memory/ylib_allocators.h"
#include "parse/text_parser.h"
#include "system/ylib_system.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr const char* SCRIPT_FILE = "fuzz_script.txt";

bool never_ask(const char*, const char*, int, uint32_t)
{
    return false;
}

void discard(const char* text, void*)
{
    if (text == nullptr)
    {
        std::abort();
    }
}

bool set_up()
{
    y_error_remove_handler(y_error_dialog, 0);
    y_error_add_handler(never_ask, 0);
    if (!ylib_system_init("fuzz_console_script", 0, true, nullptr))
    {
        std::abort();
    }
    console_set_output_sink(discard, nullptr);
    if (console_command* log_asserts = console_find("log_asserts"))
    {
        log_asserts->enabled = false;
    }
    return true;
}

// Every line the parser gives, reading with the capacities of the pattern (0 stands for one
// that always fits); a refused line is read again with room for any line.
std::vector<std::string> read_lines(const std::vector<size_t>& capacities, size_t fits,
                                    std::vector<int>* numbers)
{
    text_parser parser;
    size_t mark = Ylib_temp_mempool->private_mark();
    if (parser.open(SCRIPT_FILE) != 0)
    {
        std::abort();
    }
    std::vector<std::string> lines;
    std::vector<char> output(fits);
    for (size_t i = 0;; ++i)
    {
        size_t capacity = capacities[i % capacities.size()];
        if (capacity == 0 || capacity > fits)
        {
            capacity = fits;
        }
        int before = parser.line();
        if (!parser.read_line(output.data(), capacity))
        {
            if (parser.line() != before)
            {
                std::abort(); // a refused line must not move the reader
            }
            if (capacity == fits)
            {
                break;
            }
            if (!parser.read_line(output.data(), fits))
            {
                break;
            }
        }
        size_t length = std::strlen(output.data());
        if (length >= fits || std::strpbrk(output.data(), "\r\n") != nullptr)
        {
            std::abort();
        }
        lines.emplace_back(output.data(), length);
        numbers->push_back(before);
    }
    parser.close();
    if (Ylib_temp_mempool->private_mark() != mark)
    {
        std::abort(); // close gives the buffer back
    }
    return lines;
}

void check_text_parser(const uint8_t* data, size_t size)
{
    size_t fits = size + 1;
    std::vector<int> numbers_a;
    std::vector<int> numbers_b;
    std::vector<std::string> whole = read_lines({0}, fits, &numbers_a);
    std::vector<std::string> pieces = read_lines({1, 2, 5, 0, 3}, fits, &numbers_b);
    if (whole != pieces || numbers_a != numbers_b)
    {
        std::abort();
    }
    // The lines are the text before its first zero byte, without its line ends.
    std::string expected;
    for (size_t i = 0; i < size && data[i] != 0; ++i)
    {
        if (data[i] != '\r' && data[i] != '\n')
        {
            expected += static_cast<char>(data[i]);
        }
    }
    std::string joined;
    for (const std::string& line : whole)
    {
        joined += line;
    }
    if (joined != expected)
    {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz_scratch scratch("script");
    static bool ready = set_up();
    (void)ready;
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(scratch.path());
    scratch.write(SCRIPT_FILE, data, size);
    check_text_parser(data, size);
    if (!console_run_script("fuzz_script"))
    {
        std::abort(); // the file is there, so the script must open
    }
    std::filesystem::current_path(previous);
    return 0;
}
