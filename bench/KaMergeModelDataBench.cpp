// Include chains must cost what their files hold, however deep: a chain of
// 300 and of 3 000 generated files, each including the next, read with its
// includes resolved, for sectioned model files (each file one body with an
// id, a material, a vertex set and a geometry; included at a body id offset
// of 1, and once more with the body name suffix "_s" at every level) and for
// scaling files (each file one scaling, included at a body id offset of 1).
// Each read is set beside the least work of the same job, reading every
// file alone without its includes, so the ratio of the two stays flat when
// the include resolution is linear. The summary gives those ratios and the
// growth of each job from 300 to 3 000 files, which should stay near 10;
// the chain with suffixes is set beside giving the names their suffixes
// too, since its result's names grow with the depth.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/KaBenchFolder.h"
#include "bench/KaBenchTimes.h"
#include "modelfile/KaModelData.h"
#include "modelfile/KaModelDataFile.h"
#include "modelfile/KaScalingFile.h"
#include "modelfile/KaScalingSet.h"
#include "toolkit/core/KtStatus.h"

namespace {

using kabench::Folder;

// The files of a chain, the outermost last.
typedef std::vector<std::string> Chain;

std::string ModelFile(int i, const std::string& next, const char* suffix) {
    const std::string b = "b" + std::to_string(i);
    std::string text = "Kel Graphic Model File\nv2.00\n";
    text += "BODY {\n  NAME: " + b +
            "\n  ID: 1\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n  }\n"
            "  PARENT_NAME: GLOBAL\n}\n";
    text += "MATERIAL {\n  NAME: m" + std::to_string(i) + "\n  DIFFUSE: 0.5 0.5 0.5\n}\n";
    text +=
        "VERTICES {\n  NAME: " + b + "_vertices\n  COORDINATES {\n    0 0 0\n    1 0 0\n    0 1 0\n  }\n}\n";
    text += "GEOMETRY {\n  BODY: " + b + "\n  VERTICES: " + b +
            "_vertices\n  MATERIAL_GROUP {\n    MATERIAL: m" + std::to_string(i) +
            "\n    POLYGONS {\n      1 2 3\n    }\n  }\n}\n";
    if (!next.empty()) {
        text += "INCLUDE {\n  FILE_NAME: " + next + "\n  BODY_ID_OFFSET: 1\n";
        if (suffix) text += std::string("  BODY_NAME_SUFFIX: ") + suffix + "\n";
        text += "}\n";
    }
    return text;
}

Chain ModelChain(Folder& folder, int n, const char* suffix) {
    Chain files;
    for (int i = n; i >= 1; --i)
        files.push_back(folder.write("c" + std::to_string(i) + ".mdl",
                                     ModelFile(i, files.empty() ? "" : files.back(), suffix)));
    return files;
}

Chain PlainModelChain(Folder& folder, int n) { return ModelChain(folder, n, nullptr); }
Chain SuffixModelChain(Folder& folder, int n) { return ModelChain(folder, n, "_s"); }

Chain ScalingChain(Folder& folder, int n) {
    Chain files;
    for (int i = n; i >= 1; --i) {
        std::string text = "Kel Graphic Scaling File\nv1.00\n";
        text += "0 0 1\n0\n1 0 0\n0 1 0\n0 0 1\n1 1 1\n0\n0 1\n0 0 0\n";
        if (!files.empty()) text += "INCLUDE {\n  FILE_NAME: " + files.back() + "\n  BODY_ID_OFFSET: 1\n}\n";
        files.push_back(folder.write("s" + std::to_string(i) + ".scl", text));
    }
    return files;
}

bool ReadModel(const std::string& path, bool includes, int* bodies) {
    KaModelData data;
    const bool ok = KaReadModelDataFile(data, path.c_str(), includes);
    if (bodies) *bodies = data.bodies.count();
    return ok;
}

bool ReadScaling(const std::string& path, bool includes, int* scalings) {
    KaScalingSet set;
    const bool ok = set.load(path.c_str(), includes);
    if (scalings) *scalings = set.numScalings;
    return ok;
}

// The outermost file with its includes; every one of the chain's records
// must arrive.
void Resolve(benchmark::State& state, Chain (*make)(Folder&, int),
             bool (*read)(const std::string&, bool, int*)) {
    Folder folder;
    const int n = static_cast<int>(state.range(0));
    const Chain files = make(folder, n);
    for (auto _ : state) {
        int records = 0;
        if (!read(files.back(), true, &records) || records != n) {
            state.SkipWithError("the chain does not read");
            KtGlobalStatus.clear();
            break;
        }
    }
    state.SetComplexityN(n);
}

// The least work: every file of the chain read alone.
void Alone(benchmark::State& state, Chain (*make)(Folder&, int),
           bool (*read)(const std::string&, bool, int*)) {
    Folder folder;
    const int n = static_cast<int>(state.range(0));
    const Chain files = make(folder, n);
    for (auto _ : state) {
        for (const std::string& file : files) {
            if (!read(file, false, nullptr)) {
                state.SkipWithError("a file does not read");
                KtGlobalStatus.clear();
                return;
            }
        }
    }
    state.SetComplexityN(n);
}

// The least work of the chain with a suffix at every level, beside
// reading every file: giving each file's names the suffixes of all the
// levels above it, as the result holds them. Those names grow with the
// depth, so the result's text grows a hundredfold when the chain grows
// tenfold; this job grows with it.
void AloneNamed(benchmark::State& state) {
    Folder folder;
    const int n = static_cast<int>(state.range(0));
    const Chain files = SuffixModelChain(folder, n);
    for (auto _ : state) {
        std::vector<std::unique_ptr<KaModelData>> all;
        KtStr suffix("");
        for (auto file = files.rbegin(); file != files.rend(); ++file) {
            all.emplace_back(new KaModelData);
            KaModelData& data = *all.back();
            if (!KaReadModelDataFile(data, file->c_str(), false)) {
                state.SkipWithError("a file does not read");
                KtGlobalStatus.clear();
                return;
            }
            for (int i = 0; i < data.bodies.count(); ++i)
                data.bodies[i]->name = data.bodies[i]->name + suffix;
            for (int i = 0; i < data.vertices.count(); ++i)
                data.vertices[i]->name = data.vertices[i]->name + suffix;
            for (int i = 0; i < data.geometry.count(); ++i) {
                data.geometry[i]->bodyName = data.geometry[i]->bodyName + suffix;
                data.geometry[i]->verticesName = data.geometry[i]->verticesName + suffix;
            }
            suffix = suffix + "_s";
        }
        benchmark::DoNotOptimize(all.data());
    }
    state.SetComplexityN(n);
}

void BM_ModelAlone(benchmark::State& state) { Alone(state, PlainModelChain, ReadModel); }
void BM_ModelChain(benchmark::State& state) { Resolve(state, PlainModelChain, ReadModel); }
void BM_SuffixModelAlone(benchmark::State& state) { Alone(state, SuffixModelChain, ReadModel); }
void BM_SuffixModelChain(benchmark::State& state) { Resolve(state, SuffixModelChain, ReadModel); }
void BM_SuffixModelAloneNamed(benchmark::State& state) { AloneNamed(state); }
void BM_ScalingAlone(benchmark::State& state) { Alone(state, ScalingChain, ReadScaling); }
void BM_ScalingChain(benchmark::State& state) { Resolve(state, ScalingChain, ReadScaling); }

void Summary(const kabench::RunTimes& times) {
    std::printf("\nInclude chains: the read over reading every file alone, and 3000 files over 300:\n");
    const char* const jobs[][2] = {{"BM_ModelChain", "BM_ModelAlone"},
                                   {"BM_SuffixModelChain", "BM_SuffixModelAlone"},
                                   {"BM_ScalingChain", "BM_ScalingAlone"}};
    for (const auto& job : jobs) {
        const std::string chain = job[0], alone = job[1];
        std::printf(
            "  %-16s 300: %6.2fx  3000: %6.2fx  growth %6.2fx (alone %6.2fx)\n", chain.c_str() + 3,
            times.ratio(chain + "/300", alone + "/300"), times.ratio(chain + "/3000", alone + "/3000"),
            times.ratio(chain + "/3000", chain + "/300"), times.ratio(alone + "/3000", alone + "/300"));
    }
    std::printf("  %-16s 300: %6.2fx  3000: %6.2fx  (the names alone grow %6.2fx)\n", "over named",
                times.ratio("BM_SuffixModelChain/300", "BM_SuffixModelAloneNamed/300"),
                times.ratio("BM_SuffixModelChain/3000", "BM_SuffixModelAloneNamed/3000"),
                times.ratio("BM_SuffixModelAloneNamed/3000", "BM_SuffixModelAloneNamed/300"));
}

}  // namespace

BENCHMARK(BM_ModelAlone)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelChain)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuffixModelAlone)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuffixModelChain)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuffixModelAloneNamed)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScalingAlone)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScalingChain)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return kabench::RunWithSummary(argc, argv, Summary); }
