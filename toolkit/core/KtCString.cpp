/*
 * Wraps the C library's string copying and formatting, trims and compares strings, and converts
 * whole texts to numbers. The conversions are layered: the float one runs the double one and
 * narrows its result, the int one runs the long one and clamps it, so the inner conversion decides
 * which texts are acceptable. No state is kept between calls, and the space and case tests cover
 * ASCII only.
 */
#include "toolkit/core/KtCString.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The smallest double that rounds to infinity when narrowed to float: the
// largest float plus half of its last step.
constexpr double kFloatOverflow = double(FLT_MAX) + 0x1p103;

// Comparing before the cast matters because converting a double outside the float range is
// undefined in C++. A NaN fails each comparison and passes through the final cast as a NaN.
float NarrowToFloat(double d) {
    if (d >= kFloatOverflow) return HUGE_VALF;
    if (d <= -kFloatOverflow) return -HUGE_VALF;
    // Between the largest float and the overflow point a float rounds to
    // the largest float.
    if (d > double(FLT_MAX)) return FLT_MAX;
    if (d < -double(FLT_MAX)) return -FLT_MAX;
    return float(d);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

}  // namespace

char* KtStrcpy(char* destination, size_t, const char* source) { return std::strcpy(destination, source); }

char* KtStrncpy(char* destination, size_t, const char* source, size_t n) {
    return std::strncpy(destination, source, n);
}

char* KtStrcat(char* destination, size_t, const char* source) { return std::strcat(destination, source); }

int KtVsnprintf(char* buffer, size_t size, const char* format, va_list args) {
    return std::vsnprintf(buffer, size, format, args);
}

int KtSnprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

// Both lengths are taken before realloc, which may move the string and free its old place; for the
// same reason text must not point into string. Appending "cde" to "ab" asks for 2 + 3 + 1 = 6
// bytes. Null for both arguments gives an empty string.
char* KtStrAppendRealloc(char* string, const char* text) {
    size_t have = string ? std::strlen(string) : 0;
    size_t add = text ? std::strlen(text) : 0;
    char* grown = static_cast<char*>(std::realloc(string, have + add + 1));
    if (!grown) return nullptr;
    if (add) std::memcpy(grown + have, text, add);
    grown[have + add] = '\0';
    return grown;
}

const char* KtStrrchr(const char* string, char c) {
    // For c 0 strrchr would return the terminator's position.
    if (c == '\0') return nullptr;
    return std::strrchr(string, c);
}

char* KtStrdup(const char* string) {
    size_t n = std::strlen(string) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, string, n);
    return copy;
}

char* KtTrimRight(char* string) {
    size_t n = std::strlen(string);
    while (n > 0 && IsSpace(string[n - 1])) --n;
    string[n] = '\0';
    return string;
}

char* KtTrimLeft(char* string) {
    size_t skip = 0;
    while (string[skip] && IsSpace(string[skip])) ++skip;
    // The two regions overlap, so memmove is needed; the + 1 carries the terminator along.
    if (skip) std::memmove(string, string + skip, std::strlen(string + skip) + 1);
    return string;
}

// Trimming the right end first leaves fewer characters for the left trim to move.
char* KtTrim(char* string) { return KtTrimLeft(KtTrimRight(string)); }

int KtStrcasecmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // When both strings end together this returns b's terminator, 0, for equal; "ab" against
        // "ABC" returns 'C', 67.
        if (*a == '\0') return *b;
        if (*b == '\0') return -*a;
        if (Upper(*a) != Upper(*b)) return *b - *a;
    }
}

int KtStrncasecmp(const char* a, const char* b, int n) {
    if (n == 0) return 0;
    if (n < 0) return *b - *a;
    for (int i = 0; i < n; ++i) {
        if (a[i] == '\0') return b[i];
        if (b[i] == '\0') return -a[i];
        if (Upper(a[i]) != Upper(b[i])) return b[i] - a[i];
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Whole-text numbers

bool KtTextToDouble(const char* t, double& value, bool allowNonFinite) {
    char* end = nullptr;
    double d = std::strtod(t, &end);
    value = d;
    if (end == t || *end != '\0') return false;
    if (!allowNonFinite && !std::isfinite(d)) return false;
    return true;
}

bool KtTextToFloat(const char* text, float& value, bool allowNonFinite) {
    double d = 0.0;
    bool ok = KtTextToDouble(text, d, allowNonFinite);
    value = NarrowToFloat(d);
    // A number beyond the float range is no finite float.
    if (ok && !allowNonFinite && !std::isfinite(value)) return false;
    return ok;
}

bool KtTextToLong(const char* t, long& value) {
    char* end = nullptr;
    // strtol sets errno only on failure, so an old ERANGE must be cleared first.
    errno = 0;
    long l = std::strtol(t, &end, 10);
    bool overflow = errno == ERANGE;
    value = l;
    // The text "12x" sets value to 12 and fails on *end; an empty text fails on end == t.
    return end != t && *end == '\0' && !overflow;
}

bool KtTextToInt(const char* text, int& value) {
    long l = 0;
    bool ok = KtTextToLong(text, l);
    // Out of range saturates and fails rather than wrapping.
    if (l > INT_MAX) {
        value = INT_MAX;
        return false;
    }
    if (l < INT_MIN) {
        value = INT_MIN;
        return false;
    }
    value = int(l);
    return ok;
}
