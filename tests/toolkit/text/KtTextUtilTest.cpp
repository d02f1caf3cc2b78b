/*
 * Runs the text helpers over inputs with known results, in tables or single checks. Some helpers
 * rewrite the string passed in, others return a result or fill output arguments, and in the table
 * loops a scoped trace names the failing row. The edge cases fix what callers may rely on: null
 * against empty text, digit runs too long for a number, and text with nothing to find.
 */
#include "toolkit/text/KtTextUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(KtTextUtilDedent, RemovesCommonIndentationKindByKind) {
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    // Tabs and spaces are counted separately, and the smallest count of each kind over the lines
    // is removed. For "\t    a\n\t  b" that is one tab and two spaces; for " \ta\n  b" it is one
    // space and no tab. A whitespace-only line does not lower the counts.
    const Case cases[] = {
        {"tab then spaces", "\t    a\n\t  b", "  a\nb"},
        {"leading empty line disappears", "\n  a\n  b", "a\nb"},
        {"final line feed stays", "  a\n  b\n", "a\nb\n"},
        {"inner empty line stays", "  a\n\n  b", "a\n\nb"},
        {"no indentation", "a\n  b", "a\n  b"},
        {"whitespace-only line becomes empty", "    a\n  \n    b", "a\n\nb"},
        {"mixed kinds do not count together", " \ta\n  b", "\ta\n b"},
        {"empty text", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtStr text(c.text);
        KtDedent(text);
        EXPECT_EQ(text, c.expected);
    }
    // Null text has to come back null, not as an empty string.
    KtStr none;
    KtDedent(none);
    EXPECT_TRUE(none.isNull());
}

TEST(KtTextUtilNatural, OrdersNumbersByValue) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Digit runs compare by value, so a2 sorts before a10 and take007 equals take7. A result of 0
    // therefore does not mean that the two texts are identical.
    const Case cases[] = {
        {"a2", "a10", -1},       {"a10", "a2", 1},        {"a10", "a10b", -1},      {"x", "x", 0},
        {"take9", "take10", -1}, {"take007", "take7", 0}, {"take007x", "take7", 1}, {"a1b2", "a1b10", -1},
        {"abc", "abd", -1},      {"a1", "b1", -1},        {"a", "a1", -1},          {"1a", "a1", -1},
    };
    // Only the sign of the result is compared, so its size may vary.
    auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(sign(KtCompareNatural(KtStr(c.a), KtStr(c.b))), c.sign);
    }
}

TEST(KtTextUtilNumbers, LeadingIntAndFirstDigit) {
    long value = 0;
    int length = 0;
    EXPECT_TRUE(KtParseLeadingInt(KtStr("123abc"), value, length));
    EXPECT_EQ(value, 123);
    EXPECT_EQ(length, 3);
    // Finding no digits still counts as success; length 0 is how a caller tells this from a parsed
    // 0.
    EXPECT_TRUE(KtParseLeadingInt(KtStr("abc"), value, length));
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(KtParseLeadingInt(KtStr("99999999999999999999x"), value, length));

    int index = -1;
    EXPECT_TRUE(KtFirstDigitIndex(KtStr("ab3c4"), index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(KtFirstDigitIndex(KtStr("abc"), index));

    EXPECT_EQ(KtCountTrailingSlashes(KtStr("a/b//")), 2);
    EXPECT_EQ(KtCountTrailingSlashes(KtStr("a/b")), 0);
    EXPECT_EQ(KtCountTrailingSlashes(KtStr("///")), 3);
}

TEST(KtTextUtilNames, NumberedNames) {
    struct Case {
        const char* text;
        const char* base;
        int number;
        const char* next;
    };
    // A name without trailing digits counts as number 1, so its successor ends in 2. Leading zeros
    // are lost: take007 splits into take and 7 and is followed by take8.
    const Case cases[] = {
        {"bone", "bone", 1, "bone2"},
        {"bone9", "bone", 9, "bone10"},
        {"take7", "take", 7, "take8"},
        {"take007", "take", 7, "take8"},
        {"12", "", 12, "13"},
        {"a1b", "a1b", 1, "a1b2"},
        {"", "", 1, "2"},
        // Too long for an int: the digits stay part of the name.
        {"n99999999999", "n99999999999", 1, "n999999999992"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KtStr base;
        int number = 0;
        KtSplitTrailingNumber(base, number, KtStr(c.text));
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(KtNextNumberedName(KtStr(c.text)), c.next);
    }
}

TEST(KtTextUtilLines, SplitLines) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    // Each line feed adds a piece, so "a\n" gives two and even "" gives one. Null text gives none,
    // as checked after the loop.
    const Case cases[] = {
        {"a", {"a"}}, {"a\n", {"a", ""}}, {"", {""}}, {"a\n\nb", {"a", "", "b"}}, {"\n", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KtDArray<KtStr> lines = KtSplitLines(KtStr(c.text));
        std::vector<std::string> got;
        for (int i = 0; i < lines.count(); ++i) got.push_back(lines[i].c_str());
        EXPECT_EQ(got, c.pieces);
    }
    EXPECT_EQ(KtSplitLines(KtStr()).count(), 0);
}

TEST(KtTextUtilIdentifier, LeadingIdentifierLength) {
    struct Case {
        const char* text;
        int length;
    };
    // Digits count only after the first character: Z_9_ gives 4, but 1x gives 0.
    const Case cases[] = {
        {"_x1 y", 3}, {"1x", 0}, {"", 0}, {"abc", 3}, {"a-b", 1}, {" a", 0}, {"Z_9_", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KtIdentifierLength(KtStr(c.text)), c.length);
    }
}
