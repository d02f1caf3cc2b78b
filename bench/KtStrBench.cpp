// Line extraction and erasure from the front over large texts: the cost per
// byte must not grow with the size of the text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "toolkit/core/KtStr.h"

namespace {

// A text of about `bytes` characters in lines of 64 characters plus a line
// feed, built in one piece so that building it costs nothing measurable.
KtStr MakeText(int64_t bytes) {
    const int lineLength = 64;
    std::string text;
    text.reserve(size_t(bytes) + lineLength + 1);
    std::string line(lineLength, 'x');
    line += '\n';
    while (int64_t(text.size()) < bytes) text += line;
    return KtStr(text.c_str(), int(text.size()));
}

void BM_ExtractLine(benchmark::State& state) {
    const int64_t bytes = state.range(0) * 1024 * 1024;
    KtStr source = MakeText(bytes);
    int64_t lines = 0;
    for (auto _ : state) {
        KtStr text(source);
        lines = 0;
        for (KtStr line = text.extractLine(); !line.isNull(); line = text.extractLine()) {
            benchmark::DoNotOptimize(line.c_str());
            ++lines;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["lines"] = double(lines);
}

// A text consumed from the front a few characters at a time, as the tag
// line parser does: the cost per byte must stay flat as the text grows.
void BM_EraseFront(benchmark::State& state) {
    const int64_t bytes = state.range(0) * 1024 * 1024;
    KtStr source = MakeText(bytes);
    for (auto _ : state) {
        KtStr text(source.c_str(), source.length());
        while (text.length() > 0) text.erase(0, 7);
        benchmark::DoNotOptimize(text.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

}  // namespace

BENCHMARK(BM_ExtractLine)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EraseFront)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
