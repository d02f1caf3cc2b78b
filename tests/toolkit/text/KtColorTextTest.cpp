/*
 * Checks colours going to text and back. KtColorText writes the hash form; the three readers
 * differ in how much surrounding text they accept: KtParseColorText wants the colour alone,
 * KtScanColorText allows white space around it and reports positions, and KtParseColor takes a
 * colour off the front of a string and sets the global status on failure.
 */
#include "toolkit/text/KtColorText.h"

#include "toolkit/core/KtStatus.h"

#include <gtest/gtest.h>

namespace {

TEST(KtColorText, WritesLowerCaseHashForm) {
    const struct {
        unsigned rgb;
        const char* text;
    } cases[] = {
        {0xff8001u, "#ff8001"},
        {0u, "#000000"},
        {0x0a0b0cu, "#0a0b0c"},
        {0xffabcdefu, "#abcdef"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The top byte is ignored, so 0xffabcdef gives "#abcdef", and leading zeros are kept.
        EXPECT_STREQ(KtColorText(c.rgb).c_str(), c.text);
    }
}

struct ParseCase {
    const char* text;
    bool ok;
    unsigned rgb;
};

TEST(KtParseColorText, WholeTextMustBeOneColour) {
    // The hash form needs exactly six digits of either case. The "0x" form needs a lower-case x
    // and at least one digit, and a value too large for 32 bits is held at the maximum:
    // 0x1ffffffff reads as 0xffffffff.
    const ParseCase cases[] = {
        {"#ff8001", true, 0xff8001u},
        {"#AbCdEf", true, 0xabcdefu},
        {"0x10", true, 16u},
        {"0xFFFFFFFF", true, 0xffffffffu},
        {"0x1ffffffff", true, 0xffffffffu},
        {"#12345", false, 0},
        {"#1234567", false, 0},
        {"0X10", false, 0},
        {"#ff8001 ", false, 0},
        {" #ff8001", false, 0},
        {"", false, 0},
        {"#", false, 0},
        {"0x", false, 0},
        {"0", false, 0},
        {"red", false, 0},
        {"#ff80zz", false, 0},
        {"0x1g", false, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned rgb = 0;
        EXPECT_EQ(KtParseColorText(rgb, c.text), c.ok);
        if (c.ok) {
            EXPECT_EQ(rgb, c.rgb);
        }
    }
}

struct ScanCase {
    const char* text;
    bool ok;
    int start;
    int end;
    unsigned rgb;
};

TEST(KtScanColorText, PositionsOfTheColour) {
    const ScanCase cases[] = {
        {"  #aabbcc x", true, 2, 9, 0xaabbccu},
        {"\t0x1f\n", true, 1, 5, 31u},
        {"#010203", true, 0, 7, 0x010203u},
        {"   ", false, -1, 3, 0},
        {"", false, -1, 0, 0},
        {"#aabbcc,", false, 0, 7, 0},
    };
    // The end is the position just past the colour: in "  #aabbcc x" it starts at 2 and ends at 9.
    // Positions are checked on failure too: "#aabbcc," still gives 0 and 7, though the comma makes
    // it fail.
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned rgb = 0;
        int start = -1;
        int end = -1;
        EXPECT_EQ(KtScanColorText(rgb, &start, &end, c.text), c.ok);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        if (c.ok) {
            EXPECT_EQ(rgb, c.rgb);
        }
    }
}

struct ConsumeCase {
    const char* text;
    bool ok;
    uint32_t value;
    const char* rest;
};

TEST(KtParseColor, ConsumesFromTheFront) {
    const ConsumeCase cases[] = {
        {"  #010203 rest", true, 0x010203u, " rest"},
        {"0x7f", true, 0x7fu, ""},
        {"zz", false, 0, "zz"},
        {"  zz", false, 0, "zz"},
        {"#0102", false, 0, "#0102"},
    };
    for (const ConsumeCase& c : cases) {
        SCOPED_TRACE(c.text);
        KtGlobalStatus.clear();
        KtStr text(c.text);
        uint32_t value = 0;
        EXPECT_EQ(KtParseColor(text, value), c.ok);
        // Leading white space is consumed even when no colour follows, so "  zz" leaves "zz",
        // while a malformed "#0102" stays whole. After a success the blank behind the colour
        // remains.
        EXPECT_STREQ(text.c_str(), c.rest);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_FALSE(KtGlobalStatus.isSet());
        } else {
            ASSERT_TRUE(KtGlobalStatus.isError());
            EXPECT_STREQ(KtGlobalStatus.newest()->text().c_str(), "Invalid color value.");
        }
    }
    KtGlobalStatus.clear();
}

}  // namespace
