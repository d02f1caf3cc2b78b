/*
 * Converts between a packed colour and its text. KtScanColorText does the reading, and both
 * parsers rest on it: KtParseColorText also demands that the colour fill the whole text, while
 * KtParseColor removes it from the front and reports a failure.
 */
#include "toolkit/text/KtColorText.h"

#include "toolkit/core/KtStatus.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

const char* const kInvalidColor = "Invalid color value.";

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

KtStr KtColorText(const unsigned& rgb) {
    KtStr text;
    // Bits above the low 24 are masked off, so each part prints as exactly two digits.
    text.sprintf("#%02x%02x%02x", (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
    return text;
}

bool KtScanColorText(unsigned& rgb, int* start, int* end, const char* text) {
    *end = 0;
    if (!text || text[0] == '\0') return false;
    while (text[*end] != '\0' && IsSpace(text[*end])) ++*end;
    if (text[*end] == '\0') return false;

    bool hash = false;
    if (text[*end] == '#') {
        hash = true;
        *start = *end;
        ++*end;
    } else if (text[*end] == '0') {
        *start = *end;
        if (text[*end + 1] != 'x') return false;
        *end += 2;
    } else {
        return false;
    }
    if (text[*end] == '\0') return false;

    int digitsStart = *end;
    while (IsHexDigit(text[*end])) ++*end;
    int digits = *end - digitsStart;
    // "#fff" is refused for having three digits, while "0xfff" is accepted.
    if (hash ? digits != 6 : digits < 1) return false;
    if (text[*end] != '\0' && !IsSpace(text[*end])) return false;

    if (hash) {
        unsigned red = 0, green = 0, blue = 0;
        if (std::sscanf(text + digitsStart, "%02x%02x%02x", &red, &green, &blue) != 3) return false;
        rgb = red << 16 | green << 8 | (blue & 255);
    } else {
        unsigned long value = 0;
        if (std::sscanf(text + *start, "%lx", &value) != 1) return false;
        // Where long has 64 bits, a longer number keeps its low 32: "0x1ff00ff00" gives
        // 0xff00ff00.
        rgb = static_cast<unsigned>(value & 0xffffffffUL);
    }
    return true;
}

bool KtParseColorText(unsigned& rgb, const char* text) {
    int start = 0;
    int end = 0;
    if (!KtScanColorText(rgb, &start, &end, text)) return false;
    // White space on either side fails here: " #102030" spans 8 - 1 = 7 of its 8 characters. The
    // colour has been stored in rgb even so.
    return end - start == static_cast<int>(std::strlen(text));
}

bool KtParseColor(KtStr& text, uint32_t& out) {
    if (!text.isNull()) text.trimLeft();
    int start = 0;
    int end = 0;
    unsigned rgb = 0;
    if (text.isNull() || !KtScanColorText(rgb, &start, &end, text.c_str())) {
        KtAddError(KtStr(kInvalidColor));
        return false;
    }
    out = rgb;
    text.erase(0, end);
    return true;
}
