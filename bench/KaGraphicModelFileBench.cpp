// Reading and writing whole record-form model files: a generated version
// 1.30 file of triangles on 50 bodies (one vertex in ten with a flex
// effect) at 250 000, 500 000 and 1 000 000 polygon vertices, read into a
// model and written again, beside the least work of the same job: parsing
// the file's numbers with std::from_chars and formatting them with
// std::to_chars (bench/KaBenchNumbers.h). Bytes per second count the
// file's text; the read and the write report their peak heap (sampled at
// every 64 KiB of text) against the model's own size, its elements and
// their vertex arrays. The summary gives each job's time as a ratio to its
// least work, and each size's time per vertex against the smallest. The
// polygon records read alone by their element class show what the file's
// loop adds to its element reader.
//
// Each job runs kRepetitions times, the repetitions of all jobs in a random
// order, and the summary takes each job's best CPU time: on a loaded
// machine the best of several runs is what varies least, and interleaving
// spreads a spell of load over all jobs alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/KaBenchNumbers.h"
#include "model/KaBody.h"
#include "model/KaGraphicModel.h"
#include "model/KaMaterial.h"
#include "model/KaPolygon.h"
#include "model/KaVertexEffect.h"
#include "modelfile/KaGraphicModelFile.h"
#include "toolkit/core/KtStatus.h"

namespace {

const int kBodies = 50;
const int kRepetitions = 7;
const size_t kSampleEvery = 65536;

// Text handed out to the reader `kSampleEvery` bytes at a time, the heap
// sampled at each refill, as a file's buffer is refilled.
class SampledSource : public std::streambuf {
public:
    SampledSource(const std::string& text, void (*onRefill)(void*), void* context)
        : m_next(const_cast<char*>(text.data())), m_end(m_next + text.size()), m_onRefill(onRefill),
          m_context(context) {}

protected:
    int_type underflow() override {
        if (m_next >= m_end) return traits_type::eof();
        m_onRefill(m_context);
        const size_t left = static_cast<size_t>(m_end - m_next);
        const size_t n = left < kSampleEvery ? left : kSampleEvery;
        setg(m_next, m_next, m_next + n);
        m_next += n;
        return traits_type::to_int_type(*gptr());
    }

private:
    char* m_next;
    char* m_end;
    void (*m_onRefill)(void*);
    void* m_context;
};

// Written text dropped `kSampleEvery` bytes at a time, the heap sampled at
// each flush.
class SampledSink : public std::streambuf {
public:
    SampledSink(void (*onFlush)(void*), void* context)
        : m_block(kSampleEvery), m_onFlush(onFlush), m_context(context) {
        setp(m_block.data(), m_block.data() + m_block.size());
    }

protected:
    int_type overflow(int_type c) override {
        m_onFlush(m_context);
        setp(m_block.data(), m_block.data() + m_block.size());
        if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

private:
    std::vector<char> m_block;
    void (*m_onFlush)(void*);
    void* m_context;
};

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The bytes the model's geometry holds: the polygons, their vertex arrays,
// each effect with its pointer, the list entries, and the bodies.
size_t ModelSize(const KaGraphicModel& m) {
    size_t bytes = static_cast<size_t>(m.bodies.count()) * (sizeof(void*) + sizeof(KaBody));
    for (const KaPolygon* p : m.polygons) {
        bytes += 2 * sizeof(void*) + sizeof(KaPolygon) +
                 static_cast<size_t>(p->vertices.count()) * sizeof(KaVertex);
        for (int i = 0; i < p->vertices.count(); ++i)
            bytes += static_cast<size_t>(p->vertices[i].effects.count()) *
                     (sizeof(void*) + sizeof(KaVertexFlexEffect));
    }
    return bytes;
}

// A reproducible pseudo-random coordinate in [-50, 50).
float Coordinate(unsigned& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f * 100.0f - 50.0f;
}

std::unique_ptr<KaGraphicModel> Generate(int vertices) {
    std::unique_ptr<KaGraphicModel> m(new KaGraphicModel);
    m->addRootBody();
    for (int id = 1; id <= kBodies; ++id)
        m->addNewBody(id, id == 1 ? 0 : 1 + (id - 2) / 3, ("Body_" + std::to_string(id)).c_str(), kIdentity);
    KaMaterial material;
    material.id = 1;
    material.name = "Skin";
    m->addMaterial(material);
    unsigned state = 12345;
    int index = 0;
    KaPolygon p;
    p.materialId = 1;
    p.vertices.setSize(3);
    p.numVertices = 3;
    for (int n = 0; n < vertices; n += 3) {
        p.bodyId = 1 + (n / 3) % kBodies;
        for (int i = 0; i < 3; ++i) {
            KaVertex& v = p.vertices[i];
            v.effects.clear();
            v.x = Coordinate(state);
            v.y = Coordinate(state);
            v.z = Coordinate(state);
            if (index++ % 10 == 0) v.addEffect(new KaVertexFlexEffect(0.25f));
        }
        m->addPolygon(p.bodyId, p);
    }
    m->buildBodyTree();
    return m;
}

// One generated job per size: the model, its file and the file's numbers.
struct Job {
    std::unique_ptr<KaGraphicModel> model;
    std::string text;
    kabench::TextNumbers numbers;
};

const Job& JobOf(int vertices) {
    static std::map<int, std::unique_ptr<Job>> jobs;
    std::unique_ptr<Job>& job = jobs[vertices];
    if (job) return *job;
    job.reset(new Job);
    job->model = Generate(vertices);
    std::ostringstream out;
    if (!KaWriteGraphicModel(*job->model, out)) std::fprintf(stderr, "the generated model does not write\n");
    job->text = out.str();
    job->numbers.collect(job->text.data(), job->text.data() + job->text.size());
    return *job;
}

struct Peak {
    double start = kabench::HeapInUse();
    double most = 0;
    static void sample(void* self) {
        Peak& p = *static_cast<Peak*>(self);
        const double now = kabench::HeapInUse() - p.start;
        if (now > p.most) p.most = now;
    }
};

void Report(benchmark::State& state, const Job& job, double peak) {
    const double data = static_cast<double>(ModelSize(*job.model));
    state.counters["model_MB"] = data / 1048576;
    state.counters["peak_MB"] = peak / 1048576;
    state.counters["peak/model"] = peak / data;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.text.size()));
}

void BM_ReadFile(benchmark::State& state) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KaGraphicModel read;
        kabench::TextSource source(job.text);
        std::istream in(&source);
        if (!KaReadGraphicModel(read, in, ".") || read.polygons.size() != job.model->polygons.size())
            state.SkipWithError("the file did not read back");
        state.PauseTiming();
        read.clear();
        state.ResumeTiming();
    }
    // Peak memory in a round of its own, outside the timing.
    double peak = 0;
    {
        Peak p;
        KaGraphicModel read;
        SampledSource source(job.text, &Peak::sample, &p);
        std::istream in(&source);
        (void)KaReadGraphicModel(read, in, ".");
        Peak::sample(&p);
        peak = p.most;
    }
    Report(state, job, peak);
}

void BM_WriteFile(benchmark::State& state) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    kabench::TextSink sink(job.text.size() + 4096);
    for (auto _ : state) {
        sink.reset();
        std::ostream out(&sink);
        if (!KaWriteGraphicModel(*job.model, out) || sink.size() != job.text.size())
            state.SkipWithError("the file was not written whole");
    }
    Peak p;
    SampledSink sampled(&Peak::sample, &p);
    std::ostream out(&sampled);
    // The sink's own block is not the writer's memory.
    p.start = kabench::HeapInUse();
    (void)KaWriteGraphicModel(*job.model, out);
    Peak::sample(&p);
    Report(state, job, p.most);
}

// The element reader alone on the file's polygon records, the bodies and
// the material left out: what the file reader costs beyond it is its loop,
// its checks and its list growth.
void BM_ReadPolygons(benchmark::State& state) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    const std::string records = job.text.substr(job.text.find("\nF ") + 1);
    for (auto _ : state) {
        std::vector<std::unique_ptr<KaPolygon>> read;
        kabench::TextSource source(records);
        std::istream in(&source);
        while (KaGraphicModel::readRecordChar(in) == 'F') {
            read.emplace_back(new KaPolygon);
            if (!read.back()->read(in)) state.SkipWithError("the polygons did not read back");
        }
        state.PauseTiming();
        read.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * records.size()));
}

void BM_ParseNumbers(benchmark::State& state) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    kabench::TimeParse(state, job.text, job.text.data());
}

void BM_FormatNumbers(benchmark::State& state) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    kabench::TimeFormat(state, job.text, job.numbers);
}

// The best CPU time of each job over its repetitions, by the job's name.
class BestTimes : public benchmark::ConsoleReporter {
public:
    BestTimes() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "min") continue;
            const double t = r.GetAdjustedCPUTime();
            double& best = m_seconds[r.run_name.str()];
            if (best == 0 || t < best) best = t;
        }
    }

    // a's best time over b's, 0 when either did not run.
    double ratio(const std::string& a, const std::string& b) const {
        auto ia = m_seconds.find(a), ib = m_seconds.find(b);
        if (ia == m_seconds.end() || ib == m_seconds.end() || ia->second <= 0 || ib->second <= 0) return 0;
        return ia->second / ib->second;
    }

private:
    std::map<std::string, double> m_seconds;
};

double Least(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
    b->Repetitions(kRepetitions)->ComputeStatistics("min", Least)->DisplayAggregatesOnly(true);
}

void Summary(const BestTimes& times) {
    std::printf("\nBest time of %d runs as a ratio to the least work of the same job:\n", kRepetitions);
    for (const char* size : {"250000", "500000", "1000000"}) {
        const std::string at = std::string("/") + size;
        const std::string runs = "/repeats:" + std::to_string(kRepetitions);
        const double read = times.ratio("BM_ReadFile" + at + runs, "BM_ParseNumbers" + at + runs);
        const double write = times.ratio("BM_WriteFile" + at + runs, "BM_FormatNumbers" + at + runs);
        const double elements = times.ratio("BM_ReadPolygons" + at + runs, "BM_ParseNumbers" + at + runs);
        if (read > 0) std::printf("  %7s vertices: read %.2fx parse\n", size, read);
        if (elements > 0) std::printf("  %7s vertices: polygon records alone %.2fx parse\n", size, elements);
        if (write > 0) std::printf("  %7s vertices: write %.2fx format\n", size, write);
    }
    std::printf("\nTime per vertex as a ratio to that of 250000 vertices:\n");
    for (const char* job : {"BM_ReadFile", "BM_WriteFile"}) {
        const std::string runs = "/repeats:" + std::to_string(kRepetitions);
        const std::string base = std::string(job) + "/250000" + runs;
        const double r500 = times.ratio(std::string(job) + "/500000" + runs, base) / 2;
        const double r1000 = times.ratio(std::string(job) + "/1000000" + runs, base) / 4;
        if (r500 > 0 && r1000 > 0) std::printf("  %s: 500000 %.2f, 1000000 %.2f\n", job, r500, r1000);
    }
}

}  // namespace

BENCHMARK(BM_ReadFile)->Apply(Sizes);
BENCHMARK(BM_ReadPolygons)->Apply(Sizes);
BENCHMARK(BM_ParseNumbers)->Apply(Sizes);
BENCHMARK(BM_WriteFile)->Apply(Sizes);
BENCHMARK(BM_FormatNumbers)->Apply(Sizes);

int main(int argc, char** argv) {
    // The repetitions interleaved unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    bool interleaving = false;
    for (int i = 1; i < argc; ++i)
        interleaving =
            interleaving || std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!interleaving) args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    BestTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    Summary(times);
    benchmark::Shutdown();
    return 0;
}
