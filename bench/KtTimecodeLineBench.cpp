// Fitting a timecode line to a take whose timecode is inconsistent: every
// frame gives its own candidate start, and the fit must still cost no more
// per frame at 100,000 frames than at 10,000. The least work of the job is
// making the candidates, timed beside the fit.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "toolkit/core/KtArray.h"
#include "toolkit/timecode/KtTimecode.h"
#include "toolkit/timecode/KtTimecodeLine.h"

namespace {

// Master timecode at 30 fps from 10:00:00:00 that slips by up to 100 frames
// at every frame, so that nearly every frame gives a start of its own (a
// linear congruential step keeps it reproducible).
KtDArray<KtTimecodeFrame> InconsistentTake(int frames) {
    KtDArray<KtTimecodeFrame> pairs;
    uint32_t state = 12345;
    int slip = 0;
    for (int i = 1; i <= frames; ++i) {
        state = state * 1664525u + 1013904223u;
        slip += static_cast<int>((state >> 8) % 201) - 100;
        KtTimecode tc;
        tc.fromFrameNumber(30 * 36000 + i - 1 + slip, 30, false);
        KtTimecodeFrame pair;
        pair.frame = i;
        tc.pack(pair.timecode);
        pairs.append(pair);
    }
    return pairs;
}

void BM_Candidates(benchmark::State& state) {
    KtDArray<KtTimecodeFrame> pairs = InconsistentTake(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(KtTimecodeLineCandidates(pairs, 30.0f, 30.0f).count());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Fit(benchmark::State& state) {
    KtDArray<KtTimecodeFrame> pairs = InconsistentTake(static_cast<int>(state.range(0)));
    state.counters["candidates"] = double(KtTimecodeLineCandidates(pairs, 30.0f, 30.0f).count());
    for (auto _ : state) {
        benchmark::DoNotOptimize(KtFitTimecodeLine(pairs, 30.0f, 30.0f).timecode);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_Candidates)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fit)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
