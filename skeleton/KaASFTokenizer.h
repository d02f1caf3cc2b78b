// skeleton/KaASFTokenizer.h
//
// The lexical layer of ASF text, shared with the AMC reader: a tokenizer
// over an input stream that counts lines and knows the three token shapes
// of the form (plain words, double-quoted texts, the single characters '<'
// and '>', and in units mode '*' and '/'). Blanks, tabs, carriage returns,
// commas and parentheses separate words, and so do the byte 1, which marks
// the end of a section, and the byte 0 (dropped inside a quoted text); '#'
// starts a comment. Line ends
// come back as one end-of-line token, and a keyword (a word starting with
// ':' at the start of a line) is announced by one end-of-section token, so
// that each section reader stops before the next section's keyword.
//
// The tokenizer never fails: at the end of input every token is empty and
// the stream's end-of-file flag is set. Messages are the callers'; the
// tokenizer only puts "Line %d:  " in front of the newest one.
#pragma once

#include <cstdint>
#include <istream>

#include "toolkit/core/KtStr.h"

// The end-of-line token: one newline character.
inline constexpr char KaASFEndOfLine[] = "\n";
// The end-of-section token: the byte 1.
inline constexpr char KaASFEndOfSection[] = "\x01";

// The format versions as the :version reader gives them: always compare a
// parsed version with these floats, never with the doubles 1.1 or 2.1.
inline constexpr float KaASFFormat11 = 1.1f;
inline constexpr float KaASFFormat21 = 2.1f;
inline constexpr float KaASFFormat22 = 2.2f;

// Whether the `n` characters of a quoted text, its opening quote first,
// end with the quote that closes it: a double quote after the opening one
// that no backslash escapes. The writers keep a text open or closed by the
// same rule the tokenizer reads it with.
inline bool KaASFClosesQuote(const char* text, int n) {
    return n >= 2 && text[n - 1] == '"' && text[n - 2] != '\\';
}

// Token buffers of the readers: tokens of up to 1024 characters, and of up
// to 80 in :units sections.
inline constexpr int KaASFTokenSize = 1025;
inline constexpr int KaASFUnitTokenSize = 81;

// A token as a view: `length` bytes at `text`.
struct KaASFTokenView {
    const char* text;
    int length;
};

class KaASFTokenizer {
public:
    explicit KaASFTokenizer(std::istream& in);

    // Consumes blanks, comments and line ends; returns whether a line end
    // was passed. With stopAtLineEnd it returns right after the first one.
    bool skipBlanks(bool stopAtLineEnd);
    // One plain word, or one angle bracket.
    void readWord(char* buf, int size);
    // The next token of any kind, end-of-line and end-of-section included.
    void readToken(char* buf, int size);
    // readToken while the token is the end-of-line token.
    void readTokenSkipNewlines(char* buf, int size);
    // readToken and readTokenSkipNewlines into a KaASFTokenSize buffer, the
    // same token given as a view.
    KaASFTokenView viewToken();
    KaASFTokenView viewTokenSkipNewlines();
    // The rest of the current line, cut before a '#' comment. False, reading
    // nothing, when the line starts a keyword or the input has ended. With
    // countLine the line end is consumed and counted; otherwise it is left
    // for the next token to count.
    bool readRestOfLine(KtStr& line, bool countLine);
    // Puts "Line %d:  " with line + delta in front of the newest message of
    // the global status; nothing when quiet or when the status is empty.
    void addLineToMessage(int delta);
    // The end of input has been reached.
    bool atEnd() const { return stream->eof(); }

    std::istream* stream;
    int line = 1;
    uint8_t atLineStart = 1;
    uint8_t sectionOpen = 0;
    uint8_t unitsMode = 0;
    uint8_t quiet = 0;
    float version = KaASFFormat11;

private:
    // The next character without taking it, or EOF (which sets the
    // stream's end-of-file flag).
    int peekChar();
    int takeChar();
    // Takes the rest of a comment line, its line end included.
    void skipComment();
    // The common token that lies whole in the stream's buffer, taken and
    // pointed at: a plain word of at most size - 1 bytes (a keyword
    // included), a line end before one, or the end of a section before a
    // keyword. False when the token needs the general way; it then starts
    // where this one left off, which took only line ends and blanks that
    // the general way takes too. With skipLineEnds, as
    // readTokenSkipNewlines: a line end gives no token.
    bool findTokenInPlace(int size, bool skipLineEnds, KaASFTokenView& token);
    // findTokenInPlace with the token copied into `buf`.
    bool readTokenInPlace(char* buf, int size, bool skipLineEnds);
    // readToken after the common token was not found in place.
    void readTokenGenerally(char* buf, int size);
    // readToken until a token that is no line end.
    void readTokensUpToOne(char* buf, int size);
    // The views of tokens that take the general way point here.
    KaASFTokenView copiedView();

    char m_copy[KaASFTokenSize];
};

// Token tests: the two special tokens, and a word compared ignoring case.
bool KaIsEndOfLine(const char* token);
bool KaIsEndOfSection(const char* token);
bool KaTokenIs(const char* token, const char* word);
// The token read last was the empty one of the end of input.
bool KaIsEndOfInput(const KaASFTokenizer& tok, const char* token);
// The same tests of a view.
bool KaIsEndOfLine(const KaASFTokenView& token);
bool KaIsEndOfSection(const KaASFTokenView& token);
bool KaTokenIs(const KaASFTokenView& token, const char* word);
bool KaIsEndOfInput(const KaASFTokenizer& tok, const KaASFTokenView& token);

// Adds a printf-style error to the global status and puts the tokenizer's
// line in front of it: the common failure step of the section readers.
void KaAddLineError(KaASFTokenizer& tok, const char* format, ...) __attribute__((format(printf, 2, 3)));
