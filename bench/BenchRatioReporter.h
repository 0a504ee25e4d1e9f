#pragma once
// A console reporter that keeps the real and CPU times of each benchmark (the
// medians when repeated), so that a program can print the ratios of the paths
// it compares in the same run and hold them to their aims (BenchAims.h). A
// benchmark whose work runs partly in other processes (gbak), or whose timed
// span is part of an iteration, gives its own CPU time in the counter
// "cpu_ms" (milliseconds an iteration, this process's and its children's),
// which then stands for the CPU time.

#include "BenchAims.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    struct TTimes
    {
        double Real = 0, Cpu = 0;
    };
    // By the benchmark's name, and with its arguments ("BM_Save/lines:20/documents:0").
    std::map<std::string, TTimes> Times;
    // The least CPU time (and its run's real time) of each benchmark's repetitions, with their count.
    std::map<std::string, std::pair<TTimes, int>> Least;
    // A run stopped with an error: the program exits non-zero.
    bool Failed = false;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            Failed = Failed || r.error_occurred;
            std::string base = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")
                continue;
            if (!r.run_name.args.empty())
                base += "/" + r.run_name.args;
            TTimes t{r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            if (const auto own = r.counters.find("cpu_ms"); own != r.counters.end())
                t.Cpu = own->second.value;
            if (r.run_type == Run::RT_Iteration) {
                auto &[least, count] = Least[base];
                if (count == 0 || t.Cpu < least.Cpu)
                    least = t;
                ++count;
                Least[r.run_name.function_name] = Least[base];
            }
            if (r.run_type == Run::RT_Iteration && Times.count(base) && r.repetitions > 1)
                continue;
            Times[base] = t;
            Times[r.run_name.function_name] = Times[base];
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Runs the benchmarks the command line selects, repeated and interleaved unless it says otherwise.
    void RunInterleaved(int argc, char **argv, int repetitions)
    {
        std::vector<std::string> added{"--benchmark_enable_random_interleaving=true",
                                       "--benchmark_repetitions=" + std::to_string(repetitions)};
        std::vector<char *> args(argv, argv + argc);
        for (std::string &a : added)
            args.push_back(a.data());
        int count = int(args.size());
        benchmark::Initialize(&count, args.data());
        benchmark::RunSpecifiedBenchmarks(this);
    }
    // Prints "A / B: real r, cpu c" when both ran.
    void PrintRatio(const char *a, const char *b)
    {
        const TTimes ta = Times[a], tb = Times[b];
        if (ta.Real > 0 && tb.Real > 0)
            std::printf("%s / %s: real %.2f, cpu %.2f\n", a, b, ta.Real / tb.Real, ta.Cpu / tb.Cpu);
    }
    // The ratio A / B at most limit, decided on the CPU time; the real time's
    // ratio is printed beside it. An aim not measured (the command line left a
    // path out) is only said.
    void AtMost(const char *a, const char *b, double limit)
    {
        const TTimes ta = Times[a], tb = Times[b];
        if (!(ta.Real > 0 && tb.Real > 0)) {
            std::printf("aim not measured: %s / %s at most %.2f\n", a, b, limit);
            return;
        }
        char what[512];
        std::snprintf(what, sizeof what, "%s / %s, cpu", a, b);
        BenchAims().AtMost(what, ta.Cpu / tb.Cpu, limit, "times");
        std::snprintf(what, sizeof what, "%s / %s, real", a, b);
        BenchAims().Told(what, ta.Real / tb.Real, "times", "the machine's load stretches it");
    }
    // The same aim decided on the least CPU time of each side's repetitions: for work whose
    // CPU time a shared machine stretches by half and more (a virtual machine's CPU counts
    // the time its host gave to others), while the least draw of several is what the work
    // costs when nothing disturbs it. The medians' ratio is printed beside it.
    void AtMostLeast(const char *a, const char *b, double limit)
    {
        const auto la = Least[a], lb = Least[b];
        if (!(la.first.Cpu > 0 && lb.first.Cpu > 0)) {
            std::printf("aim not measured: %s / %s at most %.2f\n", a, b, limit);
            return;
        }
        char what[512];
        std::snprintf(what, sizeof what, "%s / %s, least cpu of %d and %d repetitions", a, b, la.second, lb.second);
        BenchAims().AtMost(what, la.first.Cpu / lb.first.Cpu, limit, "times");
        const TTimes ta = Times[a], tb = Times[b];
        std::snprintf(what, sizeof what, "%s / %s, median cpu", a, b);
        BenchAims().Told(what, ta.Cpu / tb.Cpu, "times", "the machine's load stretches it");
    }
    // The program's exit code: 1 after a run stopped with an error or a missed aim.
    int ExitCode() const
    {
        const int aims = BenchAims().ExitCode();
        return Failed ? 1 : aims;
    }
};
