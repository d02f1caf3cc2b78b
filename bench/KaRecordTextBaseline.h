// bench/KaRecordTextBaseline.h
//
// What the benchmarks of the model's record texts share: a stream buffer
// over a text in place and one into a block reserved once (so that neither
// the source nor the growth of a string is timed), the heap in use for
// peak-memory figures, and the least work any reader and writer of such a
// text must do: every number of the text parsed with std::from_chars, and
// the same numbers formatted with std::to_chars (six decimals for the
// floats), with no element and no stream. Words that begin with a letter
// (record letters, names) are skipped. Nothing here reports errors.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <charconv>
#include <cstring>
#include <streambuf>
#include <string>
#include <vector>

namespace kabench {

// An input buffer over a text in place, read as a file's buffer would be;
// with `chunk`, handed out that many bytes at a time and calling `onRefill`
// at each, as a file buffer is refilled.
class TextSource : public std::streambuf {
public:
    explicit TextSource(const std::string& text, size_t chunk = 0, void (*onRefill)(void*) = nullptr,
                        void* context = nullptr)
        : m_begin(const_cast<char*>(text.data())), m_end(m_begin + text.size()), m_chunk(chunk),
          m_onRefill(onRefill), m_context(context) {
        if (m_chunk == 0) setg(m_begin, m_begin, m_end);
    }

protected:
    int_type underflow() override {
        if (m_chunk == 0) return traits_type::eof();
        char* from = gptr() ? egptr() : m_begin;
        if (from >= m_end) return traits_type::eof();
        if (m_onRefill) m_onRefill(m_context);
        const size_t n =
            static_cast<size_t>(m_end - from) < m_chunk ? static_cast<size_t>(m_end - from) : m_chunk;
        setg(from, from, from + n);
        return traits_type::to_int_type(*from);
    }

private:
    char* m_begin;
    char* m_end;
    size_t m_chunk;
    void (*m_onRefill)(void*);
    void* m_context;
};

// An output buffer into a block reserved once; with `chunk`, `onFlush` is
// called each time that many more bytes were written.
class TextSink : public std::streambuf {
public:
    explicit TextSink(size_t room, size_t chunk = 0, void (*onFlush)(void*) = nullptr,
                      void* context = nullptr)
        : m_block(room), m_chunk(chunk), m_onFlush(onFlush), m_context(context) {
        reset();
    }
    size_t size() const { return static_cast<size_t>(pptr() - m_block.data()); }
    void reset() {
        char* begin = m_block.data();
        setp(begin, m_chunk ? begin + (m_chunk < m_block.size() ? m_chunk : m_block.size())
                            : begin + m_block.size());
    }

protected:
    int_type overflow(int_type c) override {
        if (m_chunk == 0 || traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
        char* at = pptr();
        char* end = m_block.data() + m_block.size();
        if (at >= end) return traits_type::eof();
        if (m_onFlush) m_onFlush(m_context);
        const size_t left = static_cast<size_t>(end - at);
        char* begin = m_block.data();
        setp(begin, at + (left < m_chunk ? left : m_chunk));
        pbump(static_cast<int>(at - begin));
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }

private:
    std::vector<char> m_block;
    size_t m_chunk;
    void (*m_onFlush)(void*);
    void* m_context;
};

// The bytes the allocator has handed out and not taken back.
inline double HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// The numbers of a text in order, floats (with a decimal point) and
// integers apart.
struct TextNumbers {
    std::vector<double> floats;
    std::vector<int> ints;
    std::vector<char> isFloat;
};

inline bool StartsWord(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '<'; }

inline TextNumbers NumbersOf(const std::string& text) {
    TextNumbers numbers;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\n')) ++p;
        const char* token = p;
        while (p < end && *p != ' ' && *p != '\n') ++p;
        if (token == p || StartsWord(*token)) continue;
        const bool real = std::memchr(token, '.', static_cast<size_t>(p - token)) != nullptr;
        numbers.isFloat.push_back(real);
        if (real) {
            double d = 0;
            std::from_chars(token, p, d);
            numbers.floats.push_back(d);
        } else {
            int i = 0;
            std::from_chars(token, p, i);
            numbers.ints.push_back(i);
        }
    }
    return numbers;
}

// Parses every number of the text in place; their sum.
inline double ParseNumbers(const std::string& text) {
    const char* p = text.data();
    const char* end = p + text.size();
    double sum = 0;
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\n')) ++p;
        if (p < end && StartsWord(*p)) {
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

// Formats the numbers in order into `block`, each followed by one
// separator; the end of what was written.
inline char* FormatNumbers(const TextNumbers& numbers, std::vector<char>& block) {
    char* p = block.data();
    char* end = p + block.size();
    size_t f = 0, i = 0;
    for (char real : numbers.isFloat) {
        std::to_chars_result r = real
                                     ? std::to_chars(p, end, numbers.floats[f++], std::chars_format::fixed, 6)
                                     : std::to_chars(p, end, numbers.ints[i++]);
        p = r.ptr;
        *p++ = ' ';
    }
    return p;
}

// The benchmark loops of the least work: parsing the text, and formatting
// its numbers; bytes per second count the text.
inline void TimeParse(benchmark::State& state, const std::string& text) {
    for (auto _ : state) benchmark::DoNotOptimize(ParseNumbers(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

inline void TimeFormat(benchmark::State& state, const TextNumbers& numbers, size_t textSize) {
    std::vector<char> block(textSize + 4096);
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatNumbers(numbers, block));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * textSize));
}

}  // namespace kabench
