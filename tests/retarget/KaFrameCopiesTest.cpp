// Copies of frame ranges, one in-between frame, and renumbered copies of
// the rest of a motion, over motions with gaps in their numbering.
#include "retarget/KaFrameCopies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "retarget/KaBlendFrames.h"
#include "tests/retarget/RetargetTestSupport.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"

namespace {

using kttest::FrameNumbers;
using kttest::NumberedMotion;
using kttest::Range;

// Where each frame came from: its first value.
std::vector<int> Sources(const KaMotion& motion) {
    // Renumbered copies no longer carry their source's number, but their first value still does,
    // so it tells which frame was copied. The values are whole numbers, so the cast to int loses
    // nothing.
    std::vector<int> v;
    for (int i = 0; i < motion.frames.count(); ++i)
        v.push_back(static_cast<int>(motion.frames[i]->values[0].value));
    return v;
}

// The answer is the number of the first source frame beyond the range, or -1 when none is left.
// With frames 1, 2, 5 and 6, copying 1 to 4 takes 1 and 2 and answers 5, because the answer steps
// over the gap as well.
TEST(KaCopyFrameRange, GapsAreSkipped) {
    struct Case {
        const char* name;
        int from;
        int to;
        std::vector<int> copied;
        int next;
    };
    const Case cases[] = {
        {"1 to 5", 1, 5, {1, 2, 5}, 6},
        {"1 to 4", 1, 4, {1, 2}, 5},
        {"3 to 6 starts in a gap", 3, 6, {5, 6}, -1},
        {"0 to 1 starts before the first", 0, 1, {1}, 2},
        {"7 to 9 lies past the last", 7, 9, {}, -1},
        {"one frame", 2, 2, {2}, 5},
        {"from after to", 5, 2, {}, 5},
    };
    const KaMotion in = NumberedMotion({1, 2, 5, 6});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies are appended to whatever the motion already holds, so each case starts from an
        // empty one.
        KaMotion out;
        EXPECT_EQ(KaCopyFrameRange(out, in, c.from, c.to), c.next);
        EXPECT_EQ(FrameNumbers(out), c.copied);
    }
}

// Every copy is shifted by outStart minus start, which is what preserves the gaps. Start 9 with
// outStart 3 shifts by -6: frame 10 becomes 4, and 3 stays free for the absent 9. Start 5 shifts
// by -2, so 7, 8 and 10 become 5, 6 and 8.
TEST(KaCopyRemainingFrames, KeepTheGaps) {
    struct Case {
        const char* name;
        int start;
        int outStart;
        std::vector<int> numbers;
        std::vector<int> sources;
    };
    const Case cases[] = {
        {"from the first", 7, 3, {3, 4, 6}, {7, 8, 10}},
        {"from a gap", 9, 3, {4}, {10}},
        {"from before the first", 5, 3, {5, 6, 8}, {7, 8, 10}},
        {"past the last", 11, 3, {}, {}},
    };
    const KaMotion in = NumberedMotion({7, 8, 10});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion out;
        // This is passed by reference and comes back as -1 once the source is used up, even if no
        // frame was copied.
        int frameNumber = c.start;
        int outNumber = c.outStart;
        KaCopyRemainingFrames(frameNumber, in, outNumber, out);
        EXPECT_EQ(frameNumber, -1);
        EXPECT_EQ(FrameNumbers(out), c.numbers);
        EXPECT_EQ(Sources(out), c.sources);
    }
}

// Frames appended during the copy must not be taken for further source frames. Otherwise the
// second half would go on from 1 and 2 to its own copies 3 and 4, and have no end.
TEST(KaFrameCopies, OutMayBeIn) {
    KaMotion motion = NumberedMotion({1, 2});
    EXPECT_EQ(KaCopyFrameRange(motion, motion, 1, 2), -1);
    EXPECT_EQ(FrameNumbers(motion), (std::vector<int>{1, 2, 1, 2}));
    KaMotion rest = NumberedMotion({1, 2});
    int frameNumber = 1;
    int outNumber = 3;
    KaCopyRemainingFrames(frameNumber, rest, outNumber, rest);
    EXPECT_EQ(FrameNumbers(rest), (std::vector<int>{1, 2, 3, 4}));
}

// A motion in memory may hold two frames of one number; the copies step
// over the repeat instead of standing on it for ever.
TEST(KaFrameCopies, ARepeatedNumberIsCopiedOnce) {
    const KaMotion in = NumberedMotion({1, 2, 2, 3});
    KaMotion range;
    EXPECT_EQ(KaCopyFrameRange(range, in, 1, 3), -1);
    EXPECT_EQ(FrameNumbers(range), (std::vector<int>{1, 2, 3}));
    KaMotion rest;
    // The shift is 4, and the skipped repeat uses up no number: 1, 2 and 3 become 5, 6 and 7.
    int frameNumber = 1;
    int outNumber = 5;
    KaCopyRemainingFrames(frameNumber, in, outNumber, rest);
    EXPECT_EQ(frameNumber, -1);
    EXPECT_EQ(FrameNumbers(rest), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(Sources(rest), (std::vector<int>{1, 2, 3}));
}

class KaInBetweenFrameTest : public kttest::StatusTest {
protected:
    // tx on variable 1, ty on 2: blended linearly.
    void SetUp() override {
        // This override replaces the base class's SetUp, which therefore has to be called
        // explicitly.
        StatusTest::SetUp();
        mapping.addBodyMap(kttest::BodyMapOf(1, {{1, 1}, {2, 2}}));
    }
    KaMapping mapping;
};

TEST_F(KaInBetweenFrameTest, FramesAtAFraction) {
    // Fraction 0.25 of the way from 10 to 20 is position 12.5, halfway between frames 12 and 13.
    // The result takes the earlier frame's number, and its values are exact in float, so they are
    // compared without a tolerance.
    const KaMotion motion = NumberedMotion(Range(10, 20));
    {
        SCOPED_TRACE("t 0.25: frames 12 and 13 at 0.5");
        KaFrame out;
        KaInBetweenFrame(out, motion, mapping, 10, 20, nullptr, 0.25f);
        EXPECT_EQ(out.number, 12);
        EXPECT_EQ(out.values[0].value, 12.5f);
        EXPECT_EQ(out.values[1].value, 125.0f);
        // At weight 0.5 the tags are the later frame's.
        EXPECT_STREQ(out.tags->value(KtStr("n")).c_str(), "13");
    }
    {
        SCOPED_TRACE("t 0.5: a copy of frame 15");
        // Starting from frame 11 shows that the number, values and tags already in the output are
        // all replaced.
        KaFrame out = *motion.getFrame(11);
        KaInBetweenFrame(out, motion, mapping, 10, 20, nullptr, 0.5f);
        EXPECT_TRUE(out == *motion.getFrame(15));
    }
    {
        SCOPED_TRACE("a curve maps 0.5 to 0.25 first");
        // The middle one of three samples answers for 0.5. Its 0.75 stands for the fraction 0.25,
        // one minus the sample, which leads to position 12.5 again.
        KtInterpFloatArrayCurve curve;
        curve.samples.append(1.0f);
        curve.samples.append(0.75f);
        curve.samples.append(0.0f);
        KaFrame out;
        KaInBetweenFrame(out, motion, mapping, 10, 20, &curve, 0.5f);
        EXPECT_EQ(out.number, 12);
        EXPECT_EQ(out.values[0].value, 12.5f);
    }
    EXPECT_TRUE(kttest::Messages().empty());
}

TEST_F(KaInBetweenFrameTest, MissingFramesLeaveOutAsItWas) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<int> frames;
        float t;
        const char* message;
    };
    // Position 12.5 needs both neighbours, so either one missing is an error. Fraction 0.5 lands
    // on 15 exactly and needs that frame alone. An infinite fraction gives no position at all.
    const Case cases[] = {
        {"the later frame is missing", {10, 11, 12, 14, 15, 20}, 0.25f, "Frame 13 does not exist."},
        {"the earlier frame is missing", {10, 11, 13, 20}, 0.25f, "Frame 12 does not exist."},
        {"the exact frame is missing", {10, 20}, 0.5f, "Frame 15 does not exist."},
        {"no position", {10, 20}, inf, "No frame lies at inf between frames 10 and 20."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The status is global and SetUp runs once for the whole loop, so without this a case
        // would also see the messages of the cases before it.
        KtGlobalStatus.clear();
        const KaMotion motion = NumberedMotion(c.frames);
        KaFrame out = *motion.getFrame(10);
        // The output is filled beforehand and copied, so that even a partial write before the
        // failure would show.
        const KaFrame before(out);
        KaInBetweenFrame(out, motion, mapping, 10, 20, nullptr, c.t);
        EXPECT_EQ(kttest::Messages(), std::vector<std::string>{c.message});
        EXPECT_TRUE(out == before);
    }
}

}  // namespace
