/*
 * Reads typed values from the front of a text that shrinks as it is consumed. The number, boolean
 * and identifier parsers trim leading whitespace, convert a prefix and erase it once their checks
 * have passed, so after a failure another parser can try the same characters. ParseLongValue and
 * ParseUnsignedValue serve the different integer widths by taking limits as arguments, and
 * KtParseFloat narrows what KtParseDouble read.
 */
#include "toolkit/text/KtValueParse.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "toolkit/core/KtStatus.h"
#include "toolkit/text/KtTextUtil.h"

namespace {

const char kExpectingIdentifier[] = "Expecting identifier.";
const char kInvalidIdentifier[] = "Invalid identifier.";
const char kInvalidInteger[] = "Invalid integer value.";
const char kInvalidBoolean[] = "Invalid boolean value.";
const char kNoValue[] = "No value given.";
const char kInvalidFloat[] = "Invalid floating point value.";
const char kExpectingToken[] = "Expecting token.";
const char kCharExpected[] = "'%c' expected.";
const char kStringExpected[] = "'%s' expected.";
const char kNoClosing[] = "No closing '%c' found.";

const char* TextOf(const KtStr& s) { return s.isNull() ? "" : s.c_str(); }

bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// strtol after leading whitespace; consumes the number only when it was
// converted and fits a long.
bool ParseLongValue(KtStr& text, long& value, long low, long high, KtStatus* status) {
    text.trimLeft();
    const char* t = TextOf(text);
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(t, &end, 10);
    // end == t means that no digit was found. The limits catch what fits a long but not the
    // caller's type: where long has 64 bits, 3000000000 is refused for an int.
    if (end == t || errno == ERANGE || v < low || v > high) {
        KtAddError(status, kInvalidInteger);
        return false;
    }
    value = v;
    // What follows the number stays: "12abc" gives 12 and leaves "abc".
    text.erase(0, int(end - t));
    return true;
}

bool ParseUnsignedValue(KtStr& text, unsigned long long& value, unsigned long long high) {
    text.trimLeft();
    const char* t = TextOf(text);
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose: 0x1F gives 31, 010 gives 8 and 10 gives 10.
    unsigned long long v = std::strtoull(t, &end, 0);
    if (end == t || errno == ERANGE || v > high) {
        KtAddError(kInvalidInteger);
        return false;
    }
    value = v;
    text.erase(0, int(end - t));
    return true;
}

}  // namespace

KtStr KtParseIdentifier(KtStr& text, KtStatus* status) {
    text.trimLeft();
    if (text.length() == 0) {
        KtAddError(status, kExpectingIdentifier);
        return KtStr();
    }
    int n = KtIdentifierLength(text);
    if (n == 0) {
        KtAddError(status, kInvalidIdentifier);
        return KtStr();
    }
    KtStr id(text.c_str(), n);
    text.erase(0, n);
    return id;
}

bool KtParseLong(KtStr& text, long& value, KtStatus* status) {
    return ParseLongValue(text, value, LONG_MIN, LONG_MAX, status);
}

bool KtParseLong(KtStr& text, long& value) { return KtParseLong(text, value, nullptr); }

bool KtParseInt(KtStr& text, int& value, KtStatus* status) {
    long v = 0;
    if (!ParseLongValue(text, v, INT_MIN, INT_MAX, status)) return false;
    value = int(v);
    return true;
}

bool KtParseInt(KtStr& text, int& value) { return KtParseInt(text, value, nullptr); }

bool KtParseUnsigned(KtStr& text, uint32_t& value) {
    unsigned long long v = 0;
    if (!ParseUnsignedValue(text, v, UINT32_MAX)) return false;
    value = uint32_t(v);
    return true;
}

bool KtParseUnsigned(KtStr& text, uint64_t& value) {
    unsigned long long v = 0;
    if (!ParseUnsignedValue(text, v, UINT64_MAX)) return false;
    value = uint64_t(v);
    return true;
}

bool KtParseBool(KtStr& text, bool& value, KtStatus* status) {
    text.trimLeft();
    const char* t = TextOf(text);
    int n = 0;
    while (IsAlnum(t[n])) ++n;
    // The whole run is tested as one word, so ONE is not read as ON followed by E; in "TRUE,5" the
    // comma and the 5 are left.
    KtStr word(t, n);
    if (!word.toBool(value)) {
        KtAddError(status, kInvalidBoolean);
        return false;
    }
    text.erase(0, n);
    return true;
}

bool KtParseDouble(KtStr& text, double& value, bool report, KtStatus* status) {
    text.trimLeft();
    if (text.length() == 0) {
        if (report) KtAddError(status, kNoValue);
        return false;
    }
    const char* t = text.c_str();
    char* end = nullptr;
    double v = std::strtod(t, &end);
    value = v;
    // strtod also reads words such as inf and nan, and returns infinity for an overflow like
    // 1e999; the finite test refuses them. A number too small for a double passes with whatever
    // strtod returned.
    if (end == t || !std::isfinite(v)) {
        if (report) KtAddError(status, kInvalidFloat);
        return false;
    }
    text.erase(0, int(end - t));
    return true;
}

bool KtParseDouble(KtStr& text, double& value, bool report) {
    return KtParseDouble(text, value, report, nullptr);
}

bool KtParseFloat(KtStr& text, float& value, KtStatus* status) {
    text.trimLeft();
    // Needed for the second reading below and to put the text back on failure, since KtParseDouble
    // has erased the number by then.
    KtStr before(text);
    double v = 0.0;
    if (!KtParseDouble(text, v, true, status)) return false;
    // Beyond the float range the number is read as a float once more, which
    // rounds it to the largest float or makes it infinite.
    float narrowed = std::fabs(v) <= double(FLT_MAX) ? float(v) : std::strtof(before.c_str(), nullptr);
    // 1e39 is infinite here and refused, while 3.4028235e38, slightly above FLT_MAX as a double,
    // rounds to FLT_MAX and passes.
    if (!std::isfinite(narrowed)) {
        text = before;
        KtAddError(status, kInvalidFloat);
        return false;
    }
    value = narrowed;
    return true;
}

bool KtParseFloat(KtStr& text, float& value) { return KtParseFloat(text, value, nullptr); }

bool KtParseToken(KtStr& text, const char* delimiters, KtStr& token, KtStatus* status) {
    token = text.extractToken(delimiters);
    if (token.isNull()) {
        token = "";
        KtAddError(status, kExpectingToken);
        return false;
    }
    return true;
}

bool KtParseUntil(KtStr& text, char c, KtStr& value) {
    int pos = 0;
    if (!text.find(c, &pos)) {
        KtAddError(kCharExpected, c);
        return false;
    }
    // Nothing is trimmed: with '=' and the text "a =b", value is "a " and "=b" remains. A text
    // that starts with c succeeds with an empty value.
    value = KtStr(text.c_str(), pos);
    text.erase(0, pos);
    return true;
}

bool KtExpectString(KtStr& text, const char* s, KtStatus* status) {
    text.trimLeft();
    if (!s) s = "";
    // A null text is refused even when s is empty.
    if (text.isNull() || text.comparePrefix(s) != 0) {
        KtAddError(status, kStringExpected, s);
        return false;
    }
    text.erase(0, int(std::strlen(s)));
    return true;
}

namespace {

bool ParseQuoted(KtStr& text, KtStr& value, char quote, KtStatus* status) {
    const char q[2] = {quote, '\0'};
    text.trimLeft();
    KtStr before(text);
    if (!KtExpectString(text, q, nullptr)) return false;
    const char* t = text.c_str();
    int close = -1;
    for (int i = 0; t[i]; ++i) {
        // The character after a backslash is stepped over, so an escaped quote does not end the
        // string. A backslash at the very end has nothing to escape and leaves the string
        // unclosed.
        if (t[i] == '\\') {
            if (!t[i + 1]) break;
            ++i;
        } else if (t[i] == quote) {
            close = i;
            break;
        }
    }
    if (close < 0) {
        text = before;
        KtAddError(status, kNoClosing, quote);
        return false;
    }
    KtStr inner(t, close);
    text.erase(0, close);
    const char escapedQuote[3] = {'\\', quote, '\0'};
    // A quote inside inner has a backslash before it, since a bare one would have ended the scan.
    // a\"b becomes a"b and a\\b becomes a\b; a pair such as \n stays two characters.
    inner.replaceAll(escapedQuote, q);
    inner.replaceAll("\\\\", "\\");
    value = inner;
    // The text now begins with the closing quote that the scan found; this removes it.
    KtExpectString(text, q, status);
    return true;
}

}  // namespace

bool KtParseQuotedString(KtStr& text, KtStr& value, KtStatus* status) {
    return ParseQuoted(text, value, '"', status);
}

bool KtParseSingleQuotedString(KtStr& text, KtStr& value) { return ParseQuoted(text, value, '\'', nullptr); }

void KtSkipLine(KtStr& text) {
    int pos = 0;
    if (text.find('\n', &pos))
        text.erase(0, pos + 1);
    else
        text = "";
}

void KtSkipBlanksAndComments(KtStr& text, bool skipComments, bool keepLineBreaks) {
    text.trimLeft(keepLineBreaks);
    // KtSkipLine takes the comment's own line feed too, even with keepLineBreaks. Without that
    // flag "# a\n  # b\n7" ends as "7"; with it, an empty line stops the skipping.
    while (skipComments && text.length() > 0 && text.c_str()[0] == '#') {
        KtSkipLine(text);
        text.trimLeft(keepLineBreaks);
    }
}

void KtSkipBlanks(KtStr& text, bool skipComments) { KtSkipBlanksAndComments(text, skipComments, false); }
