// model/KaNumberReader.h
//
// Reads the numbers of the model's text records as the stream's own ">>"
// reads them, without a stream extraction per number. Vertices are the bulk
// of a model file, and ">>" walks the locale machinery for each character;
// this reader takes the characters straight from the stream buffer and
// converts them in one step. It accepts, rejects and rounds exactly as ">>"
// into a double or an int does: white space skipped first, the same longest
// text taken as the number, the same value (0 when no number is there, the
// largest value of the type for an overflow), the same failbit and eofbit,
// and a stream that is not good left untouched apart from its failbit.
//
// A stream with another locale or with number flags of its own (no skipws,
// a base other than decimal) is read through ">>" itself, so the result is
// always the stream's. Nothing here adds messages; callers test fail().
#pragma once

#include <istream>

class KaNumberReader {
public:
    explicit KaNumberReader(std::istream& in);

    // As in >> value.
    KaNumberReader& operator>>(double& value);
    KaNumberReader& operator>>(int& value);

    // Three numbers into a float point, stored only when all three were read.
    bool readPoint(float out[3]);
    // One number stored as a float when it was read.
    bool readFloat(float& out);

    bool fail() const { return m_in.fail(); }
    std::istream& stream() { return m_in; }

private:
    // Skips white space as the stream's sentry does; false (with the
    // stream's state set as the sentry sets it) when no number can start.
    bool startNumber();
    // The common case in one step: a good stream without a tie and a
    // number that lies whole in the buffer; false changes nothing.
    template <class T>
    bool quick(T& value);
    // One number as ">>" reads it, in the given syntax and conversion.
    template <class Syntax, class T>
    KaNumberReader& extract(T& value, bool (*convert)(const char*, const char*, T&));

    std::istream& m_in;
    // The stream's state, reached once instead of through its virtual
    // base for every number.
    std::ios& m_state;
    std::streambuf* m_buf;
    // The stream reads numbers as the classic locale does, so the buffer
    // may be scanned directly.
    bool m_direct;
};
