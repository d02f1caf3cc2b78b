// `kinetool pack` on a generated 2.1 AMC take of a 30-node skeleton (values
// by position, and by channel name), timed
// as whole processes beside `cat` of the same file and beside the baseline
// program KaAMCNumbersBaseline, which only parses and formats the take's
// numbers; `kinetool framerange` on the same take times the read alone.
// Each run reports the input's MB/s (bytes_per_second) and the
// child's peak resident memory (peak_MB); quote pack as a ratio to the
// baseline at the same sample count, and check that time and memory grow
// linearly with the samples.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/KaAMCBenchText.h"

extern char** environ;

namespace {

// The skeleton of the take: a root of six dofs and 29 bones of one to
// three rotations, each hanging from the one before.
bool WriteSkeleton(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fputs(
        ":version 1.10\n:name bench\n:units\n  mass 1.0\n  length 1.0\n  angle deg\n:documentation\n"
        "  generated\n:root\n  order TX TY TZ RX RY RZ\n  axis XYZ\n  position 0 0 0\n"
        "  orientation 0 0 0\n:bonedata\n",
        f);
    const char* const dofs[] = {"rx", "rx ry", "rx ry rz"};
    for (int n = 1; n < 30; ++n) {
        int k = kabench::ValuesOfNode(n);
        std::fprintf(f,
                     "  begin\n    id %d\n    name bone%02d\n    direction 0 1 0\n    length 1\n"
                     "    axis 0 0 0 XYZ\n    dof %s\n    limits",
                     n, n, dofs[k - 1]);
        for (int v = 0; v < k; ++v) std::fputs(" (-inf inf)", f);
        std::fputs("\n  end\n", f);
    }
    std::fputs(":hierarchy\n  begin\n    root bone01\n", f);
    for (int n = 1; n < 29; ++n) std::fprintf(f, "    bone%02d bone%02d\n", n, n + 1);
    std::fputs("  end\n", f);
    return std::fclose(f) == 0;
}

// The 2.1 take of `samples` samples beside its skeleton, its values by
// position or by channel name; its size or -1.
int64_t WriteTake(const std::string& dir, int64_t samples, bool byChannel) {
    if (!WriteSkeleton(dir + "/bench.asf")) return -1;
    return kabench::WriteTakeFile(
        dir + "/take.amc",
        byChannel ? ":version 2.1\n:asf bench.asf\n:fully-specified-by-channel\n:samples\n"
                  : ":version 2.1\n:asf bench.asf\n:fully-specified\n:samples\n",
        samples, byChannel);
}

// Runs the program (argument vector, output to /dev/null); its wall
// seconds and peak resident MB, or a negative time when it failed.
double RunProcess(const std::vector<std::string>& args, double& peakMB) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1.0;
    int status = 0;
    rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) return -1.0;
    auto stop = std::chrono::steady_clock::now();
    peakMB = double(usage.ru_maxrss) / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    return std::chrono::duration<double>(stop - start).count();
}

enum Job { Cat, Baseline, Pack, PackByChannel, FrameRange };

void BM_Whole(benchmark::State& state, Job job) {
    const int64_t samples = state.range(0);
    char dirTemplate[] = "/tmp/kt-amc-bench-XXXXXX";
    if (!mkdtemp(dirTemplate)) {
        state.SkipWithError("cannot make a folder under /tmp");
        return;
    }
    std::string dir = dirTemplate;
    int64_t bytes = WriteTake(dir, samples, job == PackByChannel);
    if (bytes < 0) {
        state.SkipWithError("cannot write the take");
        return;
    }
    std::string in = dir + "/take.amc", out = dir + "/out.amc";
    std::vector<std::string> args;
    switch (job) {
        case Cat:
            args = {"/bin/cat", in};
            break;
        case Baseline:
            args = {KT_BENCH_DIR "/KaAMCNumbersBaseline", in, out};
            break;
        case Pack:
        case PackByChannel:
            args = {KT_BINARY_DIR "/kinetool", "pack", in, out};
            break;
        case FrameRange:
            args = {KT_BINARY_DIR "/kinetool", "framerange", in};
            break;
    }
    double peak = 0.0;
    RunProcess({"/bin/cat", in}, peak);  // the page cache holds the take
    for (auto _ : state) {
        double secs = RunProcess(args, peak);
        if (secs < 0) {
            state.SkipWithError(("failed: " + args[0]).c_str());
            break;
        }
        state.SetIterationTime(secs);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["peak_MB"] = peak;
    state.counters["input_MB"] = double(bytes) / 1048576.0;
    std::remove(out.c_str());
    std::remove(in.c_str());
    std::remove((dir + "/bench.asf").c_str());
    rmdir(dir.c_str());
}

void Samples(benchmark::internal::Benchmark* b) {
    b->Arg(25000)->Arg(50000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK_CAPTURE(BM_Whole, cat, Cat)->Apply(Samples);
BENCHMARK_CAPTURE(BM_Whole, baseline, Baseline)->Apply(Samples);
BENCHMARK_CAPTURE(BM_Whole, kinetool_pack, Pack)->Apply(Samples);
// The read, the checks and the conversion alone: the same take read and
// reported on, nothing written.
BENCHMARK_CAPTURE(BM_Whole, kinetool_framerange, FrameRange)->Apply(Samples);
// Named channels: the baseline above at the same sample count parses and
// formats as many numbers.
BENCHMARK_CAPTURE(BM_Whole, kinetool_pack_by_channel, PackByChannel)->Apply(Samples);

}  // namespace
