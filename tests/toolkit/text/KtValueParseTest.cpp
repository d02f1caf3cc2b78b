/*
 * Checks the parsers that take a value off the front of a KtStr and leave the remainder in that
 * same string, so calls can be chained along a line. The tables compare the return value, the
 * remaining text and, where the parser reports errors, the newest message. Errors go to
 * KtGlobalStatus unless the caller hands in a status of its own, so the loops that compare
 * messages clear the global one before each row. A number that is refused stays in the text, but
 * the blanks before it are already gone.
 */
#include "toolkit/text/KtValueParse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/StatusTest.h"
#include "toolkit/core/KtStatus.h"

namespace {

// The newest message of the global status, or "" when it is empty.
std::string NewestMessage() {
    const KtMessage* m = KtGlobalStatus.newest();
    return m ? std::string(m->text().c_str()) : std::string();
}

// Adds nothing to its base class; it gives the suite its name.
class KtValueParse : public kttest::StatusTest {};

}  // namespace

TEST_F(KtValueParse, Integers) {
    struct Case {
        const char* text;
        bool ok;
        long value;
        const char* rest;
    };
    // 4294967338 is 2^32 + 42, so cutting it to 32 bits would give a plausible 42. The row makes
    // sure the range is checked before the value is narrowed to an int.
    const Case cases[] = {
        {"  42abc", true, 42, "abc"},
        {"-7 8", true, -7, " 8"},
        {"abc", false, 0, "abc"},
        {"  x", false, 0, "x"},
        {"", false, 0, ""},
        {"2147483647", true, 2147483647L, ""},
        // Out of an int's range: refused, nothing consumed.
        {" 2147483648 z", false, 0, "2147483648 z"},
        {"-2147483649", false, 0, "-2147483649"},
        {"4294967338", false, 0, "4294967338"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        KtGlobalStatus.clear();
        KtStr text(c.text);
        int value = 0;
        EXPECT_EQ(KtParseInt(text, value), c.ok);
        EXPECT_EQ(value, int(c.value));
        EXPECT_EQ(text, c.rest);
        EXPECT_EQ(NewestMessage(), c.ok ? "" : "Invalid integer value.");
    }
}

TEST_F(KtValueParse, LongsAndTheExplicitStatus) {
    // Handing in a status redirects the errors to it, which is why the global status must still be
    // unset after both failures below.
    KtStatus own;
    KtStr text(" 4294967338 rest");
    long value = 0;
    EXPECT_TRUE(KtParseLong(text, value, &own));
    // The same digits are refused by KtParseInt above; the long version takes them because they
    // fit in 64 bits.
    EXPECT_EQ(value, 4294967338L);
    EXPECT_EQ(text, " rest");

    // Twenty digits exceed even a 64-bit long, whose maximum is about 9.2e18.
    KtStr huge("99999999999999999999");
    EXPECT_FALSE(KtParseLong(huge, value, &own));
    // An assertion that stops the test, because the next line dereferences the newest message.
    ASSERT_TRUE(own.isError());
    EXPECT_STREQ(own.newest()->text().c_str(), "Invalid integer value.");
    EXPECT_EQ(huge, "99999999999999999999");
    EXPECT_FALSE(KtGlobalStatus.isSet());

    int i = 0;
    KtStr bad("q");
    EXPECT_FALSE(KtParseInt(bad, i, &own));
    EXPECT_FALSE(KtGlobalStatus.isSet());
}

TEST_F(KtValueParse, Unsigned) {
    struct Case {
        const char* text;
        bool ok;
        uint64_t value;
        const char* rest;
    };
    // The prefix picks the base: 0x1F is 16 + 15 = 31 and 017 is octal, 8 + 7 = 15. 4294967296 is
    // one more than 32 bits can hold and is refused.
    const Case cases[] = {
        {"0x1F", true, 31, ""},
        {"017", true, 15, ""},
        {" 12 x", true, 12, " x"},
        {"4294967295", true, 4294967295u, ""},
        {"4294967296", false, 0, "4294967296"},
        {"zz", false, 0, "zz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KtGlobalStatus.clear();
        KtStr text(c.text);
        uint32_t value = 0;
        EXPECT_EQ(KtParseUnsigned(text, value), c.ok);
        EXPECT_EQ(value, uint32_t(c.value));
        EXPECT_EQ(text, c.rest);
        EXPECT_EQ(NewestMessage(), c.ok ? "" : "Invalid integer value.");
    }
    KtStr wide("0x100000000");
    // The type of the output argument sets the range: 2^32 overflows the uint32_t used above but
    // is accepted for a uint64_t.
    uint64_t value = 0;
    EXPECT_TRUE(KtParseUnsigned(wide, value));
    EXPECT_EQ(value, 0x100000000ull);
}

TEST_F(KtValueParse, Booleans) {
    struct Case {
        const char* text;
        bool ok;
        bool value;
        const char* rest;
    };
    // Words match in either case, and nothing needs to separate them from what follows: "true_"
    // yields true and leaves "_". A caller who wants whole words has to look at the rest.
    const Case cases[] = {
        {"yes, more", true, true, ", more"}, {" OFF", true, false, ""},  {"1 2", true, true, " 2"},
        {"maybe", false, false, "maybe"},    {"true_", true, true, "_"}, {"", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KtGlobalStatus.clear();
        KtStr text(c.text);
        bool value = false;
        // A null status stands for the global one; the message check below reads it from there.
        EXPECT_EQ(KtParseBool(text, value, nullptr), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(text, c.rest);
        EXPECT_EQ(NewestMessage(), c.ok ? "" : "Invalid boolean value.");
    }
}

TEST_F(KtValueParse, Doubles) {
    struct Case {
        const char* text;
        bool report;
        bool ok;
        const char* message;
        const char* rest;
    };
    // The number takes as much text as it can, so " 1.5e2x" leaves only "x". Infinity is refused
    // whether it is written as inf or comes from overflow, as with 1e999. With report off the same
    // failures return false but leave no message.
    const Case cases[] = {
        {" 1.5e2x", true, true, "", "x"},
        {"   ", true, false, "No value given.", ""},
        {"abc", true, false, "Invalid floating point value.", "abc"},
        {"inf", true, false, "Invalid floating point value.", "inf"},
        {"1e999", true, false, "Invalid floating point value.", "1e999"},
        {"abc", false, false, "", "abc"},
        {"", false, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KtGlobalStatus.clear();
        KtStr text(c.text);
        double value = -1;
        EXPECT_EQ(KtParseDouble(text, value, c.report), c.ok);
        EXPECT_EQ(text, c.rest);
        EXPECT_EQ(NewestMessage(), c.message);
    }
    KtStr text("2.5");
    double value = 0;
    EXPECT_TRUE(KtParseDouble(text, value, true));
    EXPECT_DOUBLE_EQ(value, 2.5);
    // The output is overwritten even though the parse fails, so a caller cannot keep a default
    // value in it across a failed KtParseDouble.
    KtStr infinite("inf");
    KtParseDouble(infinite, value, false);
    EXPECT_TRUE(std::isinf(value));  // the converted number even on failure
}

TEST_F(KtValueParse, Floats) {
    struct Case {
        const char* text;
        bool ok;
        float value;
        const char* message;
        const char* rest;
    };
    const Case cases[] = {
        {" 0.25 z", true, 0.25f, "", " z"},
        // Finite as a double but infinite as a float: refused, nothing consumed.
        {" 1e39 z", false, -1.0f, "Invalid floating point value.", "1e39 z"},
        {"-1e39", false, -1.0f, "Invalid floating point value.", "-1e39"},
        {"3.4028234e38", true, 3.4028234e38f, "", ""},
        {"", false, -1.0f, "No value given.", ""},
        {"x", false, -1.0f, "Invalid floating point value.", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KtGlobalStatus.clear();
        KtStr text(c.text);
        // Failing rows expect this -1.0f back: a refused float leaves the caller's variable alone,
        // unlike KtParseDouble, which stores the infinity it refuses.
        float value = -1.0f;
        EXPECT_EQ(KtParseFloat(text, value), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(text, c.rest);
        EXPECT_EQ(NewestMessage(), c.message);
    }
}

TEST_F(KtValueParse, Identifiers) {
    struct Case {
        const char* text;
        const char* id;  // null: failure
        const char* message;
        const char* rest;
    };
    // The two failures have separate messages: one for text that ends before an identifier starts,
    // one for a first character that cannot begin an identifier. In both the leading blanks are
    // gone, but 1abc itself stays.
    const Case cases[] = {
        {"  _ab1 rest", "_ab1", "", " rest"},
        {"x", "x", "", ""},
        {"   ", nullptr, "Expecting identifier.", ""},
        {" 1abc", nullptr, "Invalid identifier.", "1abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KtGlobalStatus.clear();
        KtStr text(c.text);
        KtStr id = KtParseIdentifier(text, nullptr);
        // Null is the failure mark here, so it is tested by itself and not compared with an empty
        // string.
        if (c.id)
            EXPECT_EQ(id, c.id);
        else
            EXPECT_TRUE(id.isNull());
        EXPECT_EQ(NewestMessage(), c.message);
        EXPECT_EQ(text, c.rest);
    }
}

TEST_F(KtValueParse, TokensUntilAndExpect) {
    // The first call steps over the two blanks and stops after ab; the second steps over the comma
    // and blank left in between and takes cd to the end.
    KtStr text("  ab, cd");
    KtStr token;
    EXPECT_TRUE(KtParseToken(text, " ,", token, nullptr));
    EXPECT_EQ(token, "ab");
    EXPECT_TRUE(KtParseToken(text, " ,", token, nullptr));
    EXPECT_EQ(token, "cd");
    // Once the last token is taken the text itself is null, while a failed call sets the token to
    // empty but not null. Code that tests either one has to keep the two apart.
    EXPECT_TRUE(text.isNull());
    EXPECT_FALSE(KtParseToken(text, " ,", token, nullptr));
    EXPECT_EQ(token, "");
    EXPECT_FALSE(token.isNull());
    EXPECT_EQ(NewestMessage(), "Expecting token.");

    KtGlobalStatus.clear();
    KtStr line("key: value");
    KtStr key;
    // The delimiter is not consumed. It stays at the front of the line, so the caller has to take
    // it off, as KtExpectString does further down.
    EXPECT_TRUE(KtParseUntil(line, ':', key));
    EXPECT_EQ(key, "key");
    EXPECT_EQ(line, ": value");
    EXPECT_FALSE(KtParseUntil(line, '=', key));
    EXPECT_EQ(NewestMessage(), "'=' expected.");
    EXPECT_EQ(line, ": value");

    KtGlobalStatus.clear();
    EXPECT_TRUE(KtExpectString(line, ":", nullptr));
    EXPECT_EQ(line, " value");
    // Even a failed match drops the leading blank: " value" becomes "value", though nothing else
    // is consumed.
    EXPECT_FALSE(KtExpectString(line, "{", nullptr));
    EXPECT_EQ(NewestMessage(), "'{' expected.");
    EXPECT_EQ(line, "value");
}

TEST_F(KtValueParse, QuotedStrings) {
    struct Case {
        const char* name;
        const char* text;
        bool single;
        bool ok;
        const char* value;
        const char* message;
        const char* rest;
    };
    // A backslash protects the character after it, and pairs are read from left to right. In "a\\"
    // the two backslashes form one pair, so the last quote closes the string; in "abc\" the quote
    // is protected and no closing one is found. On failure the opening quote stays in the text, so
    // the caller can try another form.
    const Case cases[] = {
        {"escapes", " \"a\\\"b\\\\c\" rest", false, true, "a\"b\\c", "", " rest"},
        {"empty", "\"\"x", false, true, "", "", "x"},
        {"escaped backslash before close", "\"a\\\\\" z", false, true, "a\\", "", " z"},
        {"single quotes", "'it\\'s' x", true, true, "it's", "", " x"},
        {"double quote inside single", "'a\"b'", true, true, "a\"b", "", ""},
        {"no opening", "  abc", false, false, nullptr, "'\"' expected.", "abc"},
        {"no opening single", "abc", true, false, nullptr, "''' expected.", "abc"},
        {"no closing", " \"abc", false, false, nullptr, "No closing '\"' found.", "\"abc"},
        {"escaped close only", "\"abc\\\"", false, false, nullptr, "No closing '\"' found.", "\"abc\\\""},
        {"no closing single", "'abc", true, false, nullptr, "No closing ''' found.", "'abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KtStr text(c.text);
        // The preset text shows whether the output was written: failing rows must leave it, while
        // the row with empty quotes must replace it with "".
        KtStr value("untouched");
        bool ok =
            c.single ? KtParseSingleQuotedString(text, value) : KtParseQuotedString(text, value, nullptr);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(value, c.value ? c.value : "untouched");
        EXPECT_EQ(NewestMessage(), c.message);
        EXPECT_EQ(text, c.rest);
    }
}

TEST_F(KtValueParse, SkippingLinesBlanksAndComments) {
    struct Case {
        const char* name;
        const char* text;
        bool skipComments;
        bool keepLineBreaks;
        const char* rest;
    };
    // Skipping ends at the first character that is neither a blank nor an allowed comment, so the
    // comment after x stays. When line breaks are kept, the first line feed ends the skipping as
    // well, and the comment behind it is not reached even though comments may be skipped.
    const Case cases[] = {
        {"blanks", "  \n x", false, false, "x"},
        {"comment kept", " # c\nx", false, false, "# c\nx"},
        {"comments", " # one\n  # two\n  x # no", true, false, "x # no"},
        {"comment at end", "# only", true, false, ""},
        {"line breaks kept", "  \n# c\nx", true, true, "\n# c\nx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtStr text(c.text);
        KtSkipBlanksAndComments(text, c.skipComments, c.keepLineBreaks);
        EXPECT_EQ(text, c.rest);
        KtStr again(c.text);
        // KtSkipBlanks has no switch for keeping line breaks, so only rows that skip them can
        // expect the same rest from both functions.
        if (!c.keepLineBreaks) {
            KtSkipBlanks(again, c.skipComments);
            EXPECT_EQ(again, c.rest);
        }
    }
    KtStr lines("one\ntwo");
    // The line feed is removed together with its line. Without one, the whole text goes and an
    // empty string remains, not a null one.
    KtSkipLine(lines);
    EXPECT_EQ(lines, "two");
    KtSkipLine(lines);
    EXPECT_EQ(lines, "");
    EXPECT_FALSE(lines.isNull());
    EXPECT_FALSE(KtGlobalStatus.isSet());
}
