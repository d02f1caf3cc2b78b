// Value texts of AMC files. std::to_chars with a precision formats as printf's
// "%.*g" does, and std::from_chars reads what strtod reads for the plain
// decimal forms, both without locale or allocation; words outside those
// forms (a leading '+', hexadecimal, out of range) go through strtod itself,
// so every word reads to the same value either way.
#include "skeleton/KaAMCText.h"

#include <charconv>
#include <cstdlib>
#include <string>

void KaAppendFloat(std::string& out, float value) {
    char buf[48];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 9);
    out.append(buf, res.ptr);
}

void KaAppendDouble(std::string& out, double value) {
    char buf[48];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 16);
    out.append(buf, res.ptr);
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
