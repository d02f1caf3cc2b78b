// toolkit/text/KtTaggedText.h
//
// Reader of tagged text: the entries of mapping, model and scaling files and
// of system-variable headers. An entry is either one line "tag : value" (a
// value ending in '\' continues on the next line) or "tag {" followed by a
// block body up to the matching "}" line; nested blocks stay in the value as
// text, braces included, for a later parse. Blank lines and lines starting
// with '#' between entries are skipped.
//
// A syntax error adds exactly one error to KtGlobalStatus and returns 0; the
// stream is left after the line where the error was found. End of input
// before an entry is not an error: the result is 1 with tag and value left
// untouched, so callers pass null strings and test the tag (or the stream's
// end-of-input state).
#pragma once

#include <istream>

#include "toolkit/core/KtStr.h"

// Delivers the characters of a stream line by line, in pieces of at most 79
// characters. A complete line ends with a line feed; an overlong line comes
// in pieces without one, and so does a last line without a line feed.
class KtTaggedLineReader {
public:
    static const int kLineBufferSize = 80;

    explicit KtTaggedLineReader(std::istream& in);

    // The next character as an unsigned char value, or EOF at end of input.
    int get();

private:
    bool fill();

    std::istream& stream;
    char line[kLineBufferSize + 1];
    int length;
    int pos;
    bool atEnd;
};

// Reads one entry. Returns 1 when an entry was read (`tag` and `value` set;
// *isSimple, when given, 1 for a one-line entry and 0 for a block) or when
// the input ended first (nothing set); 0 after a syntax error.
int KtReadTaggedEntry(std::istream& in, KtStr& tag, KtStr& value, bool* isSimple = nullptr);
