#include "toolkit/text/KtNumberScan.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <sstream>
#include <string>

namespace {

// What a stream shows after a scan: its state bits and the characters left.
struct After {
    bool fail;
    bool eof;
    const char* rest;
};

std::string Rest(std::istream& in) {
    in.clear();
    std::string rest;
    for (int c = in.get(); c != EOF; c = in.get()) rest.push_back(static_cast<char>(c));
    return rest;
}

void ExpectAfter(std::istream& in, const After& after) {
    EXPECT_EQ(in.fail(), after.fail);
    EXPECT_EQ(in.eof(), after.eof);
    EXPECT_EQ(Rest(in), after.rest);
}

template <class T>
struct ScanCase {
    const char* text;
    T value;
    After after;
};

// Scans each case's text once and checks the value and the stream after it.
template <class T, size_t N>
void CheckScans(const ScanCase<T> (&cases)[N], void (*scan)(std::istream&, T&)) {
    for (const ScanCase<T>& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        T value = T(-1);
        scan(in, value);
        EXPECT_EQ(value, c.value);
        ExpectAfter(in, c.after);
    }
}

TEST(KtNumberScan, Doubles) {
    const ScanCase<double> cases[] = {
        {"  0.12345679   3\n", 0.12345679, {false, false, "   3\n"}},
        {"\n\t-2.5e-3x", -0.0025, {false, false, "x"}},
        {"+7", 7.0, {false, true, ""}},
        {"1e400 1", DBL_MAX, {true, false, " 1"}},
        {"-1e400", -DBL_MAX, {true, true, ""}},
        {"1e-400", 0.0, {false, true, ""}},
        {"123456789012345678901234567890", 1.2345678901234568e29, {false, true, ""}},
        {"0.1000000000000000055511151231257827", 0.1, {false, true, ""}},
        {".5", 0.5, {false, true, ""}},
        {"5.", 5.0, {false, true, ""}},
        {"1e", 0.0, {true, true, ""}},
        {"1e+ 2", 0.0, {true, false, " 2"}},
        {"-", 0.0, {true, true, ""}},
        {"abc", 0.0, {true, false, "abc"}},
        {"", 0.0, {true, true, ""}},
        {"   ", 0.0, {true, true, ""}},
    };
    CheckScans(cases, KtScanDouble);
}

TEST(KtNumberScan, DoublesThatAreNotFinite) {
    // The words the writers print for such values read back as them.
    const double inf = HUGE_VAL;
    const ScanCase<double> cases[] = {
        {"inf 2", inf, {false, false, " 2"}}, {"-inf", -inf, {false, true, ""}},
        {"INF", inf, {false, true, ""}},      {"in", 0.0, {true, true, ""}},
        {"inx", 0.0, {true, false, "x"}},
    };
    CheckScans(cases, KtScanDouble);
    for (const char* text : {"nan", "-nan", "NAN"}) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        double value = 0.0;
        KtScanDouble(in, value);
        EXPECT_TRUE(std::isnan(value));
        EXPECT_EQ(std::signbit(value), text[0] == '-');
        EXPECT_FALSE(in.fail());
    }
}

TEST(KtNumberScan, Ints) {
    const ScanCase<int> cases[] = {
        {" 42 x", 42, {false, false, " x"}},
        {"-17\n", -17, {false, false, "\n"}},
        {"2147483647", INT_MAX, {false, true, ""}},
        {"-2147483648", INT_MIN, {false, true, ""}},
        {"2147483648 ", INT_MAX, {true, false, " "}},
        {"-99999999999999999999", INT_MIN, {true, true, ""}},
        {"1.5", 1, {false, false, ".5"}},
        {"+", 0, {true, true, ""}},
        {"x1", 0, {true, false, "x1"}},
        {"", 0, {true, true, ""}},
    };
    CheckScans(cases, KtScanInt);
}

TEST(KtNumberScan, AStreamThatIsNotGoodOnlyFails) {
    std::istringstream in("12");
    in.setstate(std::ios_base::eofbit);
    int value = -1;
    KtScanInt(in, value);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(in.fail());
    double real = -1.0;
    KtScanDouble(in, real);
    EXPECT_EQ(real, 0.0);
    EXPECT_EQ(Rest(in), "12");
}

TEST(KtNumberScan, SkipRestOfLine) {
    struct Case {
        const char* text;
        int width;
        After after;
    };
    const Case cases[] = {
        {"abc\nnext", 80, {false, false, "next"}},
        {"abcdef\nnext", 3, {false, false, "def\nnext"}},
        {"abc", 80, {false, true, ""}},
        {"\n", 80, {false, false, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        KtSkipRestOfLine(in, c.width);
        ExpectAfter(in, c.after);
    }
}

}  // namespace
