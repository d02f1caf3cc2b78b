// Ints as text: both sides of every digit count the formatter treats apart,
// the signs and the extremes, and the digit-pair table it shares.
#include "toolkit/text/KtFormatInt.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

TEST(KtFormatInt, WritesTheDecimalTextOfEveryDigitCount) {
    const struct {
        int value;
        const char* text;
    } cases[] = {{0, "0"},
                 {7, "7"},
                 {9, "9"},
                 {10, "10"},
                 {99, "99"},
                 {100, "100"},
                 {305, "305"},
                 {999, "999"},
                 {1000, "1000"},
                 {9009, "9009"},
                 {9999, "9999"},
                 {10000, "10000"},
                 {99999, "99999"},
                 {100000, "100000"},
                 {100001, "100001"},
                 {999999, "999999"},
                 {1000000, "1000000"},
                 {123456789, "123456789"},
                 {INT_MAX, "2147483647"},
                 {-1, "-1"},
                 {-10, "-10"},
                 {-100000, "-100000"},
                 {-1000000, "-1000000"},
                 {INT_MIN, "-2147483648"}};
    for (const auto& c : cases) {
        // The longest text, that of INT_MIN, has 11 characters and fits. INT_MIN is worth its own
        // case because its magnitude does not fit in an int, so a plain negation would overflow.
        char room[16];
        char* end = KtFormatInt(room, c.value);
        // The text is taken from the start of the buffer to the returned end, so the check does
        // not depend on a terminating zero.
        EXPECT_EQ(std::string(room, end), c.text) << c.value;
    }
}

TEST(KtFormatInt, TheDigitPairsRunFrom00To99) {
    char pair[2];
    for (unsigned n = 0; n < 100; ++n) {
        KtPutDigitPair(pair, n);
        // Numbers below ten need the zero in front, as std::to_string(7) gives "7" while the pair
        // is "07".
        const std::string expected = (n < 10 ? "0" : "") + std::to_string(n);
        EXPECT_EQ(std::string(pair, 2), expected);
    }
}
