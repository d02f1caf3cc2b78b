// The fast number writer against the stream's own "<<": the same bytes
// for every notation and precision it formats itself and for the ones it
// leaves to the stream, and the stream's failure states.
#include "toolkit/text/KtNumberWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>

#include "tests/support/TestStreamBufs.h"

namespace {

// The values sit where shortcuts in formatting go wrong. 0.5 and 2.5 lie exactly halfway between
// two integers, so fixed notation with precision 0 has to break a tie. -0.0 must keep its sign,
// 4.9e-324 is the smallest positive double, and the infinities and NaNs have no digits at all. The
// test also writes each value cast to float.
const double kValues[] = {0.0,
                          -0.0,
                          0.5,
                          -0.25,
                          1.0 / 3.0,
                          2.5,
                          0.0000005,
                          0.0000015,
                          123456789.987654321,
                          1e21,
                          1e300,
                          -1.7976931348623157e308,
                          4.9e-324,
                          static_cast<double>(0.1f),
                          static_cast<double>(3.4028235e38f),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(),
                          -std::numeric_limits<double>::quiet_NaN()};

typedef void (*Setup)(std::ostream&);

struct Format {
    const char* name;
    Setup setup;
};

// The lambdas capture nothing, so each converts to the plain function pointer that Setup names.
// The same setup runs on both streams, which keeps their flags identical.
const Format kFormats[] = {
    {"default", [](std::ostream&) {}},
    {"fixed", [](std::ostream& o) { o.setf(std::ios_base::fixed, std::ios_base::floatfield); }},
    {"scientific", [](std::ostream& o) { o.setf(std::ios_base::scientific, std::ios_base::floatfield); }},
    {"showpos fixed", [](std::ostream& o) { o << std::showpos << std::fixed; }},
    {"uppercase", [](std::ostream& o) { o << std::uppercase; }},
    {"showpoint", [](std::ostream& o) { o << std::showpoint; }},
};

}  // namespace

TEST(KtNumberWriter, SameBytesAsStream) {
    for (const Format& f : kFormats) {
        for (int precision : {0, 1, 2, 5, 6, 9, 17, 30, 120}) {
            SCOPED_TRACE(::testing::Message() << f.name << " precision " << precision);
            std::ostringstream expected, actual;
            f.setup(expected);
            f.setup(actual);
            expected.precision(precision);
            actual.precision(precision);
            {
                // The scope ends the writer's life before actual.str() is read. No flush() is
                // called here, so the test relies on the writer's destruction to deliver what it
                // still holds.
                KtNumberWriter w(actual);
                for (double v : kValues) {
                    expected << v << "   " << static_cast<float>(v) << ' ';
                    w << v << "   " << static_cast<float>(v) << ' ';
                }
                // The smallest int is written as a subtraction because 2147483648 does not fit an
                // int. It is also the one value whose negation overflows, which a digit loop has
                // to allow for.
                for (int i : {0, -1, 7, 2147483647, -2147483647 - 1}) {
                    expected << i << " ";
                    w << i << " ";
                }
            }
            EXPECT_EQ(actual.str(), expected.str());
        }
    }
}

TEST(KtNumberWriter, FieldWidthAndBaseGoThroughTheStream) {
    std::ostringstream expected, actual;
    // A width lasts for one output only, while hex stays set. The expected text is five blanks and
    // "2.5", then "ff", then "  ab" and "  c".
    expected << std::setw(8) << 2.5 << std::hex << 255 << std::setw(4) << "ab" << std::setw(3) << 'c';
    // This width is set before the writer exists and the later ones while it is alive, so the
    // writer has to look at the stream's current state for each output, not just once at
    // construction.
    actual << std::setw(8);
    {
        KtNumberWriter w(actual);
        w << 2.5;
        actual << std::hex;
        w << 255;
        actual << std::setw(4);
        w << "ab";
        actual << std::setw(3);
        w << 'c';
    }
    EXPECT_EQ(actual.str(), expected.str());
}

TEST(KtNumberWriter, FailureStates) {
    // A stream that is not good takes nothing and gets its failbit; a
    // short write sets the badbit.
    std::ostringstream failed;
    // The eofbit alone makes good() false but leaves fail() false. The failbit seen at the end
    // must therefore come from the writer.
    failed.setstate(std::ios_base::eofbit);
    {
        KtNumberWriter w(failed);
        w << 1.5;
        EXPECT_FALSE(w.flush());
    }
    EXPECT_TRUE(failed.fail());
    EXPECT_EQ(failed.str(), "");

    // The buffer takes three characters, so of "12345" only "123" arrives and the write falls
    // short.
    kttest::LimitedBuf buf(3);
    std::ostream out(&buf);
    KtNumberWriter w(out);
    w << 12345;
    // The writer is still alive when the stream is checked, so the explicit flush() is what forces
    // the short write to happen and be reported.
    EXPECT_FALSE(w.flush());
    EXPECT_TRUE(out.bad());
    EXPECT_EQ(buf.text(), "123");
}

// In fixed notation 1e300 has 301 digits before the point and 6 after it. Each line is thus 8 + 3
// + 308 + 1 = 320 characters, and the whole output is 1,600,000.
TEST(KtNumberWriter, LongOutputPassesThroughInPieces) {
    std::ostringstream expected, actual;
    expected << std::fixed;
    actual << std::fixed;
    {
        KtNumberWriter w(actual);
        for (int i = 0; i < 5000; ++i) {
            expected << i * 0.001 << "   " << 1e300 << "\n";
            w << i * 0.001 << "   " << 1e300 << "\n";
        }
    }
    EXPECT_EQ(actual.str(), expected.str());
}
