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
#include <cstring>
#include <memory>
#include <ostream>

// Writes a finite float as std::to_chars writes it in the general format
// at nine significant digits (the "%.9g" of printf) and answers the end;
// at most 16 bytes, though up to 32 bytes from `out` may be scribbled on.
// Most floats are done in double arithmetic, whose
// error is far below what could change the last digit; a float whose last
// digit that error could decide goes through std::to_chars.
char* KaMDFormatFloat(char* out, float value);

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
            m_used += KaMDFormatFloat(p, value) - p;
        } else {
            writeThroughStream(d);
        }
        return *this;
    }
    KaMDNumberOut& operator<<(int value) {
        if (m_plain) {
            char* p = room(16);
            m_used += std::to_chars(p, p + 16, value).ptr - p;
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
