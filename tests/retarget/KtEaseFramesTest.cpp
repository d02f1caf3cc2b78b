// Eased in-betweening: the timing curve built from the start and end
// speeds, the count taken from them, and the frames made along the curve,
// with the int answer for complete and stopped runs.
#include "retarget/KtEaseFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/retarget/RetargetTestSupport.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"

namespace {

using kttest::FrameNumbers;
using kttest::NumberedMotion;
using kttest::Range;

void ExpectPositions(const KaMotion& motion, const std::vector<float>& expected, float tol) {
    ASSERT_EQ(motion.frames.count(), static_cast<int>(expected.size()));
    for (int i = 0; i < motion.frames.count(); ++i) {
        const float v = motion.frames[i]->values[0].value;
        EXPECT_FALSE(std::isnan(v)) << "frame " << i;
        EXPECT_NEAR(v, expected[i], tol) << "frame " << i;
    }
}

struct Calls {
    std::vector<int> numbers;
    int stopAt = 0;
};

bool Count(KaAnimatedModel&, KaMotion&, void* data, int frameNumber) {
    Calls& c = *static_cast<Calls*>(data);
    c.numbers.push_back(frameNumber);
    return c.stopAt == 0 || static_cast<int>(c.numbers.size()) < c.stopAt;
}

// 3t² - 2t³: the move that starts and ends at rest.
float SmoothStep(float t) { return t * t * (3.0f - 2.0f * t); }

TEST(KtBuildEaseCurve, CurvesOfTheSpeeds) {
    struct Case {
        const char* name;
        int first, last, count;
        float startSpeed, endSpeed;
        float (*expected)(float);
    };
    const Case cases[] = {
        // D = 10 in T = 5 steps at 2 frames a step.
        {"both speeds D/T: linear", 0, 10, 6, 2, 2, [](float t) { return t; }},
        {"backwards at -D/T: linear", 10, 0, 6, -2, -2, [](float t) { return t; }},
        {"from rest to rest", 0, 10, 6, 0, 0, SmoothStep},
        // pos = 2·tau²/T, the whole slope at the end: 4 = 2·D/T.
        {"from rest at a constant acceleration", 0, 10, 6, 0, 4, [](float t) { return t * t; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtInterpFloatArrayCurve curve;
        ASSERT_TRUE(KtBuildEaseCurve(curve, c.first, c.last, c.count, c.startSpeed, c.endSpeed));
        ASSERT_EQ(curve.samples.count(), 100);
        // At the samples the curve is the cubic to float rounding (1e-5);
        // between them the linear interpolation of a cubic whose second
        // derivative stays below 6 errs by at most 6/(8·99²) < 1e-4.
        for (int i = 0; i < 100; ++i) {
            const float t = static_cast<float>(i) / 99.0f;
            EXPECT_NEAR(curve.evaluate(t), c.expected(t), 1e-5f) << "sample " << i;
        }
        for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.7f, 1.0f})
            EXPECT_NEAR(curve.evaluate(t), c.expected(t), 1e-4f);
    }
}

TEST(KtBuildEaseCurve, HeldToTheDistance) {
    // D = 10, T = 5, both speeds -5: the cubic starts backwards, below 0,
    // and overshoots D before the end; the samples are held to 0 and 1.
    KtInterpFloatArrayCurve curve;
    ASSERT_TRUE(KtBuildEaseCurve(curve, 0, 10, 6, -5, -5));
    EXPECT_EQ(curve.samples[1], 1.0f);
    EXPECT_EQ(curve.samples[98], 0.0f);
    for (int i = 0; i < 100; ++i) {
        EXPECT_GE(curve.samples[i], 0.0f);
        EXPECT_LE(curve.samples[i], 1.0f);
    }
}

TEST(KtBuildEaseCurve, NoCurveWhereNoneApplies) {
    struct Case {
        const char* name;
        int first, last, count;
    };
    const Case cases[] = {
        {"count 1", 0, 10, 1},
        {"count 0", 0, 10, 0},
        {"a negative count", 0, 10, -1},
        {"no distance", 4, 4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtInterpFloatArrayCurve curve;
        curve.samples.append(0.5f);
        EXPECT_FALSE(KtBuildEaseCurve(curve, c.first, c.last, c.count, 1, 1));
        ASSERT_EQ(curve.samples.count(), 1);
        EXPECT_EQ(curve.samples[0], 0.5f);
    }
}

class KtEaseFramesTest : public kttest::StatusTest {
protected:
    void SetUp() override {
        StatusTest::SetUp();
        mapping.addBodyMap(kttest::BodyMapOf(1, {{1, 1}}));
        model.mapping = &mapping;
    }
    KaMapping mapping;
    KaAnimatedModel model;
};

TEST_F(KtEaseFramesTest, LinearSpeedsGiveTheEvenInBetweens) {
    KaMotion source = NumberedMotion(Range(1, 20));
    model.motion = &source;
    Calls calls;
    KaMotion eased;
    EXPECT_EQ(KtEaseFrames(model, 3, 13, 6, eased, Count, &calls, 2, 2), 1);
    EXPECT_EQ(calls.numbers, Range(4, 7));
    KaMotion even;
    ASSERT_TRUE(KaInterpolateFrames(model, 3, 13, 6, even, nullptr, nullptr, nullptr));
    ASSERT_EQ(FrameNumbers(eased), FrameNumbers(even));
    // Positions below 20 through a curve equal to t within 1e-5: 2e-4.
    for (int i = 0; i < even.frames.count(); ++i)
        EXPECT_NEAR(eased.frames[i]->values[0].value, even.frames[i]->values[0].value, 2e-4f)
            << "frame " << i;
    EXPECT_TRUE(kttest::Messages().empty());
}

TEST_F(KtEaseFramesTest, FromRestToRest) {
    KaMotion source = NumberedMotion(Range(0, 12));
    model.motion = &source;
    KaMotion out;
    EXPECT_EQ(KtEaseFrames(model, 0, 10, 11, out, nullptr, nullptr, 0, 0), 1);
    std::vector<float> expected;
    for (int i = 0; i <= 10; ++i) expected.push_back(10.0f * SmoothStep(static_cast<float>(i) / 10.0f));
    expected.push_back(11);
    expected.push_back(12);
    // The curve's interpolation error of 1e-4 over a distance of 10.
    ExpectPositions(out, expected, 1e-3f);
}

TEST_F(KtEaseFramesTest, TheCountBySpeed) {
    KaMotion source = NumberedMotion(Range(0, 12));
    model.motion = &source;
    Calls calls;
    KaMotion out;
    EXPECT_EQ(KtEaseFramesBySpeed(model, 0, 10, out, Count, &calls, 2, 2), 1);
    // Count 6: 0, in-betweens 1 to 4 at 2, 4, 6, 8, then 10, 11, 12 from 5.
    EXPECT_EQ(FrameNumbers(out), Range(0, 7));
    EXPECT_EQ(calls.numbers, Range(1, 4));
    ExpectPositions(out, {0, 2, 4, 6, 8, 10, 11, 12}, 2e-4f);
}

TEST_F(KtEaseFramesTest, NoDistanceGivesCopies) {
    KaMotion source = NumberedMotion(Range(1, 10));
    model.motion = &source;
    KaMotion out;
    EXPECT_EQ(KtEaseFrames(model, 3, 3, 4, out, nullptr, nullptr, 1, 1), 1);
    EXPECT_EQ(FrameNumbers(out), Range(1, 13));
    ExpectPositions(out, {1, 2, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9, 10}, 0.0f);
    EXPECT_TRUE(kttest::Messages().empty());
}

TEST_F(KtEaseFramesTest, StopsAnswerZero) {
    KaMotion source = NumberedMotion(Range(1, 10));
    model.motion = &source;
    {
        SCOPED_TRACE("the callback stops at the second in-between");
        Calls calls;
        calls.stopAt = 2;
        KaMotion out;
        EXPECT_EQ(KtEaseFrames(model, 3, 7, 9, out, Count, &calls, 0.5f, 0.5f), 0);
        EXPECT_EQ(FrameNumbers(out), Range(1, 4));
        EXPECT_TRUE(kttest::Messages().empty());
    }
    {
        SCOPED_TRACE("a mean speed of 0");
        Calls calls;
        KaMotion out;
        EXPECT_EQ(KtEaseFramesBySpeed(model, 3, 7, out, Count, &calls, 1, -1), 0);
        EXPECT_EQ(FrameNumbers(out), std::vector<int>{});
        EXPECT_TRUE(calls.numbers.empty());
        EXPECT_EQ(kttest::Messages(), std::vector<std::string>{"Invalid number of in-between frames -1."});
    }
    {
        SCOPED_TRACE("no motion");
        KtGlobalStatus.clear();
        KaAnimatedModel empty;
        KaMotion out;
        EXPECT_EQ(KtEaseFrames(empty, 3, 7, 9, out, nullptr, nullptr, 1, 1), 0);
        EXPECT_EQ(kttest::Messages(),
                  std::vector<std::string>{"The animated model has no motion to in-between."});
    }
}

}  // namespace
