#include "base/y_assert.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{

// The assertion text goes to standard output; the death test reads standard error, so the
// child sends one to the other before failing.
void fail_with_stdout_on_stderr()
{
    dup2(STDERR_FILENO, STDOUT_FILENO);
    Y_ASSERT_AT(1 + 1 == 3, "util/log", "1 + 1 == 3");
}

TEST(AssertionFailureDeathTest, PrintsExpressionFileAndLineThenStops)
{
    EXPECT_EXIT(fail_with_stdout_on_stderr(), ::testing::ExitedWithCode(3),
                "Assertion Failed! \\(1 \\+ 1 == 3\\)\nFile: util/log - Line:[0-9]+\n");
}

TEST(AssertionFailure, SourcePathIsLibraryRelativeWithoutExtension)
{
    EXPECT_STREQ(y_source_path("/home/x/src/lib/ylib/util/log.cpp"), "util/log");
    EXPECT_STREQ(y_source_path("/home/x/src/tools/molvar/molvar.cpp"), "molvar/molvar");
}

} // namespace
