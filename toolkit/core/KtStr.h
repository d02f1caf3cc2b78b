// toolkit/core/KtStr.h
//
// KtStr is the string of the whole system: a small handle over a shared,
// reference-counted character buffer (KtStrRep) with copy-on-write and a
// per-handle start offset, so copies, suffixes and removal from the front
// copy no characters. A KtStr is either null (no text at all: "not given",
// "end of input", "no token left") or holds a text, possibly empty; the two
// are different values.
//
// The string reports no errors of its own: conversions return false, the
// stream readers leave the stream state as described next to them. Reading
// operations treat a null string as an empty text; editing operations that
// add text to a null string start from an empty one. Positions and counts
// outside the text are clamped to it. Reference counts are plain integers:
// handles sharing a representation must stay on one thread.
#pragma once

#include <cstdint>
#include <iosfwd>

// The shared, reference-counted text of one or more KtStr handles. The buffer
// holds `size` characters, the last of them the terminating zero byte.
class KtStrRep {
public:
    explicit KtStrRep(const char* s);
    KtStrRep(const char* s, uint64_t n);
    KtStrRep(const KtStrRep& other);
    ~KtStrRep();

    // Replaces the stored text by n characters (or a C string).
    void set(const char* s, uint64_t n);
    void set(const char* s);
    // Frees the buffer; the size becomes 0.
    void clear();
    KtStrRep& operator=(const char* s);

    char* data() { return buffer_; }
    const char* data() const { return buffer_; }
    uint32_t refCount() const { return refCount_; }
    void addRef() { ++refCount_; }
    // Drops one reference; the caller frees the representation at zero.
    uint32_t removeRef() { return --refCount_; }

    // Changes the stored size; reallocates only when the rounded capacity
    // changes, keeping at most newSize - 1 characters and a terminator.
    void resize(uint64_t newSize);
    void grow(uint64_t n) { resize(size_ + n); }
    // Size n + 1 with the terminator at index n.
    void setLength(uint64_t n);
    // Size + n (n may be negative), terminator at the new end.
    void adjustLength(int64_t n);
    uint64_t length() const { return size_ ? size_ - 1 : 0; }
    uint64_t size() const { return size_; }

    KtStrRep& operator=(const KtStrRep&) = delete;

private:
    char* buffer_ = nullptr;
    uint64_t size_ = 0;
    uint32_t refCount_ = 1;
    // Allocated characters; grows geometrically so long runs of appends stay
    // linear, and is given back once the text shrinks well below it.
    uint64_t capacity_ = 0;
};

class KtStr {
public:
    // A position inside one string; serves only insert/erase below.
    struct iterator {
        KtStr* str;
        int32_t index;
    };

    KtStr() = default;
    KtStr(const char* s);
    KtStr(const char* s, int n);
    KtStr(const KtStr& other);
    ~KtStr() { release(); }

    // Drops the reference; the handle becomes null.
    void release();
    // A null pointer makes the string null. A count larger than the text
    // before a zero byte pads the stored size with zero bytes.
    KtStr& assign(const char* s, int n);
    KtStr& assign(const char* s);
    KtStr& assign(const KtStr& other);
    KtStr& operator=(const char* s) { return assign(s); }
    KtStr& operator=(const KtStr& other);

    // Access.
    bool isNull() const { return rep_ == nullptr; }
    int length() const;
    // The text; null for a null string.
    const char* c_str() const;
    char& operator[](int i);
    char operator[](int i) const;
    char lastChar() const;
    KtStr& setChar(int pos, char c);
    bool isValidIndex(int i) const { return i >= 0 && i < length(); }
    // A copy of the text in a new char array, owned by the caller (delete[]).
    char* dup() const;
    int storageSize() const { return length() + 1; }

    // Gives this handle its own representation when it shares one.
    void detach();
    // The shared representation (null for a null string) and this handle's
    // start offset in it.
    const KtStrRep* rep() const { return rep_; }
    uint64_t offset() const { return offset_; }

    // Comparison, byte-wise as the C library compares.
    int compare(const char* s) const;
    int compare(const char* s, int n) const;
    // 0 when the text starts with s.
    int comparePrefix(const char* s) const;
    // Upper-cased comparison over at most n characters: -1, 0 or 1.
    int compareNoCase(const char* s, int n) const;
    int compareNoCase(const char* s) const;
    int comparePrefixNoCase(const char* s) const;
    // Locale collation (strcoll) after KtInitLocale.
    int collate(const char* s) const;
    bool endsWith(const KtStr& t) const;

    // Search. The optional out position receives the index when found.
    bool find(const char* s, int* pos = nullptr) const;
    bool find(char c, int* pos = nullptr) const;
    // The n-th occurrence of c, counting from 1.
    bool findNth(char c, int n, int* pos = nullptr) const;
    bool findLast(char c, int* pos = nullptr) const;
    // Index of the last c, or 2147483647 when there is none.
    int lastIndexOf(char c) const;
    int count(char c) const;

    // Editing in place.
    KtStr& erase(int pos, int n);
    KtStr& remove(const char* s);
    KtStr& replace(int pos, int n, const char* s);
    KtStr& replaceFirst(const char* from, const char* to);
    KtStr& replaceAll(const char* from, const char* to);
    KtStr& insert(int pos, const char* s, int n);
    KtStr& insert(int pos, const char* s);
    KtStr& operator+=(const char* s);
    KtStr& operator+=(const KtStr& s);
    // printf-style; at most 1023 characters are formatted.
    KtStr& appendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Appends s cut or padded with spaces to exactly width characters.
    KtStr& appendField(const char* s, int width);
    // Sets the string to the printf output, at most 1023 characters.
    KtStr& sprintf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    KtStr& padLeft(int n, char c);
    KtStr& padRight(int n, char c);
    // Pads with spaces up to n characters, or truncates to n.
    KtStr& setLength(int n);
    KtStr& truncate(int n);
    KtStr& toUpper();
    KtStr& toLower();
    // With keepLineBreaks the scan stops at a carriage return or line feed.
    KtStr& trimLeft(bool keepLineBreaks = false);
    KtStr& trimRight();
    KtStr& removeWhitespace();
    iterator insert(iterator at, char c);
    iterator erase(iterator at);
    iterator erase(iterator first, iterator last);

    // Copies; the source is unchanged. right/fromIndex share the text.
    KtStr left(int n) const;
    KtStr right(int n) const;
    KtStr fromIndex(int pos) const;
    KtStr dropRight(int n) const;
    KtStr substr(int pos, int n) const;
    KtStr mid(int pos, int n) const;
    KtStr without(int pos, int n) const;

    // Lines and tokens. extractLine/extractToken remove what they return
    // from the front and leave the string null when nothing remains after it.
    KtStr extractLine();
    KtStr extractToken(const char* delimiters);
    KtStr nextToken(const char* delimiters) const;
    // start: the first character not in delimiters (null when none);
    // end: the first delimiter after it, or the terminator.
    void tokenBounds(const char* delimiters, const char*& start, const char*& end) const;

    // Conversions: true when the whole text is the value.
    bool toBool(bool& value) const;
    bool toDouble(double& value, bool allowNonFinite) const;
    bool toFloat(float& value, bool allowNonFinite) const;
    bool toLong(long& value) const;
    bool toInt(int& value) const;
    bool toHex(uint32_t& value) const;

    // Streams.
    std::ostream& print(std::ostream& out) const;
    std::istream& readWord(std::istream& in);
    // The text up to the next line feed, which is consumed; a carriage
    // return right before it (or before the end of the input) is dropped,
    // one anywhere else kept. Sets the string to null at end of input.
    std::istream& readLine(std::istream& in);
    std::istream& get(std::istream& in, int maxLength, char delimiter);

private:
    char* text() const;
    void makeEmptyIfNull();
    void adopt(KtStrRep* rep);
    // Opens n characters at pos (clamped to the text) and returns them for
    // the caller to fill; a shared representation is left for one of the
    // final size, so growing a copy allocates once.
    char* makeRoom(int pos, int n);
    // A new string holding la characters of a followed by lb of b.
    static KtStr joined(const char* a, int la, const char* b, int lb);

    friend KtStr operator+(const KtStr& a, const char* b);
    friend KtStr operator+(const KtStr& a, const KtStr& b);
    friend KtStr operator+(const char* a, const KtStr& b);

    KtStrRep* rep_ = nullptr;
    uint64_t offset_ = 0;
};

bool operator==(const KtStr& a, const KtStr& b);
bool operator==(const KtStr& a, const char* b);
bool operator==(const char* a, const KtStr& b);
bool operator!=(const KtStr& a, const KtStr& b);
bool operator!=(const KtStr& a, const char* b);
bool operator!=(const char* a, const KtStr& b);
bool operator<(const KtStr& a, const KtStr& b);
bool operator<(const KtStr& a, const char* b);
bool operator<(const char* a, const KtStr& b);
bool operator>(const KtStr& a, const KtStr& b);
bool operator>(const KtStr& a, const char* b);
bool operator>(const char* a, const KtStr& b);
bool operator<=(const KtStr& a, const KtStr& b);
bool operator<=(const KtStr& a, const char* b);
bool operator<=(const char* a, const KtStr& b);
bool operator>=(const KtStr& a, const KtStr& b);
bool operator>=(const KtStr& a, const char* b);
bool operator>=(const char* a, const KtStr& b);

KtStr operator+(const KtStr& a, const char* b);
KtStr operator+(const KtStr& a, const KtStr& b);
KtStr operator+(const char* a, const KtStr& b);

std::ostream& operator<<(std::ostream& out, const KtStr& s);
std::istream& operator>>(std::istream& in, KtStr& s);

// True for a non-empty text that starts with '-' and is not a number:
// "-v" and "-" are options, "-5" and "-1e3" are not.
bool KtIsOptionArg(const KtStr& text);

// One-time locale set-up from LANG; later calls do nothing. A missing LANG
// is reported on standard error.
void KtInitLocale();
