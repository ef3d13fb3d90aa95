// What a process pays to start the library. The same program is started as a child per
// iteration, in an empty folder (so the start finds no "ydir_pc", as in a normal run):
//
//   BM_process_exits_at_main           leaves at the top of main: loading and static
//                                      construction (pools, listeners, locks), i.e. the cost
//                                      of any program with the library linked
//   BM_process_exits_after_system_init runs ylib_system_init with the file layer first
//
// Reported per child: the iteration time is the child's whole CPU time (user + system, from
// wait4); init_cpu_us is the CPU time of ylib_system_init alone, measured inside the child with
// the process CPU clock; max_rss_kib is the child's peak resident memory, which shows whether
// the 50 MiB temp_pool, the 10 MiB library pool and the ydir blocks really stay untouched.
#include "system/ylib_system.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace
{

std::string Self_path;

struct child_cost
{
    double cpu_seconds;
    double init_seconds;
    long max_rss_kib;
};

double seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

double process_cpu_seconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Starts the child with its standard output on a pipe; the child writes the CPU time of its
// start there.
bool run_child(const char* mode, child_cost* cost)
{
    int report[2];
    if (pipe(report) != 0)
    {
        return false;
    }
    pid_t pid = fork();
    if (pid < 0)
    {
        return false;
    }
    if (pid == 0)
    {
        dup2(report[1], STDOUT_FILENO);
        close(report[0]);
        close(report[1]);
        execl(Self_path.c_str(), Self_path.c_str(), mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(report[1]);
    char text[256] = {};
    size_t got = 0;
    ssize_t n = 0;
    while (got < sizeof(text) - 1 && (n = read(report[0], text + got, sizeof(text) - 1 - got)) > 0)
    {
        got += static_cast<size_t>(n);
    }
    close(report[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        return false;
    }
    // The child's last line is the figure; anything before it is what the start printed.
    const char* last = std::strrchr(text, '=');
    cost->init_seconds = last != nullptr ? std::atof(last + 1) : 0.0;
    cost->cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    cost->max_rss_kib = usage.ru_maxrss;
    return true;
}

void run(benchmark::State& state, const char* mode)
{
    double init = 0;
    long rss = 0;
    for (auto _ : state)
    {
        child_cost cost{};
        if (!run_child(mode, &cost))
        {
            state.SkipWithError("the child failed");
            return;
        }
        state.SetIterationTime(cost.cpu_seconds);
        init += cost.init_seconds;
        rss = cost.max_rss_kib > rss ? cost.max_rss_kib : rss;
    }
    state.counters["init_cpu_us"] = benchmark::Counter(init * 1e6 / static_cast<double>(state.iterations()));
    state.counters["max_rss_kib"] = benchmark::Counter(static_cast<double>(rss));
}

void BM_process_exits_at_main(benchmark::State& state)
{
    run(state, "--exit-at-main");
}
BENCHMARK(BM_process_exits_at_main)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_process_exits_after_system_init(benchmark::State& state)
{
    run(state, "--exit-after-init");
}
BENCHMARK(BM_process_exits_after_system_init)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

int child_main(const char* mode)
{
    char folder[] = "/tmp/ylib_startup_XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0)
    {
        return 1;
    }
    bool started = true;
    double before = process_cpu_seconds();
    if (std::strcmp(mode, "--exit-after-init") == 0)
    {
        started = ylib_system_init(nullptr, 0, true, nullptr);
    }
    double after = process_cpu_seconds();
    rmdir(folder);
    std::printf("\ninit_seconds=%.9f\n", after - before);
    return started ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strncmp(argv[1], "--exit-", 7) == 0)
    {
        return child_main(argv[1]);
    }
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
    {
        return 1;
    }
    Self_path.assign(self, static_cast<size_t>(length));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
