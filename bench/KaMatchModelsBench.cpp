// Matching the body trees of two alike models, in two cases. In the first
// many siblings look the same: under the root a hub body holds 300 or
// 3 000 children, all at the same placement with the same mapped rotation,
// each with a leaf child of its own; the two models name their bodies
// alike, so only the names tell the siblings apart. In the second the hub
// holds 1 000 or 10 000 mapped children, each at a placement of its own on
// a grid, and the second model names them otherwise and lists them in the
// other order, so only the placements tell them apart. Finding a child's
// partner must not compare every sibling with every other, so the match
// grows with the bodies. The least work of the job is filling the map of
// name pairs it returns; the summary gives the match as a ratio to it and
// the growth from the small models to the large ones, for each case.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/KaBenchTimes.h"
#include "bodymap/KaLockedMapping.h"
#include "bodymap/KaUnlockedBodyMap.h"
#include "model/KaGraphicModel.h"
#include "modelops/KaMatchModels.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Side {
    KaGraphicModel model;
    KaLockedMapping mapping;
};

void MapRotation(KaMapping& mapping, int bodyId, int sysVarId) {
    KaUnlockedBodyMap bodyMap;
    bodyMap.bodyId = bodyId;
    bodyMap.append(6, sysVarId);
    mapping.addBodyMap(bodyMap);
}

void Generate(Side& side, int siblings) {
    side.model.addRootBody();
    side.model.addNewBody(1, 0, "hub", kIdentity);
    MapRotation(side.mapping, 1, 1);
    float m[16];
    for (int i = 0; i < 16; ++i) m[i] = kIdentity[i];
    m[12] = 3.0f;
    for (int i = 0; i < siblings; ++i) {
        const int id = 2 + 2 * i;
        side.model.addNewBody(id, 1, ("finger" + std::to_string(i)).c_str(), m);
        MapRotation(side.mapping, id, 2);
        side.model.addNewBody(id + 1, id, ("tip" + std::to_string(i)).c_str(), m);
        MapRotation(side.mapping, id + 1, 3);
    }
    // Counted once: recounting after each body map would make the models'
    // making grow with the square of the bodies.
    side.mapping.updateNumSysVars();
}

// The hub's children stand one unit apart on a grid 100 wide; B names them
// "place<i>" where A names them "child<i>", and adds them last first.
void GeneratePlaced(Side& side, int children, bool renamed) {
    side.model.addRootBody();
    side.model.addNewBody(1, 0, "hub", kIdentity);
    MapRotation(side.mapping, 1, 1);
    float m[16];
    for (int i = 0; i < 16; ++i) m[i] = kIdentity[i];
    for (int k = 0; k < children; ++k) {
        const int i = renamed ? children - 1 - k : k;
        m[12] = static_cast<float>(i % 100);
        m[13] = static_cast<float>(i / 100);
        const int id = 2 + k;
        side.model.addNewBody(id, 1, ((renamed ? "place" : "child") + std::to_string(i)).c_str(), m);
        MapRotation(side.mapping, id, 2);
    }
    side.mapping.updateNumSysVars();
}

void FillNames(const Side& a, benchmark::State& state) {
    for (auto _ : state) {
        std::map<KtStr, KtStr> names;
        for (int i = 0; i < a.model.bodies.count(); ++i)
            if (a.model.bodies[i]) names[a.model.bodies[i]->name()] = a.model.bodies[i]->name();
        benchmark::DoNotOptimize(names.size());
    }
}

void BM_NameMap(benchmark::State& state) {
    Side a;
    Generate(a, static_cast<int>(state.range(0)));
    FillNames(a, state);
}

void BM_NameMapPlaced(benchmark::State& state) {
    Side a;
    GeneratePlaced(a, static_cast<int>(state.range(0)), false);
    FillNames(a, state);
}

void Match(const Side& a, const Side& b, benchmark::State& state) {
    int matched = 1;
    for (auto _ : state) {
        std::map<KtStr, KtStr> names;
        matched &= KaMatchModels(a.model, a.mapping, b.model, b.mapping, &names, false);
        benchmark::DoNotOptimize(names.size());
    }
    if (!matched) state.SkipWithError("the models did not match");
}

void BM_Match(benchmark::State& state) {
    Side a, b;
    Generate(a, static_cast<int>(state.range(0)));
    Generate(b, static_cast<int>(state.range(0)));
    Match(a, b, state);
}

void BM_MatchPlaced(benchmark::State& state) {
    Side a, b;
    GeneratePlaced(a, static_cast<int>(state.range(0)), false);
    GeneratePlaced(b, static_cast<int>(state.range(0)), true);
    Match(a, b, state);
}

BENCHMARK(BM_NameMap)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Match)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameMapPlaced)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchPlaced)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void Summary(const kabench::RunTimes& times) {
    kabench::PrintGrowth(times, "BM_Match", "BM_NameMap", "The match", "filling the name map", 300, 3000);
    kabench::PrintGrowth(times, "BM_MatchPlaced", "BM_NameMapPlaced", "The match by placement",
                         "filling the name map", 1000, 10000);
}

}  // namespace

int main(int argc, char** argv) { return kabench::RunWithSummary(argc, argv, Summary); }
