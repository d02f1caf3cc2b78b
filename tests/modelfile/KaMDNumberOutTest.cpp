// The bulk number writer of the sectioned model file: the bytes it gives,
// its blocks, its stream fallbacks and a stream that fails under it.
#include "modelfile/KaMDNumberOut.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

// Takes at most `room` bytes, then refuses.
class ShortBuf : public std::streambuf {
public:
    explicit ShortBuf(size_t room) : m_room(room) {}
    std::string text;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        const size_t take = std::min(static_cast<size_t>(n), m_room - text.size());
        text.append(s, take);
        return static_cast<std::streamsize>(take);
    }
    int_type overflow(int_type c) override {
        if (text.size() >= m_room || traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::eof();
        text += traits_type::to_char_type(c);
        return c;
    }

private:
    size_t m_room;
};

TEST(KaMDFormatFloat, WritesWhatPrintfWritesAtNineDigits) {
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
        char* end = KaMDFormatFloat(text, c.value);
        EXPECT_EQ(std::string(text, end), c.expected);
    }
}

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
        out.precision(3);
        {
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

TEST(KaMDNumberOut, LinesSpanningManyBlocksArriveWholeAndInOrder) {
    const int lines = 200000;  // about 2.6 MB, many blocks of the writer
    std::ostringstream out;
    ASSERT_TRUE(KaMDWriteLines(
        out, lines, [](KaMDNumberOut& numbers, int i) { numbers << "    " << i << ' ' << 0.5f << '\n'; }));
    const std::string text = out.str();
    std::string expected;
    for (int i = 0; i < lines; ++i) expected += "    " + std::to_string(i) + " 0.5\n";
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected);
}

TEST(KaMDNumberOut, AStreamThatFailsOnTheWayIsReported) {
    struct Case {
        const char* name;
        size_t room;
        int lines;
    } cases[] = {
        {"fails within the first block", 100, 1000},
        {"fails after some blocks", 600000, 200000},
        {"fails only at the last block", 2000, 300},
    };
    for (const Case& c : cases) {
        ShortBuf buf(c.room);
        std::ostream out(&buf);
        const bool ok = KaMDWriteLines(out, c.lines, [](KaMDNumberOut& numbers, int i) {
            numbers << "      " << i << ' ' << i + 1 << ' ' << i + 2 << '\n';
        });
        EXPECT_FALSE(ok) << c.name;
        EXPECT_TRUE(out.bad()) << c.name;
        EXPECT_LE(buf.text.size(), c.room) << c.name;
    }
}

TEST(KaMDNumberOut, AStreamThatIsNotGoodTakesNothing) {
    std::ostringstream out;
    out.setstate(std::ios_base::eofbit);
    EXPECT_FALSE(KaMDWriteLines(out, 3, [](KaMDNumberOut& numbers, int i) { numbers << i << '\n'; }));
    EXPECT_TRUE(out.fail());
    EXPECT_EQ(out.str(), "");
}

}  // namespace
