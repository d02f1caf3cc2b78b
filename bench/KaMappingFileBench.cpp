// Reading graphic mapping files must stay linear in what they hold, however
// it is laid out: one SLIDERS block of many sliders, the same pairs on one
// line, an include chain many files deep, and many INCLUDE sections of one
// small file. Each read is set beside the least work of the same job
// (taking every word of the same text, or reading the same files' bytes),
// so the ratio of the two stays flat when the reader is linear.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/KaBenchFolder.h"
#include "bodymap/KaMapping.h"
#include "bodymap/KaMappingFile.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char kHead[] = "Kel Graphic Mapping File\nv1.0\n";

// Body `id` with every dof on the variables 1 .. 6.
std::string Record(int id) { return std::to_string(id) + "\n1 2 3 6 5 4\n1\n2\n3\n4\n5\n6\n"; }

// One BLEND_EFFECT_MAP whose SLIDERS entry holds n sliders, in a block or
// on one line.
std::string Sliders(int n, bool block) {
    std::string text =
        std::string(kHead) + std::to_string(n) + "\n0\nBLEND_EFFECT_MAP {\n  SLIDER_GROUP: g\n";
    text += block ? "  SLIDERS {\n" : "  SLIDERS:";
    for (int i = 1; i <= n; ++i) {
        text += (block ? "    s" : " s") + std::to_string(i) + " " + std::to_string(i);
        if (block) text += "\n";
    }
    return text + (block ? "  }\n}\n" : "\n}\n");
}

std::string SlidersBlock(int n) { return Sliders(n, true); }
std::string SlidersLine(int n) { return Sliders(n, false); }

using kabench::Folder;

// Files of the include families: the one to read and every file a read
// opens, in order.
struct Files {
    std::string top;
    std::vector<std::string> opened;
};

// n files, each with body 1 and an include of the next one body further on.
Files Chain(Folder& folder, int n) {
    Files files;
    for (int i = n; i >= 1; --i) {
        std::string text = std::string(kHead) + "6\n1\n" + Record(1);
        if (i < n) text += "INCLUDE {\n  FILE_NAME: " + files.opened.back() + "\n  BODY_ID_OFFSET: 1\n}\n";
        files.opened.push_back(folder.write("c" + std::to_string(i) + ".map", text));
    }
    files.top = files.opened.back();
    return files;
}

// One file with body 1 and n INCLUDE sections of one small file at growing
// body offsets, each after the variables before it.
Files ManyIncludes(Folder& folder, int n) {
    Files files;
    const std::string leaf = folder.write("leaf.map", std::string(kHead) + "6\n1\n" + Record(1));
    std::string text = std::string(kHead) + "6\n1\n" + Record(1);
    for (int i = 1; i <= n; ++i)
        text += "INCLUDE {\n  FILE_NAME: " + leaf + "\n  BODY_ID_OFFSET: " + std::to_string(i) + "\n}\n";
    files.top = folder.write("many.map", text);
    files.opened.push_back(files.top);
    for (int i = 1; i <= n; ++i) files.opened.push_back(leaf);
    return files;
}

void ReadText(benchmark::State& state, std::string (*make)(int)) {
    const std::string text = make(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KaMapping mapping;
        std::istringstream in(text);
        if (!KaReadMappingBody(mapping, in, false)) state.SkipWithError("the text does not read");
        benchmark::DoNotOptimize(mapping.sliderGroups.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// The least any reader does: every word of the text.
void Words(benchmark::State& state, std::string (*make)(int)) {
    const std::string text = make(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::istringstream in(text);
        std::string word;
        long words = 0;
        while (in >> word) ++words;
        benchmark::DoNotOptimize(words);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void ReadFiles(benchmark::State& state, Files (*make)(Folder&, int)) {
    Folder folder;
    const Files files = make(folder, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KaMapping mapping;
        if (!KaReadMappingFile(mapping, KtStr(files.top.c_str()), true)) {
            state.SkipWithError("the files do not read");
            KtGlobalStatus.clear();
        }
        benchmark::DoNotOptimize(mapping.bodyMaps.count());
    }
    state.SetComplexityN(state.range(0));
}

// The least any reader does: open every file the read opens and take its
// bytes.
void Bytes(benchmark::State& state, Files (*make)(Folder&, int)) {
    Folder folder;
    const Files files = make(folder, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        size_t bytes = 0;
        for (const std::string& path : files.opened) {
            std::ifstream in(path);
            bytes += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetComplexityN(state.range(0));
}

void BM_WordsSlidersBlock(benchmark::State& state) { Words(state, SlidersBlock); }
void BM_ReadSlidersBlock(benchmark::State& state) { ReadText(state, SlidersBlock); }
void BM_WordsSlidersLine(benchmark::State& state) { Words(state, SlidersLine); }
void BM_ReadSlidersLine(benchmark::State& state) { ReadText(state, SlidersLine); }
void BM_BytesIncludeChain(benchmark::State& state) { Bytes(state, Chain); }
void BM_ReadIncludeChain(benchmark::State& state) { ReadFiles(state, Chain); }
void BM_BytesManyIncludes(benchmark::State& state) { Bytes(state, ManyIncludes); }
void BM_ReadManyIncludes(benchmark::State& state) { ReadFiles(state, ManyIncludes); }

}  // namespace

BENCHMARK(BM_WordsSlidersBlock)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ReadSlidersBlock)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_WordsSlidersLine)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ReadSlidersLine)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_BytesIncludeChain)
    ->Arg(300)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ReadIncludeChain)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_BytesManyIncludes)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ReadManyIncludes)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
