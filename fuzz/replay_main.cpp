// Replays a fuzz target's saved inputs without libFuzzer: every file under the folders (or the
// files) given on the command line is fed once to LLVMFuzzerTestOneInput. A crash fails the run,
// and so does a run that replays nothing: a folder or file that is missing, or a corpus without
// inputs, would otherwise pass while keeping nothing fixed.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void replay(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of exactly the input's length, so reads past its end are caught by the sanitizers.
    std::vector<uint8_t> input(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
}
} // namespace

int main(int argc, char** argv)
{
    size_t count = 0;
    bool missing = false;
    for (int i = 1; i < argc; ++i)
    {
        std::filesystem::path path(argv[i]);
        std::error_code failure;
        if (std::filesystem::is_directory(path, failure))
        {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
            {
                if (entry.is_regular_file())
                {
                    replay(entry.path());
                    ++count;
                }
            }
        }
        else if (std::filesystem::is_regular_file(path, failure))
        {
            replay(path);
            ++count;
        }
        else
        {
            std::fprintf(stderr, "replay: '%s' is no corpus folder or input file\n", argv[i]);
            missing = true;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    if (count == 0)
    {
        std::fprintf(stderr, "replay: no input was replayed\n");
    }
    return missing || count == 0 ? 1 : 0;
}
