// Tests of skeleton/KaAMCText: a value word reads to what the C library's
// strtod makes of the whole word, whichever way it is read.
#include "skeleton/KaAMCText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

uint64_t Bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// What strtod makes of the whole word: its value, or false when some of
// the word is left over.
bool StrtodWhole(const std::string& word, double& value) {
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return !word.empty() && end != word.c_str() && *end == '\0';
}

void ExpectAsStrtod(const std::string& word) {
    double expected = 0.0, got = 0.0;
    const bool whole = StrtodWhole(word, expected);
    ASSERT_EQ(KaParseWholeDouble(word.data(), word.data() + word.size(), got), whole) << word;
    if (!whole) return;
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(got)) << word;
        return;
    }
    EXPECT_EQ(Bits(got), Bits(expected)) << word;
}

TEST(KaParseWholeDouble, ReadsEachWordAsStrtodDoes) {
    const char* const words[] = {
        // Plain decimals, their signs and zeros.
        "0", "-0", "0.0", "-0.0", "-36.5310", "104.2143", "007.5", "1.", ".5", "-.5", "123456789012345678",
        // At the edges of what a double holds exactly: 2^53 and one more,
        // nineteen and twenty digits, 22 and 23 decimals.
        "9007199254740992", "9007199254740993", "0.9007199254740993", "1234567890123456789",
        "12345678901234567890", "0.0000000000000000000001", "0.00000000000000000000001", "1.7976931348623157",
        "0.1", "0.2", "0.3", "2.2250738585072014",
        // Not plain: exponents, hexadecimal, a leading '+', words, non-finite.
        "1e5", "-2.5E-3", "0x1p3", "+7", "inf", "-nan", "unknown", "-", ".", "-.", "1.2.3", "12a", "1-2",
        "1..2", "--1", "1e", "1e400", "1e-400"};
    for (const char* word : words) ExpectAsStrtod(word);
}

TEST(KaParseWholeDouble, RandomDecimalsReadAsStrtodDoes) {
    std::mt19937_64 random(28);
    const char digitsAndMore[] = "0123456789";
    for (int i = 0; i < 200000; ++i) {
        std::string word;
        if (random() % 2) word += '-';
        const int whole = int(random() % 21);
        for (int k = 0; k < whole; ++k) word += digitsAndMore[random() % 10];
        if (random() % 4) {
            word += '.';
            const int decimals = int(random() % 25);
            for (int k = 0; k < decimals; ++k) word += digitsAndMore[random() % 10];
        }
        ExpectAsStrtod(word);
    }
}

TEST(KaReadPlainDecimal, TakesOnlyAPlainDecimalAtTheStart) {
    struct Case {
        const char* text;
        int taken;  // -1: none
        double value;
    };
    const Case cases[] = {
        {"12.5 7", 4, 12.5}, {"-0.25\"", 5, -0.25}, {"3#", 1, 3.0},    {".5", 2, 0.5},
        {"1e5", -1, 0.0},    {"2E-1", -1, 0.0},     {"0x10", -1, 0.0}, {"-", -1, 0.0},
        {"- 1", -1, 0.0},    {"abc", -1, 0.0},      {"", -1, 0.0},     {"12345678901234567890", -1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* last = c.text + std::strlen(c.text);
        double value = 99.0;
        const char* end = KaReadPlainDecimal(c.text, last, value);
        if (c.taken < 0) {
            EXPECT_EQ(end, nullptr);
            EXPECT_EQ(value, 99.0);
        } else {
            EXPECT_EQ(end, c.text + c.taken);
            EXPECT_EQ(value, c.value);
        }
    }
}

}  // namespace
