// toolkit/text/KtTaggedText.h
//
// Reader of tagged text: the entries of mapping, model and scaling files and
// of system-variable headers. An entry is either one line "tag : value" (a
// value ending in '\' continues on the next line) or "tag {" followed by a
// block body up to the matching "}" line; nested blocks stay in the value as
// text, braces included, for a later parse. Blank lines and lines starting
// with '#' between entries are skipped.
//
// A block body is taken from the stream buffer in place and collected once.
// When the body stands in the buffer as its value (no blanks before its
// lines, no comment lines, nothing else dropped: what the text of a block
// read before holds for its nested blocks) it can be handed over where it
// lies, as a KtTaggedValue, so that reading a block and then each of its
// nested blocks copies nothing per level. While a block's body is read,
// where each of its nested blocks starts and ends is noted with the value;
// reading a nested block from the value's text then takes that end instead
// of walking the nested text again, so a text is walked about once however
// deep its blocks lie.
//
// A syntax error adds exactly one error to KtGlobalStatus and returns 0; the
// stream is left after the line where the error was found. End of input
// before an entry is not an error: the result is 1 with tag and value left
// untouched, so callers pass null strings and test the tag (or the stream's
// end-of-input state).
#pragma once

#include <cstddef>
#include <istream>
#include <memory>

#include "toolkit/core/KtStr.h"

// Where the nested blocks of a value's text lie; kept with the value and
// asked only by the reader of entries.
class KtTaggedBlockSpans;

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

    // Takes the characters from the next one on that are neither a
    // carriage return, '{' nor '\' and lie in the buffer now, up to a line
    // feed; past one only when `acrossLines`, the line after it lies in the buffer and
    // starts with none of blank, tab, '#' and '}' (so a line start would
    // take it as it stands). Sets `count` (possibly 0) and returns where
    // they start.
    const char* takeOrdinary(std::size_t& count, bool acrossLines);

    // Takes characters up to and including the next line feed: returns
    // '\n', or EOF when the input ends first.
    int skipLine();

    // The characters not yet taken that lie in the buffer now, up to
    // `end`; null (and `end` null) when none do.
    const char* untaken(const char*& end) const {
        end = m_end;
        return m_pos;
    }
    // Takes the characters up to `to`, which lies in what untaken() gave.
    void takeUpTo(const char* to) { m_pos = to; }

    // Where the character the last get() gave lies in the buffer; null
    // when it came from a buffer without a get area (or none was taken).
    const char* taken() const { return m_pos > m_base ? m_pos - 1 : nullptr; }
    // Called just before the reader leaves the part of the buffer it
    // reads, while that part still holds its characters.
    void onLeavingArea(void (*hook)(void* context), void* context) {
        m_hook = hook;
        m_hookContext = context;
    }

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
    void (*m_hook)(void*) = nullptr;
    void* m_hookContext = nullptr;
    bool m_atEnd;
    // Whether the last character taken was a line feed, or none was.
    bool m_atLineStart = true;
};

// One entry's value where it lies: for a block read in place, a range of
// the stream buffer, valid while the text of that buffer lives and the
// stream is not read again (a KtISStream's text, for one); for a block that
// had to be collected, the block it was collected into, shared by the
// value's copies; for a value entry, a string of its own. Either way the
// text stops at its first zero byte, as the string's C text does.
class KtTaggedValue {
public:
    const char* begin() const { return m_begin; }
    const char* end() const { return m_end; }
    // The value as a string; a copy when it lies in place.
    KtStr str() const;

private:
    friend class KtTaggedValueAccess;
    const char* m_begin = "";
    const char* m_end = m_begin;
    std::shared_ptr<const char> m_block;
    std::shared_ptr<const KtTaggedBlockSpans> m_spans;
    KtStr m_held;
};

// The buffer of a KtTaggedValueStream: the value's text as its get area,
// which therefore holds no zero byte.
class KtTaggedValueBuffer : public std::streambuf {
public:
    explicit KtTaggedValueBuffer(const KtTaggedValue& value);

private:
    friend class KtTaggedValueAccess;
    std::shared_ptr<const KtTaggedBlockSpans> m_spans;
};

// A stream over a value's text, read in place.
class KtTaggedValueStream : private KtTaggedValueBuffer, public std::istream {
public:
    explicit KtTaggedValueStream(const KtTaggedValue& value);
};

// Reads one entry. Returns 1 when an entry was read (`tag` and `value` set;
// *isSimple, when given, 1 for a one-line entry and 0 for a block) or when
// the input ended first (nothing set); 0 after a syntax error.
int KtReadTaggedEntry(std::istream& in, KtStr& tag, KtStr& value, bool* isSimple = nullptr);
// The same, with a block's value handed over in place when it stands in
// the stream buffer as it is. A block that had to be collected is handed
// over in the block it was collected into; a value entry is held as a
// string.
int KtReadTaggedEntry(std::istream& in, KtStr& tag, KtTaggedValue& value, bool* isSimple = nullptr);
