#include "skeleton/KaASFTokenizer.h"

#include <strings.h>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/core/KtStatus.h"

namespace {

const int kEof = std::char_traits<char>::eof();

// The byte 1 is the tokenizer's own end-of-section mark and the byte 0 ends
// the text of a token: in a text both are blanks, so that no word passes for
// the end of a section or loses what follows a zero byte.
bool IsBlank(int c) {
    return c == ' ' || c == '(' || c == ')' || c == '\t' || c == '\r' || c == ',' || c == 1 || c == 0;
}

bool EndsWord(int c, bool unitsMode) {
    if (std::isspace(c) || c == '(' || c == ')' || c == ',' || c == '<' || c == '>' || c == '#' || c == 1 ||
        c == 0)
        return true;
    return unitsMode && (c == '/' || c == '*');
}

}  // namespace

KaASFTokenizer::KaASFTokenizer(std::istream& in) : stream(&in) {}

// The stream buffer is read directly: one virtual call per character
// instead of a sentry per character keeps long texts (AMC data) fast.
int KaASFTokenizer::peekChar() {
    std::streambuf* sb = stream->rdbuf();
    int c = sb ? sb->sgetc() : kEof;
    if (c == kEof) stream->setstate(std::ios_base::eofbit);
    return c;
}

int KaASFTokenizer::takeChar() {
    std::streambuf* sb = stream->rdbuf();
    int c = sb ? sb->sbumpc() : kEof;
    if (c == kEof) stream->setstate(std::ios_base::eofbit);
    return c;
}

bool KaASFTokenizer::skipBlanks(bool stopAtLineEnd) {
    bool passedLineEnd = false;
    for (;;) {
        int c = peekChar();
        if (c == kEof) return passedLineEnd;
        if (IsBlank(c)) {
            takeChar();
            continue;
        }
        if (c == '#') {
            while ((c = takeChar()) != kEof && c != '\n') {}
        } else if (c == '\n') {
            takeChar();
        } else {
            return passedLineEnd;
        }
        ++line;
        passedLineEnd = true;
        if (stopAtLineEnd) return true;
    }
}

void KaASFTokenizer::readWord(char* buf, int size) {
    int n = 0;
    int c = peekChar();
    if (c == '<' || c == '>') {
        takeChar();
        buf[n++] = static_cast<char>(c);
    } else if (c != kEof && size > 1) {
        // The first character always belongs to the word: skipBlanks left it
        // here, and a word that took nothing would leave the reader stuck
        // before a form feed or vertical tab.
        buf[n++] = static_cast<char>(takeChar());
        while (n < size - 1) {
            c = peekChar();
            if (c == kEof || EndsWord(c, unitsMode != 0)) break;
            buf[n++] = static_cast<char>(takeChar());
        }
    }
    buf[n] = '\0';
}

void KaASFTokenizer::readToken(char* buf, int size) {
    buf[0] = '\0';
    if (skipBlanks(false)) {
        uint8_t wasAtLineStart = atLineStart;
        atLineStart = 1;
        if (!wasAtLineStart) {
            std::strcpy(buf, KaASFEndOfLine);
            return;
        }
    }
    if (atLineStart && peekChar() == ':') {
        if (sectionOpen) {
            sectionOpen = 0;
            std::strcpy(buf, KaASFEndOfSection);
            return;
        }
        sectionOpen = 1;
    }
    if (unitsMode) {
        int c = peekChar();
        if (c == '/' || c == '*') {
            takeChar();
            buf[0] = static_cast<char>(c);
            buf[1] = '\0';
            return;
        }
    }
    if (peekChar() == '"') {
        int n = 0;
        buf[n++] = static_cast<char>(takeChar());
        while (n < size - 1) {
            int c = peekChar();
            // A line end stays for the next token to count.
            if (c == kEof || c == '\n') break;
            takeChar();
            // The byte 255 ends a quoted text as the end of input does.
            if (c == 255) break;
            if (c == 0) continue;
            buf[n++] = static_cast<char>(c);
            if (c == '"' && buf[n - 2] != '\\') break;
        }
        buf[n] = '\0';
        return;
    }
    readWord(buf, size);
    atLineStart = 0;
}

void KaASFTokenizer::readTokenSkipNewlines(char* buf, int size) {
    do {
        readToken(buf, size);
    } while (KaIsEndOfLine(buf));
}

bool KaASFTokenizer::readRestOfLine(KtStr& text, bool countLine) {
    int c = peekChar();
    if (c == ':' || c == kEof) return false;
    std::string rest;
    // A zero byte would end the line's text early: it is dropped, as in a
    // quoted token.
    while ((c = peekChar()) != kEof && c != '\n') {
        takeChar();
        if (c != 0) rest.push_back(static_cast<char>(c));
    }
    if (c == '\n' && countLine) {
        takeChar();
        ++line;
    }
    if (!rest.empty() && rest.back() == '\r') rest.pop_back();
    std::string::size_type hash = rest.find('#');
    if (hash != std::string::npos) {
        rest.erase(hash);
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
    }
    text = KtStr(rest.c_str(), static_cast<int>(rest.size()));
    return true;
}

void KaASFTokenizer::addLineToMessage(int delta) {
    if (quiet) return;
    KtMessage* newest = KtGlobalStatus.newest();
    if (!newest) return;
    KtStr text;
    text.sprintf("Line %d:  ", line + delta);
    text += newest->text();
    // A message's text is fixed once made: rebuild the newest message with
    // the prefix over a copy of the older ones.
    KtMessage* older = newest->older() ? new KtMessage(*newest->older()) : nullptr;
    KtMessage replacement(newest->isWarning(), text, older);
    *newest = replacement;
}

bool KaIsEndOfLine(const char* token) { return token && std::strcmp(token, KaASFEndOfLine) == 0; }

bool KaIsEndOfSection(const char* token) { return token && std::strcmp(token, KaASFEndOfSection) == 0; }

bool KaTokenIs(const char* token, const char* word) { return token && word && strcasecmp(token, word) == 0; }

bool KaIsEndOfInput(const KaASFTokenizer& tok, const char* token) {
    return token && token[0] == '\0' && tok.atEnd();
}

void KaAddLineError(KaASFTokenizer& tok, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    KtAddError(KtStr(text));
    tok.addLineToMessage(0);
}
