// The whole main job in this process: the default phone from a fresh home to its report, in fast-clock
// mode with the automatic operator and the stub of the business's servers on loopback. Reports the
// process CPU time of a run (target: under 2 s), the peak resident memory of the first run, as a fresh
// process has it (target: under 150 MB), and the CPU time that each item took from the item before, so
// that a slow item stands out.
#include "InspectionApp.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double peakResidentMegabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void BM_MainJobOnTheDefaultPhone(benchmark::State& state)
{
    std::map<std::string, double> perItem;
    double cpu = 0;
    double firstRunPeak = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        char pattern[] = "/tmp/main-job-bench.XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made) {
            state.SkipWithError("no temporary home");
            return;
        }
        const std::filesystem::path home = made;
        std::vector<std::string> words = {"inspection-app", "--home", home.string(), "--clock", "fast",
                                          "--operator", "auto", "--timeout", "120"};
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::ostringstream out, err;
        inspection::RunStats stats;
        state.ResumeTiming();

        const double before = cpuSeconds();
        const int status = inspection::runInspectionApp(static_cast<int>(words.size()), argv.data(), out, err, &stats);
        cpu += cpuSeconds() - before;
        // A fresh process's peak: later runs in this process start on the memory glibc keeps in the
        // per-thread arenas of the runs before (each run's threads are new), about 20 MB a run, which
        // one inspection in its own process never sees.
        if (runs == 0)
            firstRunPeak = peakResidentMegabytes();
        ++runs;

        state.PauseTiming();
        std::filesystem::remove_all(home);
        if (status != 0) {
            state.SkipWithError(("the run ended with status " + std::to_string(status) + ": " + err.str() +
                                 out.str().substr(out.str().size() > 2000 ? out.str().size() - 2000 : 0))
                                    .c_str());
            return;
        }
        for (const auto& [key, seconds] : stats.itemCpuSeconds)
            perItem[key] += seconds;
        state.ResumeTiming();
    }
    state.counters["cpu_s_per_run"] = cpu / runs;
    state.counters["peak_rss_MB"] = firstRunPeak;
    state.counters["peak_rss_MB_all_runs"] = peakResidentMegabytes();
    for (const auto& [key, seconds] : perItem)
        state.counters["item_cpu_ms_" + key] = seconds * 1000 / runs;
}

BENCHMARK(BM_MainJobOnTheDefaultPhone)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
