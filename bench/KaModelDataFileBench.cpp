// Reading and writing sectioned model files: a generated model of one body
// whose vertex set holds N vertices (a FLEX weight on every tenth) and
// whose geometry holds 2N triangles in four material groups, at N =
// 250 000, 500 000 and 1 000 000, read into model data and written again,
// beside the least work of the same job: parsing the same numbers with
// std::from_chars and formatting them with std::to_chars, with no record
// and no stream. Bytes per second count the text; the read and the write
// report their peak heap against the model data's own size and the file's
// size. The summary at the end gives each job's time as a ratio to its
// least work.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "bench/KaBenchNumbers.h"
#include "bench/KaBenchTimes.h"
#include "modelfile/KaModelDataFile.h"
#include "toolkit/core/KtStatus.h"

// The heap in use and its peak, counted at the C allocator, which the
// toolkit's arrays and operator new both reach.
extern "C" void* __libc_malloc(size_t);
// These glibc entry points do the real allocating, so the counting versions below can call them
// without calling themselves.
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

namespace {
// Both counts are in usable bytes, which can exceed the bytes asked for. A measurement notes
// g_inUse as its start, sets g_peak to the same value, runs the work and takes the difference.
size_t g_inUse = 0;
size_t g_peak = 0;
// Adds a block that was just handed out. A null result of a failed allocation adds nothing.
void Took(void* p) {
    if (!p) return;
    g_inUse += malloc_usable_size(p);
    if (g_inUse > g_peak) g_peak = g_inUse;
}
// Needs a block that is still allocated, since its size is asked of the allocator; every caller
// runs it before the block is released.
void Gave(void* p) {
    if (p) g_inUse -= malloc_usable_size(p);
}
}  // namespace

extern "C" void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    Took(p);
    return p;
}
extern "C" void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    Took(p);
    return p;
}
extern "C" void* realloc(void* old, size_t n) {
    // The old size has to be read before the call, because the block may be gone afterwards.
    const size_t before = old ? malloc_usable_size(old) : 0;
    void* p = __libc_realloc(old, n);
    // A failed realloc leaves the old block in place, so its bytes stay counted. With n == 0 a
    // null result means the block was released, so they go. A grow from 24 to 40 usable bytes
    // first takes off 24, then Took adds 40, a net of 16.
    if (p || n == 0) g_inUse -= before;
    Took(p);
    return p;
}
extern "C" void free(void* p) {
    Gave(p);
    __libc_free(p);
}

namespace {

using kabench::TextSink;
using kabench::TextSource;

// Steps a linear congruential generator, whose unsigned arithmetic wraps at 32 bits, and returns a
// value in [-50, 50). The upper 24 bits are used, as many as a float holds exactly: 8388608 of
// 16777216 gives 0.5, times 100 less 50 is 0. The same starting state gives the same sequence.
float Coordinate(unsigned& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f * 100.0f - 50.0f;
}

// Builds the same model for the same count on each call, so times of different runs compare. The
// count must be at least 3, since each triangle takes three consecutive vertices.
std::unique_ptr<KaModelData> Generate(int vertices) {
    std::unique_ptr<KaModelData> data(new KaModelData);
    KaMDBody body;
    body.name = "torso";
    body.id.value = 1;
    body.id.unset = false;
    body.parentName = "GLOBAL";
    data->addBody(body);
    const char* materials[4] = {"skin", "cloth", "hair", "eyes"};
    for (const char* name : materials) {
        KaMDMaterial m;
        m.name = name;
        data->addMaterial(m);
    }
    KaMDVertices* set = new KaMDVertices;
    set->name = "torso_vertices";
    unsigned state = 12345;
    set->coordinates.setSize(vertices);
    for (int i = 0; i < vertices; ++i) {
        // Separate declarators are evaluated left to right, which fixes which draw becomes x, y
        // and z; calls placed directly in the argument list would have no fixed order.
        const float x = Coordinate(state), y = Coordinate(state), z = Coordinate(state);
        set->coordinates[i] = KtPoint(x, y, z);
    }
    KaMDFlexVEffects flex;
    flex.bodyName = "torso";
    for (int i = 0; i < vertices; i += 10) {
        KaMDFlexVEffects::Weight w;
        // Maps [-50, 50) to a weight in [0, 1). The draws continue the coordinates' sequence, so
        // moving this loop before the other would change the model.
        w.weight = Coordinate(state) / 100.0f + 0.5f;
        // Vertices are numbered from 1 in the records: indices 0, 10 and 20 become 1, 11 and 21.
        w.vertex = i + 1;
        flex.weights.append(w);
    }
    set->effects.addFlex(flex);
    data->vertices.append(set);
    KaMDGeometry* geometry = new KaMDGeometry;
    geometry->bodyName = "torso";
    geometry->verticesName = "torso_vertices";
    const int triangles = 2 * vertices;
    for (int g = 0; g < 4; ++g) {
        KaMDMaterialGroup group;
        group.materialName = materials[g];
        // Deals the triangles out in turn, group g taking g, g + 4, g + 8 and so on. With 250000
        // vertices there are 500000 triangles, 125000 for each group.
        for (int t = g; t < triangles; t += 4) {
            // Keeps a within 1 to vertices - 2, so a + 2 stays a valid number. With 250000
            // vertices, t = 249997 gives corners 249998, 249999 and 250000, and t = 249998 starts
            // again at 1.
            const int a = t % (vertices - 2) + 1;
            const int corners[3] = {a, a + 1, a + 2};
            group.polygons.append(corners, 3);
        }
        geometry->addMaterialGroup(group);
    }
    data->geometry.append(geometry);
    return data;
}

// The bytes the records hold: coordinates, weights, indices with their
// starts.
size_t DataSize(const KaModelData& data) {
    // Counts elements in use, not reserved room. Names, bodies and materials are left out; in the
    // generated model their number is the same at every size.
    size_t bytes = 0;
    for (int i = 0; i < data.vertices.count(); ++i) {
        const KaMDVertices& set = *data.vertices[i];
        bytes += static_cast<size_t>(set.coordinates.count()) * sizeof(KtPoint);
        for (KtListIterator<KaMDFlexVEffects*> it(set.effects.flexEffects); !it.atEnd(); it.next())
            bytes += static_cast<size_t>((*it.data())->weights.count()) * sizeof(KaMDFlexVEffects::Weight);
    }
    for (int i = 0; i < data.geometry.count(); ++i)
        for (KtListIterator<KaMDMaterialGroup*> it(data.geometry[i]->materialGroups); !it.atEnd();
             it.next()) {
            const KaMDMaterialGroup& g = **it.data();
            bytes += static_cast<size_t>(g.polygons.indices.count()) * sizeof(int) +
                     static_cast<size_t>(g.polygons.starts.count()) * sizeof(unsigned long);
        }
    return bytes;
}

// What the four benchmarks of one size share. The numbers of the text lie in two vectors by kind,
// and isFloat holds one entry per number to restore their order: "0.5 3 1e-05" gives isFloat 1, 0,
// 1, floats 0.5 and 1e-05, ints 3.
struct Job {
    std::unique_ptr<KaModelData> data;
    std::string text;
    std::vector<double> floats;
    std::vector<int> ints;
    std::vector<char> isFloat;
};

// Builds the job on the first call for a size and returns the kept one afterwards. The benchmarks
// call it ahead of their timed loops, so generating and writing the text is not timed.
const Job& JobOf(int vertices) {
    static std::map<int, std::unique_ptr<Job>> jobs;
    std::unique_ptr<Job>& job = jobs[vertices];
    if (job) return *job;
    job.reset(new Job);
    job->data = Generate(vertices);
    std::ostringstream out;
    // The text comes from the writer under test, so the read benchmark reads exactly what the
    // write benchmark produces. Without a text there is nothing to measure, hence the abort.
    if (!KaWriteModelText(*job->data, out)) std::abort();
    job->text = out.str();
    const char* p = job->text.data();
    const char* end = p + job->text.size();
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\n')) ++p;
        const char* token = p;
        while (p < end && *p != ' ' && *p != '\n') ++p;
        // Keeps tokens that begin with a digit or a minus sign; keywords, names and braces are
        // passed over, as is the empty token at the end of the text.
        if (token == p || !((*token >= '0' && *token <= '9') || *token == '-')) continue;
        // A point or an exponent marks a float, so 0.5 and 1e-05 are floats and 12 is an int.
        const bool real = std::memchr(token, '.', static_cast<size_t>(p - token)) != nullptr ||
                          std::memchr(token, 'e', static_cast<size_t>(p - token)) != nullptr;
        job->isFloat.push_back(real);
        if (real) {
            double d = 0;
            std::from_chars(token, p, d);
            job->floats.push_back(d);
        } else {
            int i = 0;
            std::from_chars(token, p, i);
            job->ints.push_back(i);
        }
    }
    return *job;
}

// Clears the global status first, so an error left by earlier work does not carry over into this
// read.
bool Read(const std::string& text, KaModelData& data) {
    TextSource source(text);
    std::istream in(&source);
    KtGlobalStatus.clear();
    return KaReadModelDataWithHeader(data, in, KtStr(), false);
}

// Takes the peak in bytes, including the model data itself. Doubles let peak - data go below zero
// without wrapping.
void Counters(benchmark::State& state, const Job& job, double peak) {
    const double data = static_cast<double>(DataSize(*job.data));
    const double file = static_cast<double>(job.text.size());
    state.counters["file_MB"] = file / 1048576;
    state.counters["data_MB"] = data / 1048576;
    state.counters["peak_MB"] = peak / 1048576;
    // With a peak of 30 MB, 20 MB of data and a file of 10 MB this is 1: beyond the data, the job
    // held one file's worth of memory. The write adds DataSize to its peak, which cancels here and
    // leaves only what the write took.
    state.counters["(peak-data)/file"] = (peak - data) / file;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.text.size()));
}

void BM_ReadModel(benchmark::State& state) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KaModelData read;
        if (!Read(job.text, read) || read.geometry.count() != 1)
            state.SkipWithError("the model did not read");
        // Emptying the model is kept out of the time; the destructor after the resume then finds
        // it already cleared.
        state.PauseTiming();
        read.clear();
        state.ResumeTiming();
    }
    // Peak heap in a round of its own.
    const size_t start = g_inUse;
    // Forgets the higher peaks of earlier work. The job's own model and text are already in start,
    // so the difference holds only what this read adds.
    g_peak = start;
    {
        KaModelData read;
        Read(job.text, read);
    }
    Counters(state, job, static_cast<double>(g_peak - start));
}

void BM_WriteModel(benchmark::State& state) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    // Allocated once, ahead of the timing, with 4096 bytes to spare over the expected text.
    TextSink sink(job.text.size() + 4096);
    for (auto _ : state) {
        sink.reset();
        std::ostream out(&sink);
        if (!KaWriteModelText(*job.data, out) || sink.size() != job.text.size())
            state.SkipWithError("the model was not written whole");
    }
    sink.reset();
    std::ostream out(&sink);
    // Taken after the sink and the stream exist, so their memory is not charged to the writer.
    const size_t start = g_inUse;
    g_peak = start;
    (void)KaWriteModelText(*job.data, out);
    // The data exists before the write; only what the write adds counts.
    Counters(state, job, static_cast<double>(g_peak - start) + static_cast<double>(DataSize(*job.data)));
}

// The least work of reading: every number of the text parsed in place.
void BM_ParseNumbers(benchmark::State& state) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const char* p = job.text.data();
        const char* end = p + job.text.size();
        double sum = 0;
        while (p < end) {
            while (p < end && (*p == ' ' || *p == '\n')) ++p;
            // Skips a word whole, so digits inside a name such as b1 are not parsed as a number.
            if (p < end && !((*p >= '0' && *p <= '9') || *p == '-')) {
                while (p < end && *p != ' ' && *p != '\n') ++p;
                continue;
            }
            double d = 0;
            std::from_chars_result r = std::from_chars(p, end, d);
            sum += d;
            // When nothing parses, as with a lone minus sign, the pointer has not moved; one step
            // forward keeps the loop from hanging.
            p = r.ptr == p ? p + 1 : r.ptr;
        }
        // Uses the sum, so the compiler cannot drop the parsing.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.text.size()));
}

// The least work of writing: the same numbers formatted in order, nine
// significant digits for the floats, each followed by one separator.
void BM_FormatNumbers(benchmark::State& state) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    std::vector<char> block(job.text.size() + 4096);
    for (auto _ : state) {
        char* p = block.data();
        char* end = p + block.size();
        size_t f = 0, i = 0;
        for (char real : job.isFloat) {
            // Only the chosen branch advances its index, so floats and ints are each taken in
            // order. The cast back to float formats a single-precision value, like those the model
            // holds.
            std::to_chars_result r =
                real ? std::to_chars(p, end, static_cast<double>(static_cast<float>(job.floats[f++])),
                                     std::chars_format::general, 9)
                     : std::to_chars(p, end, job.ints[i++]);
            p = r.ptr;
            *p++ = ' ';
        }
        // Makes the block's contents count as used, so the formatting is not removed.
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.text.size()));
}

void Summary(const kabench::RunTimes& times) {
    std::printf("\nTime as a ratio to the least work of the same job:\n");
    // These sizes must match the Arg values registered below, since runs are looked up by names
    // such as BM_ReadModel/250000.
    for (const char* size : {"250000", "500000", "1000000"}) {
        const std::string at = std::string("/") + size;
        const double read = times.ratio("BM_ReadModel" + at, "BM_ParseNumbers" + at);
        const double write = times.ratio("BM_WriteModel" + at, "BM_FormatNumbers" + at);
        if (read > 0) std::printf("  %7s vertices: read %.2fx parse\n", size, read);
        if (write > 0) std::printf("  %7s vertices: write %.2fx format\n", size, write);
    }
    // The sizes differ by a factor of 4, so a linear read gives about 4.
    const double small = times.seconds("BM_ReadModel/250000"), big = times.seconds("BM_ReadModel/1000000");
    if (small > 0 && big > 0) std::printf("  read time, 4x the size: %.2fx\n", big / small);
}

}  // namespace

BENCHMARK(BM_ReadModel)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseNumbers)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteModel)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatNumbers)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return kabench::RunWithSummary(argc, argv, Summary); }
