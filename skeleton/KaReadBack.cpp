/*
 * Checks numbers against nine-digit renderings of floats: by value, with formatting and parsing
 * only as the fallback, by exact characters, or by the shape of the decimals alone.
 */
#include "skeleton/KaReadBack.h"

#include <cstdio>
#include <cstring>

#include "skeleton/KaAMCText.h"
#include "toolkit/text/KtNineDigits.h"

bool KaIsNineDigitValue(double read, float f, bool* full) {
    if (!std::isfinite(f)) return false;
    // Most floats: the text's value worked out without the text.
    double written = 0.0;
    int significant = 0;
    if (KtNineDigitsValue(f, written, significant)) {
        if (written != read) return false;
        if (full) *full = significant == 9;
        return true;
    }
    char text[48];
    const char* end = KtFormatNineDigits(text, f);
    double value = 0.0;
    if (!KaParseWholeDouble(text, end, value) || value != read) return false;
    if (full) {
        int digits = 0;
        bool leading = true;
        for (const char* p = text; p < end && *p != 'e'; ++p) {
            if (unsigned(*p - '0') >= 10) continue;
            // Zeros before the first nonzero digit are not significant: 0.00125 counts three
            // digits, and 1.05 also counts three.
            leading = leading && *p == '0';
            if (!leading) ++digits;
        }
        *full = digits == 9;
    }
    return true;
}

bool KaIsFixedNineText(const char* text, int length, float f) {
    if (!std::isfinite(f)) return false;
    // The longest finite float needs 50 characters: a sign, 39 digits, the point and nine
    // decimals.
    char written[64];
    const int n = std::snprintf(written, sizeof written, "%.9f", static_cast<double>(f));
    return n == length && std::memcmp(written, text, size_t(length)) == 0;
}

bool KaHasNineDecimals(const char* text, int length) {
    const char* point = static_cast<const char*>(std::memchr(text, '.', size_t(length)));
    // The point and nine digits make ten characters, so 1.500000000 passes and 1.5 does not.
    if (!point || text + length - point != 10) return false;
    for (const char* p = point + 1; p < text + length; ++p)
        if (unsigned(*p - '0') >= 10) return false;
    return true;
}
