// bench/KaBenchTimes.h
//
// What a benchmark needs for its closing summary of ratios: a console
// reporter that also keeps the CPU time of each run by its name (of the
// median when the runs are repeated; CPU time is what other work on the
// machine disturbs least), and the main that runs the benchmarks with it
// and then the summary. Nothing here reports errors: a run that did not
// happen has no time, and the summary leaves its ratio out.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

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
