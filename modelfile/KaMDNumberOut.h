// modelfile/KaMDNumberOut.h
//
// Writes the bulk of the sectioned model file's sections (coordinates,
// weights, vectors, texture coordinates, indices) fast: floats with nine
// significant digits, the bytes KtWriteFloat gives, integers in decimal,
// all formatted into one large buffer of the writer and handed to the
// stream in big blocks rather than by a stream insertion per number or a
// small write per line. The stream's precision and notation are set for
// the writer's life and restored after it; a stream whose locale or flags
// would change the digits (and a number that is not finite) is written
// through "<<" itself, so the bytes are always the ones "<<" gives.
//
// Failure: the stream's state tells. A stream that is not good when a
// block is handed over gets its failbit and takes nothing; a short write
// sets its badbit. fail() hands the buffer over first; failedSoFar() only
// looks at the stream. Nothing here adds messages.
//
// Used only inside modelfile/.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>

#include "toolkit/text/KtFormatInt.h"
#include "toolkit/text/KtNineDigits.h"

class KaMDNumberOut {
public:
    explicit KaMDNumberOut(std::ostream& out);
    ~KaMDNumberOut();
    KaMDNumberOut(const KaMDNumberOut&) = delete;
    KaMDNumberOut& operator=(const KaMDNumberOut&) = delete;

    KaMDNumberOut& operator<<(float value) {
        const double d = static_cast<double>(value);
        // A finite float at nine digits never needs more than 16 bytes.
        if (m_plain && d - d == 0) {
            char* p = room(32);
            m_used += KtFormatNineDigits(p, value) - p;
        } else {
            writeThroughStream(d);
        }
        return *this;
    }
    KaMDNumberOut& operator<<(int value) {
        if (m_plain) {
            char* p = room(16);
            m_used += Put(p, value) - p;
        } else {
            writeThroughStream(value);
        }
        return *this;
    }
    KaMDNumberOut& operator<<(const char* text) {
        const size_t n = std::strlen(text);
        if (!m_plain || n > kBlock) {
            flush();
            m_out << text;
            return *this;
        }
        std::memcpy(room(n), text, n);
        m_used += n;
        return *this;
    }
    KaMDNumberOut& operator<<(char c) {
        if (!m_plain) {
            flush();
            m_out << c;
            return *this;
        }
        *room(1) = c;
        ++m_used;
        return *this;
    }
    // Room for `n` bytes of text written straight into the buffer, for a
    // line whose numbers are written with Put (floats finite): null when
    // the stream formats numbers itself, and "<<" must write them. The
    // caller hands the end of what it wrote to advance().
    char* cursor(size_t n) { return m_plain && n <= kBlock ? room(n) : nullptr; }
    void advance(const char* end) { m_used = static_cast<size_t>(end - m_buffer.get()); }
    // The bytes "<<" writes for `value` at `out` (at most 11); answers
    // their end.
    static char* Put(char* out, int value) { return KtFormatInt(out, value); }
    // The same for a finite float; up to 32 bytes from `out` may be
    // scribbled on.
    static char* Put(char* out, float value) { return KtFormatNineDigits(out, value); }
    // Whether Put may write `value`.
    static bool Plain(float value) {
        const double d = static_cast<double>(value);
        return d - d == 0;
    }

    static bool Plain(int) { return true; }

    // One line: `indent`, the values apart by blanks, a line feed; the
    // bytes "<<" writes, in one pass when every value may be Put.
    template <size_t N, class... V>
    void line(const char (&indent)[N], V... values) {
        char* out = (Plain(values) && ...) ? cursor(N + 33 * sizeof...(V)) : nullptr;
        if (!out) {
            *this << indent;
            bool first = true;
            ((first ? (void)(first = false) : (void)(*this << ' '), *this << values), ...);
            *this << '\n';
            return;
        }
        std::memcpy(out, indent, N - 1);
        out += N - 1;
        bool first = true;
        ((out = PutAfter(out, first, values)), ...);
        *out++ = '\n';
        advance(out);
    }

    // Hands the buffer to the stream; true when the stream has failed.
    bool fail() { return !flush(); }
    // True when the stream has failed so far, without handing anything over.
    bool failedSoFar() const { return m_out.fail(); }

private:
    static const size_t kBlock = 256 * 1024;

    // Set before the writer exists and restored after it is gone.
    class Format {
    public:
        explicit Format(std::ostream& out);
        ~Format();

    private:
        std::ostream& m_out;
        std::streamsize m_precision;
        std::ios_base::fmtflags m_flags;
    };

    template <class V>
    static char* PutAfter(char* out, bool& first, V value) {
        if (!first) *out++ = ' ';
        first = false;
        return Put(out, value);
    }
    char* room(size_t n) {
        if (m_used + n > kBlock) flush();
        return m_buffer.get() + m_used;
    }
    bool flush();
    void writeThroughStream(double value);
    void writeThroughStream(int value);

    std::ostream& m_out;
    Format m_format;
    bool m_plain;
    size_t m_used;
    std::unique_ptr<char[]> m_buffer;
};

// Writes `count` lines, line i by line(numbers, i), through one
// KaMDNumberOut, looking at the stream every 256 lines and handing the
// rest over at the end; false when it failed on the way (the rest is then
// not written).
template <class Line>
bool KaMDWriteLines(std::ostream& out, int count, Line line) {
    KaMDNumberOut numbers(out);
    for (int i = 0; i < count; ++i) {
        line(numbers, i);
        if ((i + 1) % 256 == 0 && numbers.failedSoFar()) return false;
    }
    return !numbers.fail();
}
