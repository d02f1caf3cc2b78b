// Reading ASF skeletons must stay close to the least work of the job and
// linear in the text: many bones in one :bonedata section, many roots, many
// :bonedata and :hierarchy sections, at 300, 3,000 and 30,000 bones. Each
// read is set beside the least any reader of the form does with the same
// text: taking it out of the same kind of stream in blocks and splitting it
// into the tokens the reader sees (words, line ends; blanks, commas,
// parentheses and comments dropped) with one table look-up per byte. The
// summary gives each read as a ratio to that at each size, and the time per
// bone at 3,000 and 30,000 against 300, which stays flat when the reader is
// linear.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "bench/KaBenchTimes.h"
#include "skeleton/KaASFReader.h"
#include "skeleton/KaASFWriter.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char kHeader[] = ":version 2.1\n:units\n  mass kg\n  length cm\n  angle deg\n";

std::string Bone(int i) {
    return "  begin\n    name b" + std::to_string(i) +
           "\n    direction 0 1 0\n    length 4.5\n    axis 0 0 30 XYZ\n    dof rx ry rz\n"
           "    limits (-160 20) (-inf inf) (-60 70)\n  end\n";
}

// n bones in a chain under one root.
std::string Chain(int n) {
    std::string text =
        std::string(kHeader) + ":root\n  name r\n  axis XYZ\n  order TX TY TZ RX RY RZ\n:bonedata\n";
    for (int i = 0; i < n; ++i) text += Bone(i);
    text += ":hierarchy\n  begin\n  r b0\n";
    for (int i = 1; i < n; ++i) text += "  b" + std::to_string(i - 1) + " b" + std::to_string(i) + "\n";
    return text + "  end\n";
}

// n roots, each with one bone.
std::string Roots(int n) {
    std::string text = kHeader;
    for (int i = 0; i < n; ++i) text += ":root\n  name r" + std::to_string(i) + "\n  axis XYZ\n  order TX\n";
    text += ":bonedata\n";
    for (int i = 0; i < n; ++i) text += Bone(i);
    text += ":hierarchy\n  begin\n";
    for (int i = 0; i < n; ++i) text += "  r" + std::to_string(i) + " b" + std::to_string(i) + "\n";
    return text + "  end\n";
}

// n bones, each in a :bonedata section of its own followed by the
// :hierarchy section that attaches it.
std::string Sections(int n) {
    std::string text = std::string(kHeader) + ":root\n  name r\n  axis XYZ\n  order TX\n";
    for (int i = 0; i < n; ++i)
        text += ":bonedata\n" + Bone(i) + ":hierarchy\n  begin\n  r b" + std::to_string(i) + "\n  end\n";
    return text;
}

void Read(benchmark::State& state, std::string (*make)(int)) {
    const std::string text = make(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KaASFSkeleton skel;
        std::istringstream in(text);
        KaReadASF(skel, in, "/data");
        if (KtIsError()) state.SkipWithError("the text does not read");
        benchmark::DoNotOptimize(skel.bones.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// The classes of the least-work splitter: what separates tokens, what ends
// a line, what starts a comment, and the rest, which makes words.
enum ByteClass : unsigned char { kWordByte, kBlankByte, kLineEndByte, kCommentByte };

struct ByteClasses {
    unsigned char of[256];
    ByteClasses() {
        std::memset(of, kWordByte, sizeof of);
        for (unsigned char c : {' ', '\t', '\r', ',', '(', ')', '\x01', '\0'}) of[c] = kBlankByte;
        of[static_cast<unsigned char>('\n')] = kLineEndByte;
        of[static_cast<unsigned char>('#')] = kCommentByte;
    }
};

const ByteClasses kClasses;

// Splits the stream's text into its tokens: every word and every line end
// after one, each folded into a sum so that none can be skipped. The text
// comes out of the stream in 64 KiB blocks; a word cut by a block's end is
// finished in the next block.
long SplitTokens(std::istream& in) {
    static char block[1 << 16];
    std::streambuf* sb = in.rdbuf();
    long sum = 0;
    bool inWord = false, inComment = false, atLineStart = true;
    for (;;) {
        const std::streamsize got = sb->sgetn(block, sizeof block);
        if (got <= 0) break;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(block);
        const unsigned char* end = p + got;
        while (p < end) {
            if (inComment) {
                const void* lineEnd = std::memchr(p, '\n', static_cast<size_t>(end - p));
                if (!lineEnd) {
                    p = end;
                    break;
                }
                p = static_cast<const unsigned char*>(lineEnd);
                inComment = false;
            }
            if (inWord) {
                const unsigned char* start = p;
                while (p < end && kClasses.of[*p] == kWordByte) ++p;
                sum += p - start;
                if (p == end) break;
                inWord = false;
            }
            switch (kClasses.of[*p]) {
                case kWordByte:
                    inWord = true;
                    atLineStart = false;
                    sum += *p++;
                    break;
                case kBlankByte:
                    ++p;
                    break;
                case kLineEndByte:
                    if (!atLineStart) ++sum;
                    atLineStart = true;
                    ++p;
                    break;
                case kCommentByte:
                    inComment = true;
                    ++p;
                    break;
            }
        }
    }
    return sum;
}

void Tokenize(benchmark::State& state, std::string (*make)(int)) {
    const std::string text = make(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::istringstream in(text);
        benchmark::DoNotOptimize(SplitTokens(in));
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_ReadChain(benchmark::State& state) { Read(state, Chain); }
void BM_TokenizeChain(benchmark::State& state) { Tokenize(state, Chain); }
void BM_ReadRoots(benchmark::State& state) { Read(state, Roots); }
void BM_TokenizeRoots(benchmark::State& state) { Tokenize(state, Roots); }
void BM_ReadHierarchySections(benchmark::State& state) { Read(state, Sections); }
void BM_TokenizeHierarchySections(benchmark::State& state) { Tokenize(state, Sections); }

void BM_WriteChain(benchmark::State& state) {
    KaASFSkeleton skel;
    std::istringstream in(Chain(static_cast<int>(state.range(0))));
    KaReadASF(skel, in, "/data");
    for (auto _ : state) {
        std::ostringstream out;
        KaWriteASF(skel, out);
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetComplexityN(state.range(0));
}

const char* const kShapes[] = {"Chain", "Roots", "HierarchySections"};
const char* const kSizes[] = {"300", "3000", "30000"};

void Summary(const kabench::RunTimes& times) {
    std::printf("\nRead as a ratio to splitting the same text into its tokens:\n");
    for (const char* shape : kShapes) {
        std::printf("  %-18s", shape);
        for (const char* size : kSizes) {
            const double r = times.ratio(std::string("BM_Read") + shape + "/" + size,
                                         std::string("BM_Tokenize") + shape + "/" + size);
            if (r > 0) std::printf("  %5s bones %.2fx", size, r);
        }
        std::printf("\n");
    }
    std::printf("\nRead time per bone as a ratio to that of 300 bones:\n");
    for (const char* shape : kShapes) {
        const std::string read = std::string("BM_Read") + shape + "/";
        const double base = times.seconds(read + "300") / 300;
        if (base <= 0) continue;
        std::printf("  %-18s  3000 %.2f, 30000 %.2f\n", shape, times.seconds(read + "3000") / 3000 / base,
                    times.seconds(read + "30000") / 30000 / base);
    }
}

}  // namespace

// The pairs alternate, so that each ratio compares runs of the same moment.
#define KA_ASF_PAIR(shape)                                                    \
    BENCHMARK(BM_Tokenize##shape)->Arg(300)->Unit(benchmark::kMillisecond);   \
    BENCHMARK(BM_Read##shape)->Arg(300)->Unit(benchmark::kMillisecond);       \
    BENCHMARK(BM_Tokenize##shape)->Arg(3000)->Unit(benchmark::kMillisecond);  \
    BENCHMARK(BM_Read##shape)->Arg(3000)->Unit(benchmark::kMillisecond);      \
    BENCHMARK(BM_Tokenize##shape)->Arg(30000)->Unit(benchmark::kMillisecond); \
    BENCHMARK(BM_Read##shape)->Arg(30000)->Unit(benchmark::kMillisecond)

KA_ASF_PAIR(Chain);
KA_ASF_PAIR(Roots);
KA_ASF_PAIR(HierarchySections);
BENCHMARK(BM_WriteChain)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

int main(int argc, char** argv) { return kabench::RunWithSummary(argc, argv, Summary); }
