// Posing a flat model for a frame: under the root 3 000 or 30 000 bodies,
// each with a polygon of four vertices and a mapped rotation about z.
// Finding a body's vertices must not scan the model's element lists once
// per body, so the posing grows with the bodies. The least work of the job
// is placing every vertex of the model through one matrix; the summary
// gives the posing as a ratio to it and the growth from the small model to
// the large one.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/KaBenchTimes.h"
#include "bodymap/KaMapping.h"
#include "bodymap/KaUnlockedBodyMap.h"
#include "model/KaGraphicModel.h"
#include "model/KaPolygon.h"
#include "modelops/KaPoseModel.h"
#include "motion/KaFrame.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtPoint.h"

namespace {

struct Posed {
    KaGraphicModel model;
    KaMapping mapping;
    KaFrame frame;
};

void Generate(Posed& p, int bodies) {
    p.model.addRootBody();
    for (int id = 1; id <= bodies; ++id) {
        float m[16];
        KtMat4Copy(m, KtMat4Identity);
        m[12] = static_cast<float>(id % 100);
        m[13] = static_cast<float>(id / 100);
        p.model.addNewBody(id, 0, ("b" + std::to_string(id)).c_str(), m);
        KtDArray<KaVertex> points;
        for (int i = 0; i < 4; ++i)
            points.append(KaVertex(static_cast<float>(i & 1), static_cast<float>(i >> 1), 0));
        KaPolygon polygon;
        polygon.bodyId = id;
        polygon.setVertices(points);
        p.model.addPolygon(id, polygon);
        KaUnlockedBodyMap bodyMap;
        bodyMap.bodyId = id;
        bodyMap.append(6, id);
        p.mapping.addBodyMap(bodyMap);
    }
    // Counted once: recounting after each body map would make the model's
    // making grow with the square of the bodies.
    p.mapping.updateNumSysVars();
    p.frame = KaFrame(1, p.mapping.numSysVars);
    // Small turns, so that posing the same vertices again and again keeps
    // them near where they started.
    for (int i = 0; i < p.frame.values.count(); ++i)
        p.frame.values[i].value = 1e-4f * static_cast<float>(i % 7);
}

void BM_PlaceVertices(benchmark::State& state) {
    Posed p;
    Generate(p, static_cast<int>(state.range(0)));
    float m[16];
    KtMat4Copy(m, KtMat4Identity);
    KtMat4PreRotateZ(m, 1e-4f);
    for (auto _ : state) {
        for (KaPolygon* polygon : p.model.polygons) {
            for (int i = 0; i < polygon->vertices.count(); ++i) {
                KaVertex& v = polygon->vertices[i];
                KtPoint q(v.x, v.y, v.z);
                q.transform(m);
                v.x = q.x;
                v.y = q.y;
                v.z = q.z;
            }
        }
        benchmark::DoNotOptimize(p.model.polygons.front()->vertices[0].x);
    }
}

void BM_Pose(benchmark::State& state) {
    Posed p;
    Generate(p, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KaPoseModel(p.model, &p.mapping, p.frame);
        benchmark::DoNotOptimize(p.model.polygons.front()->vertices[0].x);
    }
}

BENCHMARK(BM_PlaceVertices)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pose)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

void Summary(const kabench::RunTimes& times) {
    kabench::PrintGrowth(times, "BM_Pose", "BM_PlaceVertices", "Posing", "placing every vertex", 3000, 30000);
}

}  // namespace

int main(int argc, char** argv) { return kabench::RunWithSummary(argc, argv, Summary); }
