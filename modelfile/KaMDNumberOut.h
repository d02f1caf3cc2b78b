// modelfile/KaMDNumberOut.h
//
// Writes the bulk of the sectioned model file's sections (coordinates,
// weights, vectors, texture coordinates, indices) fast: floats with nine
// significant digits, the bytes KtWriteFloat gives, integers in decimal,
// all formatted into one buffer and handed to the stream in pieces rather
// than by a stream insertion per number. The stream's precision and
// notation are set for the writer's life and restored after it.
//
// Failure: as KtNumberWriter, the stream's state tells; fail() hands the
// buffer over first. Nothing here adds messages.
//
// Used only inside modelfile/.
#pragma once

#include <ostream>

#include "toolkit/text/KtNumberWriter.h"

class KaMDNumberOut {
public:
    explicit KaMDNumberOut(std::ostream& out);
    ~KaMDNumberOut();
    KaMDNumberOut(const KaMDNumberOut&) = delete;
    KaMDNumberOut& operator=(const KaMDNumberOut&) = delete;

    KaMDNumberOut& operator<<(float value) {
        m_writer << static_cast<double>(value);
        return *this;
    }
    KaMDNumberOut& operator<<(int value) {
        m_writer << value;
        return *this;
    }
    KaMDNumberOut& operator<<(const char* text) {
        m_writer << text;
        return *this;
    }
    KaMDNumberOut& operator<<(char c) {
        m_writer << c;
        return *this;
    }
    // Hands the buffer to the stream; true when the stream has failed.
    bool fail() { return m_writer.fail(); }

private:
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

    Format m_format;
    KtNumberWriter m_writer;
};

// Writes `count` lines, line i by line(numbers, i), through one
// KaMDNumberOut, looking at the stream every 256 lines and at the end;
// false when it failed on the way (the rest is then not written).
template <class Line>
bool KaMDWriteLines(std::ostream& out, int count, Line line) {
    KaMDNumberOut numbers(out);
    for (int i = 0; i < count; ++i) {
        line(numbers, i);
        if ((i + 1) % 256 == 0 && numbers.fail()) return false;
    }
    return !numbers.fail();
}
