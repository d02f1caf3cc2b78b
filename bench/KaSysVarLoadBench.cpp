// Loading motions whose cost once grew with the square of their size: every
// frame with a timecode track of its own (the sub-frame fractions of each
// track), and one frame whose tag line holds many different tags. Ten times
// the input must take about ten times the time; loading a motion of the
// same frame count without tracks or tags is the least work of the job.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "motion/KaMotion.h"
#include "motion/KaSysVarFile.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char kHeader[] = "Kel System Variable File\nv1.00\n";

// `frames` frames of one value; with `ownTracks` each frame carries the
// timecode of a track named after it.
std::string FramesText(int frames, bool ownTracks) {
    std::string text = kHeader + std::to_string(frames) + "\n1\n";
    for (int i = 1; i <= frames; ++i) {
        text += " Results for frame " + std::to_string(i) + "\n";
        if (ownTracks)
            text += ":$$tc_t" + std::to_string(i) + " \"01:00:00:" + std::to_string(i % 24) + "\"\n";
        else
            text += "    Value      #   Description\n";
        text += "        0.5   1\n";
    }
    return text;
}

// One frame whose tag line holds `tags` different tags.
std::string TagLineText(int tags) {
    std::string text = kHeader + std::string("1\n1\n Results for frame    1\n");
    for (int i = 0; i < tags; ++i) {
        if (i > 0) text += "  ";
        text += ":t" + std::to_string(i) + " \"v" + std::to_string(i) + "\"";
    }
    return text + "\n        0.5   1\n";
}

void Load(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        std::istringstream in(text);
        KaMotion motion;
        KaReadSysVarMotion(motion, in);
        if (KtIsError()) state.SkipWithError("the motion did not load");
        benchmark::DoNotOptimize(motion.frames.count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_LoadFramesWithOwnTracks(benchmark::State& state) {
    Load(state, FramesText(int(state.range(0)), true));
    state.SetComplexityN(state.range(0));
}

void BM_LoadFramesWithoutTracks(benchmark::State& state) {
    Load(state, FramesText(int(state.range(0)), false));
    state.SetComplexityN(state.range(0));
}

void BM_LoadTagLine(benchmark::State& state) {
    Load(state, TagLineText(int(state.range(0))));
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_LoadFramesWithOwnTracks)->Arg(800)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LoadFramesWithoutTracks)->Arg(800)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LoadTagLine)->Arg(8000)->Arg(80000)->Unit(benchmark::kMillisecond)->Complexity();
