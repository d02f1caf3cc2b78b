// Vertex flexing on generated models of about 100 000 and 1 000 000
// vertices: ten bodies in a chain, each a square sheet of quads (four
// vertices of its own per quad), each sheet's top row lying on the next
// one's bottom row, so the joints hold coincident vertices of two bodies.
// KaFlexCoincidentVertices ties them and KaSpreadFlexEffects spreads the
// weights into the sheets. Time and peak memory must grow linearly with
// the vertex count. The least work of each job is one pass over every
// vertex placing it in model coordinates; the summary gives each job as a
// ratio to it, and the growth of time and peak memory from the small
// model to the large one. Peak memory is the most heap taken through
// operator new during the job above what was in use at its start (the
// grids, their cells and the new effects).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

#include "bench/KaBenchTimes.h"
#include "model/KaGraphicModel.h"
#include "model/KaPolygon.h"
#include "modelops/KaVertexFlexing.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/geometry/KtMatrix.h"

namespace {

std::size_t g_inUse = 0;
std::size_t g_peak = 0;

}  // namespace

// Every block carries its size in front of it, so the bench can keep the
// heap in use and its peak. Kept out of line: g++ would otherwise see the
// free of what the new handed out and take it for a mismatch.
__attribute__((noinline)) void* operator new(std::size_t size) {
    void* block = std::malloc(size + 16);
    if (!block) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    g_inUse += size;
    if (g_inUse > g_peak) g_peak = g_inUse;
    return static_cast<char*>(block) + 16;
}

__attribute__((noinline)) void operator delete(void* p) noexcept {
    if (!p) return;
    char* block = static_cast<char*>(p) - 16;
    g_inUse -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

const int kBodies = 10;

// The side of each sheet for about `vertices` vertices in all.
int SheetSide(int vertices) { return static_cast<int>(std::sqrt(vertices / (4.0 * kBodies))); }

void BuildModel(KaGraphicModel& model, int side) {
    model.addRootBody();
    for (int b = 1; b <= kBodies; ++b) {
        float m[16];
        KtMat4Copy(m, KtMat4Identity);
        // Each body one sheet up from its parent, so model rows line up.
        if (b > 1) m[13] = static_cast<float>(side);
        model.addNewBody(b, b - 1, "sheet", m);
    }
    KaPolygon quad;
    quad.vertices.setSize(4);
    quad.numVertices = 4;
    for (int b = 1; b <= kBodies; ++b) {
        quad.bodyId = b;
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) {
                const float x = static_cast<float>(i), y = static_cast<float>(j);
                quad.vertices[0] = KaVertex(x, y, 0);
                quad.vertices[1] = KaVertex(x + 1, y, 0);
                quad.vertices[2] = KaVertex(x + 1, y + 1, 0);
                quad.vertices[3] = KaVertex(x, y + 1, 0);
                model.addPolygon(b, quad);
            }
    }
}

int VertexCount(int side) { return 4 * kBodies * side * side; }

const float kTolerance = 0.001f;

void Count(benchmark::State& state, int side, std::size_t peak) {
    state.counters["vertices"] = VertexCount(side);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1048576;
}

void BM_FlexCoincident(benchmark::State& state) {
    const int side = SheetSide(static_cast<int>(state.range(0)));
    std::size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* model = new KaGraphicModel;
        BuildModel(*model, side);
        const std::size_t start = g_inUse;
        g_peak = start;
        state.ResumeTiming();
        KaFlexCoincidentVertices(*model, model->bodies[0], KtList<int>(), kTolerance);
        state.PauseTiming();
        if (g_peak - start > peak) peak = g_peak - start;
        if (KtGlobalStatus.isError()) state.SkipWithError("the flexing failed");
        KtGlobalStatus.clear();
        delete model;
        state.ResumeTiming();
    }
    Count(state, side, peak);
}

void BM_SpreadFlexEffects(benchmark::State& state) {
    const int side = SheetSide(static_cast<int>(state.range(0)));
    std::size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* model = new KaGraphicModel;
        BuildModel(*model, side);
        KaFlexCoincidentVertices(*model, model->bodies[0], KtList<int>(), kTolerance);
        const std::size_t start = g_inUse;
        g_peak = start;
        state.ResumeTiming();
        KaSpreadFlexEffects(*model, KtList<int>(), kTolerance);
        state.PauseTiming();
        if (g_peak - start > peak) peak = g_peak - start;
        if (KtGlobalStatus.isError()) state.SkipWithError("the spreading failed");
        KtGlobalStatus.clear();
        delete model;
        state.ResumeTiming();
    }
    Count(state, side, peak);
}

// The least work: every vertex placed in model coordinates once.
void BM_ModelPositions(benchmark::State& state) {
    const int side = SheetSide(static_cast<int>(state.range(0)));
    KaGraphicModel model;
    BuildModel(model, side);
    for (auto _ : state) {
        double sum = 0;
        for (const KaPolygon* p : model.polygons) {
            float world[16];
            KaAccumulateBodyMatrices(world, model.bodies[p->bodyId]);
            for (int i = 0; i < p->vertices.count(); ++i) {
                const float in[3] = {p->vertices[i].x, p->vertices[i].y, p->vertices[i].z};
                float out[3];
                KtMat4TransformPoint(out, in, world);
                sum += out[0] + out[1] + out[2];
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    Count(state, side, 0);
}

void Summary(const kabench::RunTimes& times) {
    std::printf(
        "\nEach job as a ratio to placing every vertex once, and its growth from 100k to 1M vertices\n");
    std::printf("(the vertex count grows %.2f times):\n",
                static_cast<double>(VertexCount(SheetSide(1000000))) / VertexCount(SheetSide(100000)));
    for (const char* job : {"BM_FlexCoincident", "BM_SpreadFlexEffects"}) {
        const auto name = [](const char* j, int n) {
            return std::string(j) + "/" + std::to_string(n) + "/iterations:" + (n > 100000 ? "2" : "5");
        };
        const double small = times.ratio(name(job, 100000), name("BM_ModelPositions", 100000));
        const double large = times.ratio(name(job, 1000000), name("BM_ModelPositions", 1000000));
        const double growth = times.ratio(name(job, 1000000), name(job, 100000));
        if (small <= 0 || large <= 0) continue;
        std::printf("  %-22s 100k %.1fx, 1M %.1fx the least work; time 1M/100k %.1f\n", job, small, large,
                    growth);
    }
}

}  // namespace

BENCHMARK(BM_FlexCoincident)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlexCoincident)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpreadFlexEffects)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpreadFlexEffects)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelPositions)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelPositions)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return kabench::RunWithSummary(argc, argv, Summary); }
