/*
 * Checks the functions that take a path apart: file name, path without extension, and a replaced
 * extension. Both '\\' and '/' separate folders. Results go into a buffer of the caller's with a
 * given size, and the tests cover what happens when it is too small.
 */
#include "cfile/cfile.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The stem keeps its folders; only the extension is taken off.
struct name_case
{
    const char* path;
    const char* file_name;
    const char* stem;
};

TEST(cf_path, file_name_and_stem_by_either_separator)
{
    // The last separator of either kind ends the folder part, and only a dot after it starts an
    // extension: "dir.v2\\file" keeps its dot, "c.d.e" loses just ".e".
    const name_case cases[] = {
        {"cars\\sedan.xtbl", "sedan.xtbl", "cars\\sedan"},
        {"a/b\\c.d.e", "c.d.e", "a/b\\c.d"},
        {"a\\b/c", "c", "a\\b/c"},
        {"sedan", "sedan", "sedan"},
        {"dir.v2\\file", "file", "dir.v2\\file"},
        {"trailing\\", "", "trailing\\"},
        {".hidden", ".hidden", ""},
    };
    for (const name_case& c : cases)
    {
        char out[64];
        EXPECT_STREQ(path_file_name(out, sizeof(out), c.path), c.file_name) << c.path;
        EXPECT_TRUE(path_strip_extension(out, sizeof(out), c.path)) << c.path;
        EXPECT_STREQ(out, c.stem) << c.path;
    }
}

TEST(cf_path, outputs_are_cut_to_fit)
{
    char out[4];
    EXPECT_STREQ(path_file_name(out, sizeof(out), "x\\abcdef"), "abc");
    EXPECT_TRUE(path_strip_extension(out, sizeof(out), "abcdef.g"));
    EXPECT_STREQ(out, "abc");
    // An empty or null path is refused, whereas a path that is merely too long is cut and still
    // answers true.
    EXPECT_FALSE(path_strip_extension(out, sizeof(out), ""));
    EXPECT_FALSE(path_strip_extension(out, sizeof(out), nullptr));
}

struct extension_case
{
    const char* path;
    const char* extension;
    size_t size;
    bool fits;
    const char* result;
};

TEST(cf_path, set_extension_adds_one_dot_and_refuses_what_does_not_fit)
{
    // "sedan.cvtf_pc" has 13 characters and needs 14 bytes with its terminator. At 14 it fits; at
    // 13 the call answers false and leaves the bare stem, not half an extension.
    const extension_case cases[] = {
        {"cars\\sedan.xtbl", "cvtf_pc", 64, true, "cars\\sedan.cvtf_pc"},
        {"sedan", "cvtf_pc", 64, true, "sedan.cvtf_pc"},
        {"sedan", ".cvtf_pc", 64, true, "sedan.cvtf_pc"},
        {"sedan.x", "cvtf_pc", 14, true, "sedan.cvtf_pc"},
        {"sedan.x", "cvtf_pc", 13, false, "sedan"},
    };
    for (const extension_case& c : cases)
    {
        char out[64];
        EXPECT_EQ(path_set_extension(out, c.size, c.path, c.extension), c.fits) << c.path << " " << c.size;
        EXPECT_STREQ(out, c.result) << c.path << " " << c.size;
    }
}

} // namespace
