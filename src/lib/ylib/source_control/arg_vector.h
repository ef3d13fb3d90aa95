// The argument vector a child is started from, and its text rendering.
//
// A child gets its arguments one by one, never as one command line to be split again, so a
// file name with blanks or quotes stays one argument. The vector lives in fixed storage (the
// 4096 characters a command line had, plus a table of entries) and never allocates.
//
// | operation | answers                                                                       |
// |-----------|-------------------------------------------------------------------------------|
// | add       | true; false when the text or the table is full: the vector is then spoiled,   |
// |           | argv() answers null and nothing can be started from it                        |
// | argv      | the entries and a null after the last; null when spoiled or empty             |
// | render    | the entries joined by one blank; an entry that is empty or holds a blank, a   |
// |           | tab, a double quote or a backslash is shown in double quotes, with \" and \\   |
// |           | for the quote and the backslash; cut to fit like every bounded text           |
#pragma once

#include <cstddef>

class arg_vector
{
public:
    static constexpr size_t TEXT_SIZE = 4096;
    static constexpr size_t MAX_ARGS = 32;

    arg_vector() = default;
    arg_vector(const arg_vector&) = delete;
    arg_vector& operator=(const arg_vector&) = delete;

    bool add(const char* argument);
    // Appends a file name that must never be taken for an option: one that begins with a dash is
    // given as "./" followed by the name, which names the same file.
    bool add_file(const char* name);

    const char* const* argv() const;
    size_t count() const { return count_; }
    const char* operator[](size_t index) const { return index < count_ ? entries_[index] : nullptr; }
    bool spoiled() const { return spoiled_; }

    const char* render(char* out, size_t size) const;

private:
    bool add_pieces(const char* first, const char* second);

    char text_[TEXT_SIZE] = {};
    size_t text_used_ = 0;
    const char* entries_[MAX_ARGS + 1] = {};
    size_t count_ = 0;
    bool spoiled_ = false;
};
