// Saving and reading version 2.0 (sectioned) graphic model files by name:
// a generated runtime model of triangles on 50 bodies, each body a grid of
// vertex positions shared by the triangles around them (about two
// triangles per position), one position in ten with a flex effect toward
// the body's parent, at 250 000, 500 000 and 1 000 000 positions; saved
// with KaWriteGraphicModelV2 and read back with KaReadGraphicModelFile.
// Beside them the least work of the same job on the same file: its bytes
// read and every number parsed with std::from_chars, the same numbers
// formatted with std::to_chars and the bytes written
// (bench/KaBenchNumbers.h); the two conversions alone, runtime model to
// model data and back; and the save's writing alone, its model data
// written to a file. With no cache installed the save converts each body
// as it writes it, so its time need not be the sum of those two. Bytes per
// second count the file's text; the save and the read report their peak
// heap (sampled by a second thread) against the model's own size, its
// elements and their vertex arrays.
//
// The Google Benchmark runs time all iterations of one job before the
// next, so a load that changes between a job and its least work swings
// their ratio. The summary therefore times them again, after those runs,
// in alternating pairs (least work, job, least work, job, ...), in the
// thread's CPU time, 11 pairs for each job and size that ran (--pairs=N
// sets another number), and prints the median of the pairs' ratios with
// the lowest and the highest; then each size's median time per position
// against the smallest. Every pair checks what the job made as its run
// above does (the saved or written file equals the job's text, a read or
// a conversion gives the model's polygon count); freeing what a job made
// stays outside the timing.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "bench/KaBenchModelBytes.h"
#include "bench/KaBenchNumbers.h"
#include "bench/KaBenchTimes.h"
#include "model/KaBody.h"
#include "model/KaGraphicModel.h"
#include "model/KaMaterial.h"
#include "model/KaPolygon.h"
#include "model/KaVertexEffect.h"
#include "modelfile/KaGraphicModelFile.h"
#include "modelfile/KaModelData.h"
#include "modelfile/KaModelDataFile.h"
#include "modelfile/KaModelDataToModel.h"
#include "modelfile/KaModelToModelData.h"
#include "toolkit/core/KtStatus.h"

namespace {

const int kBodies = 50;
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A folder of the process's own for the files, removed at exit.
const std::string& Folder() {
    static std::string folder;
    if (folder.empty()) {
        char name[] = "/tmp/kt-bench-XXXXXX";
        if (!mkdtemp(name)) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        folder = name;
        std::atexit([] { (void)std::system(("rm -rf '" + folder + "'").c_str()); });
    }
    return folder;
}

// Body b's grid of w x h positions, two triangles per cell; position k of
// the whole model flexes when k is a multiple of ten.
std::unique_ptr<KaGraphicModel> Generate(int positions) {
    std::unique_ptr<KaGraphicModel> m(new KaGraphicModel);
    m->addRootBody();
    for (int id = 1; id <= kBodies; ++id)
        m->addNewBody(id, id == 1 ? 0 : 1 + (id - 2) / 3, ("Body_" + std::to_string(id)).c_str(), kIdentity);
    KaMaterial material;
    material.id = 1;
    material.name = "Skin";
    m->addMaterial(material);
    const int perBody = positions / kBodies;
    const int w = perBody >= 20000 ? 100 : perBody / 100;
    const int h = perBody / w;
    KaPolygon p;
    p.materialId = 1;
    p.vertices.setSize(3);
    p.numVertices = 3;
    for (int b = 0; b < kBodies; ++b) {
        const int first = b * w * h;
        auto put = [&](int slot, int x, int y) {
            KaVertex& v = p.vertices[slot];
            v.effects.clear();
            v.x = static_cast<float>(x) * 0.37f + static_cast<float>(b);
            v.y = static_cast<float>(y) * 0.53f;
            v.z = static_cast<float>((x * 7 + y * 13) % 17) * 0.11f;
            if ((first + y * w + x) % 10 == 0) v.addEffect(new KaVertexFlexEffect(0.25f));
        };
        p.bodyId = b + 1;
        for (int y = 0; y + 1 < h; ++y)
            for (int x = 0; x + 1 < w; ++x) {
                put(0, x, y), put(1, x + 1, y), put(2, x + 1, y + 1);
                m->addPolygon(p.bodyId, p);
                put(0, x, y), put(1, x + 1, y + 1), put(2, x, y + 1);
                m->addPolygon(p.bodyId, p);
            }
    }
    return m;
}

// One generated job per size: the model, its saved file (path and text),
// its parsed model data and the file's numbers.
struct Job {
    std::unique_ptr<KaGraphicModel> model;
    std::string path;
    std::string text;
    KaModelData data;
    kabench::TextNumbers numbers;
};

std::string Slurp(const std::string& path) {
    std::string text;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return text;
    char block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) text.append(block, n);
    std::fclose(f);
    return text;
}

Job& JobOf(int positions) {
    static std::map<int, std::unique_ptr<Job>> jobs;
    std::unique_ptr<Job>& job = jobs[positions];
    if (job) return *job;
    job.reset(new Job);
    job->model = Generate(positions);
    job->path = Folder() + "/model" + std::to_string(positions) + ".mdl";
    if (!KaWriteGraphicModelV2(*job->model, job->path.c_str()))
        std::fprintf(stderr, "the model does not save\n");
    job->text = Slurp(job->path);
    if (!KaReadModelDataFile(job->data, job->path.c_str(), false))
        std::fprintf(stderr, "the file does not read\n");
    job->numbers.collect(job->text.data(), job->text.data() + job->text.size());
    KtGlobalStatus.clear();
    return *job;
}

// The most heap in use beyond the start while it runs, sampled by a thread
// of its own every 100 microseconds.
class PeakWatch {
public:
    PeakWatch() : m_start(kabench::HeapInUse()), m_most(0), m_stop(false), m_thread([this] { run(); }) {}
    double stop() {
        m_stop = true;
        m_thread.join();
        sample();
        return m_most;
    }

private:
    void sample() {
        const double now = kabench::HeapInUse() - m_start;
        if (now > m_most) m_most = now;
    }
    void run() {
        while (!m_stop) {
            sample();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    double m_start;
    double m_most;
    std::atomic<bool> m_stop;
    std::thread m_thread;
};

void Report(benchmark::State& state, const Job& job, double peak) {
    const double model = static_cast<double>(kabench::ModelBytes(*job.model));
    state.counters["model_MB"] = model / 1048576;
    state.counters["peak_MB"] = peak / 1048576;
    state.counters["peak/model"] = peak / model;
    state.counters["file_MB"] = static_cast<double>(job.text.size()) / 1048576;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.text.size()));
}

// The jobs and their least work, each true when it did its work, shared by
// the benchmarks and the paired rounds of the summary.

bool Save(const Job& job, const std::string& path) { return KaWriteGraphicModelV2(*job.model, path.c_str()); }

bool Read(const Job& job, KaGraphicModel& read) {
    return KaReadGraphicModelFile(read, job.path.c_str()) &&
           read.polygons.size() == job.model->polygons.size();
}

bool ToModel(const Job& job, KaGraphicModel& model) {
    KaModelDataToModel(job.data, model);
    return model.polygons.size() == job.model->polygons.size();
}

// The least work: the file's bytes read and parsed; the numbers formatted
// into `block` (room enough) and the bytes written.
bool ReadParseNumbers(const Job& job) {
    const std::string text = Slurp(job.path);
    benchmark::DoNotOptimize(kabench::ParseNumbers(text.data(), text.data() + text.size()));
    return !text.empty();
}

bool FormatWriteNumbers(const Job& job, std::vector<char>& block, const std::string& path) {
    char* end = kabench::FormatNumbers(job.numbers, block.data(), block.data() + block.size());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(block.data(), 1, static_cast<size_t>(end - block.data()), f) > 0;
    return std::fclose(f) == 0 && written;
}

void BM_SaveV2(benchmark::State& state) {
    Job& job = JobOf(static_cast<int>(state.range(0)));
    const std::string path = Folder() + "/saved.mdl";
    for (auto _ : state)
        if (!Save(job, path)) state.SkipWithError("the model did not save");
    // Peak memory in a round of its own, outside the timing.
    PeakWatch watch;
    (void)Save(job, path);
    Report(state, job, watch.stop());
    if (Slurp(path) != job.text) state.SkipWithError("the saved file differs");
}

void BM_ReadV2(benchmark::State& state) {
    Job& job = JobOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KaGraphicModel read;
        if (!Read(job, read)) state.SkipWithError("the file did not read back");
        state.PauseTiming();
        read.clear();
        state.ResumeTiming();
    }
    double peak = 0;
    {
        PeakWatch watch;
        KaGraphicModel read;
        (void)KaReadGraphicModelFile(read, job.path.c_str());
        peak = watch.stop();
    }
    Report(state, job, peak);
}

// The save's writing alone: the model data the save converts to, written
// to the same file through the same replacement.
void BM_WriteData(benchmark::State& state) {
    Job& job = JobOf(static_cast<int>(state.range(0)));
    KaModelData data;
    if (!KaModelToModelData(data, *job.model, true)) state.SkipWithError("the model did not convert");
    const std::string path = Folder() + "/written.mdl";
    for (auto _ : state)
        if (!KaSaveModelDataFile(data, path.c_str())) state.SkipWithError("the data did not save");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.text.size()));
    if (Slurp(path) != job.text) state.SkipWithError("the written file differs");
}

// The conversions alone, without any text.
void BM_ToModelData(benchmark::State& state) {
    Job& job = JobOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KaModelData data;
        if (!KaModelToModelData(data, *job.model, true)) state.SkipWithError("the model did not convert");
        state.PauseTiming();
        data.clear();
        state.ResumeTiming();
    }
}

void BM_ToModel(benchmark::State& state) {
    Job& job = JobOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KaGraphicModel model;
        if (!ToModel(job, model)) state.SkipWithError("the data did not convert");
        state.PauseTiming();
        model.clear();
        state.ResumeTiming();
    }
}

void BM_ReadParseNumbers(benchmark::State& state) {
    Job& job = JobOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (!ReadParseNumbers(job)) state.SkipWithError("the file was not read");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.text.size()));
}

void BM_FormatWriteNumbers(benchmark::State& state) {
    Job& job = JobOf(static_cast<int>(state.range(0)));
    std::vector<char> block(job.text.size() + 4096);
    const std::string path = Folder() + "/numbers.txt";
    for (auto _ : state)
        if (!FormatWriteNumbers(job, block, path)) state.SkipWithError("the numbers were not written");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.text.size()));
}

int g_pairs = 11;

void PrintPairs(int size, const char* what, const char* least, const kabench::PairRatios& r,
                const char* failure) {
    if (r.pairs == 0) {
        std::printf("  %7d positions: %s: %s in the paired rounds\n", size, what, failure);
        return;
    }
    std::printf("  %7d positions: %s %.2fx %s (pairs %.2f-%.2fx, %d pair%s)\n", size, what, r.median, least,
                r.lowest, r.highest, r.pairs, r.pairs == 1 ? "" : "s");
}

void Summary(const kabench::RunTimes& times) {
    const int sizes[] = {250000, 500000, 1000000};
    const char* const growing[] = {"BM_SaveV2", "BM_ReadV2", "BM_ToModelData", "BM_ToModel"};
    // Median job time by benchmark name and size, for the growth.
    std::map<std::string, double> seconds;
    bool any = false;
    for (int size : sizes) {
        const std::string at = "/" + std::to_string(size);
        // Only the jobs that the command line selected and that ran.
        auto ran = [&](const char* name) { return times.seconds(name + at) > 0; };
        if (!ran("BM_SaveV2") && !ran("BM_ToModelData") && !ran("BM_WriteData") && !ran("BM_ReadV2") &&
            !ran("BM_ToModel"))
            continue;
        if (!any)
            std::printf(
                "\nTime as a ratio to the least work of the same job, in the thread's CPU time: the\n"
                "median of the ratios of alternating pairs (least work, job, least work, job, ...),\n"
                "lowest to highest:\n");
        any = true;
        Job& job = JobOf(size);
        std::vector<char> block(job.text.size() + 4096);
        const std::string numbers = Folder() + "/numbers.txt", saved = Folder() + "/saved.mdl",
                          written = Folder() + "/written.mdl";
        auto format = [&] { return FormatWriteNumbers(job, block, numbers); };
        auto parse = [&] { return ReadParseNumbers(job); };
        auto whole = [&](const std::string& path) { return Slurp(path) == job.text; };
        auto pairs = [&](const char* name, const char* what, const char* least, const char* failure,
                         const kabench::PairRatios& r) {
            PrintPairs(size, what, least, r, failure);
            if (r.pairs > 0) seconds[name + at] = r.jobSeconds;
        };
        if (ran("BM_SaveV2"))
            pairs("BM_SaveV2", "save", "format", "the model did not save whole",
                  kabench::TimePairs(
                      g_pairs, format, [&] { return Save(job, saved); }, [&] { return whole(saved); }));
        if (ran("BM_ToModelData")) {
            std::unique_ptr<KaModelData> data(new KaModelData);
            pairs("BM_ToModelData", "save's conversion alone", "format", "the model did not convert",
                  kabench::TimePairs(
                      g_pairs, format, [&] { return KaModelToModelData(*data, *job.model, true); },
                      [&] {
                          data.reset(new KaModelData);
                          return true;
                      }));
        }
        if (ran("BM_WriteData")) {
            KaModelData data;
            const bool converted = KaModelToModelData(data, *job.model, true);
            pairs(
                "BM_WriteData", "save's writing alone", "format", "the data did not save whole",
                kabench::TimePairs(
                    g_pairs, format, [&] { return converted && KaSaveModelDataFile(data, written.c_str()); },
                    [&] { return whole(written); }));
        }
        if (ran("BM_ReadV2")) {
            std::unique_ptr<KaGraphicModel> read(new KaGraphicModel);
            pairs("BM_ReadV2", "read", "parse", "the file did not read back",
                  kabench::TimePairs(
                      g_pairs, parse, [&] { return Read(job, *read); },
                      [&] {
                          read.reset(new KaGraphicModel);
                          return true;
                      }));
        }
        if (ran("BM_ToModel")) {
            std::unique_ptr<KaGraphicModel> model(new KaGraphicModel);
            pairs("BM_ToModel", "read's conversion alone", "parse", "the data did not convert",
                  kabench::TimePairs(
                      g_pairs, parse, [&] { return ToModel(job, *model); },
                      [&] {
                          model.reset(new KaGraphicModel);
                          return true;
                      }));
        }
    }
    bool growth = false;
    for (const char* name : growing) {
        const std::string job = name;
        const double base = seconds[job + "/250000"];
        const double r500 = seconds[job + "/500000"] / base / 2;
        const double r1000 = seconds[job + "/1000000"] / base / 4;
        if (!(base > 0 && r500 > 0 && r1000 > 0)) continue;
        if (!growth)
            std::printf("\nMedian paired time per position as a ratio to that of 250000 positions:\n");
        growth = true;
        std::printf("  %s: 500000 %.2f, 1000000 %.2f\n", name, r500, r1000);
    }
}

}  // namespace

#define KT_SIZES ->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_SaveV2) KT_SIZES;
BENCHMARK(BM_WriteData) KT_SIZES;
BENCHMARK(BM_ToModelData) KT_SIZES;
BENCHMARK(BM_FormatWriteNumbers) KT_SIZES;
BENCHMARK(BM_ReadV2) KT_SIZES;
BENCHMARK(BM_ToModel) KT_SIZES;
BENCHMARK(BM_ReadParseNumbers) KT_SIZES;

int main(int argc, char** argv) {
    // --pairs=N, taken out before Google Benchmark reads the rest.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pairs=", 8) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        char* end = nullptr;
        const long n = std::strtol(argv[i] + 8, &end, 10);
        if (end == argv[i] + 8 || *end != '\0' || n < 1 || n > 1000) {
            std::fprintf(stderr, "%s: --pairs takes a number from 1 to 1000, not '%s'\n", argv[0],
                         argv[i] + 8);
            return 2;
        }
        g_pairs = static_cast<int>(n);
    }
    argv[kept] = nullptr;
    return kabench::RunWithSummary(kept, argv, Summary);
}
