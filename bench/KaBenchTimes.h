// bench/KaBenchTimes.h
//
// What a benchmark needs for its closing summary of ratios: a console
// reporter that also keeps the CPU time of each run by its name (of the
// median when the runs are repeated; CPU time is what other work on the
// machine disturbs least), the main that runs the benchmarks with it and
// then the summary, and a job timed in alternating pairs with its least
// work, for ratios that a changing load does not swing. Nothing here
// reports errors: a run that did not happen or failed has no time, and the
// summary leaves its ratio out.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kabench {

class RunTimes : public benchmark::ConsoleReporter {
public:
    // Colours only for a terminal.
    RunTimes() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name == "median")
                m_seconds[r.run_name.str()] = r.GetAdjustedCPUTime();
    }

    // The time of the run of that name, 0 when there was none.
    double seconds(const std::string& name) const {
        auto it = m_seconds.find(name);
        return it == m_seconds.end() ? 0.0 : it->second;
    }

    // a's time over b's, 0 when either did not run.
    double ratio(const std::string& a, const std::string& b) const {
        const double ta = seconds(a), tb = seconds(b);
        return ta > 0 && tb > 0 ? ta / tb : 0.0;
    }

private:
    std::map<std::string, double> m_seconds;
};

// The CPU time the calling thread has used, in seconds.
inline double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// What TimePairs measured: the median, lowest and highest of the pairs'
// ratios (the job's time over its baseline's) and the median time of the
// job; `pairs` is 0 when a run failed.
struct PairRatios {
    int pairs = 0;
    double median = 0, lowest = 0, highest = 0;
    double jobSeconds = 0;
};

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Times `baseline` and then `job`, `count` times in turn, in the thread's
// CPU time: the two halves of a pair see the same load, where all runs of
// one followed by all runs of the other would not. `untimed` runs after
// each job, to free or check what it made. Each of the three returns true
// when it did its work; a false ends the pairs with none counted.
template <class Baseline, class Job, class Untimed>
PairRatios TimePairs(int count, Baseline baseline, Job job, Untimed untimed) {
    std::vector<double> ratios, jobs;
    for (int i = 0; i < count; ++i) {
        const double t0 = ThreadSeconds();
        const bool baselineDone = baseline();
        const double t1 = ThreadSeconds();
        const bool jobDone = job();
        const double t2 = ThreadSeconds();
        if (!baselineDone || !jobDone || !untimed() || t1 <= t0) return PairRatios();
        ratios.push_back((t2 - t1) / (t1 - t0));
        jobs.push_back(t2 - t1);
    }
    PairRatios r;
    if (ratios.empty()) return r;
    r.pairs = count;
    r.median = Median(ratios);
    r.lowest = *std::min_element(ratios.begin(), ratios.end());
    r.highest = *std::max_element(ratios.begin(), ratios.end());
    r.jobSeconds = Median(jobs);
    return r;
}

// The closing lines of a job timed at two sizes beside its least work
// (runs named "<name>/<size>"): the job as a ratio to the least work at
// each size, and how much each grew from the small size to the large one.
inline void PrintGrowth(const RunTimes& times, const char* job, const char* least, const char* what,
                        const char* leastWhat, int small, int large) {
    auto name = [](const char* run, int n) { return std::string(run) + "/" + std::to_string(n); };
    std::printf("\n%s as a ratio to %s, and the growth from %d to %d:\n", what, leastWhat, small, large);
    std::printf("  %d: %.1fx, %d: %.1fx the least work; time %d/%d: %.1f (least work %.1f)\n", small,
                times.ratio(name(job, small), name(least, small)), large,
                times.ratio(name(job, large), name(least, large)), large, small,
                times.ratio(name(job, large), name(job, small)),
                times.ratio(name(least, large), name(least, small)));
}

// Runs the benchmarks the command line selects, then `summary`.
inline int RunWithSummary(int argc, char** argv, void (*summary)(const RunTimes&)) {
    benchmark::Initialize(&argc, argv);
    RunTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    summary(times);
    benchmark::Shutdown();
    return 0;
}

}  // namespace kabench
