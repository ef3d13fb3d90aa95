// A scratch folder for the files a fuzz target hands to the file layer, made once per process
// and removed when the process exits.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class fuzz_scratch
{
public:
    explicit fuzz_scratch(const char* tag)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("ylib_fuzz_" + std::string(tag) + "_XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
        {
            std::abort();
        }
        path_ = pattern;
    }
    ~fuzz_scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    fuzz_scratch(const fuzz_scratch&) = delete;
    fuzz_scratch& operator=(const fuzz_scratch&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes the bytes as the file name inside the folder; answers its full path.
    std::string write(const char* name, const void* data, size_t size) const
    {
        std::filesystem::path file = path_ / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        return file.string();
    }

private:
    std::filesystem::path path_;
};
