// Re-expressing a mapping and motion for a model placed otherwise, at
// 1 000 and 10 000 bodies: a chain below the root in which every body
// stands one unit along its parent's x axis, turned a little about z, with
// three mapped rotations of its own, and a motion of two frames; the second
// model is the same chain turned otherwise, so every body gets a new body
// map. Handing out the new variables must not recount the whole new mapping
// at each body, so the work grows with the bodies. The least work of the
// job is making what it returns: a copy of the motion with three values per
// body and a mapping of one six-transform body map per body; the summary
// gives the re-expression as a ratio to it and the growth from the small
// models to the large ones.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/KaBenchTimes.h"
#include "bodymap/KaMapping.h"
#include "bodymap/KaUnlockedBodyMap.h"
#include "model/KaGraphicModel.h"
#include "modelops/KaReexpressMapping.h"
#include "motion/KaMotion.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtMatrixTransform.h"

namespace {

const int kFrames = 2;

void GenerateChain(KaGraphicModel& model, int n, float turn) {
    model.addRootBody();
    for (int id = 1; id <= n; ++id) {
        float m[16];
        KtMat4Copy(m, KtMat4Identity);
        KtMat4PreRotateZ(m, turn * static_cast<float>(id % 5));
        m[12] = 1.0f;
        model.addNewBody(id, id - 1, ("link" + std::to_string(id)).c_str(), m);
    }
}

struct Job {
    KaGraphicModel a, b;
    KaMapping mappingA;
    KaMotion motionA;

    explicit Job(int n) {
        GenerateChain(a, n, 0.01f);
        GenerateChain(b, n, -0.02f);
        for (int id = 1; id <= n; ++id) {
            KaUnlockedBodyMap bodyMap;
            bodyMap.bodyId = id;
            for (int k = 0; k < 3; ++k) bodyMap.append(6 - k, 3 * (id - 1) + k + 1);
            mappingA.addBodyMap(bodyMap);
        }
        mappingA.updateNumSysVars();
        for (int f = 1; f <= kFrames; ++f) {
            KaFrame frame(f, 3 * n);
            for (int v = 0; v < 3 * n; ++v) frame.values[v].value = 0.001f * static_cast<float>((v + f) % 97);
            motionA.appendFrame(frame);
        }
    }
};

void BM_MakeResult(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Job job(n);
    for (auto _ : state) {
        KaMapping mapping;
        KaMotion motion;
        motion = job.motionA;
        motion.setNumSysVars(3 * n);
        for (int id = 1; id <= n; ++id) {
            KaExtBodyMap bodyMap;
            bodyMap.bodyId = id;
            for (int code = 1; code <= 3; ++code) bodyMap.append(code, 0);
            for (int code = 6; code >= 4; --code) bodyMap.append(code, 3 * (id - 1) + 7 - code);
            mapping.addBodyMap(bodyMap);
        }
        mapping.updateNumSysVars();
        benchmark::DoNotOptimize(mapping.numSysVars);
        benchmark::DoNotOptimize(motion.frames.count());
    }
}

void BM_Reexpress(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Job job(n);
    int vars = 0;
    for (auto _ : state) {
        KaMapping mapping;
        KaMotion motion;
        KaReexpressMapping(mapping, motion, job.a, job.b, job.mappingA, job.motionA);
        vars = mapping.numSysVars;
        benchmark::DoNotOptimize(motion.frames.count());
    }
    if (vars != 3 * n) state.SkipWithError("the new mapping does not have three variables per body");
}

BENCHMARK(BM_MakeResult)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reexpress)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void Summary(const kabench::RunTimes& times) {
    kabench::PrintGrowth(times, "BM_Reexpress", "BM_MakeResult", "The re-expression", "making the result",
                         1000, 10000);
}

}  // namespace

int main(int argc, char** argv) { return kabench::RunWithSummary(argc, argv, Summary); }
