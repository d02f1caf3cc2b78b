// Resampling a motion to another rate: which input frame each output
// number copies, and rates and inputs that give nothing.
#include "retarget/KaResampleMotion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"

namespace {

// Frames with the given numbers, each holding its own number as its one
// value, so that a copy shows where it came from.
KaMotion MotionOf(const std::vector<int>& numbers) {
    KaMotion motion;
    for (int n : numbers) {
        KaFrame frame(n, 1);
        // A float holds whole numbers exactly up to 16777216, so even the frame numbers around ten
        // million used below survive as values.
        frame.values[0].value = static_cast<float>(n);
        motion.appendFrame(frame);
    }
    return motion;
}

std::vector<int> Numbers(const KaMotion& motion) {
    std::vector<int> v;
    for (int i = 0; i < motion.frames.count(); ++i) v.push_back(motion.frames[i]->number);
    return v;
}

// Gives the input frame number behind each output frame, read back from the value that MotionOf
// stored.
std::vector<int> Sources(const KaMotion& motion) {
    std::vector<int> v;
    for (int i = 0; i < motion.frames.count(); ++i)
        v.push_back(static_cast<int>(motion.frames[i]->values[0].value));
    return v;
}

// Both ends are included, so Range(1, 3) is 1, 2, 3.
std::vector<int> Range(int first, int last) {
    std::vector<int> v;
    for (int n = first; n <= last; ++n) v.push_back(n);
    return v;
}

class KaResampleMotionTest : public kttest::StatusTest {};

TEST_F(KaResampleMotionTest, NearestInputFrames) {
    struct Case {
        const char* name;
        std::vector<int> input;
        float inRate;
        float outRate;
        std::vector<int> numbers;
        std::vector<int> sources;
    };
    // Output frame n stands at input time n · inRate / outRate and copies the nearest input frame,
    // with halves rounded up. From 30 to 25 the step is 1.2: times 1.2, 2.4, 3.6, 4.8 and 6 give
    // frames 1, 2, 4, 5 and 6. From 30 to 60, frame 3 at 1.5 copies input 2, and frame 7 at 3.5
    // would need input 4, so the output ends at 6.
    const Case cases[] = {
        {"60 to 30", Range(1, 7), 60, 30, {1, 2, 3}, {2, 4, 6}},
        {"30 to 60", Range(1, 3), 30, 60, {1, 2, 3, 4, 5, 6}, {1, 1, 2, 2, 3, 3}},
        {"equal rates from 5", Range(5, 9), 24, 24, {5, 6, 7, 8, 9}, {5, 6, 7, 8, 9}},
        {"missing inputs leave gaps", {1, 2, 5, 6}, 30, 30, {1, 2, 5, 6}, {1, 2, 5, 6}},
        {"30 to 25", Range(1, 6), 30, 25, {1, 2, 3, 4, 5}, {1, 2, 4, 5, 6}},
        // Output frame 1 stands at input time 0.25, nearest to input frame 1.
        {"30 to 120", Range(1, 3), 30, 120, Range(1, 13), {1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}},
        // Times 4.25 to 4.75 lie less than a frame before frame 5; time 4
        // is a whole frame before it and has no input.
        {"30 to 120 from 5", Range(5, 6), 30, 120, Range(17, 25), {5, 5, 5, 5, 5, 6, 6, 6, 6}},
        {"120 to 30", Range(1, 9), 120, 30, {1, 2}, {4, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion out;
        // The output rate is passed before the input rate, the reverse of the fields in Case. Both
        // are plain floats, so a swap would compile.
        KaResampleMotion(out, MotionOf(c.input), c.outRate, c.inRate);
        EXPECT_EQ(Numbers(out), c.numbers);
        EXPECT_EQ(Sources(out), c.sources);
        EXPECT_TRUE(kttest::Messages().empty());
    }
}

TEST_F(KaResampleMotionTest, FramesAreInsertedAmongOutsOwn) {
    // The new frames are 1, 2 and 3, copied from inputs 2, 4 and 6. The frame 2 already in out is
    // kept and stays ahead of the new frame 2, which the sources 2 and 4 at those places show.
    KaMotion out = MotionOf({2, 9});
    out.setFrameRate(30);
    KaResampleMotion(out, MotionOf(Range(1, 6)), 30, 60);
    EXPECT_EQ(Numbers(out), (std::vector<int>{1, 2, 2, 3, 9}));
    EXPECT_EQ(Sources(out), (std::vector<int>{2, 2, 4, 6, 9}));
    EXPECT_EQ(std::string(out.headerTag(KtStr("FRAME_RATE")).c_str()), "30.000000");

    KaMotion same = MotionOf(Range(1, 4));
    // Input and output are the same motion here. The new frames 1 and 2 must copy the original
    // frames 2 and 4, so frames inserted during the run must not be taken for input.
    KaResampleMotion(same, same, 30, 60);
    EXPECT_EQ(Numbers(same), (std::vector<int>{1, 1, 2, 2, 3, 4}));
    EXPECT_EQ(Sources(same), (std::vector<int>{1, 2, 2, 4, 3, 4}));
}

TEST_F(KaResampleMotionTest, UnusableRatesAndInputsEndPromptly) {
    // Every ordered comparison with NaN is false, so a test for a rate of zero or less would not
    // catch it; hence a case of its own.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<int> input;
        float inRate;
        float outRate;
        std::vector<std::string> messages;
    };
    // The messages name the input rate first, although the call takes it last. An empty input and
    // a step too small to reach the first frame are not errors and give no message.
    const Case cases[] = {
        {"empty input", {}, 30, 30, {}},
        {"input rate 0",
         Range(1, 3),
         0,
         30,
         {"Unable to resample motion from frame rate 0 to frame rate 30."}},
        {"output rate 0",
         Range(1, 3),
         30,
         0,
         {"Unable to resample motion from frame rate 30 to frame rate 0."}},
        {"negative rate",
         Range(1, 3),
         -30,
         30,
         {"Unable to resample motion from frame rate -30 to frame rate 30."}},
        {"NaN rate",
         Range(1, 3),
         nan,
         30,
         {"Unable to resample motion from frame rate nan to frame rate 30."}},
        {"infinite rates",
         Range(1, 3),
         inf,
         inf,
         {"Unable to resample motion from frame rate inf to frame rate inf."}},
        // i·1e-9 stays below one half up to the largest frame number, and
        // more than a frame before the first input frame.
        {"tiny step", Range(2, 3), 1e-9f, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMotion out;
        const auto start = std::chrono::steady_clock::now();
        KaResampleMotion(out, MotionOf(c.input), c.outRate, c.inRate);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The bound is generous, as it is only meant to catch a walk that takes far too long over
        // frame numbers that can give nothing. It is checked after the call returns, so an endless
        // loop would hang the test, not fail it.
        EXPECT_LT(seconds, 5.0);
        EXPECT_EQ(out.frames.count(), 0);
        EXPECT_EQ(kttest::Messages(), c.messages);
    }
}

TEST_F(KaResampleMotionTest, ATakeKeepsItsFirstFrame) {
    KaMotion out;
    KaResampleMotion(out, MotionOf(Range(1, 815)), 120, 30);
    // Output frame 3261 stands at 815.25 and copies input 815; frame 3262 at 815.5 would round to
    // 816, which does not exist. The count must be asserted, since the lines below index up to
    // 3260.
    ASSERT_EQ(out.frames.count(), 3261);
    EXPECT_EQ(out.frames[0]->number, 1);
    EXPECT_EQ(out.frames[0]->values[0].value, 1.0f);
    EXPECT_EQ(out.frames[3260]->number, 3261);
    EXPECT_EQ(out.frames[3260]->values[0].value, 815.0f);
}

// With equal rates each output number equals its input number, so the third input would give
// 10000001. The output ends at 10000000 instead, without that frame.
TEST_F(KaResampleMotionTest, OutputStopsAtTheLargestFrameNumber) {
    KaMotion out;
    KaResampleMotion(out, MotionOf({9999999, 10000000, 10000001}), 30, 30);
    EXPECT_EQ(Numbers(out), (std::vector<int>{9999999, 10000000}));
}

}  // namespace
