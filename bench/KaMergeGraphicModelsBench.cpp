// Merging a model of many materials into another, at 1 000 and 10 000
// materials on each side. Of the source's materials every fourth has an
// equal namesake in the target (reused), every fourth a namesake with
// other values (renamed with the suffix), every fourth a name the target
// has twice over with suffixes (renamed "<name>_<suffix>_2" and on), and
// the rest are new. A body per material, with one polygon in it, carries
// them over. Matching each source material must not scan the target's list, so
// the merge grows with the materials. The least work of the job is copying
// the target and adding a copy of every source material; the summary gives
// the merge (a copy of the target, then the merge into it) as a ratio to
// it and the growth from the small models to the large ones.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/KaBenchTimes.h"
#include "model/KaGraphicModel.h"
#include "model/KaMatAttr.h"
#include "model/KaMaterial.h"
#include "model/KaMergeGraphicModels.h"
#include "model/KaPolygon.h"
#include "toolkit/core/KtStatus.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

KaMaterial Material(int id, const std::string& name, float shade) {
    KaMaterial m;
    m.id = id;
    m.name = name.c_str();
    m.addAttribute(KaMatDiffuseAttr(shade, 0.5f, 0.25f));
    m.addAttribute(KaMatShininessAttr(30));
    return m;
}

std::string Name(int i) { return "material" + std::to_string(i); }

struct Models {
    KaGraphicModel source;
    KaGraphicModel target;
};

void Generate(Models& models, int n) {
    KaGraphicModel& source = models.source;
    KaGraphicModel& target = models.target;
    source.addRootBody();
    target.addRootBody();
    int targetId = 1;
    for (int i = 0; i < n; ++i) {
        const float shade = static_cast<float>(i) / static_cast<float>(n);
        source.addMaterial(Material(i + 1, Name(i), shade));
        switch (i % 4) {
            case 0:
                target.addMaterial(Material(targetId++, Name(i), shade));
                break;
            case 1:
                target.addMaterial(Material(targetId++, Name(i), shade + 1));
                break;
            case 2:
                target.addMaterial(Material(targetId++, Name(i), shade + 1));
                target.addMaterial(Material(targetId++, Name(i) + "_x", shade + 1));
                target.addMaterial(Material(targetId++, Name(i) + "_x_2", shade + 1));
                break;
            default:
                target.addMaterial(Material(targetId++, "other" + std::to_string(i), shade + 2));
                break;
        }
        source.addNewBody(i + 1, 0, ("body" + std::to_string(i)).c_str(), kIdentity);
        KaPolygon polygon;
        polygon.bodyId = i + 1;
        polygon.materialId = i + 1;
        polygon.vertices.setSize(3);
        polygon.numVertices = 3;
        source.addPolygon(i + 1, polygon);
    }
}

void BM_CopyMaterials(benchmark::State& state) {
    Models models;
    Generate(models, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KaGraphicModel target(models.target);
        for (KtListIterator<KaMaterial*> it(models.source.materials); !it.atEnd(); it.next())
            target.addMaterial(**it.data());
        benchmark::DoNotOptimize(target.materials.count());
    }
}

void BM_Merge(benchmark::State& state) {
    Models models;
    Generate(models, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KaGraphicModel target(models.target);
        KaMergeGraphicModels(target, models.source, 0, "_x");
        benchmark::DoNotOptimize(target.materials.count());
    }
    if (KtIsError()) state.SkipWithError("the merge failed");
}

BENCHMARK(BM_CopyMaterials)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void Summary(const kabench::RunTimes& times) {
    kabench::PrintGrowth(times, "BM_Merge", "BM_CopyMaterials", "The merge", "copying the materials", 1000,
                         10000);
}

}  // namespace

int main(int argc, char** argv) { return kabench::RunWithSummary(argc, argv, Summary); }
