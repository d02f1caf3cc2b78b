#include "toolkit/text/KtNumberScan.h"

#include <locale.h>

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <string>
#include <system_error>

#include "toolkit/core/KtStreamGetArea.h"

namespace {

typedef std::char_traits<char> Traits;

using GetArea = KtStreamGetArea;

bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsBlank(int c) { return c != '\n' && IsSpace(c); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// The number syntax of the stream's extraction of a floating-point value,
// fed one character at a time: an optional sign, digits with at most one
// decimal point, then, once a digit was seen, an "e" or "E" with an
// optional sign and more digits. take() tells whether the character is
// part of the number; the first one it refuses is left in the input.
class FloatSyntax {
public:
    bool take(int c) {
        switch (m_state) {
            case kStart:
                m_state = kMantissa;
                if (c == '+' || c == '-') return true;
                return take(c);
            case kExponentSign:
                m_state = kExponent;
                if (c == '+' || c == '-') return true;
                return take(c);
            case kMantissa:
                if (IsDigit(c)) {
                    m_digits = true;
                    return true;
                }
                if (c == '.' && !m_point) {
                    m_point = true;
                    return true;
                }
                if ((c == 'e' || c == 'E') && m_digits) {
                    m_state = kExponentSign;
                    return true;
                }
                return false;
            default:
                return IsDigit(c);
        }
    }

private:
    enum State { kStart, kMantissa, kExponentSign, kExponent };
    State m_state = kStart;
    bool m_digits = false;
    bool m_point = false;
};

// The integer syntax: an optional sign, then decimal digits.
class IntSyntax {
public:
    bool take(int c) {
        if (m_start) {
            m_start = false;
            if (c == '+' || c == '-') return true;
        }
        return IsDigit(c);
    }

private:
    bool m_start = true;
};

// The value of a taken text as the stream's conversion gives it: the whole
// text must be a number (else 0 and failure); an overflow gives the largest
// double of its sign and failure; an underflow keeps the tiny value.
bool DoubleValue(const char* first, const char* last, double& value) {
    const char* digits = first < last && *first == '+' ? first + 1 : first;
    double parsed = 0.0;
    std::from_chars_result r = std::from_chars(digits, last, parsed);
    if (r.ec == std::errc() && r.ptr == last) {
        value = parsed;
        return true;
    }
    if (r.ec != std::errc::result_out_of_range || r.ptr != last) {
        value = 0.0;
        return false;
    }
    // from_chars does not tell an overflow from an underflow; the C
    // library, in its own locale, does.
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    std::string text(first, last);
    parsed = cLocale ? strtod_l(text.c_str(), nullptr, cLocale) : std::strtod(text.c_str(), nullptr);
    if (parsed > DBL_MAX || parsed < -DBL_MAX) {
        value = parsed > 0 ? DBL_MAX : -DBL_MAX;
        return false;
    }
    value = parsed;
    return true;
}

// As the stream reads an int: through a long, clamped to the int range
// with failure; no digit gives 0 and failure.
bool IntValue(const char* first, const char* last, int& value) {
    bool negative = first < last && *first == '-';
    if (first < last && (*first == '-' || *first == '+')) ++first;
    if (first == last) {
        value = 0;
        return false;
    }
    unsigned long long magnitude = 0;
    for (; first < last; ++first) {
        magnitude = magnitude * 10 + static_cast<unsigned>(*first - '0');
        if (magnitude > 0x100000000ULL) magnitude = 0x100000000ULL;  // beyond every int
    }
    if (negative) {
        if (magnitude > 0x80000000ULL) {
            value = INT_MIN;
            return false;
        }
        value = static_cast<int>(-static_cast<long long>(magnitude));
        return true;
    }
    if (magnitude > static_cast<unsigned long long>(INT_MAX)) {
        value = INT_MAX;
        return false;
    }
    value = static_cast<int>(magnitude);
    return true;
}

// The conversions of the common numbers below are inlined where they are
// called: kept in registers inside the loops of a point or a record, they
// cost a fraction of a call each.

// Powers of ten that a double holds exactly.
const double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
const unsigned long long kScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const bool kWordsInOrder = true;
#else
const bool kWordsInOrder = false;
#endif

// The digits that start the eight characters at p, as a number, and how
// many they are (0 to 8), the characters taken as one little-endian word so
// that a number's digits cost no branch each. A byte is a digit when
// neither adding 0x46 nor subtracting 0x30 sets its top bit; a carry or
// borrow only moves upwards, past the first byte that is not a digit, so
// the lowest flagged byte is that one.
__attribute__((always_inline)) inline int LeadingDigits(const char* p, unsigned long long& value) {
    unsigned long long w;
    std::memcpy(&w, p, sizeof w);
    const unsigned long long flagged =
        ((w + 0x4646464646464646ULL) | (w - 0x3030303030303030ULL)) & 0x8080808080808080ULL;
    const int n = flagged ? __builtin_ctzll(flagged) / 8 : 8;
    if (n == 0) {
        value = 0;
        return 0;
    }
    // The digits moved to the end of the word behind leading '0's.
    if (n < 8) w = (w << (8 * (8 - n))) | (0x3030303030303030ULL >> (8 * n));
    w -= 0x3030303030303030ULL;
    // Neighbouring digits, then pairs, then quadruples combined in place:
    // each step leaves its values in every other lane of twice the width.
    w = w * 10 + (w >> 8);
    w &= 0x00FF00FF00FF00FFULL;
    w = w * 100 + (w >> 16);
    w &= 0x0000FFFF0000FFFFULL;
    value = (w * 10000 + (w >> 32)) & 0xFFFFFFFFULL;
    return n;
}

// Appends the run of digits at p to `digits` and their number to `count`;
// the position after the run. Stops early once the count passes 19, where
// the value is of no use any more.
const char* DigitRun(const char* p, const char* end, unsigned long long& digits, int& count) {
    while (kWordsInOrder && end - p >= 8) {
        unsigned long long run;
        const int n = LeadingDigits(p, run);
        digits = digits * kScales[n] + run;
        count += n;
        p += n;
        if (n < 8 || count > 19) return p;
    }
    for (; p < end && IsDigit(*p); ++p, ++count) digits = digits * 10 + static_cast<unsigned>(*p - '0');
    return p;
}

// The plain decimals that the files are made of ("-12.345678"), without a
// call: when the digits make an integer a double holds exactly and the
// decimals are at most 22, that integer divided by the exact power of ten
// is the correctly rounded value, as from_chars and the stream give it.
// False, with nothing changed, for anything else: an exponent, too many
// digits, no digit, a number that may go on past the buffer.
__attribute__((always_inline)) inline bool PlainDecimal(const char* p, const char* end, double& value,
                                                        const char*& stop) {
    // Signs come in no order a branch could learn; they cost none.
    const unsigned minus = *p == '-';
    p += minus;
    unsigned long long digits = 0;
    int count = 0;
    int decimals = 0;
    unsigned long long whole, fraction;
    int n;
    if (kWordsInOrder && end - p >= 16 && (n = LeadingDigits(p, whole)) < 8) {
        // The usual number, of fewer than eight digits before the point and
        // after it: one word for each part, read side by side.
        if (p[n] == '.') {
            decimals = LeadingDigits(p + n + 1, fraction);
            digits = whole * kScales[decimals] + fraction;
            p += n + 1 + decimals;
            if (decimals == 8) {
                // Nine significant digits below 10 have eight decimals or
                // more: a second word takes the rest.
                if (end - p < 8) return false;
                unsigned long long more;
                const int extra = LeadingDigits(p, more);
                if (extra == 8 || n + 8 + extra > 19) return false;
                digits = digits * kScales[extra] + more;
                decimals += extra;
                p += extra;
            }
            count = n + decimals;
        } else {
            digits = whole;
            count = n;
            p += n;
        }
    } else {
        p = DigitRun(p, end, digits, count);
        if (count <= 19 && p < end && *p == '.') {
            const int before = count;
            p = DigitRun(p + 1, end, digits, count);
            decimals = count - before;
        }
    }
    // Nineteen digits cannot overflow the integer; 2^53 is the largest of
    // the run of integers a double holds.
    if (count == 0 || count > 19 || decimals > 22 || digits > (1ULL << 53)) return false;
    if (p == end || *p == 'e' || *p == 'E') return false;
    const double magnitude = static_cast<double>(digits) / kExactPowersOfTen[decimals];
    unsigned long long bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    bits |= static_cast<unsigned long long>(minus) << 63;
    std::memcpy(&value, &bits, sizeof value);
    stop = p;
    return true;
}

// The common numbers in one step: from_chars takes the same longest text as
// the stream wherever it starts with a digit, a point or a minus before
// one of them, except that it leaves an "e" without exponent digits, which
// the stream takes (and fails on). Such texts, a '+', overflows, anything
// from_chars refuses and a number that may go on past the buffer go the
// exact way below. The first character is not white space.
__attribute__((always_inline)) inline bool QuickNumber(const char* p, const char* end, double& value,
                                                       const char*& stop) {
    const char* first = p + (*p == '-');
    if (first == end || (!IsDigit(*first) && *first != '.')) return false;
    if (PlainDecimal(p, end, value, stop)) return true;
    std::from_chars_result r = std::from_chars(p, end, value);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr == 'e' || *r.ptr == 'E') return false;
    stop = r.ptr;
    return true;
}

__attribute__((always_inline)) inline bool QuickNumber(const char* p, const char* end, int& value,
                                                       const char*& stop) {
    const bool negative = *p == '-';
    const char* digits = negative ? p + 1 : p;
    // Up to eight digits, which no int overflows, without a call.
    unsigned long long magnitude = 0;
    int count = 0;
    if (kWordsInOrder && end - digits >= 8) {
        count = LeadingDigits(digits, magnitude);
    } else {
        for (; digits + count < end && count < 8 && IsDigit(digits[count]); ++count)
            magnitude = magnitude * 10 + static_cast<unsigned>(digits[count] - '0');
    }
    if (count == 0) return false;
    const char* q = digits + count;
    if (q < end && !IsDigit(*q)) {
        const int m = static_cast<int>(magnitude);
        value = negative ? -m : m;
        stop = q;
        return true;
    }
    std::from_chars_result r = std::from_chars(p, end, value);
    if (r.ec != std::errc() || r.ptr == end) return false;
    stop = r.ptr;
    return true;
}

// The number character by character from the buffer's position on, when it
// may go on past what the buffer holds; `sign`, when not 0, was taken
// already. Sets the eofbit when the input ended at the number.
template <class Syntax, class T>
bool ReadNumberByCharacter(std::istream& in, std::streambuf* buf, T& value,
                           bool (*convert)(const char*, const char*, T&), char sign) {
    Syntax syntax;
    std::string text;
    if (sign) {
        syntax.take(sign);
        text.push_back(sign);
    }
    int c = buf->sgetc();
    while (c != Traits::eof() && syntax.take(c)) {
        text.push_back(static_cast<char>(c));
        c = buf->snextc();
    }
    if (c == Traits::eof()) in.setstate(std::ios_base::eofbit);
    return convert(text.data(), text.data() + text.size(), value);
}

// Reads one number of the given syntax: in one step when QuickNumber can,
// else from the buffer's get area in place when the number ends inside it,
// else character by character. Returns the conversion's result.
template <class Syntax, class T>
bool ReadNumber(std::istream& in, std::streambuf* buf, T& value,
                bool (*convert)(const char*, const char*, T&)) {
    char* first = GetArea::current(buf);
    char* end = GetArea::end(buf);
    const char* stop;
    if (first < end && QuickNumber(first, end, value, stop)) {
        GetArea::advance(buf, stop - first);
        return true;
    }
    Syntax syntax;
    char* p = first;
    while (p < end && syntax.take(static_cast<unsigned char>(*p))) ++p;
    if (p < end) {
        bool ok = convert(first, p, value);
        GetArea::advance(buf, p - first);
        return ok;
    }
    return ReadNumberByCharacter<Syntax>(in, buf, value, convert, 0);
}

bool IsWordStart(int c) { return c == 'i' || c == 'I' || c == 'n' || c == 'N'; }
int Lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// The word of a value that is not finite, from its first letter at the
// buffer's position on: "inf" or "nan" in either case, exactly three
// letters. A word that breaks off gives 0 and false, its letters taken up
// to the one that differs.
bool ReadWord(std::istream& in, std::streambuf* buf, bool negative, double& value) {
    int c = buf->sgetc();
    const char* word = Lower(c) == 'i' ? "inf" : "nan";
    for (int i = 0; i < 3; ++i) {
        if (c == Traits::eof() || Lower(c) != word[i]) {
            if (c == Traits::eof()) in.setstate(std::ios_base::eofbit);
            value = 0.0;
            return false;
        }
        c = buf->snextc();
    }
    if (c == Traits::eof()) in.setstate(std::ios_base::eofbit);
    const double magnitude =
        word[0] == 'i' ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    value = std::copysign(magnitude, negative ? -1.0 : 1.0);
    return true;
}

// A double of the form with non-finite words, after the white space: the
// word when one starts here (after an optional sign), else the number.
bool ReadNumberOrWord(std::istream& in, std::streambuf* buf, double& value) {
    char* p = GetArea::current(buf);
    char* end = GetArea::end(buf);
    const int c = p < end ? static_cast<unsigned char>(*p) : buf->sgetc();
    if (IsWordStart(c)) return ReadWord(in, buf, false, value);
    if (c != '+' && c != '-') return ReadNumber<FloatSyntax>(in, buf, value, DoubleValue);
    if (end - p > 1) {
        // The letter after the sign is in view: nothing needs taking yet.
        if (!IsWordStart(static_cast<unsigned char>(p[1])))
            return ReadNumber<FloatSyntax>(in, buf, value, DoubleValue);
        GetArea::advance(buf, 1);
        return ReadWord(in, buf, c == '-', value);
    }
    // The sign ends what the buffer holds; it is taken to see past it.
    buf->sbumpc();
    if (IsWordStart(buf->sgetc())) return ReadWord(in, buf, c == '-', value);
    return ReadNumberByCharacter<FloatSyntax>(in, buf, value, DoubleValue, static_cast<char>(c));
}

}  // namespace

KtNumberScan::KtNumberScan(std::istream& in, Texts texts)
    : m_in(in), m_state(in), m_buf(in.rdbuf()), m_texts(texts), m_direct(false) {
    if (texts == kWithNonFinite) {
        m_direct = m_buf != nullptr;
        return;
    }
    const std::ios_base::fmtflags f = in.flags();
    m_direct = m_buf && (f & std::ios_base::skipws) && (f & std::ios_base::basefield) == std::ios_base::dec &&
               in.getloc() == std::locale::classic();
}

bool KtNumberScan::startNumber() {
    if (m_state.rdstate() != std::ios_base::goodbit) {
        m_state.setstate(std::ios_base::failbit);
        return false;
    }
    if (m_state.tie()) m_state.tie()->flush();
    for (;;) {
        char* p = GetArea::current(m_buf);
        char* end = GetArea::end(m_buf);
        char* q = p;
        while (q < end && IsSpace(static_cast<unsigned char>(*q))) ++q;
        GetArea::advance(m_buf, q - p);
        if (q < end) return true;
        int c = m_buf->sgetc();
        if (c == Traits::eof()) {
            m_in.setstate(std::ios_base::eofbit | std::ios_base::failbit);
            return false;
        }
        if (!IsSpace(c)) return true;
        m_buf->sbumpc();
    }
}

template <class T>
bool KtNumberScan::quick(T& value) {
    char* p = GetArea::current(m_buf);
    char* end = GetArea::end(m_buf);
    char* q = p;
    while (q < end && IsSpace(static_cast<unsigned char>(*q))) ++q;
    const char* stop;
    if (q == end || !QuickNumber(q, end, value, stop)) return false;
    GetArea::advance(m_buf, stop - p);
    return true;
}

template <class Syntax, class T>
KtNumberScan& KtNumberScan::extract(T& value, bool (*convert)(const char*, const char*, T&)) {
    if (m_direct && m_state.rdstate() == std::ios_base::goodbit && !m_state.tie() && quick(value))
        return *this;
    return extractSlowly<Syntax>(value, convert);
}

template <class Syntax, class T>
__attribute__((noinline)) KtNumberScan& KtNumberScan::extractSlowly(T& value,
                                                                    bool (*convert)(const char*, const char*,
                                                                                    T&)) {
    if (!m_direct) {
        m_in >> value;
        return *this;
    }
    if (startNumber() && !ReadNumber<Syntax, T>(m_in, m_buf, value, convert))
        m_in.setstate(std::ios_base::failbit);
    return *this;
}

KtNumberScan& KtNumberScan::operator>>(double& value) {
    if (m_texts == kAsExtraction) return extract<FloatSyntax>(value, DoubleValue);
    // The quick step never takes a word: it starts only at a digit or point.
    if (m_direct && m_state.rdstate() == std::ios_base::goodbit && !m_state.tie() && quick(value))
        return *this;
    return readNumberOrWordSlowly(value);
}

__attribute__((noinline)) KtNumberScan& KtNumberScan::readNumberOrWordSlowly(double& value) {
    if (m_direct && startNumber() && !ReadNumberOrWord(m_in, m_buf, value))
        m_in.setstate(std::ios_base::failbit);
    if (!m_direct) m_state.setstate(std::ios_base::failbit);
    return *this;
}

KtNumberScan& KtNumberScan::operator>>(int& value) { return extract<IntSyntax>(value, IntValue); }

bool KtNumberScan::readPoint(float out[3]) {
    double v[3];
    if (m_direct && m_state.rdstate() == std::ios_base::goodbit && !m_state.tie()) {
        // The three numbers of a point in one pass over the buffer, the
        // bulk of every vertex; any other case reads them one by one.
        char* first = GetArea::current(m_buf);
        char* end = GetArea::end(m_buf);
        const char* p = first;
        int read = 0;
        for (; read < 3; ++read) {
            while (p < end && IsSpace(static_cast<unsigned char>(*p))) ++p;
            if (p == end || !QuickNumber(p, end, v[read], p)) break;
        }
        if (read == 3) {
            GetArea::advance(m_buf, p - first);
            for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(v[i]);
            return true;
        }
    }
    *this >> v[0] >> v[1] >> v[2];
    if (fail()) return false;
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(v[i]);
    return true;
}

bool KtNumberScan::readFloat(float& out) {
    double v;
    *this >> v;
    if (fail()) return false;
    out = static_cast<float>(v);
    return true;
}

void KtNumberScan::skipRestOfLine(int width) {
    if (m_state.rdstate() != std::ios_base::goodbit || !m_buf) {
        m_state.setstate(std::ios_base::failbit);
        return;
    }
    if (m_state.tie()) m_state.tie()->flush();
    while (width > 0) {
        char* p = GetArea::current(m_buf);
        char* end = GetArea::end(m_buf);
        if (p < end) {
            // The line end searched for in what the buffer holds at once.
            const long n = end - p < width ? end - p : width;
            const void* lineEnd = std::memchr(p, '\n', static_cast<size_t>(n));
            if (lineEnd) {
                GetArea::advance(m_buf, static_cast<const char*>(lineEnd) - p + 1);
                return;
            }
            GetArea::advance(m_buf, n);
            width -= static_cast<int>(n);
            continue;
        }
        const int c = m_buf->sbumpc();
        if (c == Traits::eof()) {
            m_state.setstate(std::ios_base::eofbit);
            return;
        }
        --width;
        if (c == '\n') return;
    }
}

bool KtNumberScan::readIndexLine(std::vector<int>& out) {
    if (!m_direct || m_state.rdstate() != std::ios_base::goodbit || m_state.tie()) return false;
    const char* first = GetArea::current(m_buf);
    const char* end = GetArea::end(m_buf);
    const std::size_t before = out.size();
    for (const char* p = first;;) {
        while (p < end && IsBlank(static_cast<unsigned char>(*p))) ++p;
        if (p == end) break;
        if (*p == '\n') {
            if (p + 1 - first > INT_MAX) break;
            GetArea::advance(m_buf, p + 1 - first);
            return true;
        }
        unsigned value = 0;
        int digits = 0;
        for (; p < end && IsDigit(*p) && digits <= 9; ++p, ++digits)
            value = value * 10 + static_cast<unsigned>(*p - '0');
        // What >> would stop at must be there: a blank or the line feed.
        if (digits == 0 || digits > 9 || value == 0 || p == end || !IsSpace(static_cast<unsigned char>(*p)))
            break;
        out.push_back(static_cast<int>(value));
    }
    out.resize(before);
    return false;
}
