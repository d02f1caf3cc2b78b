// toolkit/text/KtNumberScan.h
//
// Reads the numbers of a text file form fast. Value rows and vertices are
// the bulk of the motion and model files, and the stream's own ">>" walks
// the locale machinery for every character; this reader takes the
// characters straight from the stream buffer and converts them in one step.
//
// The contract, for every read here: as ">>" into a double or an int, it
// skips white space (line ends included) and takes the same longest text as
// the number; it gives the same value (0 when no number is there, the
// largest value of the type of its sign for an overflow, a too small double
// keeps its tiny or zero value) and the same failbit and eofbit; a stream
// that is not good on entry gets the failbit and its value is left alone; a
// tie is flushed before the first character is looked at. The bytes may
// lie in one buffer or arrive a character at a time: the result is the
// same.
//
// The one difference between the file forms is explicit, as `Texts`:
// - kAsExtraction: exactly ">>". A stream with another locale or number
//   flags of its own (no skipws, a base other than decimal) is read through
//   ">>" itself, so the result is always the stream's.
// - kWithNonFinite: the form's own syntax, which is the classic one whatever
//   the stream's locale and flags, and where a double may also be one of
//   the words the writers print for values that are not finite: "inf" or
//   "nan" after an optional sign, in either case. Exactly those three
//   letters are taken ("infinity" leaves "inity"); a word that breaks off
//   fails with 0, its letters taken up to the one that differs.
//
// Nothing is reported: what a failure means is the caller's to say, as are
// its acceptance rules (a count that must not be negative, an id that must
// match). Callers test fail() after the reads they group.
#pragma once

#include <istream>
#include <vector>

class KtNumberScan {
public:
    enum Texts { kAsExtraction, kWithNonFinite };

    explicit KtNumberScan(std::istream& in, Texts texts = kAsExtraction);

    // As in >> value.
    KtNumberScan& operator>>(double& value);
    KtNumberScan& operator>>(int& value);

    // Three doubles into a float point, stored only when all three were read.
    bool readPoint(float out[3]);
    // One double stored as a float when it was read.
    bool readFloat(float& out);

    // in.ignore(width, '\n') without its per-call overhead: takes up to
    // `width` characters, through the first line end among them.
    void skipRestOfLine(int width);

    // A line of 1-based indices in one step, the bulk of the index lists of
    // the model files. When the text from here through the next line feed
    // lies in the buffer and holds only numbers from 1 to 999999999 of at
    // most nine digits separated by blanks (' ', '\t', '\r', '\v', '\f'),
    // blanks before the first and after the last allowed, appends those
    // numbers to `out` (as ">>" would give them one by one) and takes the
    // line with its line feed: true.
    // Otherwise, and for a stream that ">>" would not read in one step (not
    // good, tied, or read through ">>" itself, see kAsExtraction), takes
    // nothing and leaves `out` as it was: false, and the line is to be read
    // number by number.
    bool readIndexLine(std::vector<int>& out);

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
    KtNumberScan& extract(T& value, bool (*convert)(const char*, const char*, T&));
    // What extract does when quick cannot, kept out of line: the common
    // call then needs no registers saved and no frame of its own.
    template <class Syntax, class T>
    KtNumberScan& extractSlowly(T& value, bool (*convert)(const char*, const char*, T&));
    // The same for a double of the form with non-finite words.
    KtNumberScan& readNumberOrWordSlowly(double& value);

    std::istream& m_in;
    // The stream's state, reached once instead of through its virtual
    // base for every number.
    std::ios& m_state;
    std::streambuf* m_buf;
    Texts m_texts;
    // The buffer may be scanned directly: the stream reads numbers as the
    // classic locale does, or the form's syntax holds whatever it says.
    bool m_direct;
};
