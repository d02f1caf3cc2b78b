/*
 * Scans short texts character by character to dedent blocks, split lines, order names by their
 * numbers and derive the next numbered name. KtDedent shortens the lines from KtSplitLines and
 * joins them again. KtCompareNatural walks both names with KtFirstDigitIndex and
 * KtParseLeadingInt, and KtNextNumberedName builds on KtSplitTrailingNumber. The functions share
 * no state. KtDedent and KtSplitLines test for a null text themselves; the others read it as
 * empty.
 */
#include "toolkit/text/KtTextUtil.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

const char* TextOf(const KtStr& s) { return s.isNull() ? "" : s.c_str(); }

// The smallest common indentation of the non-empty lines, counting only the
// first kind of whitespace met; -1 when no line was counted.
int CommonIndent(const KtDArray<KtStr>& lines) {
    char kind = '\0';
    int indent = -1;
    for (int i = 0; i < lines.count(); ++i) {
        const KtStr& line = lines[i];
        if (line.length() == 0) continue;
        const char* t = line.c_str();
        int n = 0;
        for (; t[n]; ++n) {
            if (!IsSpace(t[n])) break;
            // kind is set once for the whole call, so a tab line and a space line share no
            // indentation and the result is 0.
            if (kind == '\0') kind = t[n];
            if (t[n] != kind) break;
        }
        if (indent < 0 || n < indent) indent = n;
    }
    return indent;
}

}  // namespace

void KtDedent(KtStr& text) {
    if (text.isNull()) return;
    KtDArray<KtStr> lines = KtSplitLines(text);
    // A pass removes one kind of whitespace and the next may find another: "\t  a" and "\t  b"
    // give indents 1, 2 and then 0. A line of whitespace alone limits the passes until it has been
    // erased to nothing.
    for (;;) {
        int indent = CommonIndent(lines);
        if (indent <= 0) break;
        for (int i = 0; i < lines.count(); ++i)
            if (lines[i].length() > 0) lines[i].erase(0, indent);
    }
    KtStr joined("");
    for (int i = 0; i < lines.count(); ++i) {
        // The line feed depends on what has been joined so far, so empty lines at the start add
        // nothing while later ones are kept.
        if (joined.length() > 0) joined += "\n";
        joined += lines[i];
    }
    text = joined;
}

int KtCountTrailingSlashes(const KtStr& text) {
    const char* t = TextOf(text);
    int n = int(std::strlen(t));
    int count = 0;
    while (n > 0 && t[n - 1] == '/') {
        --n;
        ++count;
    }
    return count;
}

bool KtFirstDigitIndex(const KtStr& text, int& index) {
    const char* t = TextOf(text);
    for (int i = 0; t[i]; ++i) {
        if (IsDigit(t[i])) {
            index = i;
            return true;
        }
    }
    return false;
}

bool KtParseLeadingInt(const KtStr& text, long& value, int& length) {
    const char* t = TextOf(text);
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it. A text without a number is no failure:
    // value and length are then 0.
    errno = 0;
    long v = std::strtol(t, &end, 10);
    if (errno == ERANGE) return false;
    value = v;
    length = int(end - t);
    return true;
}

int KtCompareNatural(const KtStr& a, const KtStr& b) {
    if (std::strcmp(TextOf(a), TextOf(b)) == 0) return 0;
    KtStr ca(TextOf(a)), cb(TextOf(b));
    for (;;) {
        int ia = 0, ib = 0;
        if (!KtFirstDigitIndex(ca, ia) || !KtFirstDigitIndex(cb, ib) || ia != ib)
            return std::strcmp(ca.c_str(), cb.c_str());
        if (int c = std::strncmp(ca.c_str(), cb.c_str(), size_t(ia))) return c;
        ca.erase(0, ia);
        cb.erase(0, ib);
        long na = 0, nb = 0;
        int la = 0, lb = 0;
        if (!KtParseLeadingInt(ca, na, la) || !KtParseLeadingInt(cb, nb, lb))
            return std::strcmp(ca.c_str(), cb.c_str());
        // For take9 and take10 the first 4 characters match and 9 < 10 gives -1. Equal numbers are
        // cut off and the rest is compared; a01 and a1 leave nothing and give 0.
        if (nb > na) return -1;
        if (na > nb) return 1;
        ca.erase(0, la);
        cb.erase(0, lb);
        bool aEmpty = ca.length() == 0, bEmpty = cb.length() == 0;
        if (aEmpty && bEmpty) return 0;
        if (aEmpty) return -1;
        if (bEmpty) return 1;
    }
}

void KtSplitTrailingNumber(KtStr& base, int& number, const KtStr& text) {
    const char* t = TextOf(text);
    int end = int(std::strlen(t));
    int start = end;
    while (start > 0 && IsDigit(t[start - 1])) --start;
    if (start < end) {
        errno = 0;
        long v = std::strtol(t + start, nullptr, 10);
        // A run too long for an int stays part of the name rather than
        // wrapping into some other number.
        if (errno != ERANGE && v <= INT_MAX) {
            base = KtStr(t, start);
            number = int(v);
            return;
        }
    }
    base = text;
    number = 1;
}

KtStr KtNextNumberedName(const KtStr& text) {
    KtStr base;
    int number = 1;
    KtSplitTrailingNumber(base, number, text);
    KtStr name(TextOf(base));
    name.appendFormat("%ld", long(number) + 1);
    return name;
}

KtDArray<KtStr> KtSplitLines(const KtStr& text) {
    KtDArray<KtStr> pieces;
    if (text.isNull()) return pieces;
    const char* t = text.c_str();
    for (;;) {
        const char* lf = std::strchr(t, '\n');
        // A final line feed yields a last empty piece: "a\n" gives "a" and "".
        if (!lf) {
            pieces.append(KtStr(t));
            break;
        }
        pieces.append(KtStr(t, int(lf - t)));
        t = lf + 1;
    }
    return pieces;
}

int KtIdentifierLength(const KtStr& text) {
    const char* t = TextOf(text);
    if (!IsLetter(t[0]) && t[0] != '_') return 0;
    int n = 1;
    while (IsLetter(t[n]) || IsDigit(t[n]) || t[n] == '_') ++n;
    return n;
}
