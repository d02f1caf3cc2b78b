#include "skeleton/KaASFFields.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/text/KtTextUtil.h"

namespace {

const char kInvalidNumber[] = "Invalid number.";

struct UnitName {
    const char* name;
    int code;
};

const UnitName kMassUnits[] = {{"mg", 1}, {"g", 2}, {"kg", 3}, {nullptr, 0}};
const UnitName kLengthUnits[] = {{"mm", 1}, {"cm", 2}, {"m", 3},    {"in", 4},
                                 {"ft", 5}, {"yd", 6}, {nullptr, 0}};
const UnitName kAngleUnits[] = {{"deg", 1}, {"rad", 2}, {nullptr, 0}};

int UnitCode(const UnitName* table, const KtStr& name) {
    for (; table->name; ++table)
        if (KaTokenIs(name.c_str(), table->name)) return table->code;
    return 0;
}

}  // namespace

void KaParseUnitScale(KaASFTokenizer& tok, const KtStr& kind, KtStr& unitName, uint8_t* multiply,
                      float* factor) {
    KtStatusMark mark;
    *multiply = 1;
    *factor = 1.0f;
    char buf[KaASFUnitTokenSize];
    tok.unitsMode = 1;
    tok.readTokenSkipNewlines(buf, sizeof buf);
    unitName = buf;
    tok.readToken(buf, sizeof buf);
    tok.unitsMode = 0;
    if (KaIsEndOfLine(buf)) return;
    if (std::strcmp(buf, "*") == 0) {
        *multiply = 1;
    } else if (std::strcmp(buf, "/") == 0) {
        *multiply = 0;
    } else {
        KtAddError("Invalid operator \"%s\" for %s in :units section..", buf, kind.c_str());
        tok.addLineToMessage(0);
        return;
    }
    tok.readTokenSkipNewlines(buf, sizeof buf);
    float number = 0.0f;
    if (std::sscanf(buf, "%g", &number) != 1) {
        KtAddError(kInvalidNumber);
        number = 0.0f;
    }
    *factor = number;
    if (mark.errorSince()) {
        KtAddError("Unable to read scale factor for %s in :units section.", kind.c_str());
        tok.addLineToMessage(0);
    } else if (!(*factor > 0.0f)) {
        KtAddError("Invalid scale factor for %s in :units section.", kind.c_str());
        tok.addLineToMessage(0);
    }
}

void KaParseUnitsSection(KaASFTokenizer& tok, KaASFUnit& mass, KaASFUnit& length, KaASFUnit& angle) {
    KtStatusMark mark;
    struct Clause {
        const char* key;
        KaASFUnit* record;
        const UnitName* units;
        bool seen;
    };
    Clause clauses[] = {
        {"mass", &mass, kMassUnits, false},
        {"length", &length, kLengthUnits, false},
        {"angle", &angle, kAngleUnits, false},
    };
    char key[KaASFUnitTokenSize];
    for (;;) {
        tok.readTokenSkipNewlines(key, sizeof key);
        if (KaIsEndOfSection(key)) return;
        Clause* clause = nullptr;
        for (Clause& c : clauses)
            if (KaTokenIs(key, c.key)) clause = &c;
        if (!clause) {
            KtAddError("Unexpected '%s' in :units section.", key);
            tok.addLineToMessage(0);
            return;
        }
        if (clause->seen) {
            KtAddError("Duplicate %s specification in :units section.", clause->key);
            tok.addLineToMessage(0);
            return;
        }
        KtStr unitName;
        uint8_t multiply;
        float factor;
        KaParseUnitScale(tok, clause->key, unitName, &multiply, &factor);
        if (mark.errorSince()) return;
        int code = UnitCode(clause->units, unitName);
        if (code == 0) {
            KtAddError("Invalid %s unit type \"%s\" in :units section.", clause->key, unitName.c_str());
            tok.addLineToMessage(0);
            return;
        }
        *clause->record = KaASFUnit(factor, multiply, code);
        clause->seen = true;
    }
}

void KaParseLengthUnit(KaASFTokenizer& tok, KaASFUnit& unit) {
    KtStatusMark mark;
    KtStr unitName;
    uint8_t multiply;
    float factor;
    KaParseUnitScale(tok, "length", unitName, &multiply, &factor);
    if (mark.errorSince()) return;
    int code = UnitCode(kLengthUnits, unitName);
    if (code == 0) {
        KtAddError("Invalid length unit type \"%s\".", unitName.c_str());
        tok.addLineToMessage(0);
        return;
    }
    unit = KaASFUnit(factor, multiply, code);
}

void KaReadDocumentation(KaASFTokenizer& tok, KtStr& text) {
    KtStr doc("");
    KtStr line;
    bool first = true;
    while (tok.readRestOfLine(line, true)) {
        if (!first) doc += "\n";
        first = false;
        if (tok.version >= KaASFFormat21 && line.length() > 0 &&
            !std::isspace(static_cast<unsigned char>(line[0]))) {
            KtAddError("Expecting white-space at the beginning of document line.");
            tok.addLineToMessage(-1);
            return;
        }
        doc += line;
    }
    KtDedent(doc);
    text = doc;
}

bool KaReadVersionSection(KaASFTokenizer& tok, float* version) {
    KtStatusMark mark;
    char buf[KaASFTokenSize];
    auto read = [&]() {
        tok.readTokenSkipNewlines(buf, sizeof buf);
        if (!tok.atEnd()) return true;
        KtAddError("Unexpected end of file.");
        return false;
    };
    if (!read()) return false;
    if (!KaTokenIs(buf, ":VERSION")) {
        KtAddError("Does not contain the ':version' keyword.");
        KtAddError("Does not contain ASF data.");
        return false;
    }
    if (!read()) return false;
    float value = KaParseFloat(buf, nullptr);
    if (mark.errorSince()) {
        KtAddError("Invalid value \"%s\" for :version.", buf);
        tok.addLineToMessage(0);
        return false;
    }
    if (!read()) return false;
    if (!KaIsEndOfSection(buf)) {
        KtAddError("Unexpected value for :version section.");
        return false;
    }
    if (version) *version = value;
    tok.version = value;
    return true;
}

bool KaParseAxisOrder(const char* value, const char* keyName, int codes[3]) {
    if (!value || std::strlen(value) != 3) {
        KtAddError("Invalid value for %s.", keyName);
        return false;
    }
    bool seen[4] = {false, false, false, false};
    for (int i = 0; i < 3; ++i) {
        int upper = std::toupper(static_cast<unsigned char>(value[i]));
        int code = upper == 'X' ? 1 : upper == 'Y' ? 2 : upper == 'Z' ? 3 : 0;
        if (code == 0) {
            KtAddError("Invalid axis specification.");
            return false;
        }
        if (seen[code]) {
            KtAddError("Duplicate %c axis specified in value for %s.", "xyz"[code - 1], keyName);
            return false;
        }
        seen[code] = true;
        codes[i] = code;
    }
    return true;
}

KtArray<int> KaParseAxisOrder(const char* value, const char* keyName) {
    KtArray<int> codes;
    int three[3];
    if (!KaParseAxisOrder(value, keyName, three)) return codes;
    codes.setSize(3);
    for (int i = 0; i < 3; ++i) codes[i] = three[i];
    return codes;
}

bool KaIsOrderedSubset(const KtArray<int>& sub, const KtArray<int>& order) {
    int end = order.count() < 3 ? order.count() : 3;
    int p = 0;
    for (int i = 0; i < sub.count(); ++i) {
        while (p < end && order[p] != sub[i]) ++p;
        if (p >= end) return false;
    }
    return true;
}

namespace {

// Powers of ten that a float holds exactly.
const float kExactPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// The short decimal texts most numbers of a skeleton are ("0", "-160",
// "4.5"): an optional minus, digits with at most one point, nothing after.
// When the digits make a number of 2^24 or less it is a float exactly, and
// so is a power of ten up to 1e10: one division of the two rounds the exact
// quotient once, to the float the C library gives. False for any other
// text, which then takes the general way.
bool ScanShortDecimal(const char* text, float* value) {
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    uint64_t digits = 0;
    const char* start = p;
    for (unsigned d; (d = static_cast<unsigned char>(*p) - '0') <= 9; ++p) digits = digits * 10 + d;
    long count = p - start;
    long fraction = 0;
    if (*p == '.') {
        const char* first = ++p;
        for (unsigned d; (d = static_cast<unsigned char>(*p) - '0') <= 9; ++p) digits = digits * 10 + d;
        fraction = p - first;
        count += fraction;
    }
    // Nineteen digits cannot overflow the sum.
    if (*p != '\0' || count == 0 || count > 19 || fraction > 10 || digits > (uint64_t(1) << 24)) return false;
    const float v = static_cast<float>(digits) / kExactPowersOfTen[fraction];
    *value = negative ? -v : v;
    return true;
}

}  // namespace

bool KaScanFloat(const char* text, float* value) {
    if (!text) return false;
    if (ScanShortDecimal(text, value)) return true;
    // The common decimal numbers in one step: from_chars rounds as strtof
    // does in the classic locale and takes the same longest text wherever
    // the number starts with a digit, a point or a minus before one of
    // them. Hexadecimal texts ("0x..."), words, a '+', leading white space
    // and values out of the float range go the C library's way.
    const char c = text[0] == '-' ? text[1] : text[0];
    if ((c >= '0' && c <= '9') || c == '.') {
        float v = 0.0f;
        const std::from_chars_result r = std::from_chars(text, text + std::strlen(text), v);
        if (r.ec == std::errc() && *r.ptr != 'x' && *r.ptr != 'X') {
            *value = v;
            return true;
        }
    }
    // What the C library reads as a number starts with white space, a
    // sign, a digit, a point, or the letters of "inf" and "nan"; a word
    // such as the "end" after a list of numbers is told at once.
    const char letter = static_cast<char>(text[0] | 0x20);
    if (letter >= 'a' && letter <= 'z' && letter != 'i' && letter != 'n') return false;
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    if (end == text) return false;
    *value = v;
    return true;
}

float KaParseFloat(const char* text, KtStatus* status) {
    float value = 0.0f;
    if (!KaScanFloat(text, &value)) {
        KtAddError(status, kInvalidNumber);
        return 0.0f;
    }
    return value;
}

int KaParseInt(const char* text) {
    char* end = nullptr;
    errno = 0;
    long value = text ? std::strtol(text, &end, 10) : 0;
    if (!text || end == text) {
        KtAddError(kInvalidNumber);
        return 0;
    }
    // Out of range: the nearest int, never a wrapped one.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool KaScanLimitValue(const char* text, float* value) {
    // Only a text that starts as a word does can be one of the words.
    const char* letters = text && text[0] == '-' ? text + 1 : text;
    const bool word = letters && (letters[0] == 'i' || letters[0] == 'I');
    if (word && KaTokenIs(text, "-INF")) {
        *value = -FLT_MAX;
        return true;
    }
    if (word && KaTokenIs(text, "INF")) {
        *value = FLT_MAX;
        return true;
    }
    return KaScanFloat(text, value);
}

float KaParseLimitValue(const char* text, KtStatus* status) {
    float value = 0.0f;
    if (!KaScanLimitValue(text, &value)) {
        KtAddError(status, kInvalidNumber);
        return 0.0f;
    }
    return value;
}

bool KaIsOverridableName(const KtStr& name) { return !name.isNull() && name.endsWith(".overridable"); }

bool KaIsBoolText(const KtStr& text) {
    static const char* const words[] = {"true", "yes", "on", "false", "no", "off"};
    for (const char* w : words)
        if (text == w) return true;
    return false;
}

bool KaBoolTextValue(const KtStr& text) { return text == "true" || text == "yes" || text == "on"; }
