/*
 * Pins down the C string helpers: comparison without regard to case, trimming, bounded copying and
 * formatting, heap copies and searching. Most tests run a table of inputs against exact results,
 * including return values that differ from those of the standard functions of similar purpose.
 */
#include "toolkit/core/KtCString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

TEST(KtCStringCase, CaseBlindComparisonKeepsItsReversedSign) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // The result is the character of b minus that of a, the opposite of strcmp. Case is ignored
    // only in deciding whether two characters match; the difference uses them as written, so abc
    // against ABD gives 'D' - 'c', which is -31, where abd gives 1.
    const Case cases[] = {
        {"abc", "abd", 'd' - 'c'},
        {"abc", "ABD", 'D' - 'c'},
        {"abc", "ABC", 0},
        {"", "", 0},
        {"", "x", 'x'},
        {"x", "", -'x'},
        {"ab", "abc", 'c'},
        {"abc", "ab", -'c'},
        {"b", "a", 'a' - 'b'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(KtStrcasecmp(c.a, c.b), c.expected);
    }
}

TEST(KtCStringCase, BoundedCaseBlindComparison) {
    struct Case {
        const char* a;
        const char* b;
        int n;
        int expected;
    };
    // A bound of zero compares nothing and yields 0, but -1 acts as no bound at all. A bound
    // beyond the strings stops at their terminators.
    const Case cases[] = {
        {"abc", "abd", 2, 0}, {"abc", "abd", 3, 'd' - 'c'},  {"abc", "ABD", 3, 'D' - 'c'},
        {"abc", "xyz", 0, 0}, {"abc", "xyz", -1, 'x' - 'a'}, {"ab", "AB", 5, 0},
        {"", "q", 1, 'q'},    {"a", "ab", 2, 'b'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b + " n=" + std::to_string(c.n));
        EXPECT_EQ(KtStrncasecmp(c.a, c.b, c.n), c.expected);
    }
}

TEST(KtCStringTrim, InPlace) {
    struct Case {
        const char* source;
        char* (*trim)(char*);
        const char* expected;
    };
    const Case cases[] = {
        {"  ab c \t\n", KtTrimRight, "  ab c"},
        {" \t\r\nab c ", KtTrimLeft, "ab c "},
        {" \v ab c \f", KtTrim, "ab c"},
        {"   ", KtTrim, ""},
        {"", KtTrim, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        char buffer[32];
        std::strcpy(buffer, c.source);
        // The trimmed text must begin at the start of the buffer, so trimming on the left has to
        // move the characters down.
        EXPECT_EQ(c.trim(buffer), buffer);
        EXPECT_STREQ(buffer, c.expected);
    }
}

TEST(KtCStringCopy, CopyAppendFormat) {
    char buffer[32];
    EXPECT_EQ(KtStrcpy(buffer, sizeof buffer, "abc"), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(KtStrcat(buffer, sizeof buffer, "de"), buffer);
    EXPECT_STREQ(buffer, "abcde");
    // The z filling shows how far the bounded copy writes: two characters, two zero bytes as
    // padding up to 4, and nothing after.
    std::memset(buffer, 'z', sizeof buffer);
    KtStrncpy(buffer, sizeof buffer, "xy", 4);
    EXPECT_EQ(std::memcmp(buffer, "xy\0\0z", 5), 0);
    EXPECT_EQ(KtSnprintf(buffer, sizeof buffer, "%d-%s", 12, "ab"), 5);
    EXPECT_STREQ(buffer, "12-ab");
    // The result is the full length of 6, although a size of 4 leaves room for only three
    // characters and the terminator.
    EXPECT_EQ(KtSnprintf(buffer, 4, "%s", "abcdef"), 6);
    EXPECT_STREQ(buffer, "abc");
}

TEST(KtCStringCopy, HeapCopiesAndAppending) {
    char* s = KtStrdup("ab");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "ab");
    // The old pointer may no longer be valid after this call, so the result must replace it. The
    // caller frees the final string with free.
    s = KtStrAppendRealloc(s, "cd");
    EXPECT_STREQ(s, "abcd");
    s = KtStrAppendRealloc(s, "");
    EXPECT_STREQ(s, "abcd");
    std::free(s);
    char* fresh = KtStrAppendRealloc(nullptr, "x");
    EXPECT_STREQ(fresh, "x");
    std::free(fresh);
}

TEST(KtCStringSearch, LastOccurrence) {
    const char* text = "a/b/c";
    EXPECT_EQ(KtStrrchr(text, '/'), text + 3);
    EXPECT_EQ(KtStrrchr(text, 'a'), text);
    EXPECT_EQ(KtStrrchr(text, 'x'), nullptr);
    EXPECT_EQ(KtStrrchr("", '/'), nullptr);
    // Unlike strrchr, a search for the terminator finds nothing.
    EXPECT_EQ(KtStrrchr(text, '\0'), nullptr);
}
