// The conversion of a runtime model to model data (KaModelToModelData,
// vertex merging on) on a generated model whose one body draws N
// triangles, each of its own material, at N = 3 000 and 30 000: one
// material group per material. Beside it the least work of the same job:
// each triangle's corner positions and material id and each material's
// name copied into arrays and a group record made per material. The summary gives each
// job's time over its least work, then the time of the large model over
// the small one, which should stay near 10.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/KaBenchTimes.h"
#include "model/KaBody.h"
#include "model/KaGraphicModel.h"
#include "model/KaMaterial.h"
#include "model/KaPolygon.h"
#include "modelfile/KaModelData.h"
#include "modelfile/KaModelToModelData.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStr.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Triangle k stands at x = k, each corner a position of its own, drawn
// with material k + 1 ("m<k>").
std::unique_ptr<KaGraphicModel> Generate(int n) {
    auto model = std::make_unique<KaGraphicModel>();
    model->addRootBody();
    model->addNewBody(1, 0, "torso", kIdentity);
    char name[32];
    for (int k = 0; k < n; ++k) {
        KaMaterial material;
        material.id = k + 1;
        std::snprintf(name, sizeof name, "m%d", k);
        material.name = name;
        model->addMaterial(material);
    }
    for (int k = 0; k < n; ++k) {
        const float x = static_cast<float>(k);
        KtDArray<KaVertex> corners;
        corners.append(KaVertex(x, 0, 0));
        corners.append(KaVertex(x, 1, 0));
        corners.append(KaVertex(x, 0, 1));
        KaPolygon polygon;
        polygon.setVertices(corners);
        polygon.bodyId = 1;
        polygon.materialId = k + 1;
        model->addPolygon(1, polygon);
    }
    model->buildBodyTree();
    return model;
}

const KaGraphicModel& ModelOf(int n) {
    static std::map<int, std::unique_ptr<KaGraphicModel>> models;
    std::unique_ptr<KaGraphicModel>& model = models[n];
    if (!model) model = Generate(n);
    return *model;
}

bool Convert(const KaGraphicModel& model, KaModelData& data) {
    KtGlobalStatus.clear();
    return KaModelToModelData(data, model, true) && data.geometry.count() == 1;
}

// The least work: what the conversion reads of the body and of the
// material list, copied once, and one empty group per material.
bool Copy(const KaGraphicModel& model, std::vector<float>& positions, std::vector<int>& materials,
          std::vector<KtStr>& names, std::vector<KaMDMaterialGroup>& groups) {
    const KaBody& body = *model.bodies[1];
    const int n = body.polygons().count();
    positions.clear();
    materials.clear();
    names.clear();
    groups.clear();
    groups.reserve(static_cast<size_t>(n));
    for (KtListIterator<KaMaterial*> it(model.materials); !it.atEnd(); it.next())
        if (*it.data()) names.push_back((*it.data())->name);
    for (int i = 0; i < n; ++i) {
        const KaPolygon& p = *body.polygons()[i];
        for (int k = 0; k < p.vertices.count(); ++k) {
            positions.push_back(p.vertices[k].x);
            positions.push_back(p.vertices[k].y);
            positions.push_back(p.vertices[k].z);
        }
        materials.push_back(p.materialId);
        groups.emplace_back();
    }
    return !groups.empty();
}

void BM_Convert(benchmark::State& state) {
    const KaGraphicModel& model = ModelOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KaModelData data;
        if (!Convert(model, data)) {
            state.SkipWithError("the model did not convert");
            break;
        }
        state.PauseTiming();
        data.clear();
        state.ResumeTiming();
    }
}

void BM_LeastWork(benchmark::State& state) {
    const KaGraphicModel& model = ModelOf(static_cast<int>(state.range(0)));
    std::vector<float> positions;
    std::vector<int> materials;
    std::vector<KtStr> names;
    for (auto _ : state) {
        std::vector<KaMDMaterialGroup> groups;
        if (!Copy(model, positions, materials, names, groups)) {
            state.SkipWithError("no polygons");
            break;
        }
        benchmark::DoNotOptimize(groups.data());
        state.PauseTiming();
        groups.clear();
        state.ResumeTiming();
    }
}

void Summary(const kabench::RunTimes& times) {
    std::printf("\nConversion over its least work:\n");
    for (const char* n : {"3000", "30000"}) {
        const double r = times.ratio(std::string("BM_Convert/") + n, std::string("BM_LeastWork/") + n);
        if (r > 0) std::printf("  %6s materials  %.1fx\n", n, r);
    }
    std::printf("Time of 30 000 materials over 3 000:\n");
    const double convert = times.ratio("BM_Convert/30000", "BM_Convert/3000");
    const double least = times.ratio("BM_LeastWork/30000", "BM_LeastWork/3000");
    if (convert > 0) std::printf("  conversion  %.2fx\n", convert);
    if (least > 0) std::printf("  least work  %.2fx\n", least);
}

}  // namespace

BENCHMARK(BM_Convert)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeastWork)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return kabench::RunWithSummary(argc, argv, Summary); }
