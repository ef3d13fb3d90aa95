/*
 * Keeps the one pointer to the file operations that table writes go through, and compares string
 * keys ignoring case.
 */
#include "util/hash_table.h"

#include "base/str.h"

namespace
{
const hash_table_file_ops* File_ops = nullptr;
}

void hash_table_set_file_ops(const hash_table_file_ops* ops)
{
    File_ops = ops;
}

const hash_table_file_ops* hash_table_get_file_ops()
{
    return File_ops;
}

bool hash_table_keys_equal_nocase(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && str_equal_nocase(a, b);
}
