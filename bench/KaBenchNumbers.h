// bench/KaBenchNumbers.h
//
// What the benchmarks that time a reader and a writer of a number text
// against their least work share: an input buffer over a text in place and
// an output buffer into a block reserved once (so neither a file nor the
// growth of a string is timed), the heap the allocator has handed out, and
// the least work itself: every number of the text parsed with
// std::from_chars, the same numbers formatted with std::to_chars (six
// decimals for the reals). The ratios are summed up with KaBenchTimes.h.
// The heap counts the chunks of the element arena in use too.
// Nothing here reports errors; a job that fails says so through its
// benchmark's SkipWithError.
#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <charconv>
#include <cstring>
#include <streambuf>
#include <string>
#include <vector>

#include "model/KaElementArena.h"

namespace kabench {

// An input buffer over a text in place, read as a file's buffer would be.
class TextSource : public std::streambuf {
public:
    explicit TextSource(const std::string& text) {
        char* p = const_cast<char*>(text.data());
        setg(p, p, p + text.size());
    }
};

// An output buffer into a block reserved once.
class TextSink : public std::streambuf {
public:
    explicit TextSink(size_t room) : m_block(room) { setp(m_block.data(), m_block.data() + m_block.size()); }
    size_t size() const { return static_cast<size_t>(pptr() - pbase()); }
    void reset() { setp(m_block.data(), m_block.data() + m_block.size()); }

protected:
    int_type overflow(int_type) override { return traits_type::eof(); }

private:
    std::vector<char> m_block;
};

// The bytes the allocator has handed out and not taken back, with the
// chunks of the element arena in use.
inline double HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd + KaElementArena::bytesInUse());
}

// The numbers of a text in order, reals (with a decimal point) and integers
// apart; a word that starts with a capital letter is no number.
struct TextNumbers {
    std::vector<double> reals;
    std::vector<int> ints;
    std::vector<char> isReal;

    void collect(const char* p, const char* end) {
        while (p < end) {
            while (p < end && (*p == ' ' || *p == '\n')) ++p;
            const char* token = p;
            while (p < end && *p != ' ' && *p != '\n') ++p;
            if (token == p || (*token >= 'A' && *token <= 'Z')) continue;
            const bool real = std::memchr(token, '.', static_cast<size_t>(p - token)) != nullptr;
            isReal.push_back(real);
            if (real) {
                double d = 0;
                std::from_chars(token, p, d);
                reals.push_back(d);
            } else {
                int i = 0;
                std::from_chars(token, p, i);
                ints.push_back(i);
            }
        }
    }
};

// The least work of reading: every number of the text parsed in place.
inline double ParseNumbers(const char* p, const char* end) {
    double sum = 0;
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\n')) ++p;
        if (p < end && *p >= 'A' && *p <= 'Z') {
            while (p < end && *p != ' ' && *p != '\n') ++p;
            continue;
        }
        double d = 0;
        std::from_chars_result r = std::from_chars(p, end, d);
        sum += d;
        p = r.ptr == p ? p + 1 : r.ptr;
    }
    return sum;
}

// The least work of writing: the numbers formatted in order, each followed
// by one separator, into `block` (room enough); the end of the text.
inline char* FormatNumbers(const TextNumbers& numbers, char* p, char* end) {
    size_t f = 0, i = 0;
    for (char real : numbers.isReal) {
        std::to_chars_result r = real ? std::to_chars(p, end, numbers.reals[f++], std::chars_format::fixed, 6)
                                      : std::to_chars(p, end, numbers.ints[i++]);
        p = r.ptr;
        *p++ = ' ';
    }
    return p;
}

// The least-work benchmarks of a job: parsing every number of `text` from
// `first` on, and formatting `numbers`; bytes per second count the text.
inline void TimeParse(benchmark::State& state, const std::string& text, const char* first) {
    for (auto _ : state) benchmark::DoNotOptimize(ParseNumbers(first, text.data() + text.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

inline void TimeFormat(benchmark::State& state, const std::string& text, const TextNumbers& numbers) {
    std::vector<char> block(text.size() + 4096);
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatNumbers(numbers, block.data(), block.data() + block.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace kabench
