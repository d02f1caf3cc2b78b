/*
 * Checks string streams built on a growing character block, and the functions that write numbers
 * to a stream. Output goes into a put area that gains 1024 bytes whenever it is full, and str()
 * terminates the text without ending the writing. Input streams read the caller's text where it
 * lies and own no block. The number writers are compared with snprintf and with fixed texts, and
 * must neither obey nor disturb the stream's own format settings.
 */
#include "toolkit/core/KtSStream.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>

namespace {

// Exposes the protected overflow for a direct call.
struct ProbeBuf : KtSStreamBuf {
    ProbeBuf() : KtSStreamBuf(1024) {}
    using KtSStreamBuf::overflow;
    // pptr() and epptr() are protected as well, so the tests read the bounds of the put area
    // through these two.
    char* writePos() const { return pptr(); }
    char* putEnd() const { return epptr(); }
};

TEST(KtOSStream, GrowsBy1024BytesPerOverflow) {
    KtOSStream out;
    EXPECT_EQ(out.streamBuf()->capacity(), 1024);
    out << std::string(1024, 'a');
    EXPECT_EQ(out.streamBuf()->capacity(), 1024);
    // The first 1024 characters fit exactly, so it takes one more to make the block grow.
    out << 'Z';
    EXPECT_EQ(out.streamBuf()->capacity(), 2048);
    EXPECT_EQ(out.streamBuf()->buffer()[1024], 'Z');

    // 1025 characters are in place and 3000 more make 4025, which needs two further blocks, 4096
    // bytes in total.
    out << std::string(3000, 'b');
    EXPECT_EQ(out.streamBuf()->capacity(), 4096);
    EXPECT_EQ(std::string(out.str()), std::string(1024, 'a') + "Z" + std::string(3000, 'b'));
}

TEST(KtOSStream, TextOfAFullBlockGrowsForTheTerminator) {
    KtOSStream out;
    out << std::string(1024, 'c');
    // The text fills the block, so str() has to add another just to place the closing null.
    const char* text = out.str();
    EXPECT_EQ(out.streamBuf()->capacity(), 2048);
    EXPECT_EQ(std::string(text), std::string(1024, 'c'));
}

TEST(KtOSStream, FormatsAndCanGoOnAfterTakingTheText) {
    KtOSStream out;
    EXPECT_STREQ(out.str(), "");
    out << "frame " << 12 << ' ' << 2.5;
    EXPECT_STREQ(out.str(), "frame 12 2.5");
    // The terminator is not part of the text, so new characters follow directly after 2.5.
    out << " more";
    EXPECT_STREQ(out.str(), "frame 12 2.5 more");
}

TEST(KtSStreamBuf, SetTextReplacesThePutArea) {
    KtOSStream out;
    out << "hello";
    EXPECT_TRUE(out.streamBuf()->setText("abc"));
    EXPECT_STREQ(out.str(), "abc");

    const std::string longText(2000, 'L');
    EXPECT_TRUE(out.streamBuf()->setText(longText.c_str()));
    // The new block is exactly as long as the text, with no room for another character, so the
    // next write has to grow it.
    EXPECT_EQ(out.streamBuf()->capacity(), 2000);
    out << '!';
    EXPECT_EQ(std::string(out.str()), longText + "!");

    // A buffer without a block of its own ignores the text.
    KtSStreamBuf none;
    // The call reports success although nothing is stored.
    EXPECT_TRUE(none.setText("ignored"));
    EXPECT_EQ(none.buffer(), nullptr);
    EXPECT_EQ(none.capacity(), 0);
}

TEST(KtSStreamBuf, DumpWritesThePutAreaToStandardError) {
    KtOSStream out;
    out << "x=1";
    // Capturing has to start before dump() runs, or its output would go to the real stream.
    testing::internal::CaptureStderr();
    out.streamBuf()->dump();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Buffer is 'x=1'\n");
}

TEST(KtSStreamBuf, OverflowWithRoomStoresTheCharacter) {
    ProbeBuf buf;
    EXPECT_EQ(buf.sputc('a'), 'a');
    // With room left, overflow stores at the write position instead of growing the block, so b
    // lands right after a.
    EXPECT_EQ(buf.overflow('b'), 'b');
    EXPECT_EQ(buf.writePos() - buf.buffer(), 2);
    EXPECT_EQ(std::string(buf.terminatedText()), "ab");
    // An eof argument carries no character to store. The result must still differ from eof, which
    // would signal failure.
    EXPECT_NE(buf.overflow(std::char_traits<char>::eof()), std::char_traits<char>::eof());
    EXPECT_EQ(std::string(buf.terminatedText()), "ab");
}

TEST(KtSStreamBuf, ExtendStoresAtTheOldEnd) {
    ProbeBuf buf;
    // extend grows the block even though the put area is empty, and stores at the old end, index
    // 1024. The write position therefore jumps from 0 to 1025.
    EXPECT_TRUE(buf.extend('q'));
    EXPECT_EQ(buf.capacity(), 2048);
    EXPECT_EQ(buf.buffer()[1024], 'q');
    EXPECT_EQ(buf.writePos(), buf.buffer() + 1025);
    EXPECT_EQ(buf.putEnd(), buf.buffer() + 2048);
    // With eof the block still grows but nothing is stored, so the write position is the old end
    // itself, 2048.
    EXPECT_TRUE(buf.extend(std::char_traits<char>::eof()));
    EXPECT_EQ(buf.capacity(), 3072);
    EXPECT_EQ(buf.writePos(), buf.buffer() + 2048);
}

TEST(KtISStream, ReadsTheCallersTextInPlace) {
    const char text[] = "12 3.5";
    // The stream reads this array directly, so it must outlive the stream.
    KtISStream in(text);
    EXPECT_EQ(in.streamBuf()->buffer(), nullptr);
    EXPECT_EQ(in.streamBuf()->capacity(), 0);
    int i = 0;
    float f = 0;
    in >> i >> f;
    EXPECT_EQ(i, 12);
    EXPECT_FLOAT_EQ(f, 3.5f);
    // Parsing 3.5 runs into the end while looking for another digit, so eof is set although the
    // read succeeded. The next read then fails.
    EXPECT_TRUE(in.eof());
    int more = -1;
    in >> more;
    EXPECT_TRUE(in.fail());
}

TEST(KtISStream, LinesAndPutBack) {
    KtISStream in("first line\nsecond");
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "first line");
    EXPECT_EQ(in.get(), 's');
    // Puts the s back, so that the next getline returns the whole word.
    EXPECT_TRUE(in.unget());
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "second");
    // The last line has no newline, so reading it already reached the end and a further getline
    // fails.
    EXPECT_FALSE(std::getline(in, line));

    // A null text acts as an empty one.
    KtISStream none(nullptr);
    EXPECT_EQ(none.get(), std::char_traits<char>::eof());
}

// A float argument widens to double exactly, so the digits printed are those of the float itself.
std::string printf9(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.9g", v);
    return b;
}

// Sixteen digits do not tell all doubles apart: 0.1 + 0.2 prints as 0.3, though it is not the
// double nearest 0.3.
std::string printf16(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.16g", v);
    return b;
}

struct NumberCase {
    const char* name;
    double value;
};

// The expected text comes from snprintf at run time, so forms that can differ between C libraries,
// such as nan, need no fixed string.
TEST(KtWriteNumbers, MatchTheCFormatsByteForByte) {
    const NumberCase cases[] = {
        {"zero", 0.0},
        {"negative zero", -0.0},
        {"one tenth", 0.1},
        {"one third", 1.0 / 3.0},
        {"0.1 + 0.2", 0.1 + 0.2},
        {"1e-30", 1e-30},
        {"3.4e38", 3.4e38},
        {"largest float", FLT_MAX},
        {"smallest normal float", FLT_MIN},
        {"float denormal", 1e-40},
        {"smallest float denormal", std::numeric_limits<float>::denorm_min()},
        {"smallest double denormal", std::numeric_limits<double>::denorm_min()},
        {"largest double", DBL_MAX},
        {"1e20", 1e20},
        {"1e16", 1e16},
        {"123456789", 123456789.0},
        {"negative", -2.718281828459045},
        {"integer", 100.0},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"negative infinity", -std::numeric_limits<double>::infinity()},
        {"nan", std::numeric_limits<double>::quiet_NaN()},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One value tests both widths: the smallest double denormal becomes 0 as a float but stays
        // nonzero for the double writer.
        const float f = static_cast<float>(c.value);
        std::ostringstream asFloat;
        KtWriteFloat(asFloat, f);
        EXPECT_EQ(asFloat.str(), printf9(f));
        std::ostringstream asDouble;
        KtWriteDouble(asDouble, c.value);
        EXPECT_EQ(asDouble.str(), printf16(c.value));

        // The same through the system's own stream.
        KtOSStream own;
        KtWriteFloat(own, f);
        // The separator keeps the two numbers apart and shows that ordinary output still works
        // between the writers.
        own << '|';
        KtWriteDouble(own, c.value);
        EXPECT_EQ(std::string(own.str()), printf9(f) + "|" + printf16(c.value));
    }
}

TEST(KtWriteNumbers, KnownTexts) {
    struct TextCase {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so float, double and
        // fixed writers share one table.
        void (*write)(std::ostream&);
        const char* expected;
    };
    // 1.005f is really about 1.004999995, so two decimals give 1.00 and not 1.01. 1e20 takes the
    // exponent form because its exponent, 20, is not below the 16 digits of precision.
    const TextCase cases[] = {
        {"float nearest 0.1", [](std::ostream& o) { KtWriteFloat(o, 0.1f); }, "0.100000001"},
        {"float negative zero", [](std::ostream& o) { KtWriteFloat(o, -0.0f); }, "-0"},
        {"float 3.4e38", [](std::ostream& o) { KtWriteFloat(o, 3.4e38f); }, "3.39999995e+38"},
        {"double 0.1", [](std::ostream& o) { KtWriteDouble(o, 0.1); }, "0.1"},
        {"double one third", [](std::ostream& o) { KtWriteDouble(o, 1.0 / 3.0); }, "0.3333333333333333"},
        {"double 1e20", [](std::ostream& o) { KtWriteDouble(o, 1e20); }, "1e+20"},
        {"double 0.1 + 0.2", [](std::ostream& o) { KtWriteDouble(o, 0.1 + 0.2); }, "0.3"},
        {"double infinity", [](std::ostream& o) { KtWriteDouble(o, HUGE_VAL); }, "inf"},
        {"fixed float nearest 1.005", [](std::ostream& o) { KtWriteFixed(o, 2, 1.005f); }, "1.00"},
        {"fixed double", [](std::ostream& o) { KtWriteFixed(o, 3, 2.0); }, "2.000"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        c.write(out);
        EXPECT_EQ(out.str(), c.expected);
    }
}

TEST(KtWriteNumbers, StreamSettingsPlayNoPartAndAreRestored) {
    std::ostringstream out;
    // If the writers used these settings, 0.1f would come out as 1.000e-01.
    out.precision(3);
    out.setf(std::ios::scientific, std::ios::floatfield);
    KtWriteFloat(out, 0.1f);
    out << ' ';
    KtWriteDouble(out, 1.0 / 3.0);
    out << ' ';
    KtWriteFixed(out, 2, 1.5);
    // Here the stream formats the number itself, and 1.500e+00 shows that scientific form with
    // three decimals is in force again.
    out << ' ' << 1.5;
    EXPECT_EQ(out.str(), "0.100000001 0.3333333333333333 1.50 1.500e+00");
    EXPECT_EQ(out.precision(), 3);
    EXPECT_EQ(out.flags() & std::ios::floatfield, std::ios::scientific);
}

}  // namespace
