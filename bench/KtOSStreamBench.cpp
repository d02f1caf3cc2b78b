// Time to write a large text through a KtOSStream. The block grows in 1024-
// byte steps; the time per megabyte must stay flat from 10 MB to 100 MB.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "toolkit/core/KtSStream.h"

namespace {

const char kLine[] = "frame 000123 0.100000001 -2.5 3.14159274 1e-30 end of line\n";

void BM_OSStreamWrite(benchmark::State& state) {
    const long long megabytes = state.range(0);
    const long long bytes = megabytes << 20;
    const long long lineLength = static_cast<long long>(std::strlen(kLine));
    for (auto _ : state) {
        KtOSStream out;
        long long written = 0;
        while (written < bytes) {
            out << kLine;
            written += lineLength;
        }
        const char* text = out.str();
        benchmark::DoNotOptimize(text);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

// The floor set by the machine: filling a fresh block of the same size. Large
// blocks come straight from the system, so first-touch page faults count.
void BM_FreshMemoryFill(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
    for (auto _ : state) {
        char* block = static_cast<char*>(std::malloc(bytes));
        std::memset(block, 'x', bytes);
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
        std::free(block);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(bytes));
}

}  // namespace

BENCHMARK(BM_OSStreamWrite)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshMemoryFill)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
