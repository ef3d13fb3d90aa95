// Input files of the tools: only regular files of bounded size are opened, and nothing that is
// not one is ever read or waited on.
#include "platform/input_file.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

using platform::input_problem;

// The limit is inclusive: four bytes load at a limit of 4 and are too large at 3, and an empty
// file loads even at 0. A path that runs through a regular file counts as missing.
TEST(input_file, loads_regular_files_up_to_the_limit_and_names_every_other_kind)
{
    scratch_dir dir;
    scratch_dir::write("four", "abcd");
    scratch_dir::write("empty", "");
    std::filesystem::create_directory("folder");
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    const struct
    {
        const char* path;
        uint64_t limit;
        input_problem problem;
    } cases[] = {
        {"four", 4, input_problem::none},          {"empty", 0, input_problem::none},
        {"four", 3, input_problem::too_large},     {"folder", 100, input_problem::folder},
        {"pipe", 100, input_problem::not_regular}, {"/dev/zero", 100, input_problem::not_regular},
        {"missing", 100, input_problem::missing},  {"four/below", 100, input_problem::missing},
    };
    for (const auto& c : cases)
    {
        // Longer than either file that loads, so leftover bytes would show in the comparison
        // below.
        std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6};
        // No case expects this value, so a load that leaves the problem unset fails, also when it
        // succeeds.
        input_problem problem = input_problem::unreadable;
        bool loaded = platform::input_file_load(c.path, c.limit, &bytes, &problem);
        EXPECT_EQ(problem, c.problem) << c.path << ": " << platform::input_problem_text(problem);
        EXPECT_EQ(loaded, c.problem == input_problem::none) << c.path;
        if (loaded)
        {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), scratch_dir::read(c.path));
        }
    }
}

} // namespace
