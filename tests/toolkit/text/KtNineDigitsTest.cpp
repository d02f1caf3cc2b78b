// Floats at nine significant digits: the bytes printf's "%.9g" gives, for
// chosen floats (both sides of where the exponent form begins, ties, the
// extremes) and for floats spread over every exponent and sign.
#include "toolkit/text/KtNineDigits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Printed(float value) {
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return std::string(text, static_cast<size_t>(n));
}

std::string Formatted(float value) {
    char text[32];
    return std::string(text, KtFormatNineDigits(text, value));
}

// Calls `visit` on finite floats spread over every exponent, both signs and
// a spread of mantissas: a stride prime to every power of two, with each
// float's neighbours, since the rounding of the ninth digit turns on the
// last bits. A fatal failure inside `visit` ends the walk.
template <class Visit>
void ForSpreadFloats(Visit visit) {
    for (uint64_t bits = 0; bits < (uint64_t(1) << 32); bits += 40009) {
        for (int step = -1; step <= 1; ++step) {
            const uint32_t b = static_cast<uint32_t>(bits + uint64_t(step));
            float value;
            std::memcpy(&value, &b, sizeof value);
            if (!std::isfinite(value)) continue;
            visit(value, b);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

}  // namespace

TEST(KtNineDigits, WritesWhatPrintfWritesAtNineDigits) {
    // Expected texts are printf's "%.9g" of each float.
    struct Case {
        float value;
        const char* expected;
    } cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {0.1f, "0.100000001"},
        {1.5f, "1.5"},
        {100.0f, "100"},
        {7.0f, "7"},
        {-2.5f, "-2.5"},
        {-0.37f, "-0.370000005"},
        {12.21f, "12.21"},
        {99999.99f, "99999.9922"},
        // Where the fixed form gives way to the exponent, both sides.
        {0.000123f, "0.000123000005"},
        {0.0001f, "9.99999975e-05"},
        {5e-5f, "4.99999987e-05"},
        {1e-5f, "9.99999975e-06"},
        {16777216.0f, "16777216"},
        {123456789.0f, "123456792"},
        {33554436.0f, "33554436"},
        {1e9f, "1e+09"},
        // Beyond the exactly held powers of ten, and subnormal.
        {1e22f, "9.99999978e+21"},
        {1e23f, "9.99999978e+22"},
        {3.40282347e38f, "3.40282347e+38"},
        {1.17549435e-38f, "1.17549435e-38"},
        {1.40129846e-45f, "1.40129846e-45"},
        // Exact ties at the ninth digit, rounded to even.
        {2.431640625f, "2.43164062"},
        {8.013671875f, "8.01367188"},
        {-14.28515625f, "-14.2851562"},
    };
    for (const Case& c : cases) {
        char text[32];
        char* end = KtFormatNineDigits(text, c.value);
        EXPECT_EQ(std::string(text, end), c.expected);
    }
}

TEST(KtNineDigits, FloatsOfEveryExponentAndSignAsPrintfWritesThem) {
    int checked = 0;
    ForSpreadFloats([&](float value, uint32_t b) {
        ASSERT_EQ(Formatted(value), Printed(value)) << "bits " << b;
        ++checked;
    });
    EXPECT_GT(checked, 300000);
}

namespace {

// The significant digits of a "%.9g" text: those of its mantissa after
// any leading zeros.
int SignificantDigits(const std::string& text) {
    int digits = 0;
    bool leading = true;
    for (char c : text) {
        if (c == 'e') break;
        if (c < '0' || c > '9') continue;
        leading = leading && c == '0';
        if (!leading) ++digits;
    }
    return digits;
}

}  // namespace

TEST(KtNineDigits, TheValueOfTheTextWithoutTheText) {
    // Where the value is answered it is the double the printed text reads
    // as, to the bit, with that text's digits; only the floats beyond the
    // exactly held powers of ten and those at or near a tie go without one.
    int answered = 0, inRange = 0;
    auto check = [&](float value) {
        const std::string text = Printed(value);
        double written = 0.0;
        int digits = 0;
        if (!KtNineDigitsValue(value, written, digits)) return false;
        const double read = std::strtod(text.c_str(), nullptr);
        EXPECT_TRUE(written == read && std::signbit(written) == std::signbit(read)) << text;
        if (value != 0.0f) {
            EXPECT_EQ(digits, SignificantDigits(text)) << text;
        }
        return true;
    };
    const float chosen[] = {0.0f,          -0.0f,        0.1f,         1.5f,         100.0f,
                            -0.37f,        99999.99f,    1e-5f,        123456789.0f, 1e9f,
                            9.99999905f,   0.449999988f, 2.431640625f, 1e22f,        1.17549435e-38f,
                            3.40282347e38f};
    for (float value : chosen) check(value);
    ForSpreadFloats([&](float value, uint32_t) {
        const float magnitude = std::fabs(value);
        // From 10^4 to 10^7 a float can lie exactly halfway at the ninth
        // digit, which only the library rounds.
        const bool exact = magnitude == 0.0f || (magnitude > 1e-12f && magnitude < 1e4f) ||
                           (magnitude > 1e7f && magnitude < 1e28f);
        inRange += exact;
        answered += check(value) && exact;
    });
    // Elsewhere near-ties are about one float in half a million.
    EXPECT_GT(answered, inRange - inRange / 1000);
}
