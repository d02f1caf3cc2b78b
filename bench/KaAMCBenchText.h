// bench/KaAMCBenchText.h
//
// The generated AMC take that the AMC benchmarks and their baseline share:
// a 30-node skeleton (a root of six values and 29 bones of one to three),
// positional 1.1 form (or named channels), numbers with four decimals. Written once per sample
// count into a file under /tmp; nothing here reports errors (a file that
// cannot be written makes the benchmark skip with a message).
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace kabench {

// Values of sample s, node n, value v: deterministic and spread over
// [-180, 180) with four decimals.
inline double SampleValue(int64_t s, int n, int v) {
    uint64_t x = uint64_t(s) * 2654435761u + uint64_t(n) * 40503u + uint64_t(v) * 9973u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return double(int64_t(x % 3600000u) - 1800000) / 10000.0;
}

inline int ValuesOfNode(int n) { return n == 0 ? 6 : 1 + n % 3; }

inline int ValuesPerSample() {
    int total = 0;
    for (int n = 0; n < 30; ++n) total += ValuesOfNode(n);
    return total;
}

// The channel name of value v of node n in the by-channel form, in the
// order of the node's dofs: the root's tx ty tz rx ry rz, a bone's rx ry rz.
inline const char* ChannelOfNode(int n, int v) {
    static const char* const names[] = {"tx", "ty", "tz", "rx", "ry", "rz"};
    return names[n == 0 ? v : 3 + v];
}

// Writes `header` and then the samples 1 to `samples` to `path` (always
// anew), each value as "name=value" when `byChannel`; the file's size in
// bytes, or -1.
inline int64_t WriteTakeFile(const std::string& path, const char* header, int64_t samples,
                             bool byChannel = false) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return -1;
    std::fputs(header, f);
    for (int64_t s = 1; s <= samples; ++s) {
        std::fprintf(f, "%lld\n", (long long)s);
        for (int n = 0; n < 30; ++n) {
            if (n == 0)
                std::fputs("root", f);
            else
                std::fprintf(f, "bone%02d", n);
            for (int v = 0; v < ValuesOfNode(n); ++v) {
                if (byChannel)
                    std::fprintf(f, " %s=%.4f", ChannelOfNode(n, v), SampleValue(s, n, v));
                else
                    std::fprintf(f, " %.4f", SampleValue(s, n, v));
            }
            std::fputc('\n', f);
        }
    }
    long size = std::ftell(f);
    return std::fclose(f) == 0 ? size : -1;
}

// Writes the take to `path` unless a take of this generator is there
// already; its size in bytes, or -1.
inline int64_t WriteTake(const std::string& path, int64_t samples) {
    if (FILE* old = std::fopen(path.c_str(), "r")) {
        std::fseek(old, 0, SEEK_END);
        long size = std::ftell(old);
        std::fclose(old);
        if (size > 0) return size;
    }
    return WriteTakeFile(path, ":FULLY-SPECIFIED\n:DEGREES\n", samples);
}

inline std::string TakePath(int64_t samples) {
    return "/tmp/ka_amc_bench_" + std::to_string(samples) + ".amc";
}

// Peak resident memory of the process so far, in MB.
inline double PeakRssMB() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

}  // namespace kabench
