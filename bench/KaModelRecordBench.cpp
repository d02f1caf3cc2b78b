// Reading and writing the element records of a model file: generated "F"
// polygons of 4 vertices and "T" meshes of 100 vertices (half the vertices
// each, one vertex in ten with a flex2 effect) at 250 000, 500 000 and
// 1 000 000 vertices, read back into elements and written again, beside
// the least work of the same job: parsing the same numbers with
// std::from_chars and formatting them with std::to_chars, with no element
// and no stream. Bytes per second count the text; the read and the write
// report their peak memory against the elements' own size. The summary at
// the end gives each job's time as a ratio to its least work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/KaBenchNumbers.h"
#include "bench/KaBenchTimes.h"
#include "model/KaPolygon.h"
#include "model/KaTriangleMesh.h"
#include "toolkit/core/KtStatus.h"

namespace {

struct Elements {
    std::vector<std::unique_ptr<KaPolygon>> polygons;
    std::vector<std::unique_ptr<KaTriangleMesh>> meshes;
};

// The bytes the elements hold: the objects, their vertex and flag arrays
// and each effect with its pointer.
size_t InMemorySize(const Elements& e) {
    size_t bytes = 0;
    auto vertexBytes = [](const KtArray<KaVertex>& vertices) {
        size_t b = static_cast<size_t>(vertices.count()) * sizeof(KaVertex);
        for (int i = 0; i < vertices.count(); ++i)
            b += static_cast<size_t>(vertices[i].effects.count()) *
                 (sizeof(void*) + sizeof(KaVertexFlex2Effect));
        return b;
    };
    for (const auto& p : e.polygons) bytes += sizeof(KaPolygon) + vertexBytes(p->vertices);
    for (const auto& m : e.meshes)
        bytes +=
            sizeof(KaTriangleMesh) + vertexBytes(m->vertices) + static_cast<size_t>(m->swapFlags.count()) * 4;
    return bytes;
}

// A reproducible pseudo-random coordinate in [-50, 50).
float Coordinate(unsigned& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f * 100.0f - 50.0f;
}

void MakeVertex(KaVertex& v, unsigned& state, int index) {
    v.x = Coordinate(state);
    v.y = Coordinate(state);
    v.z = Coordinate(state);
    if (index % 10 == 0) v.addEffect(new KaVertexFlex2Effect(0.25f, 7));
}

Elements Generate(int vertices) {
    Elements e;
    unsigned state = 12345;
    int index = 0;
    for (int n = 0; n < vertices / 2; n += 4) {
        e.polygons.emplace_back(new KaPolygon);
        KaPolygon& p = *e.polygons.back();
        p.bodyId = 1 + n % 20;
        p.materialId = 1;
        p.vertices.setSize(4);
        for (int i = 0; i < 4; ++i) MakeVertex(p.vertices[i], state, index++);
        p.numVertices = 4;
    }
    for (int n = 0; n < vertices / 2; n += 100) {
        e.meshes.emplace_back(new KaTriangleMesh);
        KaTriangleMesh& m = *e.meshes.back();
        m.bodyId = 1 + n % 20;
        m.materialId = 2;
        m.vertices.setSize(100);
        m.swapFlags.setSize(100, 0);
        for (int i = 0; i < 100; ++i) {
            MakeVertex(m.vertices[i], state, index++);
            m.swapFlags[i] = i % 2;
        }
    }
    return e;
}

// Writes every element; with `peak`, the most heap in use above the start,
// sampled after each record.
void WriteAll(const Elements& e, std::ostream& out, double* peak = nullptr) {
    const double start = peak ? kabench::HeapInUse() : 0;
    const auto sample = [&]() {
        if (peak && kabench::HeapInUse() - start > *peak) *peak = kabench::HeapInUse() - start;
    };
    for (const auto& p : e.polygons) {
        p->write(out);
        sample();
    }
    for (const auto& m : e.meshes) {
        m->write(out);
        sample();
    }
}

// One generated job per size: the elements, their text, and the numbers
// of the text in order, for the least work.
struct Job {
    Elements elements;
    std::string text;
    kabench::TextNumbers numbers;
};

const Job& JobOf(int vertices) {
    static std::map<int, std::unique_ptr<Job>> jobs;
    std::unique_ptr<Job>& job = jobs[vertices];
    if (job) return *job;
    job.reset(new Job);
    job->elements = Generate(vertices);
    std::ostringstream out;
    WriteAll(job->elements, out);
    job->text = out.str();
    job->numbers.collect(job->text.data(), job->text.data() + job->text.size());
    return *job;
}

// Reads every record of the text into `read`; with `peak`, the most heap
// in use above the start, sampled after each record.
bool ReadAll(const std::string& text, Elements& read, double* peak) {
    const double start = peak ? kabench::HeapInUse() : 0;
    kabench::TextSource source(text);
    std::istream in(&source);
    char letter;
    bool ok = true;
    while (ok && in >> letter) {
        if (letter == 'F') {
            read.polygons.emplace_back(new KaPolygon);
            ok = read.polygons.back()->read(in);
        } else {
            read.meshes.emplace_back(new KaTriangleMesh);
            ok = read.meshes.back()->read(in);
        }
        if (peak && kabench::HeapInUse() - start > *peak) *peak = kabench::HeapInUse() - start;
    }
    return ok && !KtGlobalStatus.isSet();
}

void BM_ReadRecords(benchmark::State& state) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Elements read;
        if (!ReadAll(job.text, read, nullptr) || read.polygons.size() != job.elements.polygons.size())
            state.SkipWithError("the records did not read back");
        state.PauseTiming();
        read = Elements();
        state.ResumeTiming();
    }
    // Peak memory in a round of its own, outside the timing: the allocator
    // is asked after each record.
    Elements read;
    double peak = 0;
    ReadAll(job.text, read, &peak);
    const double data = static_cast<double>(InMemorySize(read));
    state.counters["data_MB"] = data / 1048576;
    state.counters["peak_MB"] = peak / 1048576;
    state.counters["peak/data"] = peak / data;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.text.size()));
}

void BM_WriteRecords(benchmark::State& state) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    kabench::TextSink sink(job.text.size() + 4096);
    for (auto _ : state) {
        sink.reset();
        std::ostream out(&sink);
        WriteAll(job.elements, out);
        if (!out || sink.size() != job.text.size()) state.SkipWithError("the records were not written whole");
    }
    // The writers' own memory, in a round outside the timing.
    sink.reset();
    std::ostream out(&sink);
    double peak = 0;
    WriteAll(job.elements, out, &peak);
    const double data = static_cast<double>(InMemorySize(job.elements));
    state.counters["data_MB"] = data / 1048576;
    state.counters["peak_MB"] = peak / 1048576;
    state.counters["peak/data"] = peak / data;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.text.size()));
}

// The least work of reading: every number of the text parsed in place.
void BM_ParseNumbers(benchmark::State& state) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    kabench::TimeParse(state, job.text, job.text.data());
}

// The least work of writing: the same numbers formatted in order, six
// decimals for the floats, each followed by one separator.
void BM_FormatNumbers(benchmark::State& state) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    kabench::TimeFormat(state, job.text, job.numbers);
}

// Each job's time as a ratio to its least work.
void Summary(const kabench::RunTimes& times) {
    std::printf("\nTime as a ratio to the least work of the same job:\n");
    for (const char* size : {"250000", "500000", "1000000"}) {
        const std::string at = std::string("/") + size;
        const double read = times.ratio("BM_ReadRecords" + at, "BM_ParseNumbers" + at);
        const double write = times.ratio("BM_WriteRecords" + at, "BM_FormatNumbers" + at);
        if (read > 0) std::printf("  %7s vertices: read %.2fx parse\n", size, read);
        if (write > 0) std::printf("  %7s vertices: write %.2fx format\n", size, write);
    }
}

}  // namespace

BENCHMARK(BM_ReadRecords)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseNumbers)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRecords)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatNumbers)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return kabench::RunWithSummary(argc, argv, Summary); }
