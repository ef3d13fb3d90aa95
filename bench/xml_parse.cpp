// Parsing table documents with xml_parse and with two well-known in-place parsers, in one process
// and on the same bytes.
//
// The documents are generated customization and variant tables of about 100 KB, 1 MB and 10 MB,
// tab-indented, without attributes. Every parser gets a fresh copy of the document before each
// parse (outside the timed part, since all three write into their text) and reuses its own node
// memory from the previous round, the way a long-running tool would. The peers take their nodes
// from the C heap; the heap is told to keep what they free instead of giving it back to the
// system, so that they too parse into memory that is already mapped, as xml_parse's pool is.
// After the runs a summary gives each parser's best MB/s and xml_parse's ratio to the faster
// peer.
#include "memory/mempool.h"
#include "util/fastxml.h"

#include <benchmark/benchmark.h>

#if YLIB_HAVE_PUGIXML
#include <pugixml.hpp>
#endif
#if YLIB_HAVE_RAPIDXML
#include <rapidxml.hpp>
#endif

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

// --- documents ------------------------------------------------------------------------------------

class table_writer
{
public:
    explicit table_writer(uint32_t seed) : random_(seed) {}

    void open(const char* name)
    {
        indent();
        out_ += '<';
        out_ += name;
        out_ += ">\n";
        open_.push_back(name);
    }
    void close()
    {
        const char* name = open_.back();
        open_.pop_back();
        indent();
        out_ += "</";
        out_ += name;
        out_ += ">\n";
    }
    void leaf(const char* name, const std::string& value)
    {
        indent();
        out_ += '<';
        out_ += name;
        out_ += '>';
        out_ += value;
        out_ += "</";
        out_ += name;
        out_ += ">\n";
    }

    uint32_t number(uint32_t below) { return static_cast<uint32_t>(random_() % below); }
    std::string identifier(const char* stem)
    {
        return std::string(stem) + "_" + std::to_string(number(100000));
    }
    std::string yes_no() { return number(2) != 0 ? "yes" : "no"; }
    std::string decimal() { return std::to_string(number(1000)) + "." + std::to_string(number(100)); }
    std::string& text() { return out_; }
    size_t size() const { return out_.size(); }

private:
    void indent() { out_.append(open_.size(), '\t'); }

    std::mt19937 random_;
    std::string out_;
    std::vector<const char*> open_;
};

void write_component(table_writer& w)
{
    w.open("Component");
    w.leaf("Name", w.identifier("component"));
    w.leaf("DisplayName", "Sport Body Kit " + std::to_string(w.number(50)));
    w.leaf("Price", std::to_string(w.number(20000)));
    w.leaf("Buyable", w.yes_no());
    w.leaf("Icon_name", w.identifier("ui_icon"));
    w.open("Properties");
    w.open("Variant_component");
    w.leaf("VID_list", std::to_string(w.number(9)) + ", " + std::to_string(w.number(9)));
    w.leaf("Material_list", "body_paint, body_trim");
    w.close();
    w.close();
    w.close();
}

void write_color(table_writer& w)
{
    w.open("Color");
    w.leaf("Name", w.identifier("color"));
    w.leaf("Red", std::to_string(w.number(256)));
    w.leaf("Green", std::to_string(w.number(256)));
    w.leaf("Blue", std::to_string(w.number(256)));
    w.leaf("Color_Opacity", w.decimal());
    w.leaf("Price", std::to_string(w.number(5000)));
    w.close();
}

std::string customization_table(size_t target)
{
    table_writer w(7);
    w.text() = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    w.open("root");
    w.open("Table");
    w.open("Custom_vehicle_properties");
    w.open("Component_Slots");
    while (w.size() < target)
    {
        w.open("Slot");
        w.leaf("Name", w.identifier("slot"));
        w.leaf("Camera_Info", "cam_side");
        w.leaf("Demo_Derby_Component", w.yes_no());
        w.open("Components");
        for (uint32_t k = 0, n = 2 + w.number(6); k < n; ++k)
        {
            write_component(w);
        }
        w.close();
        w.open("Colors");
        for (uint32_t k = 0, n = 1 + w.number(4); k < n; ++k)
        {
            write_color(w);
        }
        w.close();
        w.close();
    }
    for (int k = 0; k < 4; ++k)
    {
        w.close();
    }
    return w.text();
}

std::string variant_table(size_t target)
{
    table_writer w(11);
    w.text() = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    w.open("root");
    w.open("Table");
    w.open("Vehicle");
    w.open("Variants");
    while (w.size() < target)
    {
        w.open("Variant");
        w.leaf("Name", w.identifier("variant"));
        w.leaf("Weight", std::to_string(w.number(10)));
        w.leaf("ParkingWeight", std::to_string(w.number(20)));
        w.leaf("Type", w.number(2) != 0 ? "rich" : "poor");
        w.leaf("Display_Name", "Coupe " + std::to_string(w.number(100)));
        w.leaf("File_Id", std::to_string(w.number(1000)));
        w.open("Components");
        w.open("Component_Group");
        w.open("Component_Chances");
        for (uint32_t k = 0, n = 1 + w.number(3); k < n; ++k)
        {
            w.open("Component_Chance");
            w.leaf("Weight", std::to_string(w.number(100)));
            w.open("Components");
            for (uint32_t j = 0, m = 1 + w.number(4); j < m; ++j)
            {
                w.open("Component_Element");
                w.leaf("Slot", w.identifier("slot"));
                w.leaf("Component", w.identifier("component"));
                w.close();
            }
            w.close();
            w.close();
        }
        w.close();
        w.close();
        w.close();
        w.close();
    }
    for (int k = 0; k < 4; ++k)
    {
        w.close();
    }
    return w.text();
}

const std::string& document(int kind, size_t size)
{
    static std::map<std::pair<int, size_t>, std::string> made;
    std::string& text = made[{kind, size}];
    if (text.empty())
    {
        text = kind == 0 ? customization_table(size) : variant_table(size);
    }
    return text;
}

const char* const KIND_NAMES[] = {"customization", "variants"};

// A writable copy of the document with the terminator behind it, refreshed before each parse.
class document_copy
{
public:
    explicit document_copy(const std::string& text) : original_(text), bytes_(text.size() + 1) { refresh(); }
    void refresh()
    {
        std::memcpy(bytes_.data(), original_.data(), original_.size());
        bytes_[original_.size()] = '\0';
    }
    char* data() { return bytes_.data(); }
    size_t size() const { return original_.size(); }

private:
    const std::string& original_;
    std::vector<char> bytes_;
};

// --- the parsers ----------------------------------------------------------------------------------

size_t count_elements(const xml_element* e)
{
    size_t n = 0;
    for (; e != nullptr; e = e->next)
    {
        n += 1 + count_elements(e->first_child);
    }
    return n;
}

void parse_with_fastxml(benchmark::State& state, int kind, size_t size)
{
    document_copy text(document(kind, size));
    // Each element and each run of text takes one node.
    std::vector<char> block(text.size() * 4 + (1 << 20));
    mempool pool(block.data(), block.size(), "bench nodes", 8);
    const xml_element* root = nullptr;
    for (auto _ : state)
    {
        state.PauseTiming();
        text.refresh();
        pool.private_clear();
        state.ResumeTiming();
        root = xml_parse(text.data(), text.size(), &pool, nullptr);
        if (root == nullptr)
        {
            state.SkipWithError(Xml_error_text);
            return;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["elements"] = static_cast<double>(count_elements(root));
}

#if YLIB_HAVE_PUGIXML
size_t count_elements(const pugi::xml_node& node)
{
    size_t n = 0;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    {
        if (child.type() == pugi::node_element)
        {
            n += 1 + count_elements(child);
        }
    }
    return n;
}

void parse_with_pugixml(benchmark::State& state, int kind, size_t size)
{
    document_copy text(document(kind, size));
    pugi::xml_document doc;
    for (auto _ : state)
    {
        state.PauseTiming();
        text.refresh();
        state.ResumeTiming();
        pugi::xml_parse_result result =
            doc.load_buffer_inplace(text.data(), text.size(), pugi::parse_minimal);
        if (!result)
        {
            state.SkipWithError(result.description());
            return;
        }
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["elements"] = static_cast<double>(count_elements(doc));
}
#endif

#if YLIB_HAVE_RAPIDXML
size_t count_elements(const rapidxml::xml_node<>* node)
{
    size_t n = 0;
    for (const rapidxml::xml_node<>* child = node->first_node(); child != nullptr;
         child = child->next_sibling())
    {
        n += 1 + count_elements(child);
    }
    return n;
}

void parse_with_rapidxml(benchmark::State& state, int kind, size_t size)
{
    document_copy text(document(kind, size));
    rapidxml::xml_document<> doc;
    for (auto _ : state)
    {
        state.PauseTiming();
        text.refresh();
        doc.clear();
        state.ResumeTiming();
        // The library reports failures by throwing; the generated documents are well-formed.
        doc.parse<0>(text.data());
        benchmark::DoNotOptimize(doc.first_node());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["elements"] = static_cast<double>(count_elements(&doc));
}
#endif

// --- the summary ----------------------------------------------------------------------------------

// Remembers the throughput of every run and prints, per document, each parser's MB/s and
// xml_parse's ratio to the faster peer.
class summary_reporter : public benchmark::ConsoleReporter
{
public:
    // Keeps the best repetition of each run: on a shared machine the slow ones measure the
    // neighbours as much as the parser.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            auto found = run.counters.find("bytes_per_second");
            if (run.error_occurred || run.run_type != Run::RT_Iteration || found == run.counters.end())
            {
                continue;
            }
            std::string name = run.run_name.function_name;
            size_t slash = name.find('/');
            double& best = rates_[name.substr(slash + 1)][name.substr(0, slash)];
            best = std::max(best, found->second.value / 1e6);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nbest of the repetitions, MB = 10^6 bytes\n");
        std::printf("%-28s %12s %12s %12s %14s\n", "document", "xml_parse", "pugixml", "rapidxml",
                    "ratio to best");
        for (const auto& [document_name, rates] : rates_)
        {
            double ours = value_of(rates, "fastxml");
            double best_peer = std::max(value_of(rates, "pugixml"), value_of(rates, "rapidxml"));
            std::printf("%-28s %7.0f MB/s %7.0f MB/s %7.0f MB/s %13.2fx\n", document_name.c_str(), ours,
                        value_of(rates, "pugixml"), value_of(rates, "rapidxml"),
                        best_peer > 0 ? ours / best_peer : 0.0);
        }
    }

private:
    static double value_of(const std::map<std::string, double>& rates, const char* parser)
    {
        auto found = rates.find(parser);
        return found != rates.end() ? found->second : 0.0;
    }

    std::map<std::string, std::map<std::string, double>> rates_;
};

void register_all()
{
    const size_t sizes[] = {100 * 1000, 1000 * 1000, 10 * 1000 * 1000};
    const char* const size_names[] = {"100KB", "1MB", "10MB"};
    for (int kind = 0; kind < 2; ++kind)
    {
        for (int s = 0; s < 3; ++s)
        {
            std::string suffix = std::string("/") + KIND_NAMES[kind] + "_" + size_names[s];
            size_t size = sizes[s];
            benchmark::RegisterBenchmark(("fastxml" + suffix).c_str(), parse_with_fastxml, kind, size)
                ->Unit(benchmark::kMicrosecond);
#if YLIB_HAVE_PUGIXML
            benchmark::RegisterBenchmark(("pugixml" + suffix).c_str(), parse_with_pugixml, kind, size)
                ->Unit(benchmark::kMicrosecond);
#endif
#if YLIB_HAVE_RAPIDXML
            benchmark::RegisterBenchmark(("rapidxml" + suffix).c_str(), parse_with_rapidxml, kind, size)
                ->Unit(benchmark::kMicrosecond);
#endif
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    register_all();
    // Seven repetitions unless the command line says otherwise: the summary keeps the best one.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=7";
    if (std::none_of(args.begin(), args.end(),
                     [](const char* a) { return std::strncmp(a, "--benchmark_repetitions", 23) == 0; }))
    {
        args.push_back(repetitions.data());
    }
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    summary_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
