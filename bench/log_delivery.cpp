// Cost of one message through the log: the lock, the optional duplicate filter and delivery to
// a listener that formats the text (into a buffer, so the terminal's speed is not measured).
#include "base/str.h"
#include "util/log.h"

#include <benchmark/benchmark.h>

namespace
{

class formatting_listener : public ylog_user_listener
{
public:
    void info(bool, const char*, const char* format, va_list args) override { format_text(format, args); }
    void error(bool, const char*, const char* format, va_list args) override { format_text(format, args); }
    void warning(bool, const char*, const char* format, va_list args) override { format_text(format, args); }
    void push_level() override {}
    void status(const char*) override {}
    void progress(int32_t) override {}
    void tick() override {}
    void pop_level() override {}

private:
    void format_text(const char* format, va_list args)
    {
        str_vformat(text_, sizeof(text_), format, args);
        benchmark::DoNotOptimize(text_);
    }
    char text_[1024];
};

void BM_log_info(benchmark::State& state)
{
    formatting_listener listener;
    ylog_listener_scope scope;
    scope.set(&listener);
    bool filter = state.range(0) != 0;
    ylog_set_suppress_duplicates(filter);
    int i = 0;
    for (auto _ : state)
    {
        ylog_info(false, ylog_default_channel(), "molvar: Crunching variant table %s (%d).", "car_01", i++);
    }
    if (filter)
    {
        ylog_set_suppress_duplicates(false);
    }
}
BENCHMARK(BM_log_info)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
