#include "toolkit/text/KtTaggedText.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/core/KtStatus.h"
#include "toolkit/text/KtValueParse.h"

namespace {

const char kTrailingBraceFormat[] = "Invalid characters trailing '{' for '%s'.";
const char kTrailingCharFormat[] = "Invalid character ('%c') trailing '%c' for '%s'.";
const char kEndOfFilePrefix[] = "Hit end of file without reading '}' for tag ";
const char kNoSeparatorPrefix[] = "No ':' or '{' following tag '";
const char kNoSeparatorSuffix[] = "'.";
const char kNoMemory[] = "Insufficient memory.";

}  // namespace

// ------------------------------------------------------- KtTaggedLineReader

namespace {

// The get area of any stream buffer, reached through a derived class (the
// only way to name the protected members of another buffer).
struct GetArea : std::streambuf {
    static char* current(std::streambuf* b) { return (b->*&GetArea::gptr)(); }
    static char* end(std::streambuf* b) { return (b->*&GetArea::egptr)(); }
    static void advance(std::streambuf* b, int n) { (b->*&GetArea::gbump)(n); }
};

const char* Earlier(const char* a, const char* b) { return a < b ? a : b; }

}  // namespace

KtTaggedLineReader::KtTaggedLineReader(std::istream& in)
    : m_stream(in), m_buf(in.rdbuf()), m_atEnd(!in.good() || !in.rdbuf()) {
    // As a line read would: what was written to a tied stream shows first.
    if (!m_atEnd && in.tie()) in.tie()->flush();
}

KtTaggedLineReader::~KtTaggedLineReader() { commit(); }

void KtTaggedLineReader::commit() {
    if (m_pos == m_base) return;
    m_atLineStart = m_pos[-1] == '\n';
    // gbump takes an int; a get area may hold more.
    for (std::ptrdiff_t left = m_pos - m_base; left > 0;) {
        const int step = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        GetArea::advance(m_buf, step);
        left -= step;
    }
    m_base = m_pos;
}

int KtTaggedLineReader::refill() {
    if (m_atEnd) return EOF;
    commit();
    m_base = m_pos = m_end = nullptr;
    m_nextReturn = m_nextBrace = m_nextEscape = nullptr;
    const int c = m_buf->sgetc();
    if (c == std::char_traits<char>::eof()) {
        m_atEnd = true;
        m_stream.setstate(m_atLineStart ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
        return EOF;
    }
    const char* first = GetArea::current(m_buf);
    const char* last = GetArea::end(m_buf);
    if (first < last) {
        m_base = first;
        m_pos = first + 1;
        m_end = last;
        return static_cast<unsigned char>(*first);
    }
    // A buffer without a get area gives one character at a time.
    m_buf->sbumpc();
    m_atLineStart = c == '\n';
    return c;
}

const char* KtTaggedLineReader::nextOf(char c, const char*& cached) {
    // Each search starts where the last one's hit was passed, so the
    // searches of one area cover it once in all. A block ends long before
    // the area does (the text of one of many sections), so the search looks
    // ahead no farther than about what was read: a miss marks where it
    // stopped and doubles the reach.
    if (!cached || cached < m_pos) {
        std::size_t reach = static_cast<std::size_t>(m_end - m_pos);
        if (reach > m_lookAhead) reach = m_lookAhead;
        const void* hit = std::memchr(m_pos, c, reach);
        if (hit) {
            cached = static_cast<const char*>(hit);
        } else {
            cached = m_pos + reach;
            m_lookAhead *= 2;
        }
    }
    return cached;
}

const char* KtTaggedLineReader::takeOrdinary(std::size_t& count) {
    const char* start = m_pos;
    count = 0;
    if (m_pos >= m_end) return start;
    const void* feed = std::memchr(m_pos, '\n', static_cast<std::size_t>(m_end - m_pos));
    const char* stop = feed ? static_cast<const char*>(feed) : m_end;
    stop = Earlier(stop, nextOf('\r', m_nextReturn));
    stop = Earlier(stop, nextOf('{', m_nextBrace));
    stop = Earlier(stop, nextOf('\\', m_nextEscape));
    count = static_cast<std::size_t>(stop - start);
    m_pos = stop;
    return start;
}

int KtTaggedLineReader::skipLine() {
    for (;;) {
        if (m_pos < m_end) {
            const void* feed = std::memchr(m_pos, '\n', static_cast<std::size_t>(m_end - m_pos));
            if (feed) {
                m_pos = static_cast<const char*>(feed) + 1;
                return '\n';
            }
            m_pos = m_end;
        }
        const int c = refill();
        if (c == '\n' || c == EOF) return c;
    }
}

// --------------------------------------------------------------- the reader

namespace {

bool isBlank(int c) { return c == ' ' || c == '\t'; }

bool isLineEnd(int c) { return c == '\n' || c == '\r' || c == EOF; }

KtStr trimmed(KtStr text) {
    text.trimLeft();
    text.trimRight();
    return text;
}

// The collected body: one block that grows geometrically, given to the
// value in one copy at the end. After a failed growth it keeps what it held
// and takes nothing more.
class BodyText {
public:
    BodyText() = default;
    ~BodyText() { std::free(m_text); }
    BodyText(const BodyText&) = delete;
    BodyText& operator=(const BodyText&) = delete;

    void put(char c) {
        if (m_length == m_capacity && !grow(1)) return;
        m_text[m_length++] = c;
    }
    void append(const char* text, std::size_t count) {
        if (count == 0 || (m_capacity - m_length < count && !grow(count))) return;
        std::memcpy(m_text + m_length, text, count);
        m_length += count;
    }
    bool failed() const { return m_failed; }
    const char* text() const { return m_text ? m_text : ""; }
    std::size_t length() const { return m_length; }

private:
    bool grow(std::size_t more) {
        if (m_failed) return false;
        std::size_t capacity = m_capacity < 256 ? 256 : m_capacity * 2;
        if (capacity < m_length + more) capacity = m_length + more;
        void* grown = std::realloc(m_text, capacity);
        if (!grown) {
            m_failed = true;
            return false;
        }
        m_text = static_cast<char*>(grown);
        m_capacity = capacity;
        return true;
    }

    char* m_text = nullptr;
    std::size_t m_length = 0;
    std::size_t m_capacity = 0;
    bool m_failed = false;
};

class BlockBodyReader {
public:
    BlockBodyReader(std::istream& in, const KtStr& tag) : reader(in), tag(tag) {}

    int read(KtStr& value);

private:
    void collect(char c) { body.put(c); }
    // Collects `c` and the ordinary characters after it in one run.
    void collectRun(int c) {
        body.put(static_cast<char>(c));
        std::size_t count = 0;
        const char* run = reader.takeOrdinary(count);
        body.append(run, count);
    }

    // Collects up to a carriage return, line feed or end of input, which is
    // returned. A '\' before a line break carries on into the next line.
    int collectRestOfLine(int c);
    // After a collected '\': collects what it escapes and returns the next
    // character to look at.
    int collectEscape();
    int fail(const KtStr& message);

    KtTaggedLineReader reader;
    const KtStr& tag;
    BodyText body;
};

int BlockBodyReader::collectRestOfLine(int c) {
    while (c != '\n' && c != '\r' && c != EOF) {
        if (c == '\\') {
            collect('\\');
            c = reader.get();
            if (c == '\n') {
                collect('\n');
                c = reader.get();
            } else if (c == '\r') {
                collect('\r');
                c = reader.get();
                if (c != '\n') continue;
                return c;
            }
            continue;
        }
        // A '{' ends the run but is ordinary here.
        collectRun(c);
        c = reader.get();
    }
    return c;
}

int BlockBodyReader::collectEscape() {
    int c = reader.get();
    if (c == '\n') {
        // A continued line: the next one is taken whole, as it stands.
        collect('\n');
        return collectRestOfLine(reader.get());
    }
    if (c == '\r') {
        collect('\r');
        c = reader.get();
        // Before a line feed the carriage return ends the escape and the
        // line feed ends the line as usual; a lone one continues the line.
        if (c == '\n') return c;
        return collectRestOfLine(c);
    }
    return c;
}

int BlockBodyReader::fail(const KtStr& message) {
    KtAddError(message);
    return 0;
}

int BlockBodyReader::read(KtStr& value) {
    int depth = 1;
    int c = reader.get();
    for (;;) {
        while (isBlank(c)) c = reader.get();
        if (c == EOF) return fail(KtStr(kEndOfFilePrefix) + tag);

        if (c == '#') {
            // A comment line leaves only its line end.
            c = reader.skipLine();
        } else if (c == '}') {
            --depth;
            c = reader.get();
            while (isBlank(c)) c = reader.get();
            if (c == '#') c = reader.skipLine();
            while (c == '\r') c = reader.get();
            if (c != '\n' && c != EOF) {
                KtStr message;
                message.sprintf(kTrailingCharFormat, static_cast<char>(c), '}', tag.c_str());
                // The next read starts after this line, however long it is.
                reader.skipLine();
                return fail(message);
            }
            if (depth == 0) {
                // The value's length is an int.
                if (body.failed() || body.length() > static_cast<std::size_t>(INT_MAX))
                    return fail(KtStr(kNoMemory));
                value.assign(body.text(), static_cast<int>(body.length()));
                return 1;
            }
            collect('}');
        } else {
            while (c != '\n' && c != EOF) {
                if (c == '\r') {
                    c = reader.get();
                } else if (c == '{') {
                    collect('{');
                    c = reader.get();
                    while (isBlank(c)) {
                        collect(static_cast<char>(c));
                        c = reader.get();
                    }
                    if (c == '#') c = collectRestOfLine(c);
                    if (isLineEnd(c)) ++depth;
                } else if (c == '\\') {
                    collect('\\');
                    c = collectEscape();
                } else {
                    collectRun(c);
                    c = reader.get();
                }
            }
        }
        if (c == EOF) return fail(KtStr(kEndOfFilePrefix) + tag);
        if (body.failed()) return fail(KtStr(kNoMemory));
        collect('\n');
        c = reader.get();
    }
}

}  // namespace

int KtReadTaggedEntry(std::istream& in, KtStr& tag, KtStr& value, bool* isSimple) {
    for (;;) {
        KtStr line;
        line.readLine(in);
        if (line.isNull()) return 1;
        line.trimLeft();
        if (isSimple) *isSimple = false;
        if (line.length() == 0 || line[0] == '#') continue;

        int p = 0;
        if (line.find(':', &p)) {
            tag = trimmed(line.left(p));
            KtStr text = line.fromIndex(p + 1);
            while (text.length() > 0 && text.lastChar() == '\\') {
                text.setChar(text.length() - 1, '\n');
                KtStr next;
                next.readLine(in);
                if (next.isNull()) break;
                text += next;
            }
            if (isSimple) *isSimple = true;
            value = trimmed(text);
            return 1;
        }

        if (line.find('{', &p)) {
            KtStr blockTag = trimmed(line.left(p));
            KtStr rest = trimmed(line.fromIndex(p + 1));
            KtSkipBlanksAndComments(rest, true, true);
            if (rest.length() > 0) {
                KtAddError(kTrailingBraceFormat, blockTag.c_str());
                return 0;
            }
            KtStr body;
            BlockBodyReader reader(in, blockTag);
            if (!reader.read(body)) return 0;
            tag = blockTag;
            value = body;
            return 1;
        }

        line.trimRight();
        KtAddError(KtStr(kNoSeparatorPrefix) + line + kNoSeparatorSuffix);
        return 0;
    }
}
