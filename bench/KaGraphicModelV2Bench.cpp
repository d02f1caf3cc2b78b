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
// second count the file's text; the save
// and the read report their peak heap (sampled by a second thread) against
// the model's own size, its elements and their vertex arrays. The summary
// gives each job's time as a ratio to its least work, and each size's time
// per position against the smallest.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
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

void BM_SaveV2(benchmark::State& state) {
    Job& job = JobOf(static_cast<int>(state.range(0)));
    const std::string path = Folder() + "/saved.mdl";
    for (auto _ : state)
        if (!KaWriteGraphicModelV2(*job.model, path.c_str())) state.SkipWithError("the model did not save");
    // Peak memory in a round of its own, outside the timing.
    PeakWatch watch;
    (void)KaWriteGraphicModelV2(*job.model, path.c_str());
    Report(state, job, watch.stop());
    if (Slurp(path) != job.text) state.SkipWithError("the saved file differs");
}

void BM_ReadV2(benchmark::State& state) {
    Job& job = JobOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KaGraphicModel read;
        if (!KaReadGraphicModelFile(read, job.path.c_str()) ||
            read.polygons.size() != job.model->polygons.size())
            state.SkipWithError("the file did not read back");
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
        KaModelDataToModel(job.data, model);
        if (model.polygons.size() != job.model->polygons.size())
            state.SkipWithError("the data did not convert");
        state.PauseTiming();
        model.clear();
        state.ResumeTiming();
    }
}

// The least work: the file's bytes read and parsed; the numbers formatted
// and the bytes written.
void BM_ReadParseNumbers(benchmark::State& state) {
    Job& job = JobOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::string text = Slurp(job.path);
        benchmark::DoNotOptimize(kabench::ParseNumbers(text.data(), text.data() + text.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.text.size()));
}

void BM_FormatWriteNumbers(benchmark::State& state) {
    Job& job = JobOf(static_cast<int>(state.range(0)));
    std::vector<char> block(job.text.size() + 4096);
    const std::string path = Folder() + "/numbers.txt";
    for (auto _ : state) {
        char* end = kabench::FormatNumbers(job.numbers, block.data(), block.data() + block.size());
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(block.data(), 1, static_cast<size_t>(end - block.data()), f) == 0 ||
            std::fclose(f) != 0)
            state.SkipWithError("the numbers were not written");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.text.size()));
}

void Summary(const kabench::RunTimes& times) {
    std::printf("\nTime as a ratio to the least work of the same job:\n");
    for (const char* size : {"250000", "500000", "1000000"}) {
        const std::string at = std::string("/") + size;
        const double save = times.ratio("BM_SaveV2" + at, "BM_FormatWriteNumbers" + at);
        const double toData = times.ratio("BM_ToModelData" + at, "BM_FormatWriteNumbers" + at);
        const double write = times.ratio("BM_WriteData" + at, "BM_FormatWriteNumbers" + at);
        const double read = times.ratio("BM_ReadV2" + at, "BM_ReadParseNumbers" + at);
        const double toModel = times.ratio("BM_ToModel" + at, "BM_ReadParseNumbers" + at);
        if (save > 0)
            std::printf("  %7s positions: save %.2fx format (its conversion %.2fx, its writing %.2fx)\n",
                        size, save, toData, write);
        if (read > 0)
            std::printf("  %7s positions: read %.2fx parse (its conversion %.2fx)\n", size, read, toModel);
    }
    std::printf("\nTime per position as a ratio to that of 250000 positions:\n");
    for (const char* job : {"BM_SaveV2", "BM_ReadV2", "BM_ToModelData", "BM_ToModel"}) {
        const double r500 = times.ratio(std::string(job) + "/500000", std::string(job) + "/250000") / 2;
        const double r1000 = times.ratio(std::string(job) + "/1000000", std::string(job) + "/250000") / 4;
        if (r500 > 0 && r1000 > 0) std::printf("  %s: 500000 %.2f, 1000000 %.2f\n", job, r500, r1000);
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

int main(int argc, char** argv) { return kabench::RunWithSummary(argc, argv, Summary); }
