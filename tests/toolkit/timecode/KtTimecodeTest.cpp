// Timecode values, rates, packing, frame counts, stepping, text and parsing.
#include "toolkit/timecode/KtTimecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "tests/support/StatusTest.h"
#include "toolkit/core/KtStatus.h"

#include "tests/support/AllocationCounter.h"

namespace {

// Checks timecode arithmetic and text against tables of results worked out in advance. A time
// exists in two forms, a KtTimecode with separate fields and a single packed unsigned, and the
// small helpers below bring both to one readable string so that a mismatch shows the fields
// instead of a large number. Outputs are often seeded with a wrong value first, so a function that
// forgets to write one fails. The tests that provoke parse errors read them from KtGlobalStatus,
// which outlives a single call, so they clear it between table rows. Time-of-day rules, the
// base-158 packing and drop-frame labels are each pinned down separately.
KtTimecode makeTc(int h, int m, int s, int f, int rate) {
    KtTimecode tc;
    tc.hours = h;
    tc.minutes = m;
    tc.seconds = s;
    tc.frames = f;
    tc.rate = rate;
    return tc;
}

// The fields as "h:m:s:f@rate", written independently of KtFormatTimecode.
std::string fields(const KtTimecode& tc) {
    // Five 32-bit ints of at most 11 characters, four separators and the terminator need 60 bytes,
    // so even garbage fields print without being cut.
    char buf[96];
    snprintf(buf, sizeof buf, "%d:%d:%d:%d@%d", tc.hours, tc.minutes, tc.seconds, tc.frames, tc.rate);
    return buf;
}

// Goes through KtUnpackTimecode, so a test that compares this string checks unpacking along with
// whatever produced the packed value.
std::string fieldsOf(unsigned packed) {
    KtTimecode tc;
    KtUnpackTimecode(packed, tc);
    return fields(tc);
}

// Lets rates be compared exactly and shown as hex on failure. The copy through memcpy reads the
// bits without breaking the aliasing rules, as a pointer cast would.
uint32_t floatBits(float f) {
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    return bits;
}

std::string newestText() {
    const KtMessage* m = KtGlobalStatus.newest();
    return m ? std::string(m->text().c_str()) : std::string("<none>");
}

// Adds nothing to StatusTest but a suite name for the tests that inspect KtGlobalStatus. A test
// declared with plain TEST has to clear the status itself before checking it, as TimecodeAtFrame
// does.
class TimecodeStatus : public kttest::StatusTest {};

// ------------------------------------------------------------------ rates

TEST(TimecodeRate, TableNamesValuesBitForBit) {
    struct Case {
        KtTimecodeRate rate;
        const char* name;
        // Expected value as raw float bits: the fractional rates are one float step away from the
        // nearest float, a difference a tolerance would hide.
        uint32_t bits;
        bool drop;
    };
    // The fractional rates sit one float step below the nearest float to
    // N * 1000 / 1001 (0x41bfcee6, 0x41efc29f, 0x423fcee6, 0x426fc29f).
    const Case cases[] = {
        {KtTimecodeRate23_976, "23.976", 0x41bfcee5u, false},
        {KtTimecodeRate24, "24", 0x41c00000u, false},
        {KtTimecodeRate25, "25", 0x41c80000u, false},
        {KtTimecodeRate29_97, "29.97", 0x41efc29eu, false},
        {KtTimecodeRate29_97DF, "29.97df", 0x41efc29eu, true},
        {KtTimecodeRate30, "30", 0x41f00000u, false},
        {KtTimecodeRate47_952, "47.952", 0x423fcee5u, false},
        {KtTimecodeRate48, "48", 0x42400000u, false},
        {KtTimecodeRate59_94, "59.94", 0x426fc29eu, false},
        {KtTimecodeRate60, "60", 0x42700000u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ties each enumerator to its row number, so the order of this table is part of the check:
        // KtTimecodeRate23_976 must be 0 and KtTimecodeRate60 must be 9. A rate inserted in the
        // middle shifts every later value and fails here.
        EXPECT_EQ(static_cast<unsigned>(c.rate), static_cast<unsigned>(&c - cases));
        KtStr name = KtTimecodeRateName(c.rate);
        ASSERT_FALSE(name.isNull());
        EXPECT_STREQ(name.c_str(), c.name);
        EXPECT_EQ(floatBits(KtTimecodeRateValue(c.rate)), c.bits);
        float value = -1.0f;
        // Starts as the opposite of the expected flag, and value starts at -1, so an output that
        // is left unwritten cannot pass by luck.
        bool drop = !c.drop;
        KtTimecodeRateInfo(&value, &drop, c.rate);
        EXPECT_EQ(floatBits(value), c.bits);
        EXPECT_EQ(drop, c.drop);
        EXPECT_EQ(KtTimecodeRateFromName(KtStr(c.name)), c.rate);
    }
    const float nominal[] = {24.0f, 30.0f, 48.0f, 60.0f};
    const KtTimecodeRate fractional[] = {KtTimecodeRate23_976, KtTimecodeRate29_97, KtTimecodeRate47_952,
                                         KtTimecodeRate59_94};
    for (int i = 0; i < 4; ++i) {
        // Divides in double and rounds to float once, which gives the nearest float. The table
        // value must then be exactly one step towards zero: for 24 the nearest is 0x41bfcee6 and
        // the table holds 0x41bfcee5.
        float nearest = static_cast<float>(nominal[i] * 1000.0 / 1001.0);
        EXPECT_EQ(floatBits(KtTimecodeRateValue(fractional[i])), floatBits(std::nextafter(nearest, 0.0f)));
    }
}

// KtTimecodeRateNone is a legal argument, unlike KtTimecodeRateEnd: it has a null name, the value
// 0 and no drop flag. Lookup by name answers with the same enumerator when nothing matches.
TEST(TimecodeRate, NoRateAndUnknownNames) {
    EXPECT_TRUE(KtTimecodeRateName(KtTimecodeRateNone).isNull());
    EXPECT_EQ(KtTimecodeRateValue(KtTimecodeRateNone), 0.0f);
    float value = -1.0f;
    bool drop = true;
    KtTimecodeRateInfo(&value, &drop, KtTimecodeRateNone);
    EXPECT_EQ(value, 0.0f);
    EXPECT_FALSE(drop);
    // Matching is exact: upper case, a blank on either side, another spelling of the same number
    // and a bare suffix are all refused.
    const char* unknown[] = {"29.97DF", "30 ", " 30", "30.0", "", "df"};
    for (const char* text : unknown) {
        SCOPED_TRACE(text);
        EXPECT_EQ(KtTimecodeRateFromName(KtStr(text)), KtTimecodeRateNone);
    }
    EXPECT_EQ(KtTimecodeRateFromName(KtStr()), KtTimecodeRateNone);
}

// One past the last rate is a programming error and must stop the process. The empty pattern
// accepts any output, so only the abort itself is checked.
TEST(TimecodeRateDeathTest, EndOfTableAborts) {
    EXPECT_DEATH(KtTimecodeRateName(KtTimecodeRateEnd), "");
    EXPECT_DEATH(KtTimecodeRateValue(KtTimecodeRateEnd), "");
}

// An exact search accepts a small tolerance: 30.00009 still finds 30 while 30.0002 does not. An
// inexact search takes the highest rate that does not exceed the given one, so 26 gives 25, 100
// gives 60, and 20, below the whole table, gives none. The drop flag selects the candidates first,
// which leaves 29.97df as the single choice when it is set: 31 finds it and 25 finds nothing.
TEST(TimecodeRate, FindTimecodeRate) {
    struct Case {
        bool drop;
        bool exact;
        float rate;
        KtTimecodeRate expected;
    };
    const Case cases[] = {
        {false, true, 29.97f, KtTimecodeRate29_97},
        {true, true, 29.97f, KtTimecodeRate29_97DF},
        {false, true, 30.00009f, KtTimecodeRate30},
        {false, true, 30.0002f, KtTimecodeRateNone},
        {false, false, 30.0002f, KtTimecodeRate30},
        {false, true, 26.0f, KtTimecodeRateNone},
        {false, false, 26.0f, KtTimecodeRate25},
        {false, false, 29.99f, KtTimecodeRate29_97},  // never the drop-frame entry
        {false, false, 20.0f, KtTimecodeRateNone},
        {false, false, 100.0f, KtTimecodeRate60},
        {true, false, 25.0f, KtTimecodeRateNone},
        {true, false, 31.0f, KtTimecodeRate29_97DF},
        {true, true, 30.0f, KtTimecodeRateNone},
        {false, true, 0.0f, KtTimecodeRateNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.drop << " " << c.exact << " " << c.rate);
        EXPECT_EQ(KtFindTimecodeRate(c.drop, c.exact, c.rate), c.expected);
    }
}

// Rounds the other way from the inexact KtFindTimecodeRate: a rate that is not standard moves up
// to the next one, so 26 becomes 29.970028 here but 25 there. Above the table it stops at 60. With
// the drop flag set, 25 goes up to the drop-frame rate.
TEST(TimecodeRate, StandardTimecodeRate) {
    struct Case {
        bool drop;
        float rate;
        float expected;
    };
    const Case cases[] = {
        {false, 29.97f, 29.97f},                                // standard: returned unchanged
        {false, 30.00005f, 30.00005f},                          // within the tolerance: unchanged too
        {false, 26.0f, 29.970028f},    {false, 29.99f, 30.0f},  // the step above 29.97 is 30
        {false, 48.5f, 59.940056f},    {false, 20.0f, 23.976023f}, {false, 75.0f, 60.0f},
        {false, 60.00005f, 60.00005f}, {true, 25.0f, 29.970028f},  {true, 29.97f, 29.97f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.drop << " " << c.rate);
        // Compared by bits because 29.97f and the table's 29.970028f are so close: a standard
        // input must come back as it was given, not replaced by the table value.
        EXPECT_EQ(floatBits(KtStandardTimecodeRate(c.drop, c.rate)), floatBits(c.expected));
    }
}

// The text is advanced in place. Blanks before the token and after it are consumed too, so the
// remainder is "rest" without its leading space, and a text used up completely becomes null rather
// than empty.
TEST_F(TimecodeStatus, ParseTimecodeRateConsumesOneToken) {
    KtStr text("  29.97df rest");
    KtTimecodeRate rate = KtTimecodeRateNone;
    EXPECT_TRUE(KtParseTimecodeRate(text, rate));
    EXPECT_EQ(rate, KtTimecodeRate29_97DF);
    EXPECT_STREQ(text.c_str(), "rest");
    EXPECT_FALSE(KtGlobalStatus.isSet());

    KtStr last("\t60");
    EXPECT_TRUE(KtParseTimecodeRate(last, rate));
    EXPECT_EQ(rate, KtTimecodeRate60);
    EXPECT_TRUE(last.isNull());
}

TEST_F(TimecodeStatus, ParseTimecodeRateFailures) {
    const char* texts[] = {"29.97DF rest", "", "   ", "31"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        KtGlobalStatus.clear();
        KtStr text(t);
        // Holds a valid rate before the call, so the check below shows that a failed parse leaves
        // the caller's value alone.
        KtTimecodeRate rate = KtTimecodeRate24;
        EXPECT_FALSE(KtParseTimecodeRate(text, rate));
        EXPECT_EQ(rate, KtTimecodeRate24);
        EXPECT_TRUE(KtGlobalStatus.isError());
        EXPECT_EQ(newestText(), "Unsupported timecode rate.");
        // Exactly one message per failure, with nothing older beneath it. This depends on the
        // clear at the top of the loop, since messages from the previous row would otherwise still
        // be there.
        EXPECT_FALSE(KtGlobalStatus.newest()->hasOlder());
    }
    KtStr failed("  bogus 30");
    KtTimecodeRate rate = KtTimecodeRate24;
    EXPECT_FALSE(KtParseTimecodeRate(failed, rate));
    EXPECT_STREQ(failed.c_str(), "bogus 30");  // only the whitespace is consumed
    KtStr null;
    EXPECT_FALSE(KtParseTimecodeRate(null, rate));
}

// ------------------------------------------------------------------ parts

TEST(TimecodePart, NamesIndexesAndMaxima) {
    struct Case {
        KtTimecodePart part;
        const char* name;
        int index;
        // The highest frame is the rate minus one, 29 at rate 30. Without a rate it is 156, the
        // last frame of the highest rate, 157. The other parts have the same limit in both
        // columns.
        int max30;
        int max0;
    };
    const Case cases[] = {
        {KtTimecodePartHour, "hour", 0, 23, 23},
        {KtTimecodePartMinute, "minute", 1, 59, 59},
        {KtTimecodePartSecond, "second", 2, 59, 59},
        {KtTimecodePartFrame, "frame", 3, 29, 156},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(KtTimecodePartName(c.part), c.name);
        EXPECT_EQ(KtTimecodePartIndex(c.part), c.index);
        EXPECT_EQ(KtTimecodePartAt(c.index), c.part);
        EXPECT_EQ(KtTimecodePartMax(c.part, 30), c.max30);
        EXPECT_EQ(KtTimecodePartMax(c.part, 0), c.max0);
    }
    // An unknown value that is not KtTimecodePartInvalid has the maximum 0 here, whereas
    // KtTimecodePartIndex aborts on the same value.
    EXPECT_EQ(KtTimecodePartMax(static_cast<KtTimecodePart>(5), 30), 0);
}

// The patterns are regular expressions, so the full stop is escaped. Where the pattern is empty,
// only the abort matters and not its text.
TEST(TimecodePartDeathTest, InvalidPartsAbort) {
    EXPECT_DEATH(KtTimecodePartName(KtTimecodePartInvalid), "Invalid timecode part\\.");
    EXPECT_DEATH(KtTimecodePartMax(KtTimecodePartInvalid, 30), "Invalid timecode part\\.");
    EXPECT_DEATH(KtTimecodePartIndex(KtTimecodePartInvalid), "");
    EXPECT_DEATH(KtTimecodePartIndex(static_cast<KtTimecodePart>(5)), "");
    EXPECT_DEATH(KtTimecodePartAt(-1), "");
    EXPECT_DEATH(KtTimecodePartAt(4), "");
}

// Each failing row breaks one limit by one step, so a wrong bound is caught at its edge. Frame 156
// passes only because rate 0 means the limit is 156; at rate 30 already frame 30 is out.
TEST(Timecode, Validity) {
    struct Case {
        KtTimecode tc;
        bool valid;
    };
    const Case cases[] = {
        {makeTc(23, 59, 59, 29, 30), true}, {makeTc(0, 0, 0, 0, 0), true},
        {makeTc(0, 0, 0, 156, 0), true},    {makeTc(0, 0, 0, 157, 0), false},
        {makeTc(0, 0, 0, 30, 30), false},   {makeTc(24, 0, 0, 0, 30), false},
        {makeTc(0, 60, 0, 0, 30), false},   {makeTc(0, 0, 60, 0, 30), false},
        {makeTc(0, 0, -1, 0, 30), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fields(c.tc));
        EXPECT_EQ(c.tc.isValid(), c.valid);
    }
    // Same time with one bad part: the frame equals the rate, and the hour and second must still
    // be reported as valid on their own.
    KtTimecode tc = makeTc(1, 2, 3, 30, 30);
    EXPECT_TRUE(tc.isPartValid(KtTimecodePartHour));
    EXPECT_TRUE(tc.isPartValid(KtTimecodePartSecond));
    EXPECT_FALSE(tc.isPartValid(KtTimecodePartFrame));
}

// ------------------------------------------------------------------ packing

TEST(TimecodePack, PackedValuesAndRoundTripsAtTheExtremes) {
    struct Case {
        KtTimecode tc;
        unsigned packed;
    };
    const Case cases[] = {
        {makeTc(0, 0, 0, 0, 0), 0u},
        {makeTc(0, 0, 0, 0, 157), 157u},
        {makeTc(0, 0, 0, 1, 0), 158u},
        // Worked by hand: a second is 157 frame steps of 158, a minute 60
        // seconds, an hour 60 minutes, the rate the last digit.
        {makeTc(0, 0, 1, 0, 30), 24836u},
        {makeTc(0, 1, 0, 0, 30), 1488390u},
        {makeTc(1, 0, 0, 0, 30), 89301630u},
        {makeTc(23, 59, 59, 156, 157), 2143238399u},
        {makeTc(23, 59, 59, 29, 30), 2143218206u},
        // One day of frames counted without wrapping still fits below 2^31.
        {makeTc(24, 0, 0, 0, 30), 2143238430u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fields(c.tc));
        unsigned packed = KtPackTimecode(c.tc.hours, c.tc.minutes, c.tc.seconds, c.tc.frames, c.tc.rate);
        EXPECT_EQ(packed, c.packed);
        // Seeded with 1 because the first row expects 0, which an unwritten zero would satisfy.
        unsigned viaMember = 1;
        c.tc.pack(viaMember);
        EXPECT_EQ(viaMember, c.packed);
        EXPECT_LT(packed, 0x80000000u);
        EXPECT_EQ(fieldsOf(packed), fields(c.tc));
        EXPECT_EQ(KtPackedTimecodeRate(packed), c.tc.rate);
    }
}

// The hour is the most significant digit and every packed value stays below 2^31, so a cast to int
// keeps the order of time. All entries share rate 30: the rate is the lowest digit and would
// otherwise decide between equal times.
TEST(TimecodePack, SignedOrderFollowsTimecodeOrder) {
    const unsigned ordered[] = {
        KtPackTimecode(0, 0, 0, 0, 30), KtPackTimecode(0, 0, 0, 29, 30),
        KtPackTimecode(0, 0, 1, 0, 30), KtPackTimecode(0, 59, 59, 29, 30),
        KtPackTimecode(1, 0, 0, 0, 30), KtPackTimecode(23, 59, 59, 29, 30),
    };
    for (size_t i = 1; i < sizeof ordered / sizeof ordered[0]; ++i) {
        EXPECT_LT(static_cast<int>(ordered[i - 1]), static_cast<int>(ordered[i]));
        EXPECT_EQ(KtCompareTimecodes(ordered[i - 1], ordered[i]), -1);
        EXPECT_EQ(KtCompareTimecodes(ordered[i], ordered[i - 1]), 1);
    }
}

// Replaces just the lowest digit. Rates 0 and 157 are the two ends of that digit, so hours,
// minutes, seconds and frames must survive both.
TEST(TimecodePack, SetRateKeepsTheTime) {
    unsigned packed = KtPackTimecode(12, 34, 56, 7, 25);
    KtSetTimecodeRate(packed, 0);
    EXPECT_EQ(fieldsOf(packed), "12:34:56:7@0");
    KtSetTimecodeRate(packed, 157);
    EXPECT_EQ(fieldsOf(packed), "12:34:56:7@157");
    EXPECT_EQ(KtPackedTimecodeRate(packed), 157);
}

// Drops the rate digit and compares the remaining fields as they stand, without converting to
// seconds: frame 4 at rate 30 equals frame 4 at rate 25, though the moments differ.
TEST(TimecodePack, CompareIgnoresTheRate) {
    struct Case {
        unsigned a;
        unsigned b;
        int expected;
    };
    const Case cases[] = {
        {KtPackTimecode(1, 2, 3, 4, 30), KtPackTimecode(1, 2, 3, 4, 25), 0},
        {KtPackTimecode(1, 2, 3, 4, 0), KtPackTimecode(1, 2, 3, 5, 0), -1},
        {KtPackTimecode(2, 0, 0, 0, 24), KtPackTimecode(1, 59, 59, 23, 60), 1},
        {KtPackTimecode(0, 1, 0, 0, 30), KtPackTimecode(0, 0, 59, 29, 30), 1},
        {KtPackTimecode(0, 0, 1, 0, 30), KtPackTimecode(0, 0, 1, 1, 30), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fieldsOf(c.a) + " vs " + fieldsOf(c.b));
        EXPECT_EQ(KtCompareTimecodes(c.a, c.b), c.expected);
    }
}

// Counts at the rate stored in the packed value and wraps within the day, so one frame before
// midnight is 23:59:59:29. At rate 25, 25 * 3600 frames are one hour. With rate 0 there is no
// frame length to count in.
TEST(TimecodePack, AddFrames) {
    struct Case {
        unsigned start;
        int frames;
        std::string expected;
    };
    const Case cases[] = {
        {KtPackTimecode(0, 0, 59, 29, 30), 1, "0:1:0:0@30"},
        {KtPackTimecode(0, 0, 0, 0, 30), -1, "23:59:59:29@30"},
        {KtPackTimecode(1, 0, 0, 0, 25), 25 * 3600, "2:0:0:0@25"},
        {KtPackTimecode(0, 9, 59, 29, 30), 2, "0:10:0:1@30"},  // no drop-frame skipping
        {KtPackTimecode(5, 6, 7, 8, 0), 100, "5:6:7:8@0"},     // without a rate: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(fieldsOf(KtAddFramesToTimecode(c.start, c.frames)), c.expected);
    }
}

// The result is in seconds and takes the shorter way round midnight. For a at second 1 and b at
// second 86399 the plain difference is -86398, and adding a day of 86400 gives 2.
TEST(TimecodePack, DifferenceWrapsIntoOneDay) {
    const double tol = 1e-9;  // sums of a few exact binary fractions
    unsigned a = KtPackTimecode(0, 0, 1, 0, 30), b = KtPackTimecode(23, 59, 59, 0, 30);
    EXPECT_NEAR(KtTimecodeDifference(a, b, 30), 2.0, tol);
    EXPECT_NEAR(KtTimecodeDifference(b, a, 30), -2.0, tol);
    EXPECT_NEAR(KtTimecodeDifference(a, b), 2.0, tol);
    unsigned c = KtPackTimecode(12, 0, 0, 0, 30), d = KtPackTimecode(0, 0, 0, 0, 30);
    EXPECT_NEAR(KtTimecodeDifference(c, d, 30), 43200.0, tol);  // exactly half a day: not wrapped
    // Both have the same hour, so only the frames count. With rate 30 for both, (15 - 12) / 30 =
    // 0.1; with their own rates, 15 / 30 - 12 / 24 = 0.
    unsigned e = KtPackTimecode(1, 0, 0, 15, 30), f = KtPackTimecode(1, 0, 0, 12, 24);
    EXPECT_NEAR(KtTimecodeDifference(e, f, 30), 0.1, tol);
    EXPECT_NEAR(KtTimecodeDifference(e, f), 0.0, tol);  // each at its own rate: 0.5 s both
}

// The blend is v = fa * (1 - t) + (fb + step) * t, with step 1 when the two timecodes differ and 0
// when they are equal. Below 1 the result stays on the first timecode with fraction v; from 1 on
// it moves to the second with v - 1. The last row gives v = 1.25, so b with 0.25.
TEST(TimecodePack, Interpolate) {
    const float tol = 1e-6f;  // a few float products of short binary fractions
    const unsigned a = KtPackTimecode(0, 0, 0, 10, 30), b = KtPackTimecode(0, 0, 0, 11, 30);
    struct Case {
        unsigned from;
        unsigned to;
        float fa;
        float fb;
        float t;
        unsigned out;
        float fraction;
    };
    const Case cases[] = {
        {a, b, 0.0f, 0.0f, 0.25f, a, 0.25f},   // v = 0.25
        {a, b, 0.5f, 0.5f, 0.5f, b, 0.0f},     // v = 0.25 + 0.75 = 1
        {a, b, 0.5f, 0.0f, 0.75f, a, 0.875f},  // v = 0.125 + 0.75
        {a, a, 0.25f, 0.75f, 0.5f, a, 0.5f},   // same frame: no step
        {a, b, 0.0f, 0.25f, 1.0f, b, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fa << " " << c.fb << " " << c.t);
        unsigned out = 0;
        float fraction = -2.0f;
        KtInterpolateTimecode(out, fraction, c.from, c.to, c.fa, c.fb, c.t);
        EXPECT_EQ(out, c.out);
        EXPECT_NEAR(fraction, c.fraction, tol);
    }
    // The output may be one of the inputs.
    unsigned inPlace = a;
    float fraction = 0.0f;
    // Uses the numbers of the second row, where v reaches 1, because the result then differs from
    // the input and an output left unwritten would show.
    KtInterpolateTimecode(inPlace, fraction, inPlace, b, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(inPlace, b);
    EXPECT_NEAR(fraction, 0.0f, tol);
}

// ------------------------------------------------------------------ frame counts

TEST(TimecodeFrames, NonDropConversion) {
    struct Case {
        int frame;
        int fps;
        std::string expected;
    };
    const Case cases[] = {
        {0, 30, "0:0:0:0@30"},
        {29, 30, "0:0:0:29@30"},
        {30, 30, "0:0:1:0@30"},
        {1800, 30, "0:1:0:0@30"},
        {108000, 30, "1:0:0:0@30"},
        {-1, 30, "23:59:59:29@30"},
        {-1, 25, "23:59:59:24@25"},
        {-30, 30, "23:59:59:0@30"},
        {86400 * 30, 30, "24:0:0:0@30"},  // hours are not wrapped
        {86400 * 30 - 1, 30, "23:59:59:29@30"},
        {157 * 3600 + 156, 157, "1:0:0:156@157"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // Every field starts at 9, so each one, the rate included, has to be written by the
        // conversion.
        KtTimecode tc = makeTc(9, 9, 9, 9, 9);
        tc.fromFrameNumber(c.frame, c.fps, false);
        EXPECT_EQ(fields(tc), c.expected);
        // The way back cannot restore a negative number, because the label only holds the time of
        // day; it gives the frame counted from midnight, -1 at 25 becoming 2159999.
        int back = c.frame < 0 ? c.frame + c.fps * 86400 : c.frame;
        EXPECT_EQ(tc.toFrameNumber(c.fps, false), back);
    }
    // A frame rate of 0 would mean dividing by zero, so the call must leave the timecode as it
    // was, old rate included.
    KtTimecode unchanged = makeTc(1, 2, 3, 4, 5);
    unchanged.fromFrameNumber(100, 0, false);
    EXPECT_EQ(fields(unchanged), "1:2:3:4@5");
}

// Labels 0 and 1 are skipped at the start of each minute except every tenth; no frames are lost.
// Ten minutes hold 1800 + 9 * 1798 = 17982 frames, an hour 107892 and a day 2589408. Going back
// from 0:11:0:2, the plain count 11 * 1800 + 2 = 19802 loses two labels for each of ten minutes
// and gives 19782. The rows sit on both sides of these borders.
TEST(TimecodeFrames, DropFrameLabels) {
    struct Case {
        int frame;
        std::string expected;
    };
    const Case cases[] = {
        {0, "0:0:0:0@30"},      {1, "0:0:0:1@30"},           {1799, "0:0:59:29@30"},   {1800, "0:1:0:2@30"},
        {3597, "0:1:59:29@30"}, {3598, "0:2:0:2@30"},        {17981, "0:9:59:29@30"},  {17982, "0:10:0:0@30"},
        {17983, "0:10:0:1@30"}, {17984, "0:10:0:2@30"},      {19781, "0:10:59:29@30"}, {19782, "0:11:0:2@30"},
        {107892, "1:0:0:0@30"}, {2589407, "23:59:59:29@30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        KtTimecode tc;
        tc.fromFrameNumber(c.frame, 30, true);
        EXPECT_EQ(fields(tc), c.expected);
        EXPECT_EQ(tc.toFrameNumber(30, true), c.frame);
    }
}

// Counting back from midnight in drop frame must use the drop-frame day
// (2589408 frames), not 30 * 86400, or frame -1 lands 2592 frames late.
TEST(TimecodeFrames, NegativeDropFrameCountsBackFromMidnight) {
    struct Case {
        int frame;
        std::string expected;
        // Frame number read back from the label, which is the negative input plus one drop-frame
        // day. Going back 1800 frames crosses the 1798 of the last minute and two more, hence
        // 23:58:59:28.
        int back;
    };
    const Case cases[] = {
        {-1, "23:59:59:29@30", 2589407},
        {-2, "23:59:59:28@30", 2589406},
        {-17982, "23:50:0:0@30", 2589408 - 17982},
        {-1798, "23:59:0:2@30", 2589408 - 1798},  // the last minute holds 1798 frames
        {-1800, "23:58:59:28@30", 2589408 - 1800},
        {-2589408, "0:0:0:0@30", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        KtTimecode tc;
        tc.fromFrameNumber(c.frame, 30, true);
        EXPECT_EQ(fields(tc), c.expected);
        EXPECT_EQ(tc.toFrameNumber(30, true), c.back);
    }
}

// Walks every frame of a day and keeps its own running label, so the formula is checked against
// simple counting instead of against its own inverse alone.
TEST(TimecodeFrames, DropFrameWholeDayBothWays) {
    const int dayFrames = 2589408;
    KtTimecode expected;  // the label after the previous one, skipping dropped labels
    expected.rate = 30;
    for (int n = 0; n < dayFrames; ++n) {
        KtTimecode tc;
        tc.fromFrameNumber(n, 30, true);
        bool dropped = tc.seconds == 0 && tc.frames < 2 && tc.minutes % 10 != 0;
        bool same = tc.hours == expected.hours && tc.minutes == expected.minutes &&
                    tc.seconds == expected.seconds && tc.frames == expected.frames && tc.rate == 30;
        int back = tc.toFrameNumber(30, true);
        if (dropped || !same || !tc.isValid() || back != n) {
            ADD_FAILURE() << "frame " << n << " gives " << fields(tc) << ", expected " << fields(expected)
                          << (dropped ? " (a dropped label)" : "") << ", back " << back;
            // Stops at the first bad frame, since a wrong formula could otherwise report millions
            // of failures.
            return;
        }
        // increment knows no drop-frame rules, so it first yields a skipped label such as 0:1:0:0,
        // and the next line moves that to frame 2. At minutes 0, 10, 20 and so on the label stays
        // at frame 0.
        expected.increment(30);
        if (expected.seconds == 0 && expected.frames == 0 && expected.minutes % 10 != 0) expected.frames = 2;
    }
    EXPECT_EQ(fields(expected), "0:0:0:0@30");  // the day closed exactly at midnight
}

TEST(TimecodeFrames, Seconds) {
    const double tol = 1e-9;  // exact binary fractions
    KtTimecode tc;
    tc.fromSeconds(30, 1.5);
    EXPECT_EQ(fields(tc), "0:0:1:15@30");
    // The part of a frame is cut off, not rounded: 0.999 * 25 = 24.975 gives frame 24. Rounding up
    // would give frame 25, which does not exist at this rate.
    tc.fromSeconds(25, 3661.999);
    EXPECT_EQ(fields(tc), "1:1:1:24@25");
    EXPECT_NEAR(makeTc(1, 1, 1, 15, 30).toSeconds(30), 3661.5, tol);
    // The argument decides the frame length, not the rate in the timecode, which is 0 here: 2 + 6
    // / 24 = 2.25.
    EXPECT_NEAR(makeTc(0, 0, 2, 6, 0).toSeconds(24), 2.25, tol);
}

// ------------------------------------------------------------------ stepping

TEST(TimecodeStep, IncrementDecrementNormalize) {
    enum Op { Inc, Dec, Norm };
    struct Case {
        Op op;
        KtTimecode tc;
        int fps;
        std::string expected;
    };
    const Case cases[] = {
        {Inc, makeTc(0, 0, 0, 28, 30), 30, "0:0:0:29@30"},
        {Inc, makeTc(0, 0, 59, 29, 30), 30, "0:1:0:0@30"},  // no drop-frame rules
        {Inc, makeTc(0, 59, 59, 24, 25), 25, "1:0:0:0@25"},
        {Inc, makeTc(23, 59, 59, 29, 30), 30, "0:0:0:0@30"},
        {Dec, makeTc(0, 0, 1, 0, 30), 30, "0:0:0:29@30"},
        {Dec, makeTc(1, 0, 0, 0, 24), 24, "0:59:59:23@24"},
        {Dec, makeTc(0, 0, 0, 0, 30), 30, "23:59:59:29@30"},
        {Norm, makeTc(0, 59, 59, 30, 30), 30, "1:0:0:0@30"},
        {Norm, makeTc(23, 59, 59, 30, 30), 30, "0:0:0:0@30"},  // carry out of the hours dropped
        {Norm, makeTc(0, 0, 61, 35, 30), 30, "0:1:2:5@30"},
        {Norm, makeTc(0, 0, 0, 70, 30), 30, "0:0:1:40@30"},  // subtracted once only
        {Norm, makeTc(1, 2, 3, 4, 30), 30, "1:2:3:4@30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fields(c.tc) + (c.op == Inc ? " inc" : c.op == Dec ? " dec" : " norm"));
        KtTimecode tc = c.tc;
        if (c.op == Inc) tc.increment(c.fps);
        if (c.op == Dec) tc.decrement(c.fps);
        if (c.op == Norm) tc.normalize(c.fps);
        EXPECT_EQ(fields(tc), c.expected);
    }
}

// The start label moves on by (frame - startFrame) * tcRate / frameRate timecode frames; the whole
// part goes to the label and the rest to the sub-frame. One motion frame at 60 with timecode at 30
// is 0.5. A result before midnight wraps, so one frame ahead of 00:00:00:00 is 23:59:59:29.
TEST(TimecodeAtFrame, StartTextPlusMotionFrames) {
    const float tol = 1e-6f;  // float products of short binary fractions
    struct Case {
        const char* start;
        bool drop;
        int startFrame;
        int frame;
        float tcRate;
        float frameRate;
        std::string expected;
        float subFrame;
    };
    const Case cases[] = {
        {"01:00:00:00", false, 1, 1, 30.0f, 30.0f, "1:0:0:0@30", 0.0f},
        {"01:00:00:00", false, 1, 31, 30.0f, 30.0f, "1:0:1:0@30", 0.0f},
        {"01:00:00:00", false, 1, 2, 30.0f, 60.0f, "1:0:0:0@30", 0.5f},
        {"01:00:00:00", false, 1, 3, 30.0f, 60.0f, "1:0:0:1@30", 0.0f},
        {"00:00:00:00", false, 1, 0, 30.0f, 30.0f, "23:59:59:29@30", 0.0f},
        {"00:00:59;29", true, 10, 11, 29.970028f, 29.970028f, "0:1:0:2@30", 0.0f},
        {"00:00:00:10/25", false, 1, 3, 24.6f, 24.6f, "0:0:0:12@25", 0.0f},  // rate from timecodeRate
        {"junk", false, 1, 5, 24.0f, 24.0f, "0:0:0:4@24", 0.0f},
        {"00:00:07:xx", false, 1, 2, 24.0f, 24.0f, "0:0:7:1@24", 0.0f},  // fields read so far are kept
        // The field that failed its range check is not counted.
        {"0:0:0:2147483647", false, 1, 5, 30.0f, 30.0f, "0:0:0:4@30", 0.0f},
        {"10:99:00:00", false, 1, 1, 30.0f, 30.0f, "10:0:0:0@30", 0.0f},
        // No sound offset from a zero or non-finite rate: the start itself.
        {"01:00:00:05", false, 1, 9, 30.0f, 0.0f, "1:0:0:5@30", 0.0f},
        {"01:00:00:05", false, 1, 9, std::numeric_limits<float>::infinity(), 30.0f, "1:0:0:5@0", 0.0f},
        {"01:00:00:05", false, 1, 9, std::numeric_limits<float>::quiet_NaN(), 30.0f, "1:0:0:5@0", 0.0f},
        // 9999999 * 256 frames at 128 fps leave the int range: 231 whole days
        // and 5324544 frames (11:33:18:00).
        {"00:00:00:00", false, 1, 10000000, 128.0f, 0.5f, "11:33:18:0@128", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " frame " << c.frame);
        // No expected sub-frame is negative, so -1 shows up if the output is not written, also in
        // the rows where the rate allows no offset.
        float sub = -1.0f;
        unsigned packed =
            KtTimecodeAtFrame(c.start, c.drop, c.startFrame, c.frame, &sub, c.tcRate, c.frameRate);
        EXPECT_EQ(fieldsOf(packed), c.expected);
        EXPECT_NEAR(sub, c.subFrame, tol);
    }
    // This test does not use the status fixture, so whatever earlier tests posted is cleared
    // first. The null pointer also shows that the sub-frame output is optional.
    KtGlobalStatus.clear();
    KtTimecodeAtFrame("bad", false, 1, 1, nullptr, 30.0f, 30.0f);
    EXPECT_FALSE(KtGlobalStatus.isSet());  // parsed silently
}

// ------------------------------------------------------------------ text

TEST(TimecodeFormat, WithAndWithoutRateAndFraction) {
    struct Case {
        KtTimecode tc;
        bool drop;
        bool withRate;
        float fraction;
        const char* expected;
    };
    const Case cases[] = {
        {makeTc(1, 2, 3, 4, 30), false, false, -1.0f, "01:02:03:04"},
        {makeTc(1, 2, 3, 4, 30), false, true, -1.0f, "01:02:03:04/30"},
        {makeTc(1, 2, 3, 4, 30), true, true, 0.5f, "01:02:03;04.5000/30"},
        {makeTc(1, 2, 3, 4, 30), true, false, -1.0f, "01:02:03;04"},
        {makeTc(1, 2, 3, 4, 30), false, false, 0.25f, "01:02:03:04.2500"},
        {makeTc(1, 2, 3, 4, 30), false, false, 0.0f, "01:02:03:04.0000"},
        {makeTc(1, 2, 3, 4, 30), false, false, 0.99996f, "01:02:03:04.0000"},  // rounds to one
        {makeTc(1, 2, 3, 4, 30), false, false, 0.12345f, "01:02:03:04.1235"},
        {makeTc(1, 2, 3, 4, 0), false, true, -1.0f, "01:02:03:04"},  // no rate to append
        {makeTc(23, 59, 59, 156, 157), false, true, -1.0f, "23:59:59:156/157"},
        {makeTc(24, 0, 0, 0, 30), false, false, -1.0f, "24:00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_STREQ(KtFormatTimecode(c.tc, c.drop, c.withRate, c.fraction).c_str(), c.expected);
        unsigned packed;
        c.tc.pack(packed);
        // The packed overload has to give the same text, for hour 24 and frame 156 as well, since
        // packing keeps both.
        EXPECT_STREQ(KtFormatTimecode(packed, c.drop, c.withRate, c.fraction).c_str(), c.expected);
    }
    KtTimecode tc = makeTc(10, 20, 30, 12, 25);
    // In the two-argument form the flag means "with rate", while in the longer form that same
    // position is the drop flag. Passing drop here would compile and print a rate instead of a
    // semicolon.
    EXPECT_STREQ(KtFormatTimecode(tc, true).c_str(), "10:20:30:12/25");
    EXPECT_STREQ(KtFormatTimecode(tc, false).c_str(), "10:20:30:12");
    unsigned packed;
    tc.pack(packed);
    EXPECT_STREQ(KtFormatTimecode(packed, true).c_str(), "10:20:30:12/25");
    EXPECT_STREQ(KtFormatTimecode(packed, false).c_str(), "10:20:30:12");
}

// The rate is optional and becomes 0 when missing, which widens the frame range: 30 is accepted
// without a rate. A missing fraction gives -1, but a lone point gives 0, so callers can tell the
// two apart. Drop frame is recognised by the semicolon before the frames. The long row shows that
// trailing zeros of any such length do not disturb the value .25 or the rate after it.
TEST_F(TimecodeStatus, ParseGoodTexts) {
    struct Case {
        const char* text;
        std::string fields;
        float fraction;
        bool drop;
    };
    const Case cases[] = {
        {"00:00:00:29/30", "0:0:0:29@30", -1.0f, false},
        {"00:00:00:30", "0:0:0:30@0", -1.0f, false},
        {"00:00:00:156", "0:0:0:156@0", -1.0f, false},
        {"1:2:3:4", "1:2:3:4@0", -1.0f, false},
        {"+1:02:03:04", "1:2:3:4@0", -1.0f, false},
        {"01:02:03;04", "1:2:3:4@0", -1.0f, true},
        {"23:59:59;29.5/30", "23:59:59:29@30", 0.5f, true},
        {"12:30:00:00.25", "12:30:0:0@0", 0.25f, false},
        {"12:30:00:00.", "12:30:0:0@0", 0.0f, false},
        {"00:00:00:00/157", "0:0:0:0@157", -1.0f, false},
        {"00:00:00:05/ 30", "0:0:0:5@30", -1.0f, false},
        {"00:00:00:05.25000000000000000000000000000000000000000000000000000000000000000000000/25",
         "0:0:0:5@25", 0.25f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // All three outputs start with values no row expects, so the parser must write each of
        // them even for parts the text leaves out.
        KtTimecode tc = makeTc(9, 9, 9, 9, 9);
        float fraction = 7.0f;
        bool drop = !c.drop;
        EXPECT_TRUE(KtParseTimecode(c.text, tc, fraction, drop, true));
        EXPECT_EQ(fields(tc), c.fields);
        EXPECT_EQ(fraction, c.fraction);  // exact: short binary fractions or -1
        EXPECT_EQ(drop, c.drop);
        EXPECT_FALSE(KtGlobalStatus.isSet());

        unsigned packed = 0;
        // The shorter overloads return neither fraction nor drop flag, yet still accept texts that
        // contain them.
        EXPECT_TRUE(KtParseTimecode(c.text, packed, true));
        EXPECT_EQ(fieldsOf(packed), c.fields);
        KtTimecode plain;
        EXPECT_TRUE(KtParseTimecode(c.text, plain, true));
        EXPECT_EQ(fields(plain), c.fields);
    }
}

// The rate is examined before the fields, since it sets the frame limit: "xx:00/158" complains
// about the rate and not the hour. It begins at the first slash, so "30/2" is quoted whole. Blanks
// are refused within the fields, and a tab is shown as a blank in the message. Quoted input
// appears as typed, also when it is too large for int.
TEST_F(TimecodeStatus, ParseMessagesForBadTexts) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "No value given for hour."},
        {"12:30", "No value given for second."},
        {"12:30:", "No value given for second."},
        {"12:30:15", "No value given for frame."},
        {"00::00:00", "No value given for minute."},
        {"01;02:03:04", "Expecting separator character ';' after hour."},
        {"01:02;03:04", "Expecting separator character ';' after minute."},
        {"00-00-00-00", "Expecting separator character '-' after hour."},
        {"00:00:00:30/30", "Invalid value (30) for frame.  Valid range of value is 0-29."},
        {"00:00:00:157", "Invalid value (157) for frame.  Valid range of value is 0-156."},
        {"24:00:00:00", "Invalid value (24) for hour.  Valid range of value is 0-23."},
        {"-1:00:00:00", "Invalid value (-1) for hour.  Valid range of value is 0-23."},
        {"00:60:00:00", "Invalid value (60) for minute.  Valid range of value is 0-59."},
        {"00:00:60:00", "Invalid value (60) for second.  Valid range of value is 0-59."},
        // Beyond int: reported as typed, never wrapped into the valid range.
        {"00:00:00:4294967301", "Invalid value (4294967301) for frame.  Valid range of value is 0-156."},
        {"00:00:00:10/", "No value given for timecode frame rate."},
        {"00:00:00:10/abc", "Invalid value \"abc\" given for timecode frame rate."},
        {"00:00:00:10/0", "Invalid value \"0\" given for timecode frame rate."},
        {"00:00:00:10/-5", "Invalid value \"-5\" given for timecode frame rate."},
        {"00:00:00:10/30 ", "Invalid value \"30 \" given for timecode frame rate."},
        {"00:00:00:10/30/2", "Invalid value \"30/2\" given for timecode frame rate."},
        {"00:00:00:10/158", "The timecode frame rate cannot be greater than 157."},
        {"xx:00/158", "The timecode frame rate cannot be greater than 157."},  // the rate comes first
        {" 00:00:00:00", "Invalid character ' ' in timecode."},
        {"00:\t00:00:00", "Invalid character ' ' in timecode."},
        {"aa:00:00:00", "Invalid value (aa) for hour."},
        {"00:00:00:.5", "Invalid value (.5) for frame."},
        {"00:bb", "Invalid value (bb) for minute."},
        {"00:00:00:00x", "Unexpected extra characters \"x\" in timecode."},
        {"00:00:00:00 ", "Unexpected extra characters \" \" in timecode."},
        {"00:00:00:00:05", "Unexpected extra characters \":05\" in timecode."},
        {"00:00:00:1e", "Unexpected extra characters \"e\" in timecode."},
        {"00:00:00:00.5x", "Invalid value \".5x\" for timecode fraction."},
        {"00:00:00:00.5.5", "Invalid value \".5.5\" for timecode fraction."},
        // The quoted pieces end where the rate begins.
        {"aa/30", "Invalid value (aa) for hour."},
        {"00:00:00:00x/30", "Unexpected extra characters \"x\" in timecode."},
        {"00:00:00:00.5x/30", "Invalid value \".5x\" for timecode fraction."},
        {"00:00:00:00.50000000000000000000000000000000000000000000000000000000000000000x/30",
         "Invalid value \".50000000000000000000000000000000000000000000000000000000000000000x\" for timecode "
         "fraction."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KtGlobalStatus.clear();
        KtTimecode tc;
        EXPECT_FALSE(KtParseTimecode(c.text, tc, true));
        // Has to stop the test, because the check on hasOlder below dereferences newest().
        ASSERT_TRUE(KtGlobalStatus.isError());
        EXPECT_EQ(newestText(), c.message);
        EXPECT_FALSE(KtGlobalStatus.newest()->hasOlder());

        KtGlobalStatus.clear();
        // An arbitrary value to recognise afterwards. The packed overload writes nothing on
        // failure, unlike the one with separate fields, which keeps what it has read.
        unsigned packed = 12345u;
        float fraction = 0.0f;
        bool drop = false;
        EXPECT_FALSE(KtParseTimecode(c.text, packed, fraction, drop, false));
        EXPECT_EQ(packed, 12345u);             // written only on success
        EXPECT_FALSE(KtGlobalStatus.isSet());  // silent without reportErrors
    }
}

// Fields are stored one by one as they are read, so a failure leaves a mix of new and old values;
// callers must look at the return value before using them. The fraction is already reset to -1 by
// then, whereas the rate is stored only at success.
TEST_F(TimecodeStatus, ParseKeepsFieldsReadBeforeAFailure) {
    KtTimecode tc = makeTc(9, 9, 9, 9, 9);
    float fraction = 3.0f;
    bool drop = false;
    EXPECT_FALSE(KtParseTimecode("01:02:99:00", tc, fraction, drop, false));
    EXPECT_EQ(fields(tc), "1:2:99:9@9");  // the bad value is stored, the rate is not
    EXPECT_EQ(fraction, -1.0f);

    EXPECT_FALSE(KtParseTimecode("01:02:03;04x", tc, fraction, drop, false));
    // All four fields were read before the extra "x" was found, and the drop flag is set as well,
    // but the rate is still the 9 from the start.
    EXPECT_EQ(fields(tc), "1:2:3:4@9");
    EXPECT_TRUE(drop);

    // A null text is treated like an empty one and reports the first missing part.
    EXPECT_FALSE(KtParseTimecode(nullptr, tc, true));
    EXPECT_EQ(newestText(), "No value given for hour.");
}

// Every frame of a motion is parsed on reading and formatted on writing: a
// parse allocates nothing and a format only the string it returns (its
// representation and one buffer).
TEST_F(TimecodeStatus, PerFrameTextWorkAllocatesOnlyTheResult) {
    const char* texts[] = {"01:02:03:04", "23:59:59;29.5000/30", "00:00:00:10/25", "12:30:00:00."};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        KtTimecode tc;
        unsigned packed = 0;
        float fraction = 0.0f;
        bool drop = false;
        // Created directly before the calls, and its count is taken before any EXPECT runs, so
        // that memory used by the test framework is not counted.
        kt_test::AllocationCounter counter;
        bool splitOk = KtParseTimecode(text, tc, fraction, drop, true);
        bool packedOk = KtParseTimecode(text, packed, true);
        long allocations = counter.count();
        EXPECT_TRUE(splitOk);
        EXPECT_TRUE(packedOk);
        EXPECT_EQ(allocations, 0);
    }
    struct Case {
        KtTimecode tc;
        bool drop;
        bool withRate;
        float fraction;
        const char* expected;
    };
    const Case cases[] = {
        {makeTc(1, 2, 3, 4, 30), false, false, -1.0f, "01:02:03:04"},
        {makeTc(23, 59, 59, 29, 30), true, true, 0.5f, "23:59:59;29.5000/30"},
        {makeTc(-2147483647 - 1, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1, 2147483647), true, true,
         3.4028235e38f, "-2147483648:-2147483648:-2147483648;-2147483648.0000/2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        kt_test::AllocationCounter counter;
        KtStr text = KtFormatTimecode(c.tc, c.drop, c.withRate, c.fraction);
        long allocations = counter.count();
        EXPECT_STREQ(text.c_str(), c.expected);
        // An exact count, not an upper limit: one allocation for the string's representation and
        // one for its buffer. An extra temporary string in the formatter would raise it.
        EXPECT_EQ(allocations, 2);
    }
}

}  // namespace
