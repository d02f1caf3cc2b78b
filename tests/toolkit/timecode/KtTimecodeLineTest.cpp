// The timecode line (motion frame -> timecode) and its fit to frames that
// carry timecode.
#include "toolkit/timecode/KtTimecodeLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string fieldsOf(unsigned packed) {
    KtTimecode tc;
    KtUnpackTimecode(packed, tc);
    char buf[96];
    snprintf(buf, sizeof buf, "%d:%d:%d:%d@%d", tc.hours, tc.minutes, tc.seconds, tc.frames, tc.rate);
    return buf;
}

KtFractionalTimecode fractional(unsigned timecode, float fraction) {
    KtFractionalTimecode f;
    f.timecode = timecode;
    f.fraction = fraction;
    return f;
}

struct Pair {
    int frame;
    int h, m, s, f, rate;
};

KtDArray<KtTimecodeFrame> makePairs(const std::vector<Pair>& list) {
    KtDArray<KtTimecodeFrame> pairs;
    for (const Pair& p : list) {
        KtTimecodeFrame tf;
        tf.frame = p.frame;
        tf.timecode = KtPackTimecode(p.h, p.m, p.s, p.f, p.rate);
        pairs.append(tf);
    }
    return pairs;
}

TEST(TimecodeLine, TimecodeAtIsExactAtEveryRate) {
    // Fractions are r / F with F = 1001 * frame rate; a float quotient of two
    // exact integers is within half an ulp, far below 1e-6.
    const float tol = 1e-6f;
    const unsigned anchor = KtPackTimecode(1, 0, 0, 0, 30);
    struct Case {
        float anchorFraction;
        float tcRate;
        float frameRate;
        int frame;
        std::string expected;
        float fraction;
    };
    const Case cases[] = {
        {0.0f, 30.0f, 30.0f, 1, "1:0:0:0@30", 0.0f},
        {0.0f, 30.0f, 30.0f, 31, "1:0:1:0@30", 0.0f},
        {0.0f, 30.0f, 30.0f, 0, "0:59:59:29@30", 0.0f},
        {0.0f, 30.0f, 60.0f, 2, "1:0:0:0@30", 0.5f},
        {0.0f, 30.0f, 60.0f, 0, "0:59:59:29@30", 0.5f},
        {0.5f, 30.0f, 60.0f, 2, "1:0:0:1@30", 0.0f},
        {0.5f, 30.0f, 30.0f, 3, "1:0:0:2@30", 0.5f},
        // 29.97 timecode under a 30 fps motion: 30000 timecode frames per
        // 30030 motion frames, with no drift however far from the anchor.
        {0.0f, 29.970028f, 30.0f, 1 + 30030, "1:16:40:0@30", 0.0f},
        {0.0f, 29.970028f, 30.0f, 1 + 300300, "3:46:40:0@30", 0.0f},
        {0.0f, 29.970028f, 30.0f, 2, "1:0:0:0@30", 30000.0f / 30030.0f},
        {0.0f, 29.970028f, 30.0f, 0, "0:59:59:29@30", 30.0f / 30030.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tcRate << "/" << c.frameRate << " frame " << c.frame);
        KtTimecodeLine line(fractional(anchor, c.anchorFraction), 1, c.tcRate, c.frameRate);
        KtFractionalTimecode at = line.timecodeAt(c.frame);
        EXPECT_EQ(fieldsOf(at.timecode), c.expected);
        EXPECT_NEAR(at.fraction, c.fraction, tol);
    }
    KtTimecodeLine stuck(fractional(anchor, 0.25f), 1, 30.0f, 0.0f);
    EXPECT_EQ(stuck.timecodeAt(100).timecode, anchor);  // no frame rate: the anchor
}

TEST(TimecodeLine, MismatchesIgnoreRatesAndFractions) {
    KtTimecodeLine line(fractional(KtPackTimecode(0, 0, 10, 0, 30), 0.75f), 1, 30.0f, 30.0f);
    KtDArray<KtTimecodeFrame> pairs = makePairs({
        {1, 0, 0, 10, 0, 30},  // matches
        {2, 0, 0, 10, 1, 0},   // matches; no rate
        {3, 0, 0, 10, 2, 25},  // matches; other rate
        {4, 0, 0, 10, 4, 30},  // off by one
        {5, 0, 0, 11, 4, 30},  // off by a second
    });
    EXPECT_EQ(KtCountTimecodeMismatches(pairs, line), 2);
    EXPECT_EQ(KtCountTimecodeMismatches(KtDArray<KtTimecodeFrame>(), line), 0);
}

TEST(TimecodeLine, CandidatesAreSortedDistinctAndRoundedUp) {
    // Pairs listed with timecodes descending; two of them lie on one line.
    KtDArray<KtTimecodeFrame> pairs = makePairs({
        {10, 0, 0, 1, 0, 24},  // frame 1 would be 00:00:00:21 at 30
        {3, 0, 0, 0, 9, 30},   // frame 1 at 00:00:00:07
        {2, 0, 0, 0, 8, 30},   // the same line
    });
    KtDArray<KtFractionalTimecode> c = KtTimecodeLineCandidates(pairs, 30.0f, 30.0f);
    ASSERT_EQ(c.count(), 2);
    EXPECT_EQ(fieldsOf(c[0].timecode), "0:0:0:7@30");  // rates replaced by the rounded timecode rate
    EXPECT_EQ(fieldsOf(c[1].timecode), "0:0:0:21@30");
    EXPECT_EQ(c[0].fraction, 0.0f);
    EXPECT_EQ(c[1].fraction, 0.0f);

    // Motion at 90 fps, timecode at 30: frame 1 lies a third of a timecode
    // frame before frame 2, 0.666... into the frame before; rounded up: 0.67.
    KtDArray<KtTimecodeFrame> third = makePairs({{2, 0, 0, 1, 0, 30}});
    KtDArray<KtFractionalTimecode> up = KtTimecodeLineCandidates(third, 30.0f, 90.0f);
    ASSERT_EQ(up.count(), 1);
    EXPECT_EQ(fieldsOf(up[0].timecode), "0:0:0:29@30");
    EXPECT_NEAR(up[0].fraction, 0.67f, 1e-6f);  // one float division of small integers
}

TEST(TimecodeLine, FitFindsTheLineWithFewestMismatches) {
    struct Case {
        const char* name;
        std::vector<Pair> pairs;
        float tcRate;
        float frameRate;
        std::string expected;
        float fraction;
    };
    const Case cases[] = {
        {"exact one frame per frame",
         {{1, 1, 0, 0, 0, 30}, {2, 1, 0, 0, 1, 30}, {3, 1, 0, 0, 2, 30}, {4, 1, 0, 0, 3, 30}},
         30.0f,
         30.0f,
         "1:0:0:0@30",
         0.0f},
        {"motion starting later",
         {{5, 0, 0, 10, 0, 30}, {6, 0, 0, 10, 1, 30}, {7, 0, 0, 10, 2, 30}},
         30.0f,
         30.0f,
         "0:0:9:26@30",
         0.0f},
        {"one stray frame is outvoted",
         {{1, 0, 0, 0, 0, 30}, {2, 0, 0, 0, 1, 30}, {3, 0, 0, 0, 2, 30}, {4, 0, 0, 0, 10, 30}},
         30.0f,
         30.0f,
         "0:0:0:0@30",
         0.0f},
        {"a greater candidate with fewer mismatches wins",
         {{1, 0, 0, 0, 0, 30}, {2, 0, 0, 0, 11, 30}, {3, 0, 0, 0, 12, 30}},
         30.0f,
         30.0f,
         "0:0:0:10@30",
         0.0f},
        // Both candidates miss one pair: the greater one is taken.
        {"tie goes to the greater candidate",
         {{1, 0, 0, 0, 0, 30}, {2, 0, 0, 0, 5, 30}},
         30.0f,
         30.0f,
         "0:0:0:4@30",
         0.0f},
        {"tie, pairs listed greater first",
         {{2, 0, 0, 0, 5, 30}, {1, 0, 0, 0, 0, 30}},
         30.0f,
         30.0f,
         "0:0:0:4@30",
         0.0f},
        {"pair rates replaced by the timecode rate",
         {{1, 0, 0, 0, 20, 0}, {2, 0, 0, 0, 21, 25}},
         24.0f,
         24.0f,
         "0:0:0:20@24",
         0.0f},
        {"motion at twice the timecode rate",
         {{1, 0, 0, 1, 0, 30}, {3, 0, 0, 1, 1, 30}, {5, 0, 0, 1, 2, 30}},
         30.0f,
         60.0f,
         "0:0:1:0@30",
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtDArray<KtTimecodeFrame> pairs = makePairs(c.pairs);
        KtFractionalTimecode fit = KtFitTimecodeLine(pairs, c.tcRate, c.frameRate);
        EXPECT_EQ(fieldsOf(fit.timecode), c.expected);
        EXPECT_NEAR(fit.fraction, c.fraction, 1e-6f);  // exact hundredths of small counts
    }
}

TEST(TimecodeLine, FitOfNoPairs) {
    KtFractionalTimecode fit = KtFitTimecodeLine(KtDArray<KtTimecodeFrame>(), 30.0f, 30.0f);
    EXPECT_EQ(fit.timecode, 0u);
    EXPECT_EQ(fit.fraction, 0.0f);
    EXPECT_EQ(KtTimecodeLineCandidates(KtDArray<KtTimecodeFrame>(), 30.0f, 30.0f).count(), 0);
}

TEST(TimecodeLine, FractionalOrder) {
    struct Case {
        KtFractionalTimecode a;
        KtFractionalTimecode b;
        bool less;
    };
    const unsigned t1 = KtPackTimecode(0, 0, 0, 1, 30), t2 = KtPackTimecode(0, 0, 0, 2, 30);
    const Case cases[] = {
        {fractional(t1, 0.9f), fractional(t2, 0.0f), true},
        {fractional(t2, 0.0f), fractional(t1, 0.9f), false},
        {fractional(t1, 0.25f), fractional(t1, 0.5f), true},
        {fractional(t1, 0.5f), fractional(t1, 0.5f), false},
        // Compared as signed: a value with the top bit set sorts first.
        {fractional(0x80000000u, 0.0f), fractional(t1, 0.0f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.a.timecode << "+" << c.a.fraction << " < " << c.b.timecode << "+" << c.b.fraction);
        EXPECT_EQ(c.a < c.b, c.less);
    }
}

}  // namespace
