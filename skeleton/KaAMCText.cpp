#include "skeleton/KaAMCText.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "toolkit/text/KtNineDigits.h"

// Value texts of AMC files. std::to_chars with a precision formats as printf's
// "%.*g" does, and std::from_chars reads what strtod reads for the plain
// decimal forms, both without locale or allocation; words outside those
// forms (a leading '+', hexadecimal, out of range) go through strtod itself,
// so every word reads to the same value either way.

void KaAppendFloat(std::string& out, float value) {
    char buf[48];
    if (std::isfinite(value)) {
        out.append(buf, size_t(KtFormatNineDigits(buf, value) - buf));
        return;
    }
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 9);
    out.append(buf, size_t(res.ptr - buf));
}

void KaAppendDouble(std::string& out, double value) {
    char buf[48];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 16);
    out.append(buf, size_t(res.ptr - buf));
}

namespace {

// Powers of ten that a double holds exactly.
const double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

const char* KaReadPlainDecimal(const char* p, const char* last, double& value) {
    const bool minus = p < last && *p == '-';
    p += minus;
    unsigned long long digits = 0;
    int count = 0, decimals = 0;
    for (; p < last && unsigned(*p - '0') < 10; ++p, ++count) digits = digits * 10 + unsigned(*p - '0');
    if (p < last && *p == '.') {
        for (++p; p < last && unsigned(*p - '0') < 10; ++p, ++decimals)
            digits = digits * 10 + unsigned(*p - '0');
        count += decimals;
    }
    // Nineteen digits cannot overflow the integer; 2^53 is the largest of
    // the run of integers a double holds.
    if (count == 0 || count > 19 || decimals > 22 || digits > (1ULL << 53)) return nullptr;
    // An exponent or a hexadecimal number goes on: not a plain decimal.
    if (p < last && (*p == 'e' || *p == 'E' || *p == 'x' || *p == 'X')) return nullptr;
    const double magnitude = double(digits) / kExactPowersOfTen[decimals];
    value = minus ? -magnitude : magnitude;
    return p;
}

bool KaParseWholeDouble(const char* first, const char* last, double& value) {
    if (first == last) return false;
    if (KaReadPlainDecimal(first, last, value) == last) return true;
    auto res = std::from_chars(first, last, value);
    if (res.ec == std::errc() && res.ptr == last) return true;
    std::string word(first, last);
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0';
}

bool KaParseIntegerText(const char* text, int length, int* value) {
    int i = length > 0 && text[0] == '-' ? 1 : 0;
    if (i >= length) return false;
    long long v = 0;
    for (int k = i; k < length; ++k) {
        if (text[k] < '0' || text[k] > '9') return false;
        v = v * 10 + (text[k] - '0');
        // A number beyond the int range names no sample.
        if (v > 2147483648LL) return false;
    }
    if (i == 1) v = -v;
    if (v > INT_MAX || v < INT_MIN) return false;
    if (value) *value = int(v);
    return true;
}
