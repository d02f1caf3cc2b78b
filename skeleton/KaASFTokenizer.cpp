#include "skeleton/KaASFTokenizer.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStreamGetArea.h"

namespace {

const int kEof = std::char_traits<char>::eof();

// Scanning the stream buffer in place lets a word or a run of blanks be
// found with one look at each character and taken in one step.
using GetArea = KtStreamGetArea;

// What each byte is to the tokenizer. The byte 1 is the tokenizer's own
// end-of-section mark and the byte 0 ends the text of a token: in a text
// both are blanks, so that no word passes for the end of a section or loses
// what follows a zero byte.
enum : uint8_t {
    kBlank = 1,          // between tokens: ' ', '(', ')', tab, CR, ',', 1, 0
    kEndsWord = 2,       // ends a plain word
    kEndsUnitWord = 4,   // ends a plain word in units mode
    kStartsOther = 8,    // starts no plain word: a line end, a comment, a quote, '<', '>'
    kMayStartOther = 16  // starts no plain word in some places: ':', and '/' and '*' in units mode
};

struct ByteClasses {
    uint8_t of[256] = {};
    ByteClasses() {
        for (unsigned char c : {' ', '(', ')', '\t', '\r', ',', '\x01', '\0'}) of[c] |= kBlank;
        // White space as the classic locale has it, and the separators.
        for (unsigned char c :
             {' ', '\t', '\n', '\v', '\f', '\r', '(', ')', ',', '<', '>', '#', '\x01', '\0'})
            of[c] |= kEndsWord | kEndsUnitWord;
        for (unsigned char c : {'\n', '#', '"', '<', '>'}) of[c] |= kStartsOther;
        for (unsigned char c : {':', '/', '*'}) of[c] |= kMayStartOther;
        of[static_cast<unsigned char>('/')] |= kEndsUnitWord;
        of[static_cast<unsigned char>('*')] |= kEndsUnitWord;
    }
};

const ByteClasses kBytes;

bool IsBlank(int c) { return c != kEof && (kBytes.of[c] & kBlank); }

// The end of a run of spaces at `r`, eight bytes a step: a line's
// indentation mostly.
inline const char* SkipSpaces(const char* r, const char* e) {
    while (e - r >= 8) {
        uint64_t x;
        std::memcpy(&x, r, 8);
        x ^= 0x2020202020202020ULL;
        // The lowest byte that is no space is the first in the text.
        if (x) return r + (__builtin_ctzll(x) >> 3);
        r += 8;
    }
    return r;
}

// The first byte at or after `w` and before `stop` that is of class
// `ends`, else `stop`; four bytes a step while four remain.
inline const char* FindWordEnd(const char* w, const char* stop, uint8_t ends) {
    for (; stop - w >= 4; w += 4) {
        if (kBytes.of[static_cast<unsigned char>(w[0])] & ends) return w;
        if (kBytes.of[static_cast<unsigned char>(w[1])] & ends) return w + 1;
        if (kBytes.of[static_cast<unsigned char>(w[2])] & ends) return w + 2;
        if (kBytes.of[static_cast<unsigned char>(w[3])] & ends) return w + 3;
    }
    while (w < stop && !(kBytes.of[static_cast<unsigned char>(*w)] & ends)) ++w;
    return w;
}

}  // namespace

KaASFTokenizer::KaASFTokenizer(std::istream& in) : stream(&in) {}

int KaASFTokenizer::peekChar() {
    std::streambuf* sb = stream->rdbuf();
    if (!sb) {
        stream->setstate(std::ios_base::eofbit);
        return kEof;
    }
    char* p = GetArea::current(sb);
    if (p < GetArea::end(sb)) return static_cast<unsigned char>(*p);
    int c = sb->sgetc();
    if (c == kEof) stream->setstate(std::ios_base::eofbit);
    return c;
}

int KaASFTokenizer::takeChar() {
    std::streambuf* sb = stream->rdbuf();
    if (!sb) {
        stream->setstate(std::ios_base::eofbit);
        return kEof;
    }
    char* p = GetArea::current(sb);
    if (p < GetArea::end(sb)) {
        GetArea::advance(sb, 1);
        return static_cast<unsigned char>(*p);
    }
    int c = sb->sbumpc();
    if (c == kEof) stream->setstate(std::ios_base::eofbit);
    return c;
}

void KaASFTokenizer::skipComment() {
    std::streambuf* sb = stream->rdbuf();
    for (;;) {
        char* p = sb ? GetArea::current(sb) : nullptr;
        char* e = sb ? GetArea::end(sb) : nullptr;
        if (p < e) {
            const void* lineEnd = std::memchr(p, '\n', static_cast<size_t>(e - p));
            if (lineEnd) {
                GetArea::advance(sb, static_cast<const char*>(lineEnd) - p + 1);
                return;
            }
            GetArea::advance(sb, e - p);
            continue;
        }
        int c = takeChar();
        if (c == kEof || c == '\n') return;
    }
}

bool KaASFTokenizer::skipBlanks(bool stopAtLineEnd) {
    bool passedLineEnd = false;
    std::streambuf* sb = stream->rdbuf();
    for (;;) {
        char* p = sb ? GetArea::current(sb) : nullptr;
        char* e = sb ? GetArea::end(sb) : nullptr;
        int c;
        if (p < e) {
            char* q = p;
            while (q < e && (kBytes.of[static_cast<unsigned char>(*q)] & kBlank)) ++q;
            GetArea::advance(sb, q - p);
            if (q == e) continue;
            c = static_cast<unsigned char>(*q);
        } else {
            c = peekChar();
            if (c == kEof) return passedLineEnd;
            if (IsBlank(c)) {
                takeChar();
                continue;
            }
        }
        if (c == '#') {
            takeChar();
            skipComment();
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
        const uint8_t ends = unitsMode ? kEndsUnitWord : kEndsWord;
        std::streambuf* sb = stream->rdbuf();
        while (n < size - 1) {
            char* p = sb ? GetArea::current(sb) : nullptr;
            char* e = sb ? GetArea::end(sb) : nullptr;
            if (p < e) {
                char* stop = e - p > size - 1 - n ? p + (size - 1 - n) : e;
                char* q = p;
                while (q < stop && !(kBytes.of[static_cast<unsigned char>(*q)] & ends)) ++q;
                std::memcpy(buf + n, p, static_cast<size_t>(q - p));
                n += static_cast<int>(q - p);
                GetArea::advance(sb, q - p);
                if (q < stop) break;
                continue;
            }
            c = peekChar();
            if (c == kEof || (kBytes.of[c] & ends)) break;
            buf[n++] = static_cast<char>(takeChar());
        }
    }
    buf[n] = '\0';
}

// Inlined into the token readers, where `size` and `skipLineEnds` are
// constants.
inline bool KaASFTokenizer::findTokenInPlace(int size, bool skipLineEnds, KaASFTokenView& token) {
    std::streambuf* sb = stream->rdbuf();
    if (!sb || size < 2) return false;
    const char* const p = GetArea::current(sb);
    const char* const e = GetArea::end(sb);
    // Blanks and line ends up to the token's first character, looked at
    // before anything is taken.
    const char* r = p;
    int lines = 0;
    uint8_t cls = 0;
    for (;;) {
        while (r < e && ((cls = kBytes.of[static_cast<unsigned char>(*r)]) & kBlank)) ++r;
        if (r == e) return false;
        if (*r != '\n') break;
        ++lines;
        r = SkipSpaces(r + 1, e);
    }
    // A comment, a quoted text or an angle bracket: the general way.
    if (cls & kStartsOther) return false;
    if (lines) {
        GetArea::advance(sb, r - p);
        line += lines;
        const uint8_t wasAtLineStart = atLineStart;
        atLineStart = 1;
        // The end-of-line token a caller that skips it would only throw
        // away; the next token is read at once.
        if (!wasAtLineStart && !skipLineEnds) {
            token = {KaASFEndOfLine, 1};
            return true;
        }
    }
    const char c = *r;
    bool opensSection = false;
    if (cls & kMayStartOther) {
        if (atLineStart && c == ':') {
            // A keyword ends the open section first, and is read by the
            // next call.
            if (sectionOpen) {
                GetArea::advance(sb, r - GetArea::current(sb));
                sectionOpen = 0;
                token = {KaASFEndOfSection, 1};
                return true;
            }
            opensSection = true;
        } else if (unitsMode && (c == '/' || c == '*')) {
            return false;
        }
    }
    // The first character always belongs to the word.
    const uint8_t ends = unitsMode ? kEndsUnitWord : kEndsWord;
    const long limit = size - 1;
    const char* stop = e - r > limit ? r + limit : e;
    const char* w = FindWordEnd(r + 1, stop, ends);
    // A word that reaches the end of what the buffer holds may go on, and
    // the general way reads it whole.
    if (w == e && w - r < limit) return false;
    GetArea::advance(sb, w - GetArea::current(sb));
    atLineStart = 0;
    if (opensSection) sectionOpen = 1;
    token = {r, static_cast<int>(w - r)};
    return true;
}

inline bool KaASFTokenizer::readTokenInPlace(char* buf, int size, bool skipLineEnds) {
    KaASFTokenView token;
    if (!findTokenInPlace(size, skipLineEnds, token)) return false;
    std::memcpy(buf, token.text, static_cast<size_t>(token.length));
    buf[token.length] = '\0';
    return true;
}

void KaASFTokenizer::readToken(char* buf, int size) {
    buf[0] = '\0';
    if (readTokenInPlace(buf, size, false)) return;
    readTokenGenerally(buf, size);
}

[[gnu::noinline]] void KaASFTokenizer::readTokenGenerally(char* buf, int size) {
    if (skipBlanks(false)) {
        uint8_t wasAtLineStart = atLineStart;
        atLineStart = 1;
        if (!wasAtLineStart) {
            buf[0] = KaASFEndOfLine[0];
            buf[1] = '\0';
            return;
        }
    }
    int next = peekChar();
    if (atLineStart && next == ':') {
        if (sectionOpen) {
            sectionOpen = 0;
            buf[0] = KaASFEndOfSection[0];
            buf[1] = '\0';
            return;
        }
        sectionOpen = 1;
    }
    if (unitsMode && (next == '/' || next == '*')) {
        takeChar();
        buf[0] = static_cast<char>(next);
        buf[1] = '\0';
        return;
    }
    if (next == '"') {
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
            if (KaASFClosesQuote(buf, n)) break;
        }
        buf[n] = '\0';
        return;
    }
    readWord(buf, size);
    atLineStart = 0;
}

void KaASFTokenizer::readTokenSkipNewlines(char* buf, int size) {
    // The common token takes no call, and the general way is left as the
    // last step, so that the common one saves and restores little.
    if (readTokenInPlace(buf, size, true)) return;
    readTokensUpToOne(buf, size);
}

[[gnu::noinline]] void KaASFTokenizer::readTokensUpToOne(char* buf, int size) {
    do {
        readToken(buf, size);
    } while (KaIsEndOfLine(buf));
}

KaASFTokenView KaASFTokenizer::copiedView() { return {m_copy, static_cast<int>(std::strlen(m_copy))}; }

KaASFTokenView KaASFTokenizer::viewToken() {
    KaASFTokenView token;
    if (findTokenInPlace(KaASFTokenSize, false, token)) return token;
    m_copy[0] = '\0';
    readTokenGenerally(m_copy, KaASFTokenSize);
    return copiedView();
}

KaASFTokenView KaASFTokenizer::viewTokenSkipNewlines() {
    KaASFTokenView token;
    if (findTokenInPlace(KaASFTokenSize, true, token)) return token;
    readTokensUpToOne(m_copy, KaASFTokenSize);
    return copiedView();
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

bool KaIsEndOfLine(const char* token) { return token && token[0] == KaASFEndOfLine[0] && token[1] == '\0'; }

bool KaIsEndOfSection(const char* token) {
    return token && token[0] == KaASFEndOfSection[0] && token[1] == '\0';
}

// Every token is compared with a few words: a mismatch is mostly seen at the
// first character. Only the letters A to Z have another case, as in the
// classic locale the tool runs in.
bool KaTokenIs(const char* token, const char* word) {
    if (!token || !word) return false;
    for (;; ++token, ++word) {
        char a = *token, b = *word;
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
        if (a == '\0') return true;
    }
}

bool KaIsEndOfInput(const KaASFTokenizer& tok, const char* token) {
    return token && token[0] == '\0' && tok.atEnd();
}

bool KaIsEndOfLine(const KaASFTokenView& token) {
    return token.length == 1 && token.text[0] == KaASFEndOfLine[0];
}

bool KaIsEndOfSection(const KaASFTokenView& token) {
    return token.length == 1 && token.text[0] == KaASFEndOfSection[0];
}

bool KaTokenIs(const KaASFTokenView& token, const char* word) {
    if (!word) return false;
    int i = 0;
    for (; i < token.length; ++i) {
        char a = token.text[i], b = word[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        // A word's end differs from every byte of a view, which holds no
        // zero byte.
        if (a != b) return false;
    }
    return word[i] == '\0';
}

bool KaIsEndOfInput(const KaASFTokenizer& tok, const KaASFTokenView& token) {
    return token.length == 0 && tok.atEnd();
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
