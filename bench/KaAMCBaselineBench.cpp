// The least work any reader and writer of the AMC take must do: read the
// file's bytes, find the words, parse every number (std::from_chars) into
// one array, and format them back (std::to_chars, 16 significant digits)
// with their node names and line ends into the file. KaAMCMotionBench is
// quoted as a ratio to these times.
#include <benchmark/benchmark.h>

#include <charconv>
#include <fstream>
#include <string>
#include <vector>

#include "bench/KaAMCBenchText.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Every number word of the take's sample lines (names and sample numbers
// are skipped), in file order.
void ParseTake(const std::string& path, std::vector<double>& values) {
    values.clear();
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string text(size_t(in.tellg()), '\0');
    in.seekg(0);
    in.read(&text[0], std::streamsize(text.size()));
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        while (p < end && IsBlank(*p)) ++p;
        const char* w = p;
        while (p < end && !IsBlank(*p)) ++p;
        if (w == p) break;
        char c = *w;
        bool number = (c >= '0' && c <= '9') || c == '-';
        bool lineStart = w == text.data() || w[-1] == '\n';
        if (!number || lineStart) continue;
        double v;
        std::from_chars(w, p, v);
        values.push_back(v);
    }
}

void BM_BaselineRead(benchmark::State& state) {
    const int64_t samples = state.range(0);
    const std::string path = kabench::TakePath(samples);
    int64_t bytes = kabench::WriteTake(path, samples);
    if (bytes < 0) {
        state.SkipWithError("cannot write the take");
        return;
    }
    std::vector<double> values;
    for (auto _ : state) {
        ParseTake(path, values);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["values"] = double(values.size());
    state.counters["peak_rss_MB"] = kabench::PeakRssMB();
}

void BM_BaselineWrite(benchmark::State& state) {
    const int64_t samples = state.range(0);
    const std::string path = kabench::TakePath(samples);
    int64_t bytes = kabench::WriteTake(path, samples);
    std::vector<double> values;
    ParseTake(path, values);
    const std::string out = path + ".base";
    std::string names[30];
    for (int n = 0; n < 30; ++n)
        names[n] = n == 0 ? "root" : "bone" + std::string(n < 10 ? "0" : "") + std::to_string(n);
    for (auto _ : state) {
        std::string text;
        text.reserve(size_t(bytes) + 64);
        size_t k = 0;
        char buf[48];
        for (int64_t s = 1; s <= samples; ++s) {
            auto r = std::to_chars(buf, buf + sizeof buf, s);
            text.append(buf, r.ptr);
            text += '\n';
            for (int n = 0; n < 30; ++n) {
                text += names[n];
                for (int v = 0; v < kabench::ValuesOfNode(n); ++v) {
                    text += ' ';
                    auto q =
                        std::to_chars(buf, buf + sizeof buf, values[k++], std::chars_format::general, 16);
                    text.append(buf, q.ptr);
                }
                text += '\n';
            }
        }
        std::ofstream file(out, std::ios::binary);
        file.write(text.data(), std::streamsize(text.size()));
        file.close();
        if (!file) state.SkipWithError("write failed");
    }
    std::remove(out.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["peak_rss_MB"] = kabench::PeakRssMB();
}

}  // namespace

BENCHMARK(BM_BaselineRead)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineWrite)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
