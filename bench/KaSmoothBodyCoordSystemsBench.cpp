// Smoothing one body through key frames on generated takes of 10 000 and
// 100 000 frames with a key every 8 frames: the body map of six variables
// (translations, then rotations about z, y and x) moves along a slow
// curve, so every frame between two keys is solved from the spline. The
// spline is evaluated once per frame; finding the frame's span must not
// grow with the number of keys, so the smoothing grows with the frames
// alone. The least work of the job is copying the take; the summary gives
// the smoothing (a copy, then the smoothing of the copy) as a ratio to it
// and the growth of both from the short take to the long one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/KaBenchTimes.h"
#include "bodymap/KaUnlockedBodyMap.h"
#include "motion/KaMotion.h"
#include "retarget/KaSmoothBodyCoordSystems.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStatus.h"

namespace {

const int kKeyStep = 8;

KaUnlockedBodyMap BodyMap() {
    KaUnlockedBodyMap map;
    map.bodyId = 1;
    const int dofs[6] = {1, 2, 3, 6, 5, 4};
    for (int i = 0; i < 6; ++i) map.append(dofs[i], i + 1);
    return map;
}

KaMotion Take(int frames) {
    KaMotion motion;
    for (int f = 1; f <= frames; ++f) {
        KaFrame frame(f, 6);
        const float t = static_cast<float>(f) * 0.01f;
        const float values[6] = {
            10 * std::sin(t),          5 * std::cos(t),           t,
            0.5f * std::sin(0.7f * t), 0.3f * std::cos(0.9f * t), 0.2f * std::sin(1.3f * t)};
        for (int i = 0; i < 6; ++i) frame.values[i].value = values[i];
        motion.insertFrame(frame);
    }
    return motion;
}

KtDArray<int> Keys(int frames) {
    KtDArray<int> keys;
    for (int f = 1; f <= frames; f += kKeyStep) keys.append(f);
    return keys;
}

void BM_CopyTake(benchmark::State& state) {
    const KaMotion take = Take(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KaMotion copy(take);
        benchmark::DoNotOptimize(copy.frames.count());
    }
}

void BM_Smooth(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const KaMotion take = Take(frames);
    const KtDArray<int> keys = Keys(frames);
    const KaUnlockedBodyMap map = BodyMap();
    for (auto _ : state) {
        KaMotion copy(take);
        KaSmoothBodyCoordSystems(copy, keys, KaWritableBodyMapWrapper(&map, nullptr));
        benchmark::DoNotOptimize(copy.frames[frames / 2]->values[0].value);
    }
    if (KtIsError()) state.SkipWithError("the smoothing failed");
}

BENCHMARK(BM_CopyTake)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smooth)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void Summary(const kabench::RunTimes& times) {
    kabench::PrintGrowth(times, "BM_Smooth", "BM_CopyTake", "Smoothing", "copying the take", 10000, 100000);
}

}  // namespace

int main(int argc, char** argv) { return kabench::RunWithSummary(argc, argv, Summary); }
