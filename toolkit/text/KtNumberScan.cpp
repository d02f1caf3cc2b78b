#include "toolkit/text/KtNumberScan.h"

#include <locale.h>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <limits>
#include <string>

namespace {

typedef std::char_traits<char> Traits;

bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Skips white space; the next character, or eof (with the eofbit set).
int SkipSpace(std::istream& in, std::streambuf* buf) {
    int c = buf->sgetc();
    while (IsSpace(c)) c = buf->snextc();
    if (c == Traits::eof()) in.setstate(std::ios_base::eofbit);
    return c;
}

// The digits of a decimal number as they arrive, as an integer times a
// power of ten: the first 19 significant digits in `leading`, any further
// ones as text in `more`, and `scale` lowered by one for each digit after
// the decimal point.
struct DecimalDigits {
    uint64_t leading = 0;
    int significant = 0;
    int scale = 0;
    std::string more;

    void add(int c, bool fraction) {
        if (significant < 19) {
            leading = leading * 10 + uint64_t(c - '0');
            if (leading != 0) ++significant;
        } else {
            more.push_back(static_cast<char>(c));
        }
        if (fraction) --scale;
    }
};

// Exponents beyond this only say "out of range" however many digits the
// number has.
const long kExponentLimit = 100000000;

// The value when one correctly rounded operation gives it: the digits and
// the power of ten are both exact doubles.
bool ExactValue(const DecimalDigits& d, long exponent, double& value) {
    static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (!d.more.empty() || d.leading > (uint64_t(1) << 53)) return false;
    long scale = d.scale + exponent;
    if (scale < -22 || scale > 22) return false;
    double digits = static_cast<double>(d.leading);
    value = scale < 0 ? digits / kPowers[-scale] : digits * kPowers[scale];
    return true;
}

// Any other value, through its digits and power of ten as text. False for
// an overflow, which reads as the largest double as the stream has it; an
// underflow keeps the tiny value.
bool TextValue(const DecimalDigits& d, long exponent, bool negative, double& value) {
    std::string text = negative ? "-" : "";
    text += std::to_string(d.leading) + d.more + "e" + std::to_string(d.scale + exponent);
    double parsed = 0.0;
    std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone here; the C library tells
        // underflow from overflow.
        static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
        parsed = cLocale ? strtod_l(text.c_str(), nullptr, cLocale) : std::strtod(text.c_str(), nullptr);
    }
    if (std::abs(parsed) == std::numeric_limits<double>::infinity()) {
        value = negative ? -DBL_MAX : DBL_MAX;
        return false;
    }
    value = parsed;
    return true;
}

// The writers print a value that is not finite as "inf" or "nan" (in
// capitals on a stream set to upper case), so these are read back as the
// value they stand for; c is the first letter. Anything else fails.
void ScanNonFinite(std::istream& in, std::streambuf* buf, int c, bool negative, double& value) {
    const char* word = (c == 'i' || c == 'I') ? "inf" : "nan";
    for (int i = 0; i < 3; ++i) {
        if (c == Traits::eof() || std::tolower(c) != word[i]) {
            if (c == Traits::eof()) in.setstate(std::ios_base::eofbit);
            in.setstate(std::ios_base::failbit);
            return;
        }
        c = buf->snextc();
    }
    if (c == Traits::eof()) in.setstate(std::ios_base::eofbit);
    double magnitude =
        word[0] == 'i' ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    value = std::copysign(magnitude, negative ? -1.0 : 1.0);
}

// The start that both numbers share: a stream still good, white space
// skipped, and an optional sign taken. False, with the failbit set, when the
// stream was not good or the input ends before a number; otherwise `c` is
// the first character after the sign.
bool ScanStart(std::istream& in, std::streambuf*& buf, int& c, bool& negative) {
    if (!in.good()) {
        in.setstate(std::ios_base::failbit);
        return false;
    }
    buf = in.rdbuf();
    c = SkipSpace(in, buf);
    if (c == Traits::eof()) {
        in.setstate(std::ios_base::failbit);
        return false;
    }
    negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = buf->snextc();
    }
    return true;
}

}  // namespace

void KtScanDouble(std::istream& in, double& value) {
    value = 0.0;
    std::streambuf* buf = nullptr;
    int c = 0;
    bool negative = false;
    if (!ScanStart(in, buf, c, negative)) return;
    if (c == 'i' || c == 'I' || c == 'n' || c == 'N') {
        ScanNonFinite(in, buf, c, negative, value);
        return;
    }
    DecimalDigits d;
    bool digits = false;
    for (; IsDigit(c); c = buf->snextc()) {
        d.add(c, false);
        digits = true;
    }
    if (c == '.') {
        for (c = buf->snextc(); IsDigit(c); c = buf->snextc()) {
            d.add(c, true);
            digits = true;
        }
    }
    long exponent = 0;
    bool exponentOk = true;
    if (digits && (c == 'e' || c == 'E')) {
        c = buf->snextc();
        bool negativeExponent = false;
        if (c == '+' || c == '-') {
            negativeExponent = c == '-';
            c = buf->snextc();
        }
        exponentOk = false;
        for (; IsDigit(c); c = buf->snextc()) {
            if (exponent < kExponentLimit) exponent = exponent * 10 + (c - '0');
            exponentOk = true;
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (c == Traits::eof()) in.setstate(std::ios_base::eofbit);
    if (!digits || !exponentOk) {
        in.setstate(std::ios_base::failbit);
        return;
    }
    double parsed = 0.0;
    if (ExactValue(d, exponent, parsed)) {
        value = negative ? -parsed : parsed;
    } else if (!TextValue(d, exponent, negative, value)) {
        in.setstate(std::ios_base::failbit);
    }
}

void KtScanInt(std::istream& in, int& value) {
    value = 0;
    std::streambuf* buf = nullptr;
    int c = 0;
    bool negative = false;
    if (!ScanStart(in, buf, c, negative)) return;
    bool digits = false;
    long long magnitude = 0;
    const long long limit = 1LL + std::numeric_limits<int>::max();
    while (IsDigit(c)) {
        digits = true;
        if (magnitude <= limit) magnitude = magnitude * 10 + (c - '0');
        c = buf->snextc();
    }
    if (c == Traits::eof()) in.setstate(std::ios_base::eofbit);
    if (!digits) {
        in.setstate(std::ios_base::failbit);
        return;
    }
    long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int>::max()) {
        value = std::numeric_limits<int>::max();
        in.setstate(std::ios_base::failbit);
    } else if (signedValue < std::numeric_limits<int>::min()) {
        value = std::numeric_limits<int>::min();
        in.setstate(std::ios_base::failbit);
    } else {
        value = static_cast<int>(signedValue);
    }
}

void KtSkipRestOfLine(std::istream& in, int width) {
    if (!in.good()) {
        in.setstate(std::ios_base::failbit);
        return;
    }
    std::streambuf* buf = in.rdbuf();
    for (int i = 0; i < width; ++i) {
        int c = buf->sbumpc();
        if (c == Traits::eof()) {
            in.setstate(std::ios_base::eofbit);
            return;
        }
        if (c == '\n') return;
    }
}
