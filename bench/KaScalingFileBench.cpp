// Reading and writing graphic scaling files: generated sets of 25 000,
// 50 000 and 100 000 scalings (orthonormal rotation rows, scale factors and
// correction vectors) read from their text into a set and written again,
// beside the least work of the same job, the baseline: parsing the same
// numbers with std::from_chars and formatting them with std::to_chars
// (six decimals for the reals), with no set and no stream. Bytes per
// second count the text; the read and the write report their peak memory
// against the set's own size (its pointer array, scalings and child
// arrays). The summary at the end gives each job's time as a ratio to its
// least work.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/KaBenchNumbers.h"
#include "bench/KaBenchTimes.h"
#include "modelfile/KaScalingFile.h"
#include "modelfile/KaScalingSet.h"
#include "toolkit/core/KtStatus.h"

// The heap this program holds and the most it held since the last reset,
// kept by the allocator's own entry points so that a peak inside one call
// (the growth of the set's array) shows. A block that grows counts twice
// while it moves. A sanitizer keeps the allocator's entry points for
// itself; such a build counts nothing.
#if defined(__SANITIZE_ADDRESS__)
#define KA_BENCH_COUNTS_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KA_BENCH_COUNTS_HEAP 0
#endif
#endif
#ifndef KA_BENCH_COUNTS_HEAP
#define KA_BENCH_COUNTS_HEAP 1
#endif

namespace {
long long g_inUse = 0;
long long g_peak = 0;
void Count(void* p) {
    if (!p) return;
    g_inUse += static_cast<long long>(malloc_usable_size(p));
    if (g_inUse > g_peak) g_peak = g_inUse;
}
}  // namespace

#if KA_BENCH_COUNTS_HEAP
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);

void* malloc(size_t size) {
    void* p = __libc_malloc(size);
    Count(p);
    return p;
}
void* calloc(size_t count, size_t size) {
    void* p = __libc_calloc(count, size);
    Count(p);
    return p;
}
void* realloc(void* p, size_t size) {
    const long long old = p ? static_cast<long long>(malloc_usable_size(p)) : 0;
    void* q = __libc_realloc(p, size);
    if (q) {
        Count(q);
        g_inUse -= old;
    } else if (size == 0) {
        g_inUse -= old;
    }
    return q;
}
void free(void* p) {
    if (p) g_inUse -= static_cast<long long>(malloc_usable_size(p));
    __libc_free(p);
}
}
#endif

namespace {

// A reproducible pseudo-random number in [-1, 1).
float Unit(unsigned& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
}

void Generate(KaScalingSet& set, int count) {
    unsigned state = 4711;
    for (int id = 1; id <= count; ++id) {
        KaBodyScaling s;
        s.bodyId = id;
        s.weightedBodyId = id > 1 ? id - 1 : 0;
        // A rotation about z by a random angle: unit rows, so the reader
        // takes them as they are.
        const float a = 3.0f * Unit(state);
        const float rotation[9] = {std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1};
        s.setRotation(rotation);
        for (int i = 0; i < 3; ++i) {
            s.scalingVector[i] = 1.5f + Unit(state);
            s.otoCorrection[i] = 20.0f * Unit(state);
        }
        if (!set.add(s)) std::abort();
    }
    set.numScalings = count;
}

// The bytes the set holds.
double InMemorySize(const KaScalingSet& set) {
    double bytes = static_cast<double>(set.scalings.count()) * sizeof(KaBodyScaling*);
    for (int i = 0; i < set.scalings.count(); ++i)
        if (set.scalings[i])
            bytes += sizeof(KaBodyScaling) + sizeof(KtArray<int>) +
                     static_cast<double>(set.scalings[i]->childBodyIds->count()) * sizeof(int);
    return bytes;
}

// One generated job per size: the set, its text, and the numbers of the
// text in order, for the least work.
struct Job {
    KaScalingSet set;
    std::string text;
    kabench::TextNumbers numbers;
};

// The numbers after the two header lines.
const char* Numbers(const std::string& text) {
    return std::strchr(std::strchr(text.data(), '\n') + 1, '\n') + 1;
}

const Job& JobOf(int count) {
    static std::map<int, std::unique_ptr<Job>> jobs;
    std::unique_ptr<Job>& job = jobs[count];
    if (job) return *job;
    job.reset(new Job);
    Generate(job->set, count);
    std::ostringstream out;
    job->set.write(out);
    job->text = out.str();
    job->numbers.collect(Numbers(job->text), job->text.data() + job->text.size());
    return *job;
}

bool ReadText(const std::string& text, KaScalingSet& set) {
    kabench::TextSource source(text);
    std::istream in(&source);
    return set.read(in, false) && !KtGlobalStatus.isSet();
}

void BM_ReadScalings(benchmark::State& state) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KaScalingSet read;
        if (!ReadText(job.text, read) || read.numScalings != job.set.numScalings)
            state.SkipWithError("the scalings did not read back");
        state.PauseTiming();
        read.clear();
        state.ResumeTiming();
    }
    // Peak memory in a round of its own, against what the set read holds.
    KaScalingSet read;
    const long long start = g_inUse;
    g_peak = g_inUse;
    ReadText(job.text, read);
    const double peak = static_cast<double>(g_peak - start);
    const double data = InMemorySize(read);
    state.counters["data_MB"] = data / 1048576;
    state.counters["peak_MB"] = peak / 1048576;
    state.counters["peak/data"] = peak / data;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.text.size()));
}

void BM_WriteScalings(benchmark::State& state) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    kabench::TextSink sink(job.text.size() + 4096);
    for (auto _ : state) {
        sink.reset();
        std::ostream out(&sink);
        job.set.write(out);
        if (!out || sink.size() != job.text.size())
            state.SkipWithError("the scalings were not written whole");
    }
    sink.reset();
    std::ostream out(&sink);
    const long long start = g_inUse;
    g_peak = g_inUse;
    job.set.write(out);
    const double data = InMemorySize(job.set);
    state.counters["data_MB"] = data / 1048576;
    state.counters["peak_MB"] = static_cast<double>(g_peak - start) / 1048576;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.text.size()));
}

// The least work of reading: every number of the text parsed in place.
void BM_ParseNumbers(benchmark::State& state) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    kabench::TimeParse(state, job.text, Numbers(job.text));
}

// The least work of writing: the same numbers formatted in order, six
// decimals for the reals, each followed by one separator.
void BM_FormatNumbers(benchmark::State& state) {
    const Job& job = JobOf(static_cast<int>(state.range(0)));
    kabench::TimeFormat(state, job.text, job.numbers);
}

// Each job's time as a ratio to its least work.
void Summary(const kabench::RunTimes& times) {
    std::printf("\nTime as a ratio to the least work of the same job:\n");
    for (const char* size : {"25000", "50000", "100000"}) {
        const std::string at = std::string("/") + size;
        const double read = times.ratio("BM_ReadScalings" + at, "BM_ParseNumbers" + at);
        const double write = times.ratio("BM_WriteScalings" + at, "BM_FormatNumbers" + at);
        if (read > 0) std::printf("  %6s scalings: read %.2fx parse\n", size, read);
        if (write > 0) std::printf("  %6s scalings: write %.2fx format\n", size, write);
    }
}

}  // namespace

BENCHMARK(BM_ReadScalings)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseNumbers)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteScalings)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatNumbers)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return kabench::RunWithSummary(argc, argv, Summary); }
