// The bulk number writer of the sectioned model file: the bytes it gives,
// its blocks, its stream fallbacks and a stream that fails under it.
#include "modelfile/KaMDNumberOut.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>

#include "tests/support/TestStreamBufs.h"

namespace {

// The same nine values go through three streams whose own format differs. The scientific flag
// leaves no trace in the numbers, while showpos still puts a plus before the values that are not
// negative, 0 included.
TEST(KaMDNumberOut, WritesTheBytesOfTheStreamAtNineDigits) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::ios_base::fmtflags flags;
        const char* expected;
    } cases[] = {
        {"plain", std::ios_base::fmtflags(),
         "0.100000001 -2.5 1e+10 3.40282347e+38 inf -inf -7 0 2147483647\n"},
        {"scientific stream", std::ios_base::scientific,
         "0.100000001 -2.5 1e+10 3.40282347e+38 inf -inf -7 0 2147483647\n"},
        {"showpos stream", std::ios_base::showpos,
         "+0.100000001 -2.5 +1e+10 +3.40282347e+38 +inf -inf -7 +0 +2147483647\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        out.flags(c.flags);
        // With this precision the stream itself would print 0.1f as 0.1. The expected 0.100000001
        // shows that the writer uses nine digits whatever the stream is set to, and the 3 must be
        // back afterwards.
        out.precision(3);
        {
            // The inner block ends the writer's life before the text and the format of the stream
            // are checked.
            KaMDNumberOut numbers(out);
            numbers << 0.1f << ' ' << -2.5f << ' ' << 1e10f << ' ' << std::numeric_limits<float>::max() << ' '
                    << inf << ' ' << -inf << ' ' << -7 << ' ' << 0 << " " << 2147483647 << '\n';
        }
        EXPECT_EQ(out.str(), c.expected) << c.name;
        // The stream's own format comes back.
        EXPECT_EQ(out.precision(), 3) << c.name;
        EXPECT_EQ(out.flags(), c.flags) << c.name;
    }
}

// Here line() writes a prefix, the values with one blank between them and a line break. Floats and
// ints may be mixed in one call, and the result must match what single values written with <<
// would give.
TEST(KaMDNumberOut, WholeLinesGiveTheBytesOfTheStream) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::ios_base::fmtflags flags;
        std::function<void(KaMDNumberOut&)> write;
        const char* expected;
    } cases[] = {
        {"floats and an int", std::ios_base::fmtflags(),
         [](KaMDNumberOut& n) { n.line("    ", 0.1f, -2.5f, -0.0f, 7); }, "    0.100000001 -2.5 -0 7\n"},
        {"one value", std::ios_base::fmtflags(), [](KaMDNumberOut& n) { n.line("", 1e-5f); },
         "9.99999975e-06\n"},
        {"a value that is not finite goes through the stream", std::ios_base::fmtflags(),
         [&](KaMDNumberOut& n) { n.line("  ", 1.5f, inf, nan, 3); }, "  1.5 inf nan 3\n"},
        {"a stream with a sign flag formats every value", std::ios_base::showpos,
         [](KaMDNumberOut& n) { n.line("  ", 0.25f, 12); }, "  +0.25 +12\n"},
        {"ints at the edges of their digit counts", std::ios_base::fmtflags(),
         [](KaMDNumberOut& n) {
             // The lowest int is spelled as a subtraction because 2147483648 does not fit an int,
             // so its negation would not be an int argument. The other values sit on both sides of
             // a change in digit count, such as 9 and 10 or 999 and 1000.
             n.line("", -2147483647 - 1, -100000, -10, -9, 0, 9, 10, 99, 100, 999, 1000, 9999);
             n.line("", 10000, 99999, 100000, 999999, 1000000, 9999999, 123456789, 2147483647);
         },
         "-2147483648 -100000 -10 -9 0 9 10 99 100 999 1000 9999\n"
         "10000 99999 100000 999999 1000000 9999999 123456789 2147483647\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        out.flags(c.flags);
        {
            KaMDNumberOut numbers(out);
            c.write(numbers);
        }
        EXPECT_EQ(out.str(), c.expected) << c.name;
    }
}

TEST(KaMDNumberOut, LinesSpanningManyBlocksArriveWholeAndInOrder) {
    const int lines = 200000;  // about 2.6 MB, many blocks of the writer
    std::ostringstream out;
    ASSERT_TRUE(KaMDWriteLines(out, lines, [](KaMDNumberOut& numbers, int i) {
        // Odd lines use << and even lines use line(), so text from both ways of writing must stay
        // in order across block ends.
        if (i % 2)
            numbers << "    " << i << ' ' << 0.5f << '\n';
        else
            numbers.line("    ", i, 0.5f);
    }));
    const std::string text = out.str();
    std::string expected;
    for (int i = 0; i < lines; ++i) expected += "    " + std::to_string(i) + " 0.5\n";
    EXPECT_EQ(text.size(), expected.size());
    // Comparing inside EXPECT_TRUE keeps megabytes of text out of the message when the strings
    // differ.
    EXPECT_TRUE(text == expected);
}

TEST(KaMDNumberOut, AStreamThatFailsOnTheWayIsReported) {
    struct Case {
        const char* name;
        // Bytes the buffer accepts before it fails, less than the lines need in each case. In the
        // last one the 300 lines come to 5076 bytes against a room of 2000, and the failure must
        // still reach the return value though it shows only when the final block is handed over.
        size_t room;
        int lines;
    } cases[] = {
        {"fails within the first block", 100, 1000},
        {"fails after some blocks", 600000, 200000},
        {"fails only at the last block", 2000, 300},
    };
    for (const Case& c : cases) {
        kttest::LimitedBuf buf(c.room);
        std::ostream out(&buf);
        const bool ok = KaMDWriteLines(out, c.lines, [](KaMDNumberOut& numbers, int i) {
            numbers << "      " << i << ' ' << i + 1 << ' ' << i + 2 << '\n';
        });
        EXPECT_FALSE(ok) << c.name;
        EXPECT_TRUE(out.bad()) << c.name;
        EXPECT_LE(buf.text().size(), c.room) << c.name;
    }
}

TEST(KaMDNumberOut, AStreamThatIsNotGoodTakesNothing) {
    std::ostringstream out;
    // The eof bit alone does not make fail() true, yet the stream is no longer good. The writer
    // must refuse it, set the fail state itself and write none of the three lines.
    out.setstate(std::ios_base::eofbit);
    EXPECT_FALSE(KaMDWriteLines(out, 3, [](KaMDNumberOut& numbers, int i) { numbers << i << '\n'; }));
    EXPECT_TRUE(out.fail());
    EXPECT_EQ(out.str(), "");
}

}  // namespace
