#include "skeleton/KaAMCText.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <string>

// Value texts of AMC files. std::to_chars with a precision formats as printf's
// "%.*g" does, and std::from_chars reads what strtod reads for the plain
// decimal forms, both without locale or allocation; words outside those
// forms (a leading '+', hexadecimal, out of range) go through strtod itself,
// so every word reads to the same value either way.

void KaAppendFloat(std::string& out, float value) {
    char buf[48];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 9);
    out.append(buf, size_t(res.ptr - buf));
}

void KaAppendDouble(std::string& out, double value) {
    char buf[48];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 16);
    out.append(buf, size_t(res.ptr - buf));
}

bool KaParseWholeDouble(const char* first, const char* last, double& value) {
    if (first == last) return false;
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
