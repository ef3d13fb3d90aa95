// Reading a key of the registry file with many values: one read and scan of the whole file, and
// a query. A key holds as many distinct values as the argument says, and the hex value below
// them continues over as many lines.
#include "platform/registry_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

std::string registry_path(int64_t values)
{
    std::string path =
        "/tmp/bench_registry_file_" + std::to_string(::getpid()) + "_" + std::to_string(values) + ".reg";
    std::string text =
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Korvane\\Mirexa]\n";
    for (int64_t i = 0; i < values; ++i)
    {
        text += "\"Value_" + std::to_string(i) + "\"=\"text " + std::to_string(i) + "\"\n";
    }
    text += "\"Blob\"=hex:00,\\\n";
    for (int64_t i = 0; i < values; ++i)
    {
        text += "  01,02,\\\n";
    }
    text += "  03\n";
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return path;
}

void BM_registry_open_key(benchmark::State& state)
{
    std::string path = registry_path(state.range(0));
    ::setenv("YLIB_REGISTRY_FILE", path.c_str(), 1);
    char text[64];
    for (auto _ : state)
    {
        platform::registry_key* key =
            platform::registry_open_key("HKEY_LOCAL_MACHINE", "Software\\Korvane\\Mirexa");
        uint32_t size = sizeof text;
        if (key == nullptr || !platform::registry_query_value(key, "value_0", text, &size))
        {
            state.SkipWithError("the key or its value is missing");
        }
        platform::registry_close_key(key);
    }
    ::unsetenv("YLIB_REGISTRY_FILE");
    std::remove(path.c_str());
}
BENCHMARK(BM_registry_open_key)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
