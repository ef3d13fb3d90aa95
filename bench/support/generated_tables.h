// Table pairs of the project's generator (tests/molvar_model/generate_tables.py --bytes), made
// once and kept beside the benchmark program, since the largest pair takes the generator a
// minute. YLIB_BENCH_TABLES, when set, names folders of your own pairs instead (cust.xtbl and
// variants.xtbl in each, the folders separated by ':').
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench
{

struct table_pair
{
    std::string label;         // "100KB", "1.2MB", "limit" or the folder's name
    std::string customization; // paths
    std::string variants;
};

inline std::filesystem::path program_folder()
{
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    return std::filesystem::path(std::string(self, length > 0 ? static_cast<size_t>(length) : 0))
        .parent_path();
}

// The generator's pair of about `bytes` each ("limit": the largest whose crunch fits the image).
inline table_pair generated_pair(const std::string& label, const std::string& bytes, int seed = 1)
{
    namespace fs = std::filesystem;
    fs::path folder = program_folder() / "bench_tables" / (label + "_seed" + std::to_string(seed));
    fs::path script = fs::path(YLIB_TEST_SOURCE_ROOT) / "tests" / "molvar_model" / "generate_tables.py";
    if (!fs::exists(folder / "variants.xtbl") ||
        fs::last_write_time(script) > fs::last_write_time(folder / "variants.xtbl"))
    {
        std::string command = "python3 '" + script.string() + "' --bytes " + bytes + " " +
                              std::to_string(seed) + " '" + folder.string() + "'";
        if (std::system(command.c_str()) != 0)
        {
            return {};
        }
    }
    return {label, (folder / "cust.xtbl").string(), (folder / "variants.xtbl").string()};
}

// The pairs to measure: YLIB_BENCH_TABLES's folders, or the generator's at the given sizes.
inline std::vector<table_pair> table_pairs(const std::vector<std::pair<std::string, std::string>>& sizes)
{
    std::vector<table_pair> pairs;
    if (const char* own = std::getenv("YLIB_BENCH_TABLES"); own != nullptr && *own != '\0')
    {
        std::string list = own;
        for (size_t start = 0; start <= list.size();)
        {
            size_t end = std::min(list.find(':', start), list.size());
            std::filesystem::path folder = list.substr(start, end - start);
            if (!folder.empty())
            {
                pairs.push_back({folder.filename().string(), (folder / "cust.xtbl").string(),
                                 (folder / "variants.xtbl").string()});
            }
            start = end + 1;
        }
        return pairs;
    }
    for (const auto& [label, bytes] : sizes)
    {
        table_pair pair = generated_pair(label, bytes);
        if (!pair.label.empty())
        {
            pairs.push_back(pair);
        }
    }
    return pairs;
}

} // namespace bench
