// Parsing table documents with xml_parse and with two well-known in-place parsers (pugixml with
// parse_minimal, rapidxml with parse_fastest), in one process and on the same bytes.
//
// The documents are the project generator's typical tables of about 100 KB, 1 MB and 10 MB
// (support/generated_tables.h; YLIB_BENCH_TABLES measures your own), both the customization and
// the variant table of each pair. Every benchmark is one paired series: each iteration parses the
// document once with every parser, in an order that rotates from one iteration to the next, each
// from a fresh copy of the text (made outside the timed part, since all three write into it).
// The ratio is taken per iteration, as the faster peer's time over xml_parse's; the figures are
// the medians of the series.
//
//   warm: every parser reuses its node memory from the previous round, as a long-running tool
//         would (the peers' heap is told to keep what they free, so that they too parse into
//         memory that is already mapped, as xml_parse's pool is);
//   cold: every parser gets fresh node memory for every parse (new pages, from the system), as a
//         one-shot tool has: xml_parse a pool over a new mapping, the peers a bump allocator
//         over one, with their document objects built in it too.
//
// YLIB_BENCH_XML_KERNEL measures one way of xml_parse's: "one-pass" (the scan alone), or the
// walk over the index with the kernel "avx2", "sse2" or "words"; unset, the parser's own choice.
//
// A summary after the runs gives each parser's MB/s (from its median time) and the median ratio,
// and the same from each parser's fastest parse of the series: on a loaded machine the
// neighbours slow some rounds of every parser, and the fastest parse is the figure they disturb
// least (the peers, whose trees take more memory, lose more of their speed to them).
#include "support/generated_tables.h"
#include "support/median.h"

#include "memory/mempool.h"
#include "util/fastxml.h"
#include "util/fastxml_index.h"
#include "util/fastxml_internal.h"

#include <benchmark/benchmark.h>

#if YLIB_HAVE_PUGIXML
#include <pugixml.hpp>
#endif
#if YLIB_HAVE_RAPIDXML
#include <rapidxml.hpp>
#endif

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace
{

// --- memory ---------------------------------------------------------------------------------------

// Fresh pages from the system, given back when the round ends.
class fresh_mapping
{
public:
    explicit fresh_mapping(size_t bytes)
        : bytes_(bytes), start_(static_cast<char*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)))
    {
    }
    ~fresh_mapping() { munmap(start_, bytes_); }
    fresh_mapping(const fresh_mapping&) = delete;
    fresh_mapping& operator=(const fresh_mapping&) = delete;
    char* start() const { return start_; }
    size_t size() const { return bytes_; }

private:
    size_t bytes_;
    char* start_;
};

// The peers' node memory in a cold round: bumped through a fresh mapping, never freed singly.
struct bump_arena
{
    char* next = nullptr;
    char* end = nullptr;

    void* take(size_t bytes)
    {
        bytes = (bytes + 15) & ~size_t{15};
        if (next == nullptr || static_cast<size_t>(end - next) < bytes)
        {
            return nullptr;
        }
        void* block = next;
        next += bytes;
        return block;
    }
};

bump_arena Arena;

void* arena_alloc(size_t bytes)
{
    return Arena.take(bytes);
}

void arena_free(void*) {}

// --- documents ------------------------------------------------------------------------------------

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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

// Node memory that fits every parser's tree of the document.
size_t node_memory_for(size_t text_bytes)
{
    return 8 * text_bytes + (1 << 20);
}

// --- the parsers ----------------------------------------------------------------------------------

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

size_t count_elements(const xml_element* e)
{
    size_t n = 0;
    for (; e != nullptr; e = e->next)
    {
        n += 1 + count_elements(e->first_child);
    }
    return n;
}

struct parser_run
{
    double seconds = 0;
    size_t elements = 0;
    bool ok = false;
};

class fastxml_parser
{
public:
    explicit fastxml_parser(size_t text_bytes)
        : warm_block_(node_memory_for(text_bytes)),
          warm_(warm_block_.data(), warm_block_.size(), "bench nodes", 4)
    {
    }

    parser_run parse(document_copy& text, bool cold)
    {
        text.refresh();
        if (cold)
        {
            fresh_mapping memory(warm_block_.size());
            mempool pool(memory.start(), memory.size(), "bench nodes", 4);
            return timed(text, pool);
        }
        // One pool for the whole series, emptied before each parse, as a long-running tool
        // keeps its pool.
        warm_.private_clear();
        return timed(text, warm_);
    }

private:
    static parser_run timed(document_copy& text, mempool& pool)
    {
        parser_run run;
        auto start = clock_type::now();
        const xml_element* root = xml_parse(text.data(), text.size(), &pool, nullptr);
        run.seconds = seconds_since(start);
        run.ok = root != nullptr;
        run.elements = count_elements(root);
        return run;
    }

    std::vector<char> warm_block_;
    mempool warm_;
};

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

class pugixml_parser
{
public:
    explicit pugixml_parser(size_t text_bytes) : text_bytes_(text_bytes) {}

    parser_run parse(document_copy& text, bool cold)
    {
        text.refresh();
        if (!cold)
        {
            return timed(text, warm_);
        }
        fresh_mapping memory(node_memory_for(text_bytes_));
        Arena = bump_arena{memory.start() + sizeof(pugi::xml_document), memory.start() + memory.size()};
        pugi::set_memory_management_functions(arena_alloc, arena_free);
        auto* document = new (memory.start()) pugi::xml_document;
        parser_run run = timed(text, *document);
        document->~xml_document();
        pugi::set_memory_management_functions(std::malloc, std::free);
        Arena = bump_arena{};
        return run;
    }

private:
    static parser_run timed(document_copy& text, pugi::xml_document& document)
    {
        parser_run run;
        auto start = clock_type::now();
        pugi::xml_parse_result result =
            document.load_buffer_inplace(text.data(), text.size(), pugi::parse_minimal);
        run.seconds = seconds_since(start);
        run.ok = static_cast<bool>(result);
        run.elements = count_elements(document);
        return run;
    }

    size_t text_bytes_;
    pugi::xml_document warm_;
};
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

class rapidxml_parser
{
public:
    explicit rapidxml_parser(size_t text_bytes) : text_bytes_(text_bytes) {}

    parser_run parse(document_copy& text, bool cold)
    {
        text.refresh();
        if (!cold)
        {
            warm_.clear();
            return timed(text, warm_);
        }
        fresh_mapping memory(node_memory_for(text_bytes_));
        Arena = bump_arena{memory.start() + sizeof(rapidxml::xml_document<>), memory.start() + memory.size()};
        auto* document = new (memory.start()) rapidxml::xml_document<>;
        document->set_allocator(arena_alloc, arena_free);
        parser_run run = timed(text, *document);
        document->~xml_document();
        Arena = bump_arena{};
        return run;
    }

private:
    // The library reports failures by throwing; the generated documents are well-formed.
    static parser_run timed(document_copy& text, rapidxml::xml_document<>& document)
    {
        parser_run run;
        auto start = clock_type::now();
        document.parse<rapidxml::parse_fastest>(text.data());
        run.seconds = seconds_since(start);
        run.ok = true;
        run.elements = count_elements(&document);
        return run;
    }

    size_t text_bytes_;
    rapidxml::xml_document<> warm_;
};
#endif

// --- one paired series ----------------------------------------------------------------------------

struct series_result
{
    double ours = 0, pugixml = 0, rapidxml = 0, ratio = 0;     // median seconds, median ratio
    double best_ours = 0, best_pugixml = 0, best_rapidxml = 0; // fastest seconds
};

double fastest(const std::vector<double>& times)
{
    return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}

// The faster peer's fastest parse over xml_parse's.
double best_ratio(const series_result& r)
{
    double peer = r.best_pugixml > 0 && r.best_rapidxml > 0 ? std::min(r.best_pugixml, r.best_rapidxml)
                                                            : std::max(r.best_pugixml, r.best_rapidxml);
    return r.best_ours > 0 ? peer / r.best_ours : 0;
}

std::map<std::string, series_result> Results;

void parse_paired(benchmark::State& state, const std::string& name, const std::string& path, bool cold)
{
    static std::map<std::string, std::string> texts;
    std::string& original = texts[path];
    if (original.empty())
    {
        original = read_file(path);
    }
    document_copy text(original);
    fastxml_parser ours(text.size());
#if YLIB_HAVE_PUGIXML
    pugixml_parser pugi_peer(text.size());
#endif
#if YLIB_HAVE_RAPIDXML
    rapidxml_parser rapid_peer(text.size());
#endif
    std::vector<double> our_times, pugi_times, rapid_times, ratios;
    size_t elements = 0;
    int round = 0;
    for (auto _ : state)
    {
        parser_run runs[3];
        for (int k = 0; k < 3; ++k)
        {
            switch ((round + k) % 3)
            {
            case 0:
                runs[0] = ours.parse(text, cold);
                break;
#if YLIB_HAVE_PUGIXML
            case 1:
                runs[1] = pugi_peer.parse(text, cold);
                break;
#endif
#if YLIB_HAVE_RAPIDXML
            case 2:
                runs[2] = rapid_peer.parse(text, cold);
                break;
#endif
            default:
                break;
            }
        }
        ++round;
        if (!runs[0].ok)
        {
            state.SkipWithError(Xml_error_text);
            return;
        }
        state.SetIterationTime(runs[0].seconds);
        elements = runs[0].elements;
        our_times.push_back(runs[0].seconds);
        double best_peer = 0;
        for (int k = 1; k < 3; ++k)
        {
            if (runs[k].ok)
            {
                (k == 1 ? pugi_times : rapid_times).push_back(runs[k].seconds);
                best_peer = best_peer == 0 ? runs[k].seconds : std::min(best_peer, runs[k].seconds);
            }
        }
        if (best_peer > 0)
        {
            ratios.push_back(best_peer / runs[0].seconds);
        }
    }
    series_result result{bench::median(our_times), bench::median(pugi_times), bench::median(rapid_times),
                         bench::median(ratios),    fastest(our_times),        fastest(pugi_times),
                         fastest(rapid_times)};
    Results[name] = result;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["elements"] = static_cast<double>(elements);
    state.counters["ratio"] = result.ratio;
    state.counters["best_ratio"] = best_ratio(result);
}

double megabytes_per_second(size_t bytes, double seconds)
{
    return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0;
}

std::map<std::string, size_t> Sizes;

void print_summary()
{
    std::printf("\nmedians of the paired series, MB = 10^6 bytes; ratio: the faster peer's time over "
                "xml_parse's, per round\n");
    std::printf("%-30s %12s %12s %12s %8s\n", "document", "xml_parse", "pugixml", "rapidxml", "ratio");
    for (const auto& [name, r] : Results)
    {
        size_t bytes = Sizes[name];
        std::printf("%-30s %7.0f MB/s %7.0f MB/s %7.0f MB/s %7.2fx\n", name.c_str(),
                    megabytes_per_second(bytes, r.ours), megabytes_per_second(bytes, r.pugixml),
                    megabytes_per_second(bytes, r.rapidxml), r.ratio);
    }
    std::printf("\nfastest parse of each series; ratio: the faster peer's fastest over xml_parse's\n");
    std::printf("%-30s %12s %12s %12s %8s\n", "document", "xml_parse", "pugixml", "rapidxml", "ratio");
    for (const auto& [name, r] : Results)
    {
        size_t bytes = Sizes[name];
        std::printf("%-30s %7.0f MB/s %7.0f MB/s %7.0f MB/s %7.2fx\n", name.c_str(),
                    megabytes_per_second(bytes, r.best_ours), megabytes_per_second(bytes, r.best_pugixml),
                    megabytes_per_second(bytes, r.best_rapidxml), best_ratio(r));
    }
}

void register_all()
{
    for (const bench::table_pair& pair :
         bench::table_pairs({{"100KB", "100000"}, {"1MB", "1000000"}, {"10MB", "10000000"}}))
    {
        for (const auto& [kind, path] :
             {std::pair{"customization", pair.customization}, {"variants", pair.variants}})
        {
            for (bool cold : {false, true})
            {
                std::string name = std::string(kind) + "_" + pair.label + (cold ? "/cold" : "/warm");
                Sizes[name] = static_cast<size_t>(std::filesystem::file_size(path));
                // Rounds enough for about a second of each series.
                int64_t rounds = std::clamp<int64_t>(
                    static_cast<int64_t>(400e6 / static_cast<double>(Sizes[name])), 20, 4000);
                benchmark::RegisterBenchmark(("xml_parse/" + name).c_str(), parse_paired, name, path, cold)
                    ->UseManualTime()
                    ->Iterations(rounds)
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
}

// False for a kernel this machine does not have.
bool choose_kernel()
{
    const char* wanted = std::getenv("YLIB_BENCH_XML_KERNEL");
    if (wanted == nullptr || *wanted == '\0')
    {
        return true;
    }
    using fastxml_detail::index_kernel;
    std::string name = wanted;
    if (name == "one-pass")
    {
        Xml_walk_index = false;
        return true;
    }
    index_kernel kernel = name == "avx2"   ? index_kernel::avx2
                          : name == "sse2" ? index_kernel::sse2
                                           : index_kernel::words;
    return (name == "avx2" || name == "sse2" || name == "words") && fastxml_detail::use_index_kernel(kernel);
}

} // namespace

int main(int argc, char** argv)
{
    if (!choose_kernel())
    {
        std::fprintf(stderr, "bench_xml_parse: YLIB_BENCH_XML_KERNEL: not a kernel of this machine\n");
        return 1;
    }
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    register_all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    return 0;
}
