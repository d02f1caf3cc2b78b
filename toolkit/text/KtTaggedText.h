// toolkit/text/KtTaggedText.h
//
// Reader of tagged text: the entries of mapping, model and scaling files and
// of system-variable headers. An entry is either one line "tag : value" (a
// value ending in '\' continues on the next line) or "tag {" followed by a
// block body up to the matching "}" line; nested blocks stay in the value as
// text, braces included, for a later parse. Blank lines and lines starting
// with '#' between entries are skipped.
//
// A block body is taken from the stream buffer in place and collected once:
// reading a block and then each of its nested blocks costs time and memory
// in proportion to the text, whatever the nesting.
//
// A syntax error adds exactly one error to KtGlobalStatus and returns 0; the
// stream is left after the line where the error was found. End of input
// before an entry is not an error: the result is 1 with tag and value left
// untouched, so callers pass null strings and test the tag (or the stream's
// end-of-input state).
#pragma once

#include <cstddef>
#include <istream>

#include "toolkit/core/KtStr.h"

// Delivers the characters of a stream one at a time, or as runs of
// ordinary text, straight from the stream buffer's get area; a buffer
// without one is read a character at a time. On destruction the stream is
// left just after the last character taken. Meeting the end of input sets
// the stream's eofbit (and its failbit when nothing was taken since the
// last line feed), as reading lines would.
class KtTaggedLineReader {
public:
    explicit KtTaggedLineReader(std::istream& in);
    ~KtTaggedLineReader();
    KtTaggedLineReader(const KtTaggedLineReader&) = delete;
    KtTaggedLineReader& operator=(const KtTaggedLineReader&) = delete;

    // The next character as an unsigned char value, or EOF at end of input.
    int get() {
        if (m_pos < m_end) return static_cast<unsigned char>(*m_pos++);
        return refill();
    }

    // Takes the characters from the next one on that are neither a line
    // feed, a carriage return, '{' nor '\' and lie in the buffer now; sets
    // `count` (possibly 0) and returns where they start.
    const char* takeOrdinary(std::size_t& count);

    // Takes characters up to and including the next line feed: returns
    // '\n', or EOF when the input ends first.
    int skipLine();

private:
    // Hands the characters taken so far back to the stream buffer and
    // reaches its next ones; the next character, taken, or EOF.
    int refill();
    void commit();
    const char* nextOf(char c, const char*& cached);

    std::istream& m_stream;
    std::streambuf* m_buf;
    // The part of the get area being read, and where its untaken part
    // starts; m_base is the buffer's own position.
    const char* m_base = nullptr;
    const char* m_pos = nullptr;
    const char* m_end = nullptr;
    // The next carriage return, '{' and '\' at or after m_pos in the get
    // area; null when not looked for since the area was reached.
    const char* m_nextReturn = nullptr;
    const char* m_nextBrace = nullptr;
    const char* m_nextEscape = nullptr;
    // How far ahead the next search for one of them may look.
    std::size_t m_lookAhead = 256;
    bool m_atEnd;
    // Whether the last character taken was a line feed, or none was.
    bool m_atLineStart = true;
};

// Reads one entry. Returns 1 when an entry was read (`tag` and `value` set;
// *isSimple, when given, 1 for a one-line entry and 0 for a block) or when
// the input ended first (nothing set); 0 after a syntax error.
int KtReadTaggedEntry(std::istream& in, KtStr& tag, KtStr& value, bool* isSimple = nullptr);
