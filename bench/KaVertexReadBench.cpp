// Reading one vertex of many effects, the two inputs whose cost once grew
// with the square of their size: N flex2 effects on distinct bodies, and N
// bulge effects followed by N flex effects (merged into one), at N = 10 000
// and 100 000. Ten times the input must take about ten times the time. The
// least work of each job is parsing the same numbers with std::from_chars;
// the summary gives each read as a ratio to it and the growth from N to 10N.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "bench/KaBenchTimes.h"
#include "model/KaVertex.h"
#include "toolkit/core/KtStatus.h"

namespace {

// The text of one vertex: the point, then the family's entries, then -1.
std::string VertexText(int family, int n) {
    std::string text = "1 2 3 ";
    for (int i = 1; i <= n; ++i) {
        if (family == 0) text += "3 0.25 " + std::to_string(i) + " ";
        if (family == 1) text += "0 1 1 1 2 2 2 3 0 0 ";
    }
    if (family == 1)
        for (int i = 0; i < n; ++i) text += "2 0.125 ";
    return text + "-1\n";
}

const char* const kFamilies[] = {"flex2 on distinct bodies", "bulges then flex"};

const std::string& TextOf(int family, int n) {
    static std::map<std::pair<int, int>, std::string> texts;
    std::string& text = texts[{family, n}];
    if (text.empty()) text = VertexText(family, n);
    return text;
}

void BM_ReadVertex(benchmark::State& state) {
    const int family = static_cast<int>(state.range(0));
    const std::string& text = TextOf(family, static_cast<int>(state.range(1)));
    const int expected =
        family == 0 ? static_cast<int>(state.range(1)) : static_cast<int>(state.range(1)) + 1;
    for (auto _ : state) {
        std::istringstream in(text);
        KaVertex v;
        if (!v.read(in) || v.effects.count() != expected) state.SkipWithError("the vertex did not read");
    }
    KtGlobalStatus.clear();
    state.SetLabel(kFamilies[family]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The least work: every number of the same text parsed in place.
void BM_ParseNumbers(benchmark::State& state) {
    const std::string& text = TextOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        const char* p = text.data();
        const char* end = p + text.size();
        double sum = 0;
        while (p < end) {
            while (p < end && (*p == ' ' || *p == '\n')) ++p;
            double d = 0;
            std::from_chars_result r = std::from_chars(p, end, d);
            sum += d;
            p = r.ptr == p ? p + 1 : r.ptr;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Each read as a ratio to parsing its numbers, and its growth.
void Summary(const kabench::RunTimes& times) {
    std::printf("\nRead time as a ratio to parsing its numbers, and its growth from N to 10N:\n");
    for (int family = 0; family < 2; ++family) {
        const auto name = [&](const char* job, int n) {
            return std::string(job) + "/" + std::to_string(family) + "/" + std::to_string(n);
        };
        const double small = times.ratio(name("BM_ReadVertex", 10000), name("BM_ParseNumbers", 10000));
        const double large = times.ratio(name("BM_ReadVertex", 100000), name("BM_ParseNumbers", 100000));
        const double growth = times.ratio(name("BM_ReadVertex", 100000), name("BM_ReadVertex", 10000));
        if (small <= 0 || large <= 0) continue;
        std::printf("  %-25s N=10000 %.2fx parse, 10N %.2fx parse, 10N/N %.1f\n", kFamilies[family], small,
                    large, growth);
    }
}

}  // namespace

BENCHMARK(BM_ReadVertex)->ArgsProduct({{0, 1}, {10000, 100000}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseNumbers)->ArgsProduct({{0, 1}, {10000, 100000}})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return kabench::RunWithSummary(argc, argv, Summary); }
