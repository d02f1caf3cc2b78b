// The timecode line (motion frame -> timecode) and its fit to frames that
// carry timecode.
#include "toolkit/timecode/KtTimecodeLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Unpacks a timecode into readable text such as 1:0:0:0@30, so that one string comparison covers
// the fields and the rate and a failure shows them all. Five ints of at most 11 characters, four
// separators and the terminator need 60 bytes, which fit in the buffer.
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

// Rows are written as brace lists, so the order of the fields matters: {2, 0, 0, 10, 1, 0} is
// frame 2 at 0:0:10:1 with rate 0, which stands for no rate.
struct Pair {
    int frame;
    int h, m, s, f, rate;
};

// Keeps the pairs in the order listed, since some tests pass them unsorted on purpose.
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
    // One hour exactly, so that a step back of one frame borrows through the frames, seconds,
    // minutes and hours fields: 0:59:59:29.
    const unsigned anchor = KtPackTimecode(1, 0, 0, 0, 30);
    struct Case {
        float anchorFraction;
        float tcRate;
        float frameRate;
        int frame;
        std::string expected;
        float fraction;
    };
    // The position is rounded down, so the fraction is not negative even before the anchor. At 60
    // frames per second frame 0 lies half a timecode frame before 1:0:0:0, which gives 0:59:59:29
    // plus 0.5. For the 29.97 rows, 30030 motion frames make 30000 timecode frames, and 30000 / 30
    // = 1000 seconds, or 16:40 past the hour.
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
        // The anchor belongs to motion frame 1, so frame 31 is 30 steps away from it, not 31.
        KtTimecodeLine line(fractional(anchor, c.anchorFraction), 1, c.tcRate, c.frameRate);
        KtFractionalTimecode at = line.timecodeAt(c.frame);
        EXPECT_EQ(fieldsOf(at.timecode), c.expected);
        EXPECT_NEAR(at.fraction, c.fraction, tol);
    }
    KtTimecodeLine stuck(fractional(anchor, 0.25f), 1, 30.0f, 0.0f);
    EXPECT_EQ(stuck.timecodeAt(100).timecode, anchor);  // no frame rate: the anchor
}

TEST(TimecodeLine, MismatchesIgnoreRatesAndFractions) {
    // The 0.75 is dropped when a pair is compared: at frame 2 the line stands at 0:0:10:1 plus
    // 0.75 and still matches 0:0:10:1. At frame 4 it stands at 0:0:10:3, so the pair with 4 in its
    // frames field is a miss.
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
    // Each pair is carried back to frame 1 along the line through it, reading its fields at the
    // timecode rate. The first pair's 1 second is 30 frames, less 9 steps gives 21; the other two
    // give 9 - 2 = 7 and 8 - 1 = 7 and merge into one candidate.
    KtDArray<KtFractionalTimecode> c = KtTimecodeLineCandidates(pairs, 30.0f, 30.0f);
    // Stops the test here if the count is wrong, because both elements are read below.
    ASSERT_EQ(c.count(), 2);
    EXPECT_EQ(fieldsOf(c[0].timecode), "0:0:0:7@30");  // rates replaced by the rounded timecode rate
    EXPECT_EQ(fieldsOf(c[1].timecode), "0:0:0:21@30");
    EXPECT_EQ(c[0].fraction, 0.0f);
    EXPECT_EQ(c[1].fraction, 0.0f);

    // Motion at 90 fps, timecode at 30: frame 1 lies a third of a timecode
    // frame before frame 2, 0.666... into the frame before; rounded up: 0.67.
    KtDArray<KtTimecodeFrame> third = makePairs({{2, 0, 0, 1, 0, 30}});
    // Rounding up keeps a candidate on its own pair. From 29.67 one motion frame adds a third and
    // reaches 30.003, which is cut to 30 and matches; from 29.66 it would reach only 29.993 and
    // miss the pair it came from.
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
    // The expected timecode is the one at motion frame 1, even when the pairs start later: frame 5
    // at 0:0:10:0 lies 4 frames on, so the line starts at 300 - 4 = 296, or 0:0:9:26. In the stray
    // row the candidates are 0 and 7; the first misses one pair, the second three.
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

// The fit by its definition: every candidate tried against every pair, the
// last of those with the fewest mismatches taken.
KtFractionalTimecode fitByDefinition(const KtDArray<KtTimecodeFrame>& pairs, float tcRate, float frameRate) {
    // Stays at its default when there are no candidates, and is returned like that.
    KtFractionalTimecode best;
    KtDArray<KtFractionalTimecode> candidates = KtTimecodeLineCandidates(pairs, tcRate, frameRate);
    // A negative count marks that no candidate has been tried yet, so the first one is taken
    // whatever its count.
    int fewest = -1;
    for (int i = 0; i < candidates.count(); ++i) {
        int mismatches =
            KtCountTimecodeMismatches(pairs, KtTimecodeLine(candidates[i], 1, tcRate, frameRate));
        // Equality counts as better, so the last of several equal candidates wins. As the
        // candidates come sorted, that is the greatest one, which is the tie rule that the table
        // above expects of the fit.
        if (fewest < 0 || mismatches <= fewest) {
            best = candidates[i];
            fewest = mismatches;
        }
    }
    return best;
}

TEST(TimecodeLine, FitAgreesWithTryingEveryCandidate) {
    // Takes whose timecode mostly runs on one line, with stray and repeated
    // values, near midnight on either side, with hours and frames fields that
    // only a damaged binary file holds, and with frame numbers far enough
    // from 1 that the lines leave the day.
    enum Kind { Mostly, Random, NearMidnight, AfterMidnight, Damaged, FarFrames };
    struct Case {
        const char* name;
        Kind kind;
        float tcRate;
        float frameRate;
    };
    const Case cases[] = {
        {"mostly one line, 30/30", Mostly, 30.0f, 30.0f},
        {"mostly one line, 30 under 120", Mostly, 30.0f, 120.0f},
        {"mostly one line, 29.97 under 30", Mostly, 29.970028f, 30.0f},
        {"mostly one line, 60 over 24", Mostly, 60.0f, 24.0f},
        {"random over the day, 25/25", Random, 25.0f, 25.0f},
        {"random over the day, 51 under 90 (rate above 50)", Random, 51.0f, 90.0f},
        {"random over the day, 157/1", Random, 157.0f, 1.0f},
        {"before midnight, 30/30", NearMidnight, 30.0f, 30.0f},
        {"before midnight, 24 under 60", NearMidnight, 24.0f, 60.0f},
        {"just after midnight, 30/30", AfterMidnight, 30.0f, 30.0f},
        {"just after midnight, 1/1", AfterMidnight, 1.0f, 1.0f},
        {"just after midnight, 60 under 7", AfterMidnight, 60.0f, 7.0f},
        {"damaged fields, 30/30", Damaged, 30.0f, 30.0f},
        {"damaged fields, 50/50", Damaged, 50.0f, 50.0f},
        {"damaged fields, 120 under 48", Damaged, 120.0f, 48.0f},
        {"frames far from 1, 30/30", FarFrames, 30.0f, 30.0f},
        {"frames far from 1, 30 over 0.5", FarFrames, 30.0f, 0.5f},
        {"no motion rate to count in", Random, 30.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The seed is fixed and renewed for each row, so a failing round can be repeated. Adding,
        // removing or moving a draw changes the data of the rounds that follow it.
        std::mt19937 random(12345);
        // The nearest whole rate is what timecode fields count in: 29.970028 becomes 30, and a day
        // then has 30 * 86400 = 2592000 frames.
        const int rate = static_cast<int>(c.tcRate + 0.5f);
        const int day = rate * 86400;
        for (int round = 0; round < 40; ++round) {
            KtDArray<KtTimecodeFrame> pairs;
            const int count = 1 + static_cast<int>(random() % 60);
            // For 30 over 0.5 each motion frame spans 60 timecode frames, so frame 2000000 is
            // about 120 million timecode frames from frame 1, more than 46 days.
            const int first = c.kind == FarFrames ? 2000000 + static_cast<int>(random() % 1000000)
                                                  : 1 + static_cast<int>(random() % 50);
            int start = static_cast<int>(random() % static_cast<unsigned>(day));
            // Starts within the last 200 frames of the day, so a take can run past midnight; the
            // next kind starts within the first 30, so carrying a pair back to frame 1 can go
            // below zero.
            if (c.kind == NearMidnight) start = day - 1 - static_cast<int>(random() % 200);
            if (c.kind == AfterMidnight) start = static_cast<int>(random() % 30);
            for (int i = 0; i < count; ++i) {
                KtTimecodeFrame pair;
                // The extra 0 to 2 makes frame numbers repeat or run backwards: the first pair may
                // get first + 2 and the second first + 1.
                pair.frame = first + i + static_cast<int>(random() % 3);
                KtTimecode tc;
                // Puts the pair on the line through first and start. The row without a motion rate
                // divides by 1 instead, as 0 cannot be a divisor.
                int n = start + static_cast<int>(static_cast<float>(pair.frame - first) * c.tcRate /
                                                 (c.frameRate > 0.0f ? c.frameRate : 1.0f));
                // Shifts the timecode by -3 to 3 frames. Mostly does this for about one pair in
                // four, the other kinds for each pair.
                if (c.kind != Mostly || random() % 4 == 0) n += static_cast<int>(random() % 7) - 3;
                // About half of the Random pairs leave the line altogether and land anywhere in
                // the day.
                if (c.kind == Random && random() % 2 == 0)
                    n = static_cast<int>(random() % static_cast<unsigned>(day));
                tc.fromFrameNumber(n, rate, false);
                // Hours may reach 255 and frames 156, well outside a real clock, so the fit has to
                // cope with fields that do not follow from a frame count.
                if (c.kind == Damaged && random() % 3 == 0) {
                    tc.hours = static_cast<int>(random() % 256);
                    tc.frames = static_cast<int>(random() % 157);
                }
                // Comes after the damage above, so a zeroed timecode replaces damaged fields; many
                // such pairs share one value at different frames.
                if (c.kind == Damaged && random() % 5 == 0) {
                    tc.hours = tc.minutes = tc.seconds = tc.frames = 0;
                }
                // Packing has to follow the changes to the fields, or they would not reach the
                // pair. The rate is cleared afterwards because that works on the packed value.
                tc.pack(pair.timecode);
                if (random() % 3 == 0) KtSetTimecodeRate(pair.timecode, 0);  // read without rate
                pairs.append(pair);
            }
            SCOPED_TRACE(testing::Message() << "round " << round);
            KtFractionalTimecode expected = fitByDefinition(pairs, c.tcRate, c.frameRate);
            KtFractionalTimecode fit = KtFitTimecodeLine(pairs, c.tcRate, c.frameRate);
            EXPECT_EQ(fieldsOf(fit.timecode), fieldsOf(expected.timecode));
            // Compared without a tolerance: the fit has to return the very fraction of the chosen
            // candidate, not one close to it.
            EXPECT_EQ(fit.fraction, expected.fraction);
        }
    }
}

TEST(TimecodeLine, FitOfNoPairs) {
    // Without pairs there is no line to choose, and the result is a zero timecode with a zero
    // fraction rather than an error.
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
    // The timecode decides first and the fraction only breaks ties, so frame 1 plus 0.9 still
    // sorts before frame 2 plus 0.0. Equal values are not less than each other, as sorting
    // requires.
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
