/*
 * Covers the small parsers for the fields of an ASF file: units, version, documentation, axis
 * orders, numbers and boolean words. The section tests wrap a text in a tokenizer, call one
 * parser, then compare the values it set and the messages it left in the global status, oldest
 * first. Number parsers can report into a status given by the caller instead, and those tests
 * check that the global one stays unset. The global status is shared, so the tables whose parsers
 * report there clear it before each case.
 */
#include "skeleton/KaASFFields.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"

namespace {

typedef std::vector<std::string> Strings;
using kttest::MessagesOldestFirst;

class KaASFFields : public kttest::StatusTest {};

std::vector<int> Codes(const KtArray<int>& a) { return std::vector<int>(a.data(), a.data() + a.count()); }

// Lets the subset test write its arguments as plain lists. The size is set before the elements are
// assigned by index, and an empty list gives an empty array.
KtArray<int> Array(const std::vector<int>& v) {
    KtArray<int> a;
    a.setSize(static_cast<int>(v.size()));
    for (size_t i = 0; i < v.size(); ++i) a[static_cast<int>(i)] = v[i];
    return a;
}

// The body of a 2.x :units section after its keyword, as the reader sees it.
struct UnitsCase {
    const char* name;
    const char* text;
    // The members are the factor, 1 for a multiplication or 0 for a division, and the unit code:
    // g/2 gives 2, 0 and gram, while mm * 25.4 gives 25.4, 1 and millimeter.
    KaASFUnit mass, length, angle;
    Strings messages;  // oldest first
};

TEST_F(KaASFFields, UnitsSection) {
    // The value each unit starts with. The parser leaves it alone when a clause is absent or
    // refused, so an expected unset means that nothing was written.
    const KaASFUnit unset(1.0f, 1, 0);
    const UnitsCase cases[] = {
        {"all three plain",
         " \n  mass kg\n  length mm\n  angle deg\n:root",
         {1.0f, 1, KaASFKilogram},
         {1.0f, 1, KaASFMillimeter},
         {1.0f, 1, KaASFDegree},
         {}},
        {"scales with and without blanks",
         "\n  mass g/2\n  LENGTH mm * 25.4\n  angle RAD\n:root",
         {2.0f, 0, KaASFGram},
         {25.4f, 1, KaASFMillimeter},
         {1.0f, 1, KaASFRadian},
         {}},
        {"a missing clause keeps its preset", "\n  length in\n:root", unset, {1.0f, 1, KaASFInch}, unset, {}},
        {"zero factor",
         "\n  length mm/0\n:root",
         unset,
         unset,
         unset,
         {"Line 2:  Invalid scale factor for length in :units section."}},
        {"bad operator",
         "\n  length mm +2\n:root",
         unset,
         unset,
         unset,
         {"Line 2:  Invalid operator \"+2\" for length in :units section.."}},
        // The unit is judged after its line end has been read, so the
        // message names the next line.
        {"a plus sign is part of the unit name",
         "\n  length mm+2\n:root",
         unset,
         unset,
         unset,
         {"Line 3:  Invalid length unit type \"mm+2\" in :units section."}},
        {"no number after the operator",
         "\n  mass kg*x\n:root",
         unset,
         unset,
         unset,
         {"Invalid number.", "Line 2:  Unable to read scale factor for mass in :units section."}},
        {"unknown unit",
         "\n  angle grad\n:root",
         unset,
         unset,
         unset,
         {"Line 3:  Invalid angle unit type \"grad\" in :units section."}},
        {"unknown key",
         "\n  time s\n:root",
         unset,
         unset,
         unset,
         {"Line 2:  Unexpected 'time' in :units section."}},
        {"duplicate key",
         "\n  mass kg\n  mass g\n:root",
         {1.0f, 1, KaASFKilogram},
         unset,
         unset,
         {"Line 3:  Duplicate mass specification in :units section."}},
        {"end of input",
         "\n  mass kg\n",
         {1.0f, 1, KaASFKilogram},
         unset,
         unset,
         {"Line 3:  Unexpected '' in :units section."}},
    };
    for (const UnitsCase& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        std::istringstream in(std::string(":units") + c.text);
        KaASFTokenizer tok(in);
        char buf[KaASFTokenSize];
        // Takes the :units keyword off the stream, since the parser starts behind it.
        tok.readToken(buf, sizeof buf);
        KaASFUnit mass = unset, length = unset, angle = unset;
        KaParseUnitsSection(tok, mass, length, angle);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        // Clauses read before an error stay set. In the duplicate case mass keeps kg, the first of
        // the two, and the later g is dropped.
        EXPECT_EQ(mass, c.mass);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(angle, c.angle);
    }
}

TEST_F(KaASFFields, LengthUnitOfASkinEntry) {
    std::istringstream in("cm*2.5\nft\nparsec\n");
    // The three calls share one tokenizer, so each must stop where the next entry begins.
    KaASFTokenizer tok(in);
    KaASFUnit u;
    KaParseLengthUnit(tok, u);
    EXPECT_EQ(u, KaASFUnit(2.5f, 1, KaASFCentimeter));
    KaParseLengthUnit(tok, u);
    EXPECT_EQ(u, KaASFUnit(1.0f, 1, KaASFFoot));
    KaParseLengthUnit(tok, u);
    // An unknown unit leaves its target as it was, so u still holds the foot from the call before.
    EXPECT_EQ(u, KaASFUnit(1.0f, 1, KaASFFoot));
    EXPECT_EQ(MessagesOldestFirst(), (Strings{"Line 4:  Invalid length unit type \"parsec\"."}));
}

struct VersionCase {
    const char* name;
    const char* text;
    bool ok;
    float version;
    Strings messages;
};

// The number may stand on a line after the keyword and may have text stuck to it, but nothing else
// may follow on its line, and the input must not end right behind it. So 2.1abc reads as 2.1,
// while "1.1 2" is refused.
TEST_F(KaASFFields, VersionSection) {
    const VersionCase cases[] = {
        {"1.10", ":version 1.10\n:name x\n", true, 1.1f, {}},
        {"keyword in any case", "# head\n:VERSION\n2.20\n:name x\n", true, 2.2f, {}},
        {"number with trailing text", ":version 2.1abc\n:name x\n", true, 2.1f, {}},
        {"no keyword",
         ":name x\n:version 1.1\n",
         false,
         0.0f,
         {"Does not contain the ':version' keyword.", "Does not contain ASF data."}},
        {"not a number",
         ":version x\n:name y\n",
         false,
         0.0f,
         {"Invalid number.", "Line 1:  Invalid value \"x\" for :version."}},
        {"more on the line",
         ":version 1.1 2\n:name y\n",
         false,
         0.0f,
         {"Unexpected value for :version section."}},
        {"empty text", "", false, 0.0f, {"Unexpected end of file."}},
        {"text ends after the number", ":version 1.1", false, 0.0f, {"Unexpected end of file."}},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        std::istringstream in(c.text);
        KaASFTokenizer tok(in);
        float version = 0.0f;
        EXPECT_EQ(KaReadVersionSection(tok, &version), c.ok);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        // A refused section leaves the caller's variable at the 0 it came with.
        EXPECT_EQ(version, c.version);
        // Success also stores the version in the tokenizer, where KaReadDocumentation finds it.
        if (c.ok) {
            EXPECT_EQ(tok.version, c.version);
        }
    }
}

TEST_F(KaASFFields, Documentation) {
    struct Case {
        const char* name;
        float version;
        const char* text;
        // Lines are joined by a newline with none after the last, so "one" and "two" give
        // "one\ntwo". The newline at the end of the first case comes from the empty line before
        // :root.
        const char* doc;
        Strings messages;
    };
    const Case cases[] = {
        {"common indentation removed", 2.1f, "  one  # c\n    two\n\n:root", "one\n  two\n", {}},
        {"1.1 lines may start anywhere", 1.1f, "one\ntwo\n:root", "one\ntwo", {}},
        {"2.1 lines must be indented",
         2.1f,
         "  one\ntwo\n:root",
         "<null>",
         {"Line 2:  Expecting white-space at the beginning of document line."}},
        {"nothing before the keyword", 2.1f, ":root", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        std::istringstream in(c.text);
        KaASFTokenizer tok(in);
        // No version section has been read from this tokenizer, so the version is set by hand. It
        // decides whether a line without indentation is an error, as it is at 2.1, or plain text,
        // as at 1.1.
        tok.version = c.version;
        KtStr doc;
        KaReadDocumentation(tok, doc);
        // Show keeps null and empty apart: a refused text leaves the string null, while a section
        // without lines gives an empty one.
        EXPECT_EQ(kttest::Show(doc), c.doc);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
    }
}

TEST_F(KaASFFields, AxisOrders) {
    struct Case {
        const char* value;
        // Axis numbers in the order written, 1 to 3 for x to z, so zYx gives 3, 2, 1. A refused
        // value gives an empty array, even if its first letters were good.
        std::vector<int> codes;
        // The length is checked before the letters: xyzx repeats x, yet it gets the message for an
        // invalid value and not the one for a duplicate.
        const char* message;
    };
    const Case cases[] = {
        {"xyz", {1, 2, 3}, nullptr},
        {"XYZ", {1, 2, 3}, nullptr},
        {"zYx", {3, 2, 1}, nullptr},
        {"xy", {}, "Invalid value for axis."},
        {"xyzx", {}, "Invalid value for axis."},
        {nullptr, {}, "Invalid value for axis."},
        {"xxy", {}, "Duplicate x axis specified in value for axis."},
        {"zyZ", {}, "Duplicate z axis specified in value for axis."},
        {"xyw", {}, "Invalid axis specification."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "null");
        KtGlobalStatus.clear();
        EXPECT_EQ(Codes(KaParseAxisOrder(c.value, "axis")), c.codes);
        EXPECT_EQ(MessagesOldestFirst(), c.message ? Strings{c.message} : Strings{});
    }
}

TEST_F(KaASFFields, OrderedSubsets) {
    // A subset may leave axes out but has to keep their order: 3, 1 fits into 3, 1, 2 and not into
    // 1, 2, 3.
    EXPECT_TRUE(KaIsOrderedSubset(Array({3, 1}), Array({3, 1, 2})));
    EXPECT_FALSE(KaIsOrderedSubset(Array({3, 1}), Array({1, 2, 3})));
    EXPECT_TRUE(KaIsOrderedSubset(Array({}), Array({1, 2, 3})));
    EXPECT_TRUE(KaIsOrderedSubset(Array({1, 2, 3}), Array({1, 2, 3})));
    // The same axes in another order are not enough.
    EXPECT_FALSE(KaIsOrderedSubset(Array({3, 2, 1}), Array({1, 2, 3})));
}

TEST_F(KaASFFields, Numbers) {
    struct Case {
        const char* text;
        // Infinite limits become the largest finite float with their sign. KaParseFloat differs
        // here and returns a true infinity for the same words.
        float limit;
        bool ok;
    };
    const Case cases[] = {
        {"-inf", -FLT_MAX, true},  {"-INF", -FLT_MAX, true}, {"Inf", FLT_MAX, true}, {"1.5abc", 1.5f, true},
        {"-160.0", -160.0f, true}, {"x", 0.0f, false},       {"", 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KtStatus scratch;
        EXPECT_EQ(KaParseLimitValue(c.text, &scratch), c.limit);
        // A failure is reported only into the status passed in, and the value is then 0.
        EXPECT_EQ(scratch.isError(), !c.ok);
        EXPECT_FALSE(KtGlobalStatus.isSet());
    }
    EXPECT_EQ(KaParseInt("42 x"), 42);
    // A number beyond the int range is clamped to the largest int and counts as read, without a
    // message.
    EXPECT_EQ(KaParseInt("99999999999"), 2147483647);
    EXPECT_FALSE(KtGlobalStatus.isSet());
    // Called without a status, the parser reports into the global one and returns 0.
    EXPECT_EQ(KaParseInt("x"), 0);
    EXPECT_EQ(MessagesOldestFirst(), (Strings{"Invalid number."}));
}

// The numbers are read as the C library reads them in the classic locale,
// whichever way a text takes: the texts that start like a decimal number
// but are more or less than one, and those only the C library knows.
TEST_F(KaASFFields, NumbersAsTheCLibraryReadsThem) {
    struct Case {
        const char* text;
        float value;
        // False only where the text holds no number at all. Overflow to infinity and underflow to
        // 0 are results, not errors.
        bool ok;
    };
    const Case cases[] = {
        {"0x1p3", 8.0f, true},              // hexadecimal, not 0 followed by a word
        {"-0x10", -16.0f, true},            //
        {"0x", 0.0f, true},                 // the 0 before a word
        {"+1.5", 1.5f, true},               // a plus sign
        {"1e", 1.0f, true},                 // an exponent without digits is not taken
        {"1e+", 1.0f, true},                //
        {"-.5e-3", -0.0005f, true},         //
        {".", 0.0f, false},                 //
        {"-", 0.0f, false},                 //
        {"1e39", HUGE_VALF, true},          // beyond the float range
        {"-1e39", -HUGE_VALF, true},        //
        {"1e-45", 1.4012985e-45f, true},    // the smallest subnormal
        {"1e-50", 0.0f, true},              // below it
        {"3.4028236e38", HUGE_VALF, true},  // rounds past the largest float
        {"0.1000000000000000055511151231257827", 0.1f, true},
        {"16777217", 16777216.0f, true},  // a tie, to even
        {"infinity", HUGE_VALF, true},    // words
        {"-Inf", -HUGE_VALF, true},       //
        {"\v2", 2.0f, true},              // leading white space
        // Short decimals, read in one division where that is exact.
        {"16777216", 16777216.0f, true},                          // 2^24
        {"1677721.7", 1677721.7f, true},                          // 2^24 digits, rounded once
        {"1234567.8", 1234567.8f, true},                          //
        {"16777217.0", 16777216.0f, true},                        // beyond 2^24 digits
        {"0.0000000001", 1e-10f, true},                           // ten places
        {"0.00000000001", 1e-11f, true},                          // eleven
        {"2.675", 2.675f, true},                                  //
        {"-.5", -0.5f, true},                                     //
        {"1.", 1.0f, true},                                       //
        {"0000000000000000000012", 12.0f, true},                  // leading zeros
        {"9999999999999999999", 9999999999999999999.0f, true},    // nineteen digits
        {"99999999999999999999", 99999999999999999999.0f, true},  // twenty
        {"4.5x", 4.5f, true},                                     // what follows is ignored
        {"1.2.3", 1.2f, true},                                    //
        {"end", 0.0f, false},                                     // a word
        {"-x", 0.0f, false},                                      //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KtStatus scratch;
        // EXPECT_EQ allows no tolerance, so a value one float step off fails. Near 2^24 floats lie
        // 2 apart, which puts 16777217 halfway between 16777216 and 16777218.
        EXPECT_EQ(KaParseFloat(c.text, &scratch), c.value);
        EXPECT_EQ(scratch.isError(), !c.ok);
    }
    // A minus before zero stays.
    for (const char* zero : {"-0", "-0.000", "-.0"}) {
        SCOPED_TRACE(zero);
        // Starts at 1, so a scan that reports success without writing a value is noticed.
        float v = 1.0f;
        EXPECT_TRUE(KaScanFloat(zero, &v));
        EXPECT_EQ(v, 0.0f);
        // Negative zero compares equal to 0, so the check above cannot see a lost sign.
        EXPECT_TRUE(std::signbit(v));
    }
    KtStatus scratch;
    // NaN is unequal even to itself, so this case cannot go into the table, which compares with
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(KaParseFloat("nan", &scratch)));
    EXPECT_FALSE(scratch.isSet());
    EXPECT_FALSE(KtGlobalStatus.isSet());
}

TEST_F(KaASFFields, BooleanWords) {
    const char* trueWords[] = {"true", "yes", "on"};
    const char* falseWords[] = {"false", "no", "off"};
    for (const char* w : trueWords) {
        // KaIsBoolText tells whether a text is one of the words, KaBoolTextValue which value it
        // has.
        EXPECT_TRUE(KaIsBoolText(w));
        EXPECT_TRUE(KaBoolTextValue(w));
    }
    for (const char* w : falseWords) {
        EXPECT_TRUE(KaIsBoolText(w));
        EXPECT_FALSE(KaBoolTextValue(w));
    }
    EXPECT_FALSE(KaIsBoolText("TRUE"));
    EXPECT_FALSE(KaIsBoolText("1"));
    // A text that is no boolean word also gives false, as the capital in Yes makes it here. Only
    // KaIsBoolText can tell that from a real no.
    EXPECT_FALSE(KaBoolTextValue("Yes"));
    EXPECT_TRUE(KaIsOverridableName("x.overridable"));
    // The suffix counts only at the very end of the name.
    EXPECT_FALSE(KaIsOverridableName("x.overridable.y"));
    EXPECT_FALSE(KaIsOverridableName(KtStr()));
}

}  // namespace
