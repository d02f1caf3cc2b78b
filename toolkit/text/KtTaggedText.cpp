#include "toolkit/text/KtTaggedText.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStreamGetArea.h"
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

using GetArea = KtStreamGetArea;

const char* Earlier(const char* a, const char* b) { return a < b ? a : b; }

// The first `c` in [p, end), or end. Lines are short, so a call of memchr
// per line would cost more than the search.
inline const char* FindByte(const char* p, const char* end, char c) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted));
        if (hits) return p + __builtin_ctz(static_cast<unsigned>(hits));
        p += 16;
    }
#endif
    while (p < end && *p != c) ++p;
    return p;
}

// Whether a line that starts with `c` is read otherwise than as ordinary
// text: blanks before it are dropped, a comment or a closing brace.
bool IsLineStartWord(char c) { return c == ' ' || c == '\t' || c == '#' || c == '}'; }

bool IsLineSpecial(char c) { return c == '\n' || c == '\r' || c == '{' || c == '\\' || c == '\0'; }

// The first line feed, carriage return, '{', '\' or zero byte in [p, end),
// or end: one pass finds where a line ends and whether it holds anything
// but ordinary text.
inline const char* FindLineSpecial(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i ret = _mm_set1_epi8('\r');
    const __m128i brace = _mm_set1_epi8('{');
    const __m128i escape = _mm_set1_epi8('\\');
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, feed), _mm_cmpeq_epi8(bytes, ret)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, brace), _mm_cmpeq_epi8(bytes, escape))),
            _mm_cmpeq_epi8(bytes, zero));
        const int hits = _mm_movemask_epi8(hit);
        if (hits) return p + __builtin_ctz(static_cast<unsigned>(hits));
        p += 16;
    }
#endif
    while (p < end && !IsLineSpecial(*p)) ++p;
    return p;
}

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
    if (m_hook) m_hook(m_hookContext);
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

const char* KtTaggedLineReader::takeOrdinary(std::size_t& count, bool acrossLines) {
    const char* start = m_pos;
    count = 0;
    if (m_pos >= m_end) return start;
    const char* limit = Earlier(nextOf('\r', m_nextReturn), nextOf('{', m_nextBrace));
    limit = Earlier(limit, nextOf('\\', m_nextEscape));
    const char* stop = m_pos;
    for (;;) {
        stop = FindByte(stop, limit, '\n');
        // A line that starts with what a line start reads differently ends
        // the run before its line feed.
        if (!acrossLines || stop + 1 >= limit || IsLineStartWord(stop[1])) break;
        ++stop;
    }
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

// The collected body. While every character collected follows the one
// before it in the reader's buffer, the body is only marked there, as a
// region; the first one that does not (something was dropped, or the
// reader moves on to another part of the buffer) copies the region into a
// block of its own, which grows geometrically, and collecting goes on
// there. After a failed growth the block keeps what it held and takes
// nothing more.
class BodyText {
public:
    BodyText() = default;
    ~BodyText() { std::free(m_text); }
    BodyText(const BodyText&) = delete;
    BodyText& operator=(const BodyText&) = delete;

    // Collects `c`, which lies at `at` in the reader's buffer (null: not
    // in one).
    void take(const char* at, char c) {
        if (c == '\0') m_zero = true;
        if (m_inPlace) {
            if (at && (at == m_regionEnd || !m_regionBegin)) {
                if (!m_regionBegin) m_regionBegin = at;
                m_regionEnd = at + 1;
                return;
            }
            leavePlace();
        }
        put(c);
    }
    // Collects `count` characters that lie at `run` in the reader's buffer.
    void takeRun(const char* run, std::size_t count) {
        if (count != 0 && std::memchr(run, '\0', count)) m_zero = true;
        takeZeroFreeRun(run, count);
    }
    // The same for characters known to hold no zero byte.
    void takeZeroFreeRun(const char* run, std::size_t count) {
        if (count == 0) return;
        if (m_inPlace) {
            if (run == m_regionEnd && m_regionBegin) {
                m_regionEnd += count;
                return;
            }
            leavePlace();
        }
        append(run, count);
    }
    // The reader is about to leave its part of the buffer: a region there
    // is copied while it still can be.
    static void leavingArea(void* body) {
        BodyText* self = static_cast<BodyText*>(body);
        if (self->m_inPlace && self->m_regionBegin) self->leavePlace();
    }

    bool inPlace() const { return m_inPlace; }
    bool failed() const { return m_failed; }
    // Whether a zero byte was collected.
    bool holdsZero() const { return m_zero; }
    // Gives the collected block (malloc'd, possibly null) to the caller,
    // who frees it; the body is left empty.
    char* release() {
        // The room grown ahead is given back: the block may be held for
        // as long as its text is read.
        if (m_text && m_length < m_capacity) {
            void* fitted = std::realloc(m_text, m_length ? m_length : 1);
            if (fitted) m_text = static_cast<char*>(fitted);
        }
        char* text = m_text;
        m_text = nullptr;
        m_length = m_capacity = 0;
        return text;
    }
    const char* text() const {
        if (m_inPlace) return m_regionBegin ? m_regionBegin : "";
        return m_text ? m_text : "";
    }
    std::size_t length() const {
        return m_inPlace ? static_cast<std::size_t>(m_regionEnd - m_regionBegin) : m_length;
    }

private:
    void leavePlace() {
        m_inPlace = false;
        append(m_regionBegin, static_cast<std::size_t>(m_regionEnd - m_regionBegin));
    }
    void put(char c) {
        if (m_length == m_capacity && !grow(1)) return;
        m_text[m_length++] = c;
    }
    void append(const char* text, std::size_t count) {
        if (count == 0 || (m_capacity - m_length < count && !grow(count))) return;
        std::memcpy(m_text + m_length, text, count);
        m_length += count;
    }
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

    bool m_inPlace = true;
    const char* m_regionBegin = nullptr;
    const char* m_regionEnd = nullptr;
    char* m_text = nullptr;
    std::size_t m_length = 0;
    std::size_t m_capacity = 0;
    bool m_failed = false;
    bool m_zero = false;
};

}  // namespace

// The nested blocks of a body, in the order they start: where each one's
// body starts and where its closing "}" line stands, as offsets from the
// start of the body's text. A nested block is noted only when reading its
// body again from that text would end at the same brace and give the same
// characters in place: the body is already rid of what a read drops, and
// nothing in it (a '\' and what it escapes, a carriage return before
// anything but a line feed) could be taken otherwise the second time.
class KtTaggedBlockSpans {
public:
    struct Span {
        std::uint32_t start;
        std::uint32_t close;
    };

    // The noted block whose body starts at `at`, or null.
    const Span* startingAt(const char* at) const {
        const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(base);
        const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(at);
        if (to < from || to - from > UINT32_MAX) return nullptr;
        const std::uint32_t offset = static_cast<std::uint32_t>(to - from);
        const auto found = std::lower_bound(spans.begin(), spans.end(), offset,
                                            [](const Span& s, std::uint32_t o) { return s.start < o; });
        return found != spans.end() && found->start == offset ? &*found : nullptr;
    }

    const char* base = nullptr;
    std::vector<Span> spans;
};

namespace {

// What an entry gave: a region of the reader's buffer (when `inPlace`), the
// block a body was collected into (`block`, from `begin` on), or a string
// of its own (a value entry); for a block, where its nested blocks lie.
struct BodyValue {
    bool inPlace = false;
    const char* begin = nullptr;
    std::size_t length = 0;
    std::shared_ptr<char> block;
    std::shared_ptr<const KtTaggedBlockSpans> spans;
    // Whether the body may hold a zero byte, where its text stops.
    bool mayHoldZero = true;
    KtStr text;
};

// An open block that is not noted, and a noted one that turned out not to
// be.
const std::size_t kNotNoted = static_cast<std::size_t>(-1);
const std::uint32_t kDropped = UINT32_MAX;

class BlockBodyReader {
public:
    BlockBodyReader(std::istream& in, const KtStr& tag) : reader(in), tag(tag) {
        reader.onLeavingArea(&BodyText::leavingArea, &body);
    }

    int read(BodyValue& value);

private:
    // Collects the character just taken.
    void collect(char c) { body.take(reader.taken(), c); }
    // Collects `c`, just taken, and the ordinary characters after it in
    // one run.
    // one run, through further lines when `acrossLines`.
    void collectRun(int c, bool acrossLines) {
        body.take(reader.taken(), static_cast<char>(c));
        std::size_t count = 0;
        const char* run = reader.takeOrdinary(count, acrossLines);
        body.takeRun(run, count);
    }

    // Collects up to a carriage return, line feed or end of input, which is
    // returned. A '\' before a line break carries on into the next line.
    int collectRestOfLine(int c);
    // After a collected '\': collects what it escapes and returns the next
    // character to look at.
    int collectEscape();
    // At a line start: collects the lines after it that hold only ordinary
    // text and lie in the buffer whole, in one go, and stops at the start of
    // the first other one. False when memory ran out (after the line that
    // could not be collected).
    bool collectPlainLines();
    int fail(const KtStr& message);

    // The nested blocks: one opens after the line that opened it was
    // collected and closes at its closing brace.
    void openSpan(bool noted);
    void closeSpan();
    // What was just met could read otherwise from the collected text: no
    // block open now is noted.
    void markUnsure() { unsure = open.size(); }
    std::shared_ptr<const KtTaggedBlockSpans> spansOf(const char* begin);

    KtTaggedLineReader reader;
    const KtStr& tag;
    BodyText body;
    std::vector<KtTaggedBlockSpans::Span> spans;
    // The spans of the blocks open now, innermost last (kNotNoted for one
    // not noted); those below `unsure` are not to be noted.
    std::vector<std::size_t> open;
    std::size_t unsure = 0;
};

void BlockBodyReader::openSpan(bool noted) {
    const std::size_t start = body.length();
    if (!noted || start > static_cast<std::size_t>(INT_MAX)) {
        open.push_back(kNotNoted);
        return;
    }
    open.push_back(spans.size());
    spans.push_back({static_cast<std::uint32_t>(start), kDropped});
}

void BlockBodyReader::closeSpan() {
    const std::size_t index = open.back();
    open.pop_back();
    const bool sure = open.size() >= unsure;
    if (unsure > open.size()) unsure = open.size();
    const std::size_t close = body.length();
    if (index != kNotNoted && sure && close <= static_cast<std::size_t>(INT_MAX))
        spans[index].close = static_cast<std::uint32_t>(close);
}

std::shared_ptr<const KtTaggedBlockSpans> BlockBodyReader::spansOf(const char* begin) {
    spans.erase(std::remove_if(spans.begin(), spans.end(),
                               [](const KtTaggedBlockSpans::Span& s) { return s.close == kDropped; }),
                spans.end());
    if (spans.empty()) return nullptr;
    std::shared_ptr<KtTaggedBlockSpans> noted(new KtTaggedBlockSpans);
    noted->base = begin;
    noted->spans.swap(spans);
    return noted;
}

bool BlockBodyReader::collectPlainLines() {
    const char* end = nullptr;
    const char* p = reader.untaken(end);
    if (!p) return true;
    while (p < end) {
        const char* first = p;
        while (first < end && (*first == ' ' || *first == '\t')) ++first;
        if (first == end || *first == '#' || *first == '}') break;
        const char* stop = FindLineSpecial(first, end);
        if (stop == end) break;
        if (*stop == '\n') {
            body.takeZeroFreeRun(first, static_cast<std::size_t>(stop + 1 - first));
            p = stop + 1;
        } else if (*stop == '\r' && end - stop > 1 && stop[1] == '\n') {
            // A carriage return before the line feed is dropped, as the
            // line-by-line reading drops it.
            body.takeZeroFreeRun(first, static_cast<std::size_t>(stop - first));
            body.take(stop + 1, '\n');
            p = stop + 2;
        } else {
            break;
        }
        if (body.failed()) {
            reader.takeUpTo(p);
            return false;
        }
    }
    reader.takeUpTo(p);
    return true;
}

int BlockBodyReader::collectRestOfLine(int c) {
    while (c != '\n' && c != '\r' && c != EOF) {
        if (c == '\\') {
            markUnsure();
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
        // A '{' ends the run but is ordinary here; the line end is this
        // line's.
        collectRun(c, false);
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

int BlockBodyReader::read(BodyValue& value) {
    int depth = 1;
    if (!collectPlainLines()) return fail(KtStr(kNoMemory));
    int c = reader.get();
    for (;;) {
        while (isBlank(c)) c = reader.get();
        if (c == EOF) return fail(KtStr(kEndOfFilePrefix) + tag);

        // The levels this line opens: more than one ("{\r{") start their
        // bodies at the same place and are not noted.
        int opens = 0;
        if (c == '#') {
            // A comment line leaves only its line end.
            c = reader.skipLine();
        } else if (c == '}') {
            --depth;
            const char* brace = reader.taken();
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
                value.inPlace = body.inPlace();
                value.length = body.length();
                if (value.inPlace) {
                    value.begin = body.text();
                } else {
                    // The collected block is handed over as it is, not
                    // copied again.
                    value.block.reset(body.release(), std::free);
                    value.begin = value.block.get();
                    // Nothing collected: an empty region.
                    if (!value.begin) {
                        value.inPlace = true;
                        value.begin = "";
                    }
                }
                value.spans = spansOf(value.begin);
                value.mayHoldZero = body.holdsZero();
                return 1;
            }
            closeSpan();
            body.take(brace, '}');
        } else {
            while (c != '\n' && c != EOF) {
                if (c == '\r') {
                    c = reader.get();
                    // Before anything but a line feed it may end a line that
                    // the collected text goes on with.
                    if (c != '\n') markUnsure();
                } else if (c == '{') {
                    collect('{');
                    c = reader.get();
                    while (isBlank(c)) {
                        collect(static_cast<char>(c));
                        c = reader.get();
                    }
                    if (c == '#') c = collectRestOfLine(c);
                    if (isLineEnd(c)) {
                        ++depth;
                        ++opens;
                    }
                } else if (c == '\\') {
                    markUnsure();
                    collect('\\');
                    c = collectEscape();
                } else {
                    collectRun(c, true);
                    c = reader.get();
                }
            }
        }
        if (c == EOF) return fail(KtStr(kEndOfFilePrefix) + tag);
        if (body.failed()) return fail(KtStr(kNoMemory));
        collect('\n');
        for (int i = 0; i < opens; ++i) openSpan(opens == 1);
        if (!collectPlainLines()) return fail(KtStr(kNoMemory));
        c = reader.get();
    }
}

// A nested block whose body starts where the stream stands, as noted when
// the text around it was read: its body and its closing line are taken
// without walking them again. False, with nothing taken, when none was
// noted there or its closing line does not lie in the buffer.
bool TakeNotedBlock(std::istream& in, const std::shared_ptr<const KtTaggedBlockSpans>& spans,
                    BodyValue& value) {
    std::streambuf* buf = in.rdbuf();
    const char* at = GetArea::current(buf);
    const char* end = GetArea::end(buf);
    const KtTaggedBlockSpans::Span* span = spans->startingAt(at);
    if (!span) return false;
    const char* close = spans->base + span->close;
    if (end - close < 2 || close[0] != '}' || close[1] != '\n') return false;
    if (in.tie()) in.tie()->flush();
    for (std::ptrdiff_t left = close + 2 - at; left > 0;) {
        const int step = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        GetArea::advance(buf, step);
        left -= step;
    }
    value.inPlace = true;
    value.length = static_cast<std::size_t>(close - at);
    value.begin = value.length ? at : "";
    value.spans = value.length ? spans : nullptr;
    return true;
}

// Reads one entry into `tag` and `value` (left alone at the end of input);
// `spans`, when not null, are those of the text `in` reads.
int ReadEntry(std::istream& in, KtStr& tag, BodyValue& value, bool* isSimple,
              const std::shared_ptr<const KtTaggedBlockSpans>& spans) {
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
            value.inPlace = false;
            value.text = trimmed(text);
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
            BodyValue body;
            if (!spans || !in.good() || !TakeNotedBlock(in, spans, body)) {
                // The reader hands its position back to the stream when it
                // goes.
                BlockBodyReader reader(in, blockTag);
                if (!reader.read(body)) return 0;
            }
            tag = blockTag;
            value = body;
            return 1;
        }

        line.trimRight();
        KtAddError(KtStr(kNoSeparatorPrefix) + line + kNoSeparatorSuffix);
        return 0;
    }
}

}  // namespace

// ------------------------------------------------------------ the values

class KtTaggedValueAccess {
public:
    // The spans of the text a stream reads, when it reads a value's text.
    static std::shared_ptr<const KtTaggedBlockSpans> spansOf(std::istream& in, bool& isValue) {
        const KtTaggedValueBuffer* buffer = dynamic_cast<const KtTaggedValueBuffer*>(in.rdbuf());
        isValue = buffer != nullptr;
        return buffer ? buffer->m_spans : nullptr;
    }
    static void setSpans(KtTaggedValueBuffer& buffer, const KtTaggedValue& value) {
        buffer.m_spans = value.m_spans;
    }

    // `zeroFree`: the region read in place is known to hold no zero byte.
    static void set(KtTaggedValue& value, const BodyValue& read, bool zeroFree) {
        if (read.inPlace || read.block) {
            value.m_held = KtStr();
            value.m_block = read.block;
            value.m_spans = read.spans;
            value.m_begin = read.begin;
            // As the string's C text would, the text stops at a zero byte.
            const void* zero = (zeroFree && read.inPlace) || !read.mayHoldZero
                                   ? nullptr
                                   : std::memchr(read.begin, '\0', read.length);
            value.m_end = zero ? static_cast<const char*>(zero) : read.begin + read.length;
        } else {
            value.m_held = read.text;
            value.m_block.reset();
            value.m_spans.reset();
            value.m_begin = value.m_held.isNull() ? "" : value.m_held.c_str();
            value.m_end = value.m_begin + std::strlen(value.m_begin);
        }
    }
};

KtStr KtTaggedValue::str() const {
    if (!m_held.isNull()) return m_held;
    return KtStr(m_begin, static_cast<int>(m_end - m_begin));
}

KtTaggedValueBuffer::KtTaggedValueBuffer(const KtTaggedValue& value) {
    // Read only: the get area is never written through.
    char* begin = const_cast<char*>(value.begin());
    setg(begin, begin, begin + (value.end() - value.begin()));
    KtTaggedValueAccess::setSpans(*this, value);
}

KtTaggedValueStream::KtTaggedValueStream(const KtTaggedValue& value)
    : KtTaggedValueBuffer(value), std::istream(static_cast<KtTaggedValueBuffer*>(this)) {}

int KtReadTaggedEntry(std::istream& in, KtStr& tag, KtStr& value, bool* isSimple) {
    BodyValue read;
    bool fromValue = false;
    if (!ReadEntry(in, tag, read, isSimple, KtTaggedValueAccess::spansOf(in, fromValue))) return 0;
    if (read.inPlace || read.block) {
        value.assign(read.begin, static_cast<int>(read.length));
    } else if (!read.text.isNull()) {
        value = read.text;
    }
    return 1;
}

int KtReadTaggedEntry(std::istream& in, KtStr& tag, KtTaggedValue& value, bool* isSimple) {
    BodyValue body;
    bool zeroFree = false;
    // At the end of input nothing was read and the value stays as it was.
    // A value's own text stops before any zero byte, so a block read in
    // place from it needs no search for one: that is every nested block.
    if (!ReadEntry(in, tag, body, isSimple, KtTaggedValueAccess::spansOf(in, zeroFree))) return 0;
    if (body.inPlace || body.block || !body.text.isNull()) KtTaggedValueAccess::set(value, body, zeroFree);
    return 1;
}
