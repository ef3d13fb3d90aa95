/*
 * Packs arguments end to end, each with its terminator, into one fixed buffer and keeps a
 * null-terminated table of pointers into it. One refused argument spoils the vector for good, so
 * argv cannot hand out a partial command.
 */
#include "source_control/arg_vector.h"

#include "base/str.h"

#include <cstring>

bool arg_vector::add(const char* argument)
{
    return add_pieces("", argument);
}

bool arg_vector::add_file(const char* name)
{
    return add_pieces(name[0] == '-' ? "./" : "", name);
}

bool arg_vector::add_pieces(const char* first, const char* second)
{
    size_t first_length = std::strlen(first);
    size_t length = first_length + std::strlen(second);
    // The table's extra slot is kept for the closing null. With 4090 bytes used, five characters
    // and their terminator still fit; six spoil the vector.
    if (spoiled_ || count_ == MAX_ARGS || length + 1 > TEXT_SIZE - text_used_)
    {
        // A cut vector would start a different command than the caller built.
        spoiled_ = true;
        return false;
    }
    char* entry = text_ + text_used_;
    std::memcpy(entry, first, first_length);
    // The extra byte copies the terminator of the second piece.
    std::memcpy(entry + first_length, second, length - first_length + 1);
    text_used_ += length + 1;
    entries_[count_++] = entry;
    entries_[count_] = nullptr;
    return true;
}

const char* const* arg_vector::argv() const
{
    return spoiled_ || count_ == 0 ? nullptr : entries_;
}

namespace
{

bool needs_quotes(const char* entry)
{
    return entry[0] == '\0' || std::strpbrk(entry, " \t\"\\") != nullptr;
}

// Appends one character, keeping the terminator; answers false once the text is full.
bool put(char* out, size_t size, size_t* used, char c)
{
    // One byte stays free for the terminator: a size of 4 holds three characters.
    if (*used + 1 >= size)
    {
        return false;
    }
    out[(*used)++] = c;
    out[*used] = '\0';
    return true;
}

bool put_entry(char* out, size_t size, size_t* used, const char* entry)
{
    bool quoted = needs_quotes(entry);
    if (quoted && !put(out, size, used, '"'))
    {
        return false;
    }
    for (const char* c = entry; *c != '\0'; ++c)
    {
        // The entry a"b comes out as "a\"b".
        if (quoted && (*c == '"' || *c == '\\') && !put(out, size, used, '\\'))
        {
            return false;
        }
        if (!put(out, size, used, *c))
        {
            return false;
        }
    }
    return !quoted || put(out, size, used, '"');
}

} // namespace

const char* arg_vector::render(char* out, size_t size) const
{
    if (size == 0)
    {
        return out;
    }
    out[0] = '\0';
    size_t used = 0;
    for (size_t i = 0; i < count_; ++i)
    {
        // A full buffer ends the rendering, and what was put so far stays terminated.
        if ((i > 0 && !put(out, size, &used, ' ')) || !put_entry(out, size, &used, entries_[i]))
        {
            break;
        }
    }
    return out;
}
