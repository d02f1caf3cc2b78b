// Appending one element at a time must stay linear in the element count,
// also when other allocations land between the appends (so the block cannot
// simply grow in place).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "toolkit/core/KtArray.h"

namespace {

void BM_AppendInts(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        KtDArray<int> a;
        for (int i = 0; i < n; ++i) a.append(i);
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_AppendPointersBetweenMallocs(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        KtDArray<void*> a;
        for (int i = 0; i < n; ++i) a.append(std::malloc(24));
        benchmark::DoNotOptimize(a.data());
        state.PauseTiming();
        for (int i = 0; i < a.count(); ++i) std::free(a[i]);
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_AppendInts)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_AppendPointersBetweenMallocs)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
