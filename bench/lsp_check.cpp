// What the language server costs an editor, on the project generator's table pairs of about
// 100 KB and 10 MB a table (support/generated_tables.h; YLIB_BENCH_TABLES measures your own).
//
// BM_lsp_check/<tables>: from the end of the debounce to the findings of both tables published
// (the variant table changed, both checked as a pair, the findings turned into messages). The
// server runs in this process on a stepped clock; the change itself is made outside the timing.
// BM_lsp_hover/<tables>, BM_lsp_completion/<tables>: one request near the end of the variant
// table, answered with its message: the place's elements read from the text up to there, the
// description, the pair's names.
// BM_crunch_same_tables/<tables>: one whole molvar run over the same files, for comparison (the
// 10 MB pair is past the target's limits, so that run stops where the readers refuse it).
#include "support/child_process.h"
#include "support/generated_tables.h"

#include "file_uri.h"
#include "lsp_server.h"

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

using json = nlohmann::json;
using clock_type = std::chrono::steady_clock;

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

json position_of(const std::string& text, size_t offset)
{
    size_t line_start = text.rfind('\n', offset);
    line_start = line_start == std::string::npos ? 0 : line_start + 1;
    size_t line =
        static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(line_start), '\n'));
    return json{{"line", line}, {"character", offset - line_start}};
}

// A server with both tables of the pair open and checked once.
struct open_pair
{
    explicit open_pair(const bench::table_pair& tables)
        : server([this](const std::string& message) { sent_bytes += message.size(); }),
          variants_text(read_file(tables.variants)), variants_uri(lsp::uri_of_path(tables.variants))
    {
        json pair{{"customization", tables.customization}, {"variants", tables.variants}};
        json options{{"pairs", json::array({pair})}};
        json params{{"capabilities", json::object()}, {"initializationOptions", options}};
        send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", params}});
        open(lsp::uri_of_path(tables.customization), read_file(tables.customization));
        open(variants_uri, variants_text);
        server.run_due(now);
    }

    void send(const json& message) { server.receive(message.dump(), now); }

    void open(const std::string& uri, const std::string& text)
    {
        json document{{"uri", uri}, {"languageId", "xtbl"}, {"version", 1}, {"text", text}};
        json params{{"textDocument", document}};
        send({{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"}, {"params", params}});
    }

    json request(const char* method, size_t offset)
    {
        json document{{"uri", variants_uri}};
        json params{{"textDocument", document}, {"position", position_of(variants_text, offset)}};
        return {{"jsonrpc", "2.0"}, {"id", 2}, {"method", method}, {"params", params}};
    }

    clock_type::time_point now{};
    size_t sent_bytes = 0;
    lsp::lsp_server server;
    std::string variants_text;
    std::string variants_uri;
};

void check_after_debounce(benchmark::State& state, const bench::table_pair& tables)
{
    open_pair pair(tables);
    int64_t version = 1;
    for (auto _ : state)
    {
        state.PauseTiming();
        json change{{"text", pair.variants_text}};
        json document{{"uri", pair.variants_uri}, {"version", ++version}};
        json params{{"textDocument", document}, {"contentChanges", json::array({change})}};
        pair.send({{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"}, {"params", params}});
        pair.now += std::chrono::seconds(1);
        state.ResumeTiming();
        pair.server.run_due(pair.now);
    }
    state.counters["published_bytes"] = static_cast<double>(pair.sent_bytes) / static_cast<double>(version);
}

void request(benchmark::State& state, const bench::table_pair& tables, const char* method, const char* near)
{
    open_pair pair(tables);
    // Inside the text of the last such element: its value, one byte in.
    size_t offset = pair.variants_text.rfind(near) + std::string(near).size() + 1;
    std::string body = pair.request(method, offset).dump();
    for (auto _ : state)
    {
        pair.server.receive(body, pair.now);
    }
}

void crunch_same_tables(benchmark::State& state, const bench::table_pair& tables)
{
    ::setenv("YLIB_REGISTRY_FILE", "/nonexistent/registry.reg", 1);
    std::string out = (std::filesystem::temp_directory_path() / "lsp_bench_out").string() + "/";
    std::vector<std::string> crunch = {YLIB_TOOL_MOLVAR,     "-working_dir",   out,
                                       "-vehicle",           "vehicle",        "-cust_table",
                                       tables.customization, "-variant_table", tables.variants};
    bool ok = true;
    for (auto _ : state)
    {
        bench::run_cost cost = bench::run_child(crunch);
        ok = ok && cost.ok;
        state.SetIterationTime(cost.wall_seconds);
    }
    state.counters["crunch_ok"] = ok ? 1 : 0;
}

void register_benchmarks()
{
    for (const bench::table_pair& tables : bench::table_pairs({{"100KB", "100000"}, {"10MB", "10000000"}}))
    {
        bool small = tables.label == "100KB";
        benchmark::RegisterBenchmark(("BM_lsp_check/" + tables.label).c_str(), check_after_debounce, tables)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(small ? 200 : 10);
        benchmark::RegisterBenchmark(("BM_lsp_hover/" + tables.label).c_str(), request, tables,
                                     "textDocument/hover", "<Weight>")
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_lsp_completion/" + tables.label).c_str(), request, tables,
                                     "textDocument/completion", "<Component>")
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_crunch_same_tables/" + tables.label).c_str(), crunch_same_tables,
                                     tables)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(small ? 50 : 5);
    }
}

} // namespace

int main(int argc, char** argv)
{
    register_benchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
