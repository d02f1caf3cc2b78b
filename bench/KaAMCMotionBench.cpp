// Reading and writing a generated AMC take of a 30-node skeleton: MB/s of
// text for each, and the memory the read motion holds against the size of
// its values (8 bytes each). Both must grow linearly with the sample count;
// KaAMCBaselineBench does the least any reader and writer of the form must
// do with the same numbers, and these times are quoted against it.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <memory>

#include "bench/KaAMCBenchText.h"
#include "skeleton/KaAMCMotion.h"
#include "toolkit/core/KtStatus.h"

namespace {

double HeapInUseMB() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

void BM_ReadAMC(benchmark::State& state) {
    const int64_t samples = state.range(0);
    const std::string path = kabench::TakePath(samples);
    int64_t bytes = kabench::WriteTake(path, samples);
    if (bytes < 0) {
        state.SkipWithError("cannot write the take");
        return;
    }
    double heldMB = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto motion = std::make_unique<KaAMCMotion>();
        std::ifstream in(path);
        double before = HeapInUseMB();
        state.ResumeTiming();
        motion->read(in, nullptr, 0, 0.0f);
        state.PauseTiming();
        heldMB = HeapInUseMB() - before;
        if (KtIsError() || motion->samples.count() != samples) state.SkipWithError("read failed");
        KtGlobalStatus.clear();
        motion.reset();
        state.ResumeTiming();
    }
    const double valuesMB = double(samples) * kabench::ValuesPerSample() * 8.0 / (1024.0 * 1024.0);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["text_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["values_MB"] = valuesMB;
    state.counters["held_MB"] = heldMB;
    state.counters["held_per_value_MB"] = heldMB / valuesMB;
    state.counters["peak_rss_MB"] = kabench::PeakRssMB();
}

void BM_WriteAMC(benchmark::State& state) {
    const int64_t samples = state.range(0);
    const std::string path = kabench::TakePath(samples);
    int64_t bytes = kabench::WriteTake(path, samples);
    KaAMCMotion motion;
    {
        std::ifstream in(path);
        motion.read(in, nullptr, 0, 0.0f);
    }
    if (bytes < 0 || KtIsError()) {
        state.SkipWithError("cannot make the take");
        return;
    }
    const std::string out = path + ".out";
    for (auto _ : state) {
        std::ofstream file(out);
        motion.write(file, nullptr);
        file.close();
        if (KtIsError() || !file) state.SkipWithError("write failed");
    }
    std::remove(out.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["peak_rss_MB"] = kabench::PeakRssMB();
}

}  // namespace

BENCHMARK(BM_ReadAMC)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAMC)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
