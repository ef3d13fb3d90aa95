// Reads a text file whole into the library's temporary pool and hands it out line by line.
//
//   text_parser parser;
//   if (parser.open("console_commands.txt") == 0)
//   {
//       char line[256];
//       while (parser.read_line(line, sizeof(line)))
//           ...
//       parser.close();
//   }
//
// The buffer is taken after a mark of the temporary pool and close restores the pool to that
// mark, which gives back the buffer and everything allocated after it: parsers open at the same
// time must be closed in reverse order.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t TEXT_PARSER_NAME_SIZE = 132;

class text_parser
{
public:
    text_parser() = default;
    text_parser(const text_parser&) = delete;
    text_parser& operator=(const text_parser&) = delete;

    //   | the temporary pool is not set                | Y_ERROR report, -1 |
    //   | the name has more than 131 characters        | -1                 |
    //   | the file cannot be opened                    | -1                 |
    //   | the file does not fit the temporary pool     | Y_ERROR report, -1 |
    //   | otherwise (also an empty file)               | 0, line 1          |
    int open(const char* file_name);

    // The next line without its line end. Lines end at a carriage return, a line feed or the end
    // of the text; the line ends and empty lines after a line are skipped, so only the first line
    // can come out empty.
    //   | at the end of the text                  | false, output empty               |
    //   | capacity not larger than the line       | false, the cursor stays           |
    //   | otherwise                               | true                              |
    bool read_line(char* output, size_t capacity);

    void close();

    int32_t line() const { return line_; }
    // True when every line was read: a false read_line before it met a line too long.
    bool at_end() const { return cursor_ == nullptr || *cursor_ == '\0'; }
    uint32_t size() const { return size_; }
    const char* file_name() const { return file_name_; }

private:
    char* buffer_ = nullptr;
    const char* cursor_ = nullptr;
    char file_name_[TEXT_PARSER_NAME_SIZE] = {};
    int32_t line_ = 0;
    uint32_t size_ = 0;
    bool owns_buffer_ = false;
    size_t pool_mark_ = 0;
};
