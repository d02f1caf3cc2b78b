// How the AMC read and conversion grow with the size of a take built to be
// hard: one node line of N channels, one sample of N node lines for an
// N-bone skeleton, N timecode streams, an :asf-scale section of N blocks
// and :asf-scale on the deepest bones of an N-bone chain. Each family is
// timed at N and 10N; the time must grow about tenfold, not a hundredfold.
// Each is quoted against BM_Lines, which only splits the same text into
// lines (the least any reader of the form must do with it), in the same
// run. The ratio to it is what must stay flat: a single line of a
// megabyte already costs the line split more per byte than a short one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "motion/KaMotion.h"
#include "skeleton/KaAMCMotion.h"
#include "skeleton/KaAMCToSysVar.h"
#include "toolkit/core/KtStatus.h"

namespace {

enum Family { ByChannel, NodeLines, TimecodeStreams, ScaleBlocks, ScaleChain };

// An ASF 2.1 skeleton of one root and `bones` bones of one rotation dof:
// all hanging from the root, or each from the one before.
std::string Skeleton(int bones, bool chain) {
    std::ostringstream s;
    s << ":version 2.1\n:name grow\n:units\n  mass kg\n  length in\n  angle deg\n:root\n  id 1\n  name root\n"
         "  axis XYZ\n  order TX TY TZ RX RY RZ\n  position 0 0 0\n  orientation 0 0 0\n:bonedata\n";
    for (int b = 0; b < bones; ++b)
        s << "  begin\n    id " << b + 2 << "\n    name b" << b
          << "\n    direction 1 0 0\n    length 1\n    axis 0 0 0 XYZ\n    dof rx\n  end\n";
    s << ":hierarchy\n  begin\n";
    if (chain) {
        s << "    root b0\n";
        for (int b = 1; b < bones; ++b) s << "    b" << b - 1 << " b" << b << "\n";
    } else {
        s << "    root";
        for (int b = 0; b < bones; ++b) s << " b" << b;
        s << "\n";
    }
    s << "  end\n";
    return s.str();
}

// The take of a family at size n; `skeletonPath` names its skeleton.
std::string Take(Family family, int n, const std::string& skeletonPath) {
    std::ostringstream s;
    s << ":version 2.1\n:asf " << skeletonPath << "\n";
    switch (family) {
        case ByChannel:
            s << ":fully-specified-by-channel\n:samples\n1\nroot";
            for (int c = 0; c < n; ++c) s << " c" << c << "=1";
            s << "\n";
            break;
        case NodeLines:
            s << ":fully-specified\n:samples\n1\nroot 0 0 0 0 0 0\n";
            for (int b = 0; b < n; ++b) s << "b" << b << " 1\n";
            break;
        case TimecodeStreams:
            s << ":timecode-specification\n";
            for (int t = 0; t < n; ++t) s << "  t" << t << " 30\n";
            s << ":fully-specified\n:samples\n";
            for (int sample = 1; sample <= 2; ++sample) {
                s << sample;
                for (int t = 0; t < n; ++t) s << " 10:00:00:0" << sample;
                s << "\nroot 0 0 0 0 0 0\n";
            }
            break;
        case ScaleBlocks:
            s << ":asf-scale 2 root\n";
            for (int b = 0; b < n; ++b) s << "  begin\n    name b" << b << "\n    factor 2\n  end\n";
            s << ":fully-specified\n:samples\n1\nroot 0 0 0 0 0 0\n";
            break;
        case ScaleChain:
            s << ":asf-scale 2 root\n";
            for (int b = n - 10; b < n; ++b) s << "  begin\n    name b" << b << "\n    factor 2\n  end\n";
            s << ":fully-specified\n:samples\n1\nroot 0 0 0 0 0 0\n";
            break;
    }
    return s.str();
}

int SkeletonBones(Family family, int n) { return family == NodeLines || family >= ScaleBlocks ? n : 1; }

struct Files {
    std::string skeleton;
    std::string take;
    std::string text;
    Files(Family family, int n) {
        const std::string stem = "/tmp/KaAMCMotionGrowthBench." + std::to_string(getpid()) + "." +
                                 std::to_string(int(family)) + "." + std::to_string(n);
        skeleton = stem + ".asf";
        take = stem + ".amc";
        std::ofstream(skeleton) << Skeleton(SkeletonBones(family, n), family == ScaleChain);
        text = Take(family, n, skeleton);
        std::ofstream(take) << text;
    }
    ~Files() {
        std::remove(skeleton.c_str());
        std::remove(take.c_str());
    }
};

// Reads the take with its skeleton and converts it into a motion.
void BM_ReadAndConvert(benchmark::State& state) {
    Files files(Family(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        KtGlobalStatus.clear();
        KaMotion motion;
        KaLoadAMCAsSysVarMotion(motion, files.take.c_str(), nullptr, nullptr, nullptr, 0.0f);
        if (KtIsError() || motion.frames.count() == 0) {
            state.SkipWithError("the take did not convert");
            break;
        }
    }
    KtGlobalStatus.clear();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(files.text.size()));
}

// The least work: the same take and skeleton split into lines.
void BM_Lines(benchmark::State& state) {
    Files files(Family(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        size_t lines = 0;
        for (const std::string* path : {&files.take, &files.skeleton}) {
            std::ifstream in(*path);
            std::string line;
            while (std::getline(in, line)) ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(files.text.size()));
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({ByChannel, 10000})->Args({ByChannel, 100000});
    b->Args({NodeLines, 3000})->Args({NodeLines, 30000});
    b->Args({TimecodeStreams, 1000})->Args({TimecodeStreams, 10000});
    b->Args({ScaleBlocks, 5000})->Args({ScaleBlocks, 50000});
    b->Args({ScaleChain, 2000})->Args({ScaleChain, 20000});
    b->ArgNames({"family", "n"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Lines)->Apply(Sizes);
BENCHMARK(BM_ReadAndConvert)->Apply(Sizes);

}  // namespace
