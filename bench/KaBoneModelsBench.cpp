// Rebuilding the bone model of a model whose bodies all have bones, at
// 2 000 and 20 000 bodies: a tree in which each body has up to three
// children spread around it, built once with bones for the leaves too and
// then rebuilt in the timed loop. Taking a body's old bones out must not
// scan every bone of the model, so the rebuild grows with the bodies. The
// least work of the job is deleting every bone and adding one per body;
// the summary gives the rebuild as a ratio to it and the growth from the
// small model to the large one.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/KaBenchTimes.h"
#include "model/KaBone.h"
#include "model/KaGraphicModel.h"
#include "modelfile/KaBoneModels.h"

namespace {

void Generate(KaGraphicModel& model, int n) {
    model.addRootBody();
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int id = 1; id <= n; ++id) {
        const int parent = id / 3;
        m[12] = static_cast<float>(id % 3) - 1.0f;
        m[13] = 1.0f;
        m[14] = static_cast<float>(id % 7) * 0.1f;
        model.addNewBody(id, parent, ("body" + std::to_string(id)).c_str(), m);
    }
    KaBuildBoneModel(model, 1, true, false);
}

void BM_ReplaceBones(benchmark::State& state) {
    KaGraphicModel model;
    Generate(model, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        model.clearBones();
        for (int id = 1; id < model.bodies.count(); ++id) {
            KaBone bone;
            bone.bodyId = id;
            bone.materialId = 1;
            model.addBone(bone);
        }
        benchmark::DoNotOptimize(model.bones.size());
    }
}

void BM_RebuildBones(benchmark::State& state) {
    KaGraphicModel model;
    Generate(model, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KaBuildBoneModel(model, 1, true, false);
        benchmark::DoNotOptimize(model.bones.size());
    }
}

BENCHMARK(BM_ReplaceBones)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildBones)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void Summary(const kabench::RunTimes& times) {
    kabench::PrintGrowth(times, "BM_RebuildBones", "BM_ReplaceBones", "The rebuild", "replacing the bones",
                         2000, 20000);
}

}  // namespace

int main(int argc, char** argv) { return kabench::RunWithSummary(argc, argv, Summary); }
