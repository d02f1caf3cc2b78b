// Reading and writing whole record-form model files: a generated version
// 1.30 file of triangles on 50 bodies (one vertex in ten with a flex
// effect) at 250 000, 500 000 and 1 000 000 polygon vertices, read into a
// model and written again, beside the least work of the same job: parsing
// the file's numbers with std::from_chars and formatting them with
// std::to_chars (bench/KaBenchNumbers.h). The polygon records read alone
// by their element class, beside parsing their numbers, show what the
// file's loop adds to its element reader.
//
// Each round of a job times its least work and then the job, in the
// thread's CPU time, and the summary quotes the median of the rounds'
// ratios: on a loaded machine the two halves of a pair see the same load,
// where separate runs of the two would not. Each job reports its ratios,
// its median time, the MB/s of it and of its least work (counting the
// file's text) and, for the read and the write, the peak heap (sampled at
// every 64 KiB of text) against the model's own size, its elements and
// their vertex arrays; the summary adds each size's time per vertex
// against the smallest. Freed memory is kept by the process between
// rounds; the read into fresh pages gives it back before each round, as a
// process that reads one model starts without it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "bench/KaBenchModelBytes.h"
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
const int kPairs = 11;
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

double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The least work and the job timed one right after the other, in each
// iteration, so that both see the same load; what the summary quotes is
// the median of the pairs' ratios.
class Pairs {
public:
    template <class Least, class Work>
    void time(Least least, Work work) {
        const double t0 = ThreadSeconds();
        least();
        const double t1 = ThreadSeconds();
        work();
        const double t2 = ThreadSeconds();
        m_least.push_back(t1 - t0);
        m_work.push_back(t2 - t1);
        m_ratios.push_back((t2 - t1) / (t1 - t0));
    }

    void report(benchmark::State& state, size_t bytes) {
        const double work = Median(m_work), least = Median(m_least);
        state.counters["ratio"] = Median(m_ratios);
        state.counters["ratio_min"] = *std::min_element(m_ratios.begin(), m_ratios.end());
        state.counters["ratio_max"] = *std::max_element(m_ratios.begin(), m_ratios.end());
        state.counters["job_ms"] = 1e3 * work;
        state.counters["job_MB/s"] = static_cast<double>(bytes) / work / 1e6;
        state.counters["least_MB/s"] = static_cast<double>(bytes) / least / 1e6;
    }

private:
    static double Median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    std::vector<double> m_least, m_work, m_ratios;
};

void Report(benchmark::State& state, const Job& job, double peak) {
    const double data = static_cast<double>(kabench::ModelBytes(*job.model));
    state.counters["model_MB"] = data / 1048576;
    state.counters["peak_MB"] = peak / 1048576;
    state.counters["peak/model"] = peak / data;
}

// Reading the file into a model, paired with parsing its numbers. With
// `freshPages` the memory of each round's model goes back to the system
// before the next round, which then pays for its pages as the first read of
// a process does.
void ReadFile(benchmark::State& state, bool freshPages) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    const char* first = job.text.data();
    const char* end = first + job.text.size();
    Pairs pairs;
    for (auto _ : state) {
        KaGraphicModel read;
        pairs.time(
            [&] { benchmark::DoNotOptimize(kabench::ParseNumbers(first, end)); },
            [&] {
                kabench::TextSource source(job.text);
                std::istream in(&source);
                if (!KaReadGraphicModel(read, in, ".") || read.polygons.size() != job.model->polygons.size())
                    state.SkipWithError("the file did not read back");
            });
        state.PauseTiming();
        read.clear();
        if (freshPages) malloc_trim(0);
        state.ResumeTiming();
    }
    pairs.report(state, job.text.size());
    if (freshPages) return;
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

void BM_ReadFile(benchmark::State& state) { ReadFile(state, false); }
void BM_ReadFileFreshPages(benchmark::State& state) { ReadFile(state, true); }

// Writing the model, paired with formatting the file's numbers.
void BM_WriteFile(benchmark::State& state) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    kabench::TextSink sink(job.text.size() + 4096);
    std::vector<char> block(job.text.size() + 4096);
    Pairs pairs;
    for (auto _ : state) {
        pairs.time(
            [&] {
                benchmark::DoNotOptimize(
                    kabench::FormatNumbers(job.numbers, block.data(), block.data() + block.size()));
                benchmark::ClobberMemory();
            },
            [&] {
                sink.reset();
                std::ostream out(&sink);
                if (!KaWriteGraphicModel(*job.model, out) || sink.size() != job.text.size())
                    state.SkipWithError("the file was not written whole");
            });
    }
    pairs.report(state, job.text.size());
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
// the material left out, paired with parsing the numbers of those records:
// what the file reader costs beyond it is its loop, its checks and its
// list growth.
void BM_ReadPolygons(benchmark::State& state) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    const std::string records = job.text.substr(job.text.find("\nF ") + 1);
    const char* first = records.data();
    const char* end = first + records.size();
    std::vector<std::unique_ptr<KaPolygon>> read;
    Pairs pairs;
    for (auto _ : state) {
        pairs.time([&] { benchmark::DoNotOptimize(kabench::ParseNumbers(first, end)); },
                   [&] {
                       kabench::TextSource source(records);
                       std::istream in(&source);
                       while (KaGraphicModel::readRecordChar(in) == 'F') {
                           read.emplace_back(new KaPolygon);
                           if (!read.back()->read(in)) state.SkipWithError("the polygons did not read back");
                       }
                   });
        state.PauseTiming();
        // Grown again in each round, as the file reader's list is.
        read.clear();
        read.shrink_to_fit();
        state.ResumeTiming();
    }
    pairs.report(state, records.size());
}

// The ratios and times of each job, by the job's name and size.
class PairTimes : public benchmark::ConsoleReporter {
public:
    PairTimes() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const std::string name = r.run_name.function_name + "/" + r.run_name.args;
            for (const char* counter : {"ratio", "ratio_min", "ratio_max", "job_ms"}) {
                auto it = r.counters.find(counter);
                if (it != r.counters.end()) m_values[name + " " + counter] = it->second.value;
            }
        }
    }

    // The counter of that job and size, 0 when it did not run.
    double value(const std::string& job, const char* size, const char* counter) const {
        auto it = m_values.find(job + "/" + size + " " + counter);
        return it == m_values.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> m_values;
};

void Summary(const PairTimes& times) {
    std::printf(
        "\nTime as a ratio to the least work of the same job (median of %d pairs, lowest to highest):\n",
        kPairs);
    const char* const jobs[][2] = {{"BM_ReadFile", "read %.2fx parse"},
                                   {"BM_ReadFileFreshPages", "read into fresh pages %.2fx parse"},
                                   {"BM_ReadPolygons", "polygon records alone %.2fx parse"},
                                   {"BM_WriteFile", "write %.2fx format"}};
    for (const char* size : {"250000", "500000", "1000000"}) {
        for (const auto& job : jobs) {
            const double ratio = times.value(job[0], size, "ratio");
            if (ratio <= 0) continue;
            std::printf("  %7s vertices: ", size);
            std::printf(job[1], ratio);
            std::printf(" (%.2f to %.2f)\n", times.value(job[0], size, "ratio_min"),
                        times.value(job[0], size, "ratio_max"));
        }
    }
    std::printf("\nTime per vertex as a ratio to that of 250000 vertices:\n");
    for (const char* job : {"BM_ReadFile", "BM_WriteFile"}) {
        const double base = times.value(job, "250000", "job_ms");
        const double r500 = times.value(job, "500000", "job_ms") / base / 2;
        const double r1000 = times.value(job, "1000000", "job_ms") / base / 4;
        if (base > 0 && r500 > 0 && r1000 > 0)
            std::printf("  %s: 500000 %.2f, 1000000 %.2f\n", job, r500, r1000);
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(kPairs);
}

}  // namespace

BENCHMARK(BM_ReadFile)->Apply(Sizes);
BENCHMARK(BM_ReadFileFreshPages)->Apply(Sizes);
BENCHMARK(BM_ReadPolygons)->Apply(Sizes);
BENCHMARK(BM_WriteFile)->Apply(Sizes);

int main(int argc, char** argv) {
    // Freed memory stays with the process between the rounds, so that a
    // round times the reader rather than the kernel handing back the pages
    // the previous round gave up, whenever the allocator happens to give
    // them up; the fresh-pages read times that apart.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    PairTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    Summary(times);
    benchmark::Shutdown();
    return 0;
}
