// The value rows of a motion text file read through the fast number scanner
// and through the stream's own ">>", on the same text: the scanner's reason
// to exist is the ratio between the two. Reading the bytes alone is the
// floor of the job.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "toolkit/text/KtNumberScan.h"

namespace {

// `rows` value rows as the writer prints them: four blanks, the value in
// nine columns, a blank, the id in three columns.
std::string Rows(int rows) {
    std::string text;
    char row[64];
    for (int i = 0; i < rows; ++i) {
        double value = (i % 7 - 3) * 1.2345678e-3 * (i % 1000);
        std::snprintf(row, sizeof row, "    %9.8g %3d\n", value, i % 150 + 1);
        text += row;
    }
    return text;
}

const int kRows = 200000;

// Reads every row of the text with `readRow` (value, id, rest of the line).
template <class ReadRow>
void ReadRows(benchmark::State& state, ReadRow readRow) {
    const std::string text = Rows(kRows);
    for (auto _ : state) {
        std::istringstream in(text);
        double sum = 0.0;
        for (int i = 0; i < kRows; ++i) {
            double value = 0.0;
            int id = 0;
            readRow(in, value, id);
            sum += value + id;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_ScanRows(benchmark::State& state) {
    ReadRows(state, [](std::istream& in, double& value, int& id) {
        // As the motion reader reads a row: one scanner for it.
        KtNumberScan numbers(in, KtNumberScan::kWithNonFinite);
        numbers >> value >> id;
        numbers.skipRestOfLine(80);
    });
}

void BM_ExtractRows(benchmark::State& state) {
    ReadRows(state, [](std::istream& in, double& value, int& id) {
        in >> value >> id;
        in.ignore(80, '\n');
    });
}

// The floor: every character taken from the same stream once.
void BM_ReadBytes(benchmark::State& state) {
    const std::string text = Rows(kRows);
    for (auto _ : state) {
        std::istringstream in(text);
        std::streambuf* buf = in.rdbuf();
        long sum = 0;
        for (int c = buf->sbumpc(); c != EOF; c = buf->sbumpc()) sum += c;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

}  // namespace

BENCHMARK(BM_ScanRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond);
