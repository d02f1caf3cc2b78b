/*
 * Checks a curve that spreads its samples evenly over the parameters 0 to 1, interpolates linearly
 * between neighbours and returns one minus the result. Samples falling from 1 to 0 therefore
 * describe a curve rising from 0 to 1. The cases go from known values and a monotonic shape to the
 * limits: one sample, none, parameters out of range, and a clone whose source changes afterwards.
 */
#include "toolkit/numerics/KtInterpCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Linear interpolation of a few floats: 1e-6 is several roundings of values
// of order 1.
const float kTol = 1e-6f;

KtInterpFloatArrayCurve Curve(const std::vector<float>& samples) {
    KtInterpFloatArrayCurve curve;
    curve.samples.setSize(static_cast<int>(samples.size()));
    for (size_t i = 0; i < samples.size(); ++i) curve.samples[static_cast<int>(i)] = samples[i];
    return curve;
}

TEST(KtInterpFloatArrayCurve, InterpolatesOneMinusTheSamples) {
    const KtInterpFloatArrayCurve curve = Curve({1.0f, 0.8f, 0.5f, 0.1f, 0.0f});
    struct Case {
        float t;
        float value;
    };
    // Five samples lie 0.25 apart, so t = 0.9375 is position 3.75: a quarter of 0.1 plus three
    // quarters of 0 is 0.025, and the curve returns 0.975.
    const Case cases[] = {
        {0.0f, 0.0f},       // the first sample
        {0.25f, 0.2f},      // exactly on the second sample
        {0.125f, 0.1f},     // half way between the first two
        {0.625f, 0.7f},     // half way between 0.5 and 0.1
        {0.9375f, 0.975f},  // three quarters from 0.1 to 0
        {1.0f, 1.0f},       // the last sample alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(curve.evaluate(c.t), c.value, kTol);
    }
}

TEST(KtInterpFloatArrayCurve, HitsBothEndsAndRisesWithRisingSamples) {
    // An ease-in/ease-out shape: slow at both ends, fast in the middle.
    std::vector<float> samples;
    const int n = 100;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / (n - 1);
        samples.push_back(static_cast<float>(1.0 - t * t * (3.0 - 2.0 * t)));
    }
    const KtInterpFloatArrayCurve curve = Curve(samples);
    // Equality can be exact because the samples are exactly 1 at i = 0 and exactly 0 at i = n - 1.
    EXPECT_EQ(curve.evaluate(0.0f), 0.0f);
    EXPECT_EQ(curve.evaluate(1.0f), 1.0f);
    float previous = curve.evaluate(0.0f);
    for (int i = 1; i <= 1000; ++i) {
        const float t = static_cast<float>(i) / 1000.0f;
        const float value = curve.evaluate(t);
        EXPECT_GE(value, previous) << "at t = " << t;
        previous = value;
    }
}

TEST(KtInterpFloatArrayCurve, SingleSampleIsConstant) {
    const KtInterpFloatArrayCurve curve = Curve({0.25f});
    EXPECT_FALSE(curve.isEmpty());
    for (float t : {0.0f, 0.5f, 1.0f}) EXPECT_FLOAT_EQ(curve.evaluate(t), 0.75f) << "at t = " << t;
}

TEST(KtInterpFloatArrayCurve, ParametersOutsideTheRangeHoldToTheEnds) {
    const KtInterpFloatArrayCurve curve = Curve({1.0f, 0.6f, 0.0f});
    EXPECT_FLOAT_EQ(curve.evaluate(-0.5f), 0.0f);
    EXPECT_FLOAT_EQ(curve.evaluate(-1e30f), 0.0f);
    EXPECT_FLOAT_EQ(curve.evaluate(1.5f), 1.0f);
    // A float of this size does not fit an int, so the parameter has to be bounded before it can
    // select a sample.
    EXPECT_FLOAT_EQ(curve.evaluate(1e30f), 1.0f);
    // NaN compares false with both bounds, yet it has to give the start value.
    EXPECT_FLOAT_EQ(curve.evaluate(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(KtInterpFloatArrayCurve, EmptyCurveLeavesTheParameter) {
    KtInterpFloatArrayCurve curve;
    EXPECT_TRUE(curve.isEmpty());
    EXPECT_EQ(curve.evaluate(0.3f), 0.3f);
}

TEST(KtInterpFloatArrayCurve, CloneOwnsACopyOfTheSamples) {
    KtInterpFloatArrayCurve curve = Curve({1.0f, 0.5f, 0.0f});
    std::unique_ptr<KtInterpCurve> copy(curve.clone());
    ASSERT_NE(copy, nullptr);
    // Storage shared with the copy would turn its value at 0.5 from 1 - 0.5 into 1 - 0.9 = 0.1.
    curve.samples[1] = 0.9f;
    EXPECT_FALSE(copy->isEmpty());
    EXPECT_FLOAT_EQ(copy->evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(curve.evaluate(0.5f), 0.1f);

    std::unique_ptr<KtInterpCurve> emptyCopy(KtInterpFloatArrayCurve().clone());
    EXPECT_TRUE(emptyCopy->isEmpty());
}

}  // namespace
