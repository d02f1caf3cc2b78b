/*
 * Implements a nullable string as a counted reference to a shared buffer plus a private start
 * offset into it. Copies share the buffer, and strings sharing one may start at different places
 * but end at the same terminator, so dropping characters from the front needs only the offset,
 * while any other change first gets a representation of its own through detach or makeRoom. Edits
 * that lengthen the text go through makeRoom, which opens a gap that the caller fills. Lengths
 * come from the stored size, but most searches and comparisons stop at the first zero byte, so a
 * text can hold hidden bytes behind one. Null and empty differ for equality, stream output and the
 * extract loops, and count as the same for ordering.
 */
#include "toolkit/core/KtStr.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <istream>
#include <ostream>
#include <utility>

#include "toolkit/core/KtCString.h"

namespace {

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
uint64_t RoundUp4(uint64_t size) { return (size + 3) & ~uint64_t(3); }

// Fixed to the six ASCII blanks, so trimming and word reading don't depend on the locale; UpperC
// and LowerC are limited to ASCII letters in the same way.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char UpperC(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char LowerC(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

const char kEmpty[] = "";

// One place goes to the terminator, so formatted text is cut to 1023 characters.
const int kFormatBufferSize = 1024;

}  // namespace

// ---------------------------------------------------------------------------
// KtStrRep

namespace {

// Grows by at least half so that repeated appends don't reallocate each time, and shrinks only
// when a quarter of the buffer is enough, so that a length moving up and down keeps its buffer.
// From capacity 16, size 17 needs 20 but gets 24; size 5 needs 8 and stays at 16; size 4 drops to
// 4.
uint64_t CapacityFor(uint64_t oldCapacity, uint64_t newSize) {
    if (newSize == 0) return 0;
    uint64_t need = RoundUp4(newSize);
    if (need > oldCapacity) {
        uint64_t grown = RoundUp4(oldCapacity + oldCapacity / 2);
        return need > grown ? need : grown;
    }
    if (need <= oldCapacity / 4) return need;
    return oldCapacity;
}

// The trailing parentheses zero the buffer. NewRep and its callers rely on this for the
// terminator, which they don't write themselves.
char* AllocBuffer(uint64_t capacity) { return capacity ? new char[capacity]() : nullptr; }

// A representation of n zero characters and a terminator, made with a single
// buffer allocation.
KtStrRep* NewRep(uint64_t n) { return new KtStrRep(nullptr, n); }

}  // namespace

KtStrRep::KtStrRep(const char* s) { set(s); }

KtStrRep::KtStrRep(const char* s, uint64_t n) { set(s, n); }

// Takes just the used bytes, so spare capacity of the original isn't carried over.
KtStrRep::KtStrRep(const KtStrRep& other) {
    if (other.size_ == 0) return;
    capacity_ = RoundUp4(other.size_);
    buffer_ = AllocBuffer(capacity_);
    std::memcpy(buffer_, other.buffer_, other.size_);
    size_ = other.size_;
}

KtStrRep::~KtStrRep() { clear(); }

// Stores n characters and a terminator, so the size is n + 1: three characters give size 4 and
// capacity 4. A null s leaves n zero characters. The old buffer is freed last because s may point
// into it.
void KtStrRep::set(const char* s, uint64_t n) {
    uint64_t capacity = RoundUp4(n + 1);
    char* fresh = AllocBuffer(capacity);
    if (s && n) std::memcpy(fresh, s, n);
    fresh[n] = '\0';
    delete[] buffer_;
    buffer_ = fresh;
    capacity_ = capacity;
    size_ = n + 1;
}

void KtStrRep::set(const char* s) { set(s ? s : kEmpty, s ? std::strlen(s) : 0); }

void KtStrRep::clear() {
    delete[] buffer_;
    buffer_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

// Only the buffer and its sizes are swapped, not the reference count, so strings that share this
// representation go on sharing it and see the new text. The old buffer is freed with the local
// copy.
KtStrRep& KtStrRep::operator=(const char* s) {
    // Copy first: s may point into this buffer.
    KtStrRep copy(s);
    std::swap(buffer_, copy.buffer_);
    std::swap(size_, copy.size_);
    std::swap(capacity_, copy.capacity_);
    return *this;
}

// Sets the size in bytes, terminator included, and keeps as many old characters as fit. When the
// capacity stays the same no byte is touched, so the callers must place the terminator at the new
// end themselves. Pointers into the buffer may be stale afterwards.
void KtStrRep::resize(uint64_t newSize) {
    uint64_t capacity = CapacityFor(capacity_, newSize);
    if (capacity != capacity_) {
        char* fresh = AllocBuffer(capacity);
        if (fresh) {
            uint64_t keep = size_ ? size_ - 1 : 0;
            // A buffer was allocated, so newSize is at least 1 here and the subtraction can't
            // wrap.
            if (keep > newSize - 1) keep = newSize - 1;
            if (keep) std::memcpy(fresh, buffer_, keep);
            fresh[keep] = '\0';
        }
        delete[] buffer_;
        buffer_ = fresh;
        capacity_ = capacity;
    }
    size_ = newSize;
}

// Takes a character count, unlike resize, which counts the terminator too.
void KtStrRep::setLength(uint64_t n) {
    resize(n + 1);
    buffer_[n] = '\0';
}

// Changes the size by n, which may be negative. After growth the old terminator is still in the
// middle and the new characters are unset; makeRoom then moves the tail over them.
void KtStrRep::adjustLength(int64_t n) {
    resize(uint64_t(int64_t(size_) + n));
    if (size_) buffer_[size_ - 1] = '\0';
}

// ---------------------------------------------------------------------------
// KtStr: construction, assignment, access

KtStr::KtStr(const char* s) { assign(s); }

KtStr::KtStr(const char* s, int n) { assign(s, n); }

KtStr::KtStr(const KtStr& other) : rep_(other.rep_), offset_(other.offset_) {
    if (rep_) rep_->addRef();
}

// Drops this string's reference, deletes the representation with the last one, and leaves the
// string null.
void KtStr::release() {
    if (rep_ && rep_->removeRef() == 0) delete rep_;
    rep_ = nullptr;
    offset_ = 0;
}

// Takes over the reference the caller holds on rep without adding one. The old text may be freed
// here, so nothing may still be reading from it.
void KtStr::adopt(KtStrRep* rep) {
    release();
    rep_ = rep;
    offset_ = 0;
}

// A null s makes the string null, while a non-null s with n of 0 or less makes it empty. The
// length becomes n even when a zero byte comes earlier: the bytes from that zero on are stored as
// zeros.
KtStr& KtStr::assign(const char* s, int n) {
    if (!s) {
        release();
        return *this;
    }
    if (n < 0) n = 0;
    if (rep_) {
        const char* start = rep_->data();
        // When s is a tail of this very buffer, moving the offset is enough, even if the buffer is
        // shared. With "abcdef" (size 7), s at index 2 and n = 4, the test 4 == 7 - 1 - 2 holds
        // and the offset becomes 2. A piece that stops before the end must be copied, as the end
        // belongs to the representation.
        if (s >= start && s < start + rep_->size() && uint64_t(n) == rep_->size() - 1 - uint64_t(s - start)) {
            offset_ = uint64_t(s - start);
            return *this;
        }
    }
    // The new representation is filled before the old one is released, so a
    // pointer into this string's own buffer stays valid while it is copied.
    KtStrRep* rep = NewRep(uint64_t(n));
    const void* zero = std::memchr(s, '\0', size_t(n));
    size_t visible = zero ? size_t(static_cast<const char*>(zero) - s) : size_t(n);
    std::memcpy(rep->data(), s, visible);
    std::memset(rep->data() + visible, 0, size_t(n) - visible);
    adopt(rep);
    return *this;
}

KtStr& KtStr::assign(const char* s) {
    if (!s) {
        release();
        return *this;
    }
    size_t n = std::strlen(s);
    return assign(s, n > size_t(INT_MAX) ? INT_MAX : int(n));
}

KtStr& KtStr::assign(const KtStr& other) {
    if (&other == this) return *this;
    // Take the new reference before dropping the old one: both may be the
    // same representation.
    KtStrRep* rep = other.rep_;
    uint64_t offset = other.offset_;
    if (rep) rep->addRef();
    release();
    rep_ = rep;
    offset_ = offset;
    return *this;
}

KtStr& KtStr::operator=(const KtStr& other) { return assign(other); }

// Null for a null string. The pointer goes stale with any edit that detaches or resizes.
char* KtStr::text() const { return rep_ ? rep_->data() + offset_ : nullptr; }

void KtStr::makeEmptyIfNull() {
    if (!rep_) adopt(new KtStrRep(kEmpty, 0));
}

// Counts to the stored end, so it can exceed strlen when zero bytes are hidden in the text.
int KtStr::length() const { return rep_ ? int(rep_->size() - 1 - offset_) : 0; }

const char* KtStr::c_str() const { return text(); }

// Hands out a writable reference, so the buffer is detached first to keep a write from reaching
// the copies. A bad index yields one static character shared by all strings and zeroed again on
// each such call, so writes to it are lost.
char& KtStr::operator[](int i) {
    static char scratch;
    if (!isValidIndex(i)) {
        scratch = '\0';
        return scratch;
    }
    detach();
    return text()[i];
}

char KtStr::operator[](int i) const { return isValidIndex(i) ? text()[i] : '\0'; }

char KtStr::lastChar() const {
    int n = length();
    return n > 0 ? text()[n - 1] : '\0';
}

KtStr& KtStr::setChar(int pos, char c) {
    if (isValidIndex(pos)) {
        detach();
        text()[pos] = c;
    }
    return *this;
}

// The caller owns the result and frees it with delete[]. A null string gives null, and hidden zero
// bytes are copied too.
char* KtStr::dup() const {
    if (!rep_) return nullptr;
    int n = length();
    char* copy = new char[size_t(n) + 1];
    std::memcpy(copy, text(), size_t(n) + 1);
    return copy;
}

// Gives this string a buffer of its own before its bytes are changed. Only the part from the
// offset on is copied, so the offset returns to 0. Pointers taken from text() before the call
// still refer to the shared buffer.
void KtStr::detach() {
    if (!rep_ || rep_->refCount() <= 1) return;
    KtStrRep* rep = new KtStrRep(text(), uint64_t(length()));
    // The count was above one, so this can't be the last reference and nothing needs deleting.
    rep_->removeRef();
    rep_ = rep;
    offset_ = 0;
}

// ---------------------------------------------------------------------------
// Comparison

namespace {
// Lets the C string functions take null operands by reading them as empty text.
const char* TextOf(const KtStr& s) { return s.isNull() ? kEmpty : s.c_str(); }
const char* TextOf(const char* s) { return s ? s : kEmpty; }
}  // namespace

int KtStr::compare(const char* s) const { return std::strcmp(TextOf(*this), TextOf(s)); }

int KtStr::compare(const char* s, int n) const {
    return n < 1 ? 0 : std::strncmp(TextOf(*this), TextOf(s), size_t(n));
}

// Zero when this text starts with s; an empty or null s matches every text.
int KtStr::comparePrefix(const char* s) const {
    s = TextOf(s);
    return std::strncmp(TextOf(*this), s, std::strlen(s));
}

// Compares at most n characters after folding ASCII letters to upper case. Bytes are compared as
// signed values, so those from 0x80 up sort before ASCII, whereas strcmp sorts them after it.
int KtStr::compareNoCase(const char* s, int n) const {
    if (n < 1) return 0;
    const char* a = TextOf(*this);
    const char* b = TextOf(s);
    for (int i = 0; i < n; ++i) {
        if (a[i] == '\0') return b[i] != '\0' ? -1 : 0;
        if (b[i] == '\0') return 1;
        signed char ua = static_cast<signed char>(UpperC(a[i]));
        signed char ub = static_cast<signed char>(UpperC(b[i]));
        if (ua > ub) return 1;
        if (ua < ub) return -1;
    }
    return 0;
}

int KtStr::compareNoCase(const char* s) const {
    size_t other = std::strlen(TextOf(s));
    int n = length();
    // The longer of the two lengths is used, so that a mere prefix isn't taken as equal: "ab"
    // against "ABC" compares 3 places and gives -1.
    if (other > size_t(n)) n = other > size_t(INT_MAX) ? INT_MAX : int(other);
    return compareNoCase(s, n);
}

int KtStr::comparePrefixNoCase(const char* s) const {
    size_t n = std::strlen(TextOf(s));
    return compareNoCase(s, n > size_t(INT_MAX) ? INT_MAX : int(n));
}

// The locale is settled first because strcoll's order depends on it.
int KtStr::collate(const char* s) const {
    KtInitLocale();
    return std::strcoll(TextOf(*this), TextOf(s));
}

// An empty t matches every text, even a null one. A null t never matches, because right(0) gives
// an empty string and equality tells that from null.
bool KtStr::endsWith(const KtStr& t) const {
    if (t.length() > length()) return false;
    return right(t.length()) == t;
}

// Null equals only null here, while compare and the ordering operators read null as empty. A null
// string is therefore both <= "" and >= "", yet not == "".
bool operator==(const KtStr& a, const KtStr& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    return std::strcmp(a.c_str(), b.c_str()) == 0;
}

bool operator==(const KtStr& a, const char* b) {
    if (a.isNull() || !b) return a.isNull() && !b;
    return std::strcmp(a.c_str(), b) == 0;
}

bool operator==(const char* a, const KtStr& b) { return b == a; }
bool operator!=(const KtStr& a, const KtStr& b) { return !(a == b); }
bool operator!=(const KtStr& a, const char* b) { return !(a == b); }
bool operator!=(const char* a, const KtStr& b) { return !(b == a); }

bool operator<(const KtStr& a, const KtStr& b) { return std::strcmp(TextOf(a), TextOf(b)) < 0; }
bool operator<(const KtStr& a, const char* b) { return std::strcmp(TextOf(a), TextOf(b)) < 0; }
bool operator<(const char* a, const KtStr& b) { return std::strcmp(TextOf(a), TextOf(b)) < 0; }
bool operator>(const KtStr& a, const KtStr& b) { return std::strcmp(TextOf(a), TextOf(b)) > 0; }
bool operator>(const KtStr& a, const char* b) { return std::strcmp(TextOf(a), TextOf(b)) > 0; }
bool operator>(const char* a, const KtStr& b) { return std::strcmp(TextOf(a), TextOf(b)) > 0; }
bool operator<=(const KtStr& a, const KtStr& b) { return std::strcmp(TextOf(a), TextOf(b)) <= 0; }
bool operator<=(const KtStr& a, const char* b) { return std::strcmp(TextOf(a), TextOf(b)) <= 0; }
bool operator<=(const char* a, const KtStr& b) { return std::strcmp(TextOf(a), TextOf(b)) <= 0; }
bool operator>=(const KtStr& a, const KtStr& b) { return std::strcmp(TextOf(a), TextOf(b)) >= 0; }
bool operator>=(const KtStr& a, const char* b) { return std::strcmp(TextOf(a), TextOf(b)) >= 0; }
bool operator>=(const char* a, const KtStr& b) { return std::strcmp(TextOf(a), TextOf(b)) >= 0; }

// ---------------------------------------------------------------------------
// Search

bool KtStr::find(const char* s, int* pos) const {
    if (!s || !rep_) return false;
    const char* t = text();
    const char* hit = std::strstr(t, s);
    if (!hit) return false;
    if (pos) *pos = int(hit - t);
    return true;
}

bool KtStr::find(char c, int* pos) const { return findNth(c, 1, pos); }

// Counts occurrences from 1: in "a/b/c" the second '/' is at position 3. The terminator can't be
// searched for.
bool KtStr::findNth(char c, int n, int* pos) const {
    if (c == '\0' || n < 1 || !rep_) return false;
    const char* t = text();
    for (const char* p = t; *p; ++p) {
        if (*p == c && --n == 0) {
            if (pos) *pos = int(p - t);
            return true;
        }
    }
    return false;
}

bool KtStr::findLast(char c, int* pos) const {
    if (c == '\0' || !rep_) return false;
    const char* t = text();
    const char* hit = std::strrchr(t, c);
    if (!hit) return false;
    if (pos) *pos = int(hit - t);
    return true;
}

// A missing character gives 2147483647, not a negative value, so callers must test for that before
// using the result as an index.
int KtStr::lastIndexOf(char c) const {
    int pos = 0;
    return findLast(c, &pos) ? pos : 2147483647;
}

int KtStr::count(char c) const {
    if (c == '\0' || !rep_) return 0;
    int n = 0;
    for (const char* p = text(); *p; ++p)
        if (*p == c) ++n;
    return n;
}

// ---------------------------------------------------------------------------
// Editing in place

namespace {

// True when p points into the buffer of s, where an edit of s could move or
// overwrite it.
bool PointsInto(const KtStr& s, const char* p) {
    const KtStrRep* rep = s.rep();
    if (!rep || !p || !rep->data()) return false;
    std::less_equal<const char*> le;
    return le(rep->data(), p) && le(p, rep->data() + rep->size());
}

}  // namespace

// Clamps the range to the text: a negative pos becomes 0 with n unchanged, and a pos past the end
// erases nothing.
KtStr& KtStr::erase(int pos, int n) {
    if (!rep_) return *this;
    int len = length();
    if (pos < 0) pos = 0;
    if (pos > len) pos = len;
    if (n > len - pos) n = len - pos;
    if (n <= 0) return *this;
    if (pos == 0) {
        // Moving the offset writes no bytes, so it is right for a shared buffer. An unshared one
        // is compacted once half of it would be skipped: with 100 characters and erasures of 10,
        // the offset goes up to 40, and the fifth erasure moves the last 50 characters to the
        // front.
        if (rep_->refCount() > 1 || offset_ + uint64_t(n) < (rep_->size() - 1) / 2) {
            offset_ += uint64_t(n);
            return *this;
        }
        // The rest moves to the front of the buffer, dropping the erased
        // prefix with it, so that the next erasures from the front only move
        // the offset again: a text consumed piece by piece costs its length,
        // not its length for every piece.
        char* start = rep_->data();
        // The move must come before setLength, which may switch to a smaller buffer and cut off
        // the tail.
        std::memmove(start, start + offset_ + uint64_t(n), size_t(len - n) + 1);
        offset_ = 0;
        rep_->setLength(uint64_t(len - n));
        return *this;
    } else {
        detach();
    }
    char* t = text();
    std::memmove(t + pos, t + pos + n, size_t(len - pos - n) + 1);
    rep_->adjustLength(-int64_t(n));
    return *this;
}

KtStr& KtStr::remove(const char* s) {
    if (!s || !*s) return *this;
    int pos = 0;
    if (find(s, &pos)) {
        // Measured before erase shifts the bytes, as s may point into this string.
        size_t n = std::strlen(s);
        erase(pos, int(n));
    }
    return *this;
}

// Replaces n characters at pos, both clamped to the text, by s. A null s just deletes the range,
// and a null string is treated as empty and ends up non-null.
KtStr& KtStr::replace(int pos, int n, const char* s) {
    if (!s) s = kEmpty;
    // An own piece of text is copied first, since the edit would move or overwrite it; the
    // repeated call then works from the separate copy.
    if (PointsInto(*this, s)) {
        KtStr copy(s);
        return replace(pos, n, copy.c_str());
    }
    makeEmptyIfNull();
    int len = length();
    if (pos < 0) pos = 0;
    if (pos > len) pos = len;
    if (n < 0) n = 0;
    if (n > len - pos) n = len - pos;
    size_t m = std::strlen(s);
    // Replacing 2 characters at 1 in "abcdef" by "WXYZ" opens a gap of 2 at position 3, and the
    // copy then covers positions 1 to 4: "aWXYZdef".
    if (m > size_t(n)) {
        // The characters beyond the n replaced ones go into a gap after them.
        makeRoom(pos + n, int(m - size_t(n)));
        std::memcpy(text() + pos, s, m);
        return *this;
    }
    detach();
    char* t = text();
    // The tail moves left before the size is reduced, because the resize may allocate a smaller
    // buffer that keeps only the first characters.
    std::memmove(t + pos + m, t + pos + n, size_t(len - pos - n) + 1);
    std::memcpy(t + pos, s, m);
    if (m < size_t(n)) rep_->adjustLength(int64_t(m) - int64_t(n));
    return *this;
}

KtStr& KtStr::replaceFirst(const char* from, const char* to) {
    if (!from || !*from || !rep_) return *this;
    if (!to) to = kEmpty;
    if (PointsInto(*this, from) || PointsInto(*this, to)) {
        KtStr f(from), t(to);
        return replaceFirst(f.c_str(), t.c_str());
    }
    int pos = 0;
    if (!find(from, &pos)) return *this;
    size_t lf = std::strlen(from), lt = std::strlen(to);
    // With equal lengths the tail stays where it is, so the new characters simply overwrite the
    // old ones.
    if (lf == lt) {
        detach();
        std::memcpy(text() + pos, to, lt);
        return *this;
    }
    return replace(pos, int(lf), to);
}

KtStr& KtStr::replaceAll(const char* from, const char* to) {
    if (!from || !*from || !rep_) return *this;
    if (!to) to = kEmpty;
    if (PointsInto(*this, from) || PointsInto(*this, to)) {
        KtStr f(from), t(to);
        return replaceAll(f.c_str(), t.c_str());
    }
    size_t lf = std::strlen(from), lt = std::strlen(to);
    const char* t = text();
    const char* hit = std::strstr(t, from);
    if (!hit) return *this;
    if (lf == lt) {
        detach();
        // The search goes on behind the text just written, so a replacement that contains the
        // searched text isn't matched again.
        for (char* p = std::strstr(text(), from); p; p = std::strstr(p + lt, from)) std::memcpy(p, to, lt);
        return *this;
    }
    // One pass over the original text into a new representation (a shared
    // one is left as it is, so nothing is copied first): the search resumes
    // after each replaced occurrence, so replacement text is never matched
    // again.
    size_t count = 0;
    for (const char* p = hit; p; p = std::strstr(p + lf, from)) ++count;
    size_t len = size_t(length());
    // Replacing "a" by "aa" in "aXa" gives 3 - 2 * 1 + 2 * 2 = 5. Subtracting first keeps the
    // unsigned value from wrapping.
    size_t newLen = len - count * lf + count * lt;
    KtStrRep* rep = NewRep(newLen);
    char* out = rep->data();
    const char* p = t;
    for (const char* q = hit; q; q = std::strstr(p, from)) {
        std::memcpy(out, p, size_t(q - p));
        out += q - p;
        std::memcpy(out, to, lt);
        out += lt;
        p = q + lf;
    }
    // Copies by stored length, so bytes hidden behind a zero survive the replacement.
    std::memcpy(out, p, len - size_t(p - t));
    // Comes last because t, p and hit point into the old buffer, which may be freed here.
    adopt(rep);
    return *this;
}

// Inserts exactly n characters, zero bytes included, with pos clamped by makeRoom. A null s
// changes nothing, but a non-null s with nothing to insert still turns a null string into an empty
// one.
KtStr& KtStr::insert(int pos, const char* s, int n) {
    if (!s || n <= 0) {
        if (s) makeEmptyIfNull();
        return *this;
    }
    // makeRoom may reallocate or shift the bytes s points at, so an own piece is copied first;
    // this is what makes appending a string to itself work.
    if (PointsInto(*this, s)) {
        KtStr copy(s, n);
        return insert(pos, copy.c_str(), n);
    }
    std::memcpy(makeRoom(pos, n), s, size_t(n));
    return *this;
}

// Opens a gap of n characters at the clamped pos and returns its address. The gap's content is
// unspecified, so the caller must fill it at once, before another edit makes the pointer stale. On
// return a non-empty gap lies in an unshared buffer.
char* KtStr::makeRoom(int pos, int n) {
    makeEmptyIfNull();
    int len = length();
    if (pos < 0) pos = 0;
    if (pos > len) pos = len;
    if (n <= 0) return text() + pos;
    if (rep_->refCount() > 1) {
        // Copy-on-write straight into a representation of the final size.
        const char* t = text();
        KtStrRep* rep = NewRep(uint64_t(len) + uint64_t(n));
        std::memcpy(rep->data(), t, size_t(pos));
        std::memcpy(rep->data() + pos + n, t + pos, size_t(len - pos));
        rep_->removeRef();
        rep_ = rep;
        offset_ = 0;
        return rep_->data() + pos;
    }
    rep_->adjustLength(n);
    // Fetched again because adjustLength may have replaced the buffer. The move below takes the
    // old terminator along to the new end.
    char* t = text();
    std::memmove(t + pos + n, t + pos, size_t(len - pos) + 1);
    return t + pos;
}

KtStr& KtStr::insert(int pos, const char* s) {
    if (!s) return *this;
    size_t n = std::strlen(s);
    return insert(pos, s, n > size_t(INT_MAX) ? INT_MAX : int(n));
}

KtStr& KtStr::operator+=(const char* s) { return insert(length(), s); }

KtStr& KtStr::operator+=(const KtStr& s) {
    // A null operand leaves a null string null, whereas an empty one makes it empty.
    if (s.isNull()) return *this;
    return insert(length(), s.c_str(), s.length());
}

// The text is formatted into a local buffer first, so the arguments may point into this string.
KtStr& KtStr::appendFormat(const char* fmt, ...) {
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return *this += buffer;
}

// Appends exactly width characters: with width 4, "abcdef" adds "abcd" and "ab" adds "ab" and two
// blanks. At most width bytes of s are read, so a full fixed-width field needs no terminator.
KtStr& KtStr::appendField(const char* s, int width) {
    if (!s) s = kEmpty;
    if (width < 0) width = 0;
    int kept = int(strnlen(s, size_t(width)));
    insert(length(), s, kept);
    return padRight(width - kept, ' ');
}

KtStr& KtStr::sprintf(const char* fmt, ...) {
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return assign(buffer);
}

KtStr& KtStr::padLeft(int n, char c) {
    if (n < 1) return *this;
    std::memset(makeRoom(0, n), c, size_t(n));
    return *this;
}

KtStr& KtStr::padRight(int n, char c) {
    if (n < 1) return *this;
    std::memset(makeRoom(length(), n), c, size_t(n));
    return *this;
}

// Cuts the text or fills it up with blanks to exactly n characters. Unlike truncate, it makes a
// null string non-null.
KtStr& KtStr::setLength(int n) {
    if (n < 0) n = 0;
    makeEmptyIfNull();
    int len = length();
    if (n < len) return truncate(n);
    return padRight(n - len, ' ');
}

KtStr& KtStr::truncate(int n) {
    if (n < 0) n = 0;
    if (!rep_ || n >= length()) return *this;
    if (rep_->refCount() > 1) {
        // Copy-on-write of just the characters kept.
        KtStrRep* rep = new KtStrRep(text(), uint64_t(n));
        rep_->removeRef();
        rep_ = rep;
        offset_ = 0;
        return *this;
    }
    // The representation counts from the start of its buffer, so the skipped prefix has to be
    // added.
    rep_->setLength(offset_ + uint64_t(n));
    return *this;
}

KtStr& KtStr::toUpper() {
    if (!rep_) return *this;
    detach();
    for (char* p = text(); *p; ++p) *p = UpperC(*p);
    return *this;
}

KtStr& KtStr::toLower() {
    if (!rep_) return *this;
    detach();
    for (char* p = text(); *p; ++p) *p = LowerC(*p);
    return *this;
}

KtStr& KtStr::trimLeft(bool keepLineBreaks) {
    if (!rep_) return *this;
    const char* t = text();
    int n = 0;
    while (t[n] && IsSpace(t[n])) {
        // Stops at a line break when asked to, so that blanks are removed only within the first
        // line.
        if (keepLineBreaks && (t[n] == '\r' || t[n] == '\n')) break;
        ++n;
    }
    return erase(0, n);
}

KtStr& KtStr::trimRight() {
    if (!rep_) return *this;
    const char* t = text();
    // Measured up to the first zero byte, so truncating also drops any bytes hidden behind it,
    // even when there is no blank to trim.
    int n = int(std::strlen(t));
    while (n > 0 && IsSpace(t[n - 1])) --n;
    return truncate(n);
}

KtStr& KtStr::removeWhitespace() {
    if (!rep_) return *this;
    const char* t = text();
    const char* p = t;
    while (*p && !IsSpace(*p)) ++p;
    // Without a blank the string returns before detaching, so it goes on sharing its buffer.
    if (!*p) return *this;
    detach();
    char* out = text();
    int kept = 0;
    for (const char* q = out; *q; ++q)
        if (!IsSpace(*q)) out[kept++] = *q;
    return truncate(kept);
}

// Iterators hold an index, not a pointer, so the result stays usable when the insertion
// reallocates; it designates the inserted character.
KtStr::iterator KtStr::insert(iterator at, char c) {
    insert(at.index, &c, 1);
    return iterator{this, at.index};
}

KtStr::iterator KtStr::erase(iterator at) {
    erase(at.index, 1);
    return iterator{this, at.index};
}

KtStr::iterator KtStr::erase(iterator first, iterator last) {
    erase(first.index, last.index - first.index);
    return iterator{this, first.index};
}

// ---------------------------------------------------------------------------
// Copies

KtStr KtStr::left(int n) const {
    KtStr copy(*this);
    copy.setLength(n);
    return copy;
}

// Shares the buffer and only moves the offset, so no characters are copied, but the whole buffer
// lives as long as the result. An n beyond the length gives the whole text without padding.
KtStr KtStr::right(int n) const {
    if (n <= 0) return KtStr(kEmpty);
    KtStr copy(*this);
    int len = length();
    if (n < len) copy.offset_ += uint64_t(len - n);
    return copy;
}

KtStr KtStr::fromIndex(int pos) const { return right(length() - pos); }

KtStr KtStr::dropRight(int n) const { return left(length() - n); }

// Pads like left: on "abcdef", substr(4, 5) is "ef" and three blanks. A length below 1 gives the
// whole string.
KtStr KtStr::substr(int pos, int n) const {
    if (n < 1) return *this;
    KtStr copy = right(length() - pos);
    copy.setLength(n);
    return copy;
}

KtStr KtStr::mid(int pos, int n) const {
    int m = length() - pos;
    if (n < m) m = n;
    // An exact zero is handled here because substr would answer it with the whole string.
    // Otherwise the shortened length avoids padding: mid(4, 5) of "abcdef" is "ef".
    if (m == 0) return KtStr(kEmpty);
    return substr(pos, m);
}

KtStr KtStr::without(int pos, int n) const {
    KtStr copy(*this);
    copy.erase(pos, n);
    return copy;
}

// Builds the result with one allocation. The lengths must be 0 for null pointers, and the result
// is never null.
KtStr KtStr::joined(const char* a, int la, const char* b, int lb) {
    KtStr r;
    r.adopt(NewRep(uint64_t(la) + uint64_t(lb)));
    if (la > 0) std::memcpy(r.rep_->data(), a, size_t(la));
    if (lb > 0) std::memcpy(r.rep_->data() + la, b, size_t(lb));
    return r;
}

namespace {
int CLength(const char* s) {
    size_t n = s ? std::strlen(s) : 0;
    return n > size_t(INT_MAX) ? INT_MAX : int(n);
}
}  // namespace

// The stored characters of a KtStr operand (hidden zero bytes included) go
// into the result, as when the right operand is inserted at the end of a
// copy of the left one; a null operand counts as empty.
KtStr operator+(const KtStr& a, const char* b) { return KtStr::joined(a.c_str(), a.length(), b, CLength(b)); }

KtStr operator+(const KtStr& a, const KtStr& b) {
    return KtStr::joined(a.c_str(), a.length(), b.c_str(), b.length());
}

KtStr operator+(const char* a, const KtStr& b) { return KtStr::joined(a, CLength(a), b.c_str(), b.length()); }

// ---------------------------------------------------------------------------
// Lines and tokens

KtStr KtStr::extractLine() {
    if (!rep_) return KtStr();
    const char* t = text();
    const void* lf = std::memchr(t, '\n', size_t(length()));
    if (!lf) {
        // The whole text changes hands: the string becomes null.
        KtStr whole;
        // The reference passes from one string to the other, so the count stays as it is.
        whole.rep_ = rep_;
        whole.offset_ = offset_;
        rep_ = nullptr;
        offset_ = 0;
        return whole;
    }
    int i = int(static_cast<const char*>(lf) - t);
    KtStr line(t, i);
    // The rest stays in the same buffer: only the start moves.
    offset_ += uint64_t(i) + 1;
    return line;
}

// Finds the first token without copying; start is null when there is none. With null or empty
// delimiters the whole text is one token.
void KtStr::tokenBounds(const char* delimiters, const char*& start, const char*& end) const {
    if (!rep_) {
        start = end = nullptr;
        return;
    }
    if (!delimiters) delimiters = kEmpty;
    const char* p = text() + std::strspn(text(), delimiters);
    if (*p == '\0') {
        start = nullptr;
        end = p;
        return;
    }
    start = p;
    end = p + std::strcspn(p, delimiters);
}

// Removes the token and the one delimiter after it; further delimiters are skipped by the next
// call. With ", " as delimiters, "a, b" gives "a" and leaves " b", then gives "b" and leaves null.
// The string also becomes null when only delimiters remain.
KtStr KtStr::extractToken(const char* delimiters) {
    if (!rep_) return KtStr();
    const char* start = nullptr;
    const char* end = nullptr;
    tokenBounds(delimiters, start, end);
    if (!start) {
        release();
        return KtStr();
    }
    // Copied before the text changes, since start and end point into this buffer.
    KtStr token(start, int(end - start));
    if (*end == '\0')
        release();
    else
        erase(0, int(end - text()) + 1);
    return token;
}

KtStr KtStr::nextToken(const char* delimiters) const {
    if (!rep_) return KtStr();
    const char* start = nullptr;
    const char* end = nullptr;
    tokenBounds(delimiters, start, end);
    if (!start) return KtStr();
    return KtStr(start, int(end - start));
}

// ---------------------------------------------------------------------------
// Conversions

bool KtStr::toBool(bool& value) const {
    if (!rep_) return false;
    static const char* const trueWords[] = {"TRUE", "ON", "YES"};
    static const char* const falseWords[] = {"FALSE", "OFF", "NO"};
    if (compare("1") == 0) {
        value = true;
        return true;
    }
    if (compare("0") == 0) {
        value = false;
        return true;
    }
    for (const char* w : trueWords) {
        if (compareNoCase(w) == 0) {
            value = true;
            return true;
        }
    }
    for (const char* w : falseWords) {
        if (compareNoCase(w) == 0) {
            value = false;
            return true;
        }
    }
    return false;
}

bool KtStr::toDouble(double& value, bool allowNonFinite) const {
    return KtTextToDouble(TextOf(*this), value, allowNonFinite);
}

bool KtStr::toFloat(float& value, bool allowNonFinite) const {
    return KtTextToFloat(TextOf(*this), value, allowNonFinite);
}

bool KtStr::toLong(long& value) const { return KtTextToLong(TextOf(*this), value); }

bool KtStr::toInt(int& value) const { return KtTextToInt(TextOf(*this), value); }

// The whole text must be a number, but value is written even on failure: "1Fg" stores 31 and
// returns false, and an overflow stores 0xFFFFFFFF.
bool KtStr::toHex(uint32_t& value) const {
    const char* t = TextOf(*this);
    char* end = nullptr;
    // strtoul sets errno only on an error, so an old value must be cleared first. The extra
    // comparison catches numbers beyond 32 bits where unsigned long is wider.
    errno = 0;
    unsigned long u = std::strtoul(t, &end, 16);
    bool overflow = errno == ERANGE || u > 0xFFFFFFFFul;
    value = overflow ? 0xFFFFFFFFu : uint32_t(u);
    return end != t && *end == '\0' && !overflow;
}

// ---------------------------------------------------------------------------
// Streams

std::ostream& KtStr::print(std::ostream& out) const {
    const char* t = c_str();
    if (!t)
        out.setstate(std::ios::badbit);
    else
        out << t;
    return out;
}

std::ostream& operator<<(std::ostream& out, const KtStr& s) { return s.print(out); }

// Reads one blank-delimited word, passing it on in pieces of 255 characters. A stream that has
// already failed leaves the string as it was; input with nothing but blanks leaves it empty and
// the stream failed, which ends a reading loop.
std::istream& KtStr::readWord(std::istream& in) {
    in >> std::ws;
    if (in.bad() || in.fail()) return in;
    assign(kEmpty);
    char chunk[256];
    int used = 0;
    bool atEnd = false;
    for (;;) {
        int ch = in.get();
        if (ch == std::char_traits<char>::eof()) {
            atEnd = true;
            break;
        }
        if (IsSpace(char(ch))) {
            // The blank is put back, so a following readLine still finds the line end.
            in.unget();
            break;
        }
        chunk[used++] = char(ch);
        if (used == 255) {
            insert(length(), chunk, used);
            used = 0;
        }
    }
    if (used) insert(length(), chunk, used);
    // A word that ends with the input is still a word read.
    if (atEnd && length() > 0) in.clear();
    return in;
}

std::istream& operator>>(std::istream& in, KtStr& s) { return s.readWord(in); }

// Reads a line of any length in pieces of up to 255 characters: 300 characters come as 255 and 45.
// End of input makes the string null and leaves the stream failed, while an empty line gives an
// empty string.
std::istream& KtStr::readLine(std::istream& in) {
    char piece[256];
    bool first = true;
    for (;;) {
        in.get(piece, sizeof piece);
        int n = int(in.gcount());
        if (first && n == 0 && in.eof()) {
            release();
            return in;
        }
        // istream::get also fails when it stops at a line feed at once, which here is an empty
        // line or the end of a full piece, not an error.
        if (n == 0 && in.fail()) in.clear(in.rdstate() & ~std::ios::failbit);
        if (first)
            assign(piece, n);
        else
            insert(length(), piece, n);
        first = false;
        // Only a line feed ends the line: a piece that filled the buffer
        // goes on with the next, whatever character follows it.
        int next = in.peek();
        if (next == '\n') {
            in.get();
            break;
        }
        if (next == std::char_traits<char>::eof()) {
            // A last line without a line feed counts as read; the next call then finds no
            // characters and reports the end.
            in.clear();
            break;
        }
    }
    // The carriage return of a CR LF line end, judged on the whole line so
    // that one inside a long line stays wherever the pieces were cut.
    const int n = length();
    if (n > 0 && c_str()[n - 1] == '\r') truncate(n - 1);
    return in;
}

// Reads at most maxLength - 1 characters, since istream::get counts the terminator. The delimiter
// stays in the stream.
std::istream& KtStr::get(std::istream& in, int maxLength, char delimiter) {
    if (maxLength < 1) maxLength = 1;
    char* buffer = new char[size_t(maxLength) + 1];
    buffer[0] = '\0';
    in.get(buffer, maxLength, delimiter);
    assign(buffer);
    delete[] buffer;
    return in;
}

// ---------------------------------------------------------------------------
// Option words and locale

bool KtIsOptionArg(const KtStr& text) {
    if (text.isNull() || text.length() == 0 || text.c_str()[0] != '-') return false;
    float value = 0.0f;
    return !text.toFloat(value, false);
}

void KtInitLocale() {
    static bool done = false;
    if (done) return;
    // Set before the work, so the missing-variable message appears at most once per process.
    done = true;
    const char* lang = std::getenv("LANG");
    if (!lang) {
        std::fputs("LANG environment variable is not defined!\n", stderr);
        return;
    }
    // Only a language before any ".codeset" asks for a locale.
    if (lang[0] != '\0' && lang[0] != '.') {
        // Whatever language LANG names, the locale chosen is POSIX, in which strcoll orders as
        // strcmp does. LANG is overwritten to match, which child processes inherit.
        const char* name = std::setlocale(LC_ALL, "POSIX");
        if (name) setenv("LANG", name, 1);
    }
}
