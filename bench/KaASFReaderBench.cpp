// Reading and writing ASF skeletons must stay linear in the text: many bones
// in one :bonedata section, many roots, many :bonedata and :hierarchy
// sections. Each read
// is set beside the least work of the same job, taking every token of the
// same text, so the ratio of the two stays flat when the reader is linear.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "skeleton/KaASFReader.h"
#include "skeleton/KaASFTokenizer.h"
#include "skeleton/KaASFWriter.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char kHeader[] = ":version 2.1\n:units\n  mass kg\n  length cm\n  angle deg\n";

std::string Bone(int i) {
    return "  begin\n    name b" + std::to_string(i) +
           "\n    direction 0 1 0\n    length 4.5\n    axis 0 0 30 XYZ\n    dof rx ry rz\n"
           "    limits (-160 20) (-inf inf) (-60 70)\n  end\n";
}

// n bones in a chain under one root.
std::string Chain(int n) {
    std::string text =
        std::string(kHeader) + ":root\n  name r\n  axis XYZ\n  order TX TY TZ RX RY RZ\n:bonedata\n";
    for (int i = 0; i < n; ++i) text += Bone(i);
    text += ":hierarchy\n  begin\n  r b0\n";
    for (int i = 1; i < n; ++i) text += "  b" + std::to_string(i - 1) + " b" + std::to_string(i) + "\n";
    return text + "  end\n";
}

// n roots, each with one bone.
std::string Roots(int n) {
    std::string text = kHeader;
    for (int i = 0; i < n; ++i) text += ":root\n  name r" + std::to_string(i) + "\n  axis XYZ\n  order TX\n";
    text += ":bonedata\n";
    for (int i = 0; i < n; ++i) text += Bone(i);
    text += ":hierarchy\n  begin\n";
    for (int i = 0; i < n; ++i) text += "  r" + std::to_string(i) + " b" + std::to_string(i) + "\n";
    return text + "  end\n";
}

// n bones, each in a :bonedata section of its own followed by the
// :hierarchy section that attaches it.
std::string Sections(int n) {
    std::string text = std::string(kHeader) + ":root\n  name r\n  axis XYZ\n  order TX\n";
    for (int i = 0; i < n; ++i)
        text += ":bonedata\n" + Bone(i) + ":hierarchy\n  begin\n  r b" + std::to_string(i) + "\n  end\n";
    return text;
}

void Read(benchmark::State& state, std::string (*make)(int)) {
    const std::string text = make(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KaASFSkeleton skel;
        std::istringstream in(text);
        KaReadASF(skel, in, "/data");
        if (KtIsError()) state.SkipWithError("the text does not read");
        benchmark::DoNotOptimize(skel.bones.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// The least any reader of the form does: every token of the text.
void Tokenize(benchmark::State& state, std::string (*make)(int)) {
    const std::string text = make(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::istringstream in(text);
        KaASFTokenizer tok(in);
        char buf[KaASFTokenSize];
        long tokens = 0;
        do {
            tok.readToken(buf, sizeof buf);
            ++tokens;
        } while (!tok.atEnd());
        benchmark::DoNotOptimize(tokens);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_ReadChain(benchmark::State& state) { Read(state, Chain); }
void BM_TokenizeChain(benchmark::State& state) { Tokenize(state, Chain); }
void BM_ReadRoots(benchmark::State& state) { Read(state, Roots); }
void BM_TokenizeRoots(benchmark::State& state) { Tokenize(state, Roots); }
void BM_ReadHierarchySections(benchmark::State& state) { Read(state, Sections); }
void BM_TokenizeHierarchySections(benchmark::State& state) { Tokenize(state, Sections); }

void BM_WriteChain(benchmark::State& state) {
    KaASFSkeleton skel;
    std::istringstream in(Chain(static_cast<int>(state.range(0))));
    KaReadASF(skel, in, "/data");
    for (auto _ : state) {
        std::ostringstream out;
        KaWriteASF(skel, out);
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_TokenizeChain)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadChain)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_TokenizeRoots)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadRoots)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_TokenizeHierarchySections)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ReadHierarchySections)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_WriteChain)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
