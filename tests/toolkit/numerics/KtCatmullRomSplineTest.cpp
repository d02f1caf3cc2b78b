#include "toolkit/numerics/KtCatmullRomSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tests/support/KtGeometryTestHelpers.h"
#include "toolkit/geometry/KtMatrix.h"

namespace {

using kttest::AngleBetween;
using kttest::AxisRotation;
using kttest::ExpectPlacementNear;
using kttest::ExpectRotation;
using kttest::Placement;
using kttest::RandomRotation;

// Placements combined in float through a few rotation-vector conversions;
// 1e-4 leaves room over their rounding for translations of order 1 to 10.
const float kTol = 1e-4f;

KtArray<float> Knots(const std::vector<float>& values) {
    KtArray<float> knots;
    knots.setSize(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) knots[static_cast<int>(i)] = values[i];
    return knots;
}

KtArray<KtCoordSystem> Keys(const std::vector<KtCoordSystem>& values) {
    KtArray<KtCoordSystem> keys;
    keys.setSize(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) keys[static_cast<int>(i)] = values[i];
    return keys;
}

KtCoordSystem Evaluate(const KtCatmullRomSpline<KtCoordSystem>& spline, float t) {
    KtCoordSystem out;
    KtMat4Copy(out, KtMat4Identity);
    spline.evaluate(out, t);
    return out;
}

TEST(KtCatmullRomSpline, OneKeyEverywhere) {
    float r[9];
    AxisRotation(r, 0, 0, 1, 0.9f);
    const KtArray<KtCoordSystem> keys = Keys({Placement(r, 1, 2, 3)});
    const KtCatmullRomSpline<KtCoordSystem> spline(Knots({4.0f}), keys);
    for (float t : {-100.0f, 0.0f, 4.0f, 5.5f, 1e6f}) {
        SCOPED_TRACE(t);
        ExpectPlacementNear(Evaluate(spline, t), keys[0], 0.0f);
    }
}

TEST(KtCatmullRomSpline, TwoKeysInterpolateAndExtrapolate) {
    float r0[9], r1[9];
    AxisRotation(r0, 1, 0, 0, 0.2f);
    AxisRotation(r1, 1, 0, 0, 0.6f);
    const KtArray<KtCoordSystem> keys = Keys({Placement(r0, 0, 0, 0), Placement(r1, 2, 4, 6)});
    const KtCatmullRomSpline<KtCoordSystem> spline(Knots({0.0f, 10.0f}), keys);
    ExpectPlacementNear(Evaluate(spline, 5.0f), KtInterpolate(keys[0], keys[1], 0.5f), 0.0f);
    ExpectPlacementNear(Evaluate(spline, 15.0f), KtInterpolate(keys[0], keys[1], 1.5f), 0.0f);
    float r[9];
    AxisRotation(r, 1, 0, 0, 0.8f);
    ExpectPlacementNear(Evaluate(spline, 15.0f), Placement(r, 3, 6, 9), kTol);
    ExpectPlacementNear(Evaluate(spline, 0.0f), keys[0], kTol);
    ExpectPlacementNear(Evaluate(spline, 10.0f), keys[1], kTol);
}

TEST(KtCatmullRomSpline, ThreeKeysFollowTheirParabola) {
    float r0[9], r1[9], r2[9];
    AxisRotation(r0, 0, 1, 0, 0.0f);
    AxisRotation(r1, 0, 1, 0, 0.5f);
    AxisRotation(r2, 0, 1, 0, 0.7f);
    const KtArray<KtCoordSystem> keys =
        Keys({Placement(r0, 0, 0, 0), Placement(r1, 1, 3, 0), Placement(r2, 4, 1, 2)});
    const KtCatmullRomSpline<KtCoordSystem> spline(Knots({1.0f, 2.0f, 4.0f}), keys);
    for (float t : {0.0f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f}) {
        SCOPED_TRACE(t);
        ExpectPlacementNear(Evaluate(spline, t),
                            KtInterpolate(keys[0], keys[1], keys[2], 1.0f, 2.0f, 4.0f, t), 0.0f);
    }
}

TEST(KtCatmullRomSpline, FourKeysBlendTheTwoParabolas) {
    float r[9];
    AxisRotation(r, 0.6f, 0, 0.8f, 1.1f);
    const KtArray<KtCoordSystem> keys =
        Keys({Placement(r, 0, 0, 0), Placement(r, 1, 0, 0), Placement(r, 0, 0, 0), Placement(r, 1, 0, 0)});
    const KtCatmullRomSpline<KtCoordSystem> spline(Knots({0, 1, 2, 3}), keys);
    struct Case {
        const char* name;
        float t;
        float x;
    };
    const Case cases[] = {
        {"blend of 0.75 and 0.25", 1.5f, 0.5f},
        {"first parabola inside", 0.5f, 0.75f},
        {"first parabola before the first knot", -1.0f, -3.0f},
        {"last parabola inside", 2.5f, 0.25f},
        {"last parabola after the last knot", 4.0f, 4.0f},
        // Weight 0.25 on the parabola through the last three keys:
        // 0.75·0.9375 + 0.25·0.5625.
        {"quarter into the middle span", 1.25f, 0.84375f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KtCoordSystem out = Evaluate(spline, c.t);
        ExpectPlacementNear(out, Placement(r, c.x, 0, 0), kTol);
    }
}

// Forty keys at unit knots, alternating between x 0 and 1: every middle
// span is the four-key case above or its mirror, so a span picked wrongly
// among the many shows at once. A knot shared by two spans gives its key.
TEST(KtCatmullRomSpline, ManyKeysFindTheirSpan) {
    float r[9];
    AxisRotation(r, 0.6f, 0, 0.8f, 1.1f);
    const int n = 40;
    std::vector<KtCoordSystem> values;
    std::vector<float> knotValues;
    for (int i = 0; i < n; ++i) {
        values.push_back(Placement(r, static_cast<float>(i % 2), 0, 0));
        knotValues.push_back(static_cast<float>(i));
    }
    const KtArray<KtCoordSystem> keys = Keys(values);
    const KtCatmullRomSpline<KtCoordSystem> spline(Knots(knotValues), keys);
    for (int i = 2; i <= n - 4; ++i) {
        SCOPED_TRACE(i);
        const bool fromOne = i % 2 == 1;
        ExpectPlacementNear(Evaluate(spline, static_cast<float>(i)),
                            Placement(r, fromOne ? 1.0f : 0.0f, 0, 0), kTol);
        ExpectPlacementNear(Evaluate(spline, static_cast<float>(i) + 0.25f),
                            Placement(r, fromOne ? 0.84375f : 0.15625f, 0, 0), kTol);
        ExpectPlacementNear(Evaluate(spline, static_cast<float>(i) + 0.5f), Placement(r, 0.5f, 0, 0), kTol);
    }
}

// A spline of seven keys with uneven knots and turns of up to a radian from
// one key to the next.
struct SevenKeys {
    SevenKeys() {
        std::mt19937 random(31337);
        std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
        float r[9];
        RandomRotation(r, random, 3.0f);
        std::vector<KtCoordSystem> values;
        for (int i = 0; i < 7; ++i) {
            float step[9];
            RandomRotation(step, random, 1.0f);
            float next[9];
            KtMat3Mult(next, step, r);
            KtMat3Copy(r, next);
            values.push_back(Placement(r, coordinate(random), coordinate(random), coordinate(random)));
        }
        keys = Keys(values);
    }
    KtArray<KtCoordSystem> keys;
    const std::vector<float> knotValues = {-2.0f, -0.5f, 0.0f, 1.5f, 4.0f, 4.5f, 7.0f};
};

TEST(KtCatmullRomSpline, PassesThroughEveryKey) {
    const SevenKeys seven;
    const KtCatmullRomSpline<KtCoordSystem> spline(Knots(seven.knotValues), seven.keys);
    for (size_t i = 0; i < seven.knotValues.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectPlacementNear(Evaluate(spline, seven.knotValues[i]), seven.keys[static_cast<int>(i)], kTol);
    }
}

TEST(KtCatmullRomSpline, StaysARotationAndMovesWithoutJumps) {
    const SevenKeys seven;
    const KtCatmullRomSpline<KtCoordSystem> spline(Knots(seven.knotValues), seven.keys);
    // 0.01 apart the translation moves by at most some 0.1 and the rotation
    // by a few hundredths of a radian on curves of this size; a wrong span or
    // weight shows as a jump far above that.
    KtCoordSystem previous = Evaluate(spline, -3.0f);
    for (int i = 1; i <= 1100; ++i) {
        const float t = -3.0f + 0.01f * static_cast<float>(i);
        SCOPED_TRACE(t);
        const KtCoordSystem out = Evaluate(spline, t);
        float r[9], rp[9];
        KtMat4GetRotation(out, r);
        KtMat4GetRotation(previous, rp);
        ExpectRotation(r, 1e-5);
        for (int k = 12; k < 15; ++k) EXPECT_LT(std::fabs(out.matrix[k] - previous.matrix[k]), 0.5f);
        EXPECT_LT(AngleBetween(rp, r), 0.1);
        EXPECT_EQ(out.matrix[3], 0.0f);
        EXPECT_EQ(out.matrix[7], 0.0f);
        EXPECT_EQ(out.matrix[11], 0.0f);
        EXPECT_EQ(out.matrix[15], 1.0f);
        previous = out;
    }
}

// At a knot shared by two spans the later span's value stands, to the bit:
// the two spans reach the knot's key by different roundings, so a
// tolerance cannot tell them apart. Each span's value is taken from a
// spline of its four keys alone, whose second knot starts its only blended
// span (the third knot ends it). The third knot of the whole spline still
// belongs to the first span, and the third from last to the last span.
TEST(KtCatmullRomSpline, ASharedKnotTakesTheLaterSpanBitForBit) {
    std::mt19937 random(4242);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    const std::vector<float> knotValues = {-3.0f, -1.25f, 0.0f, 0.75f, 2.0f,  3.5f,
                                           4.25f, 6.0f,   7.5f, 8.0f,  9.75f, 12.0f};
    const int n = static_cast<int>(knotValues.size());
    float r[9];
    RandomRotation(r, random, 3.0f);
    std::vector<KtCoordSystem> values;
    for (int i = 0; i < n; ++i) {
        float step[9], next[9];
        RandomRotation(step, random, 1.0f);
        KtMat3Mult(next, step, r);
        KtMat3Copy(r, next);
        values.push_back(Placement(r, coordinate(random), coordinate(random), coordinate(random)));
    }
    const KtArray<KtCoordSystem> keys = Keys(values);
    const KtCatmullRomSpline<KtCoordSystem> spline(Knots(knotValues), keys);

    // The value at `knot` of the span whose keys start at `first`.
    auto spanValue = [&](int first, int knot) {
        const KtArray<KtCoordSystem> four = Keys({values.begin() + first, values.begin() + first + 4});
        const KtCatmullRomSpline<KtCoordSystem> span(
            Knots({knotValues.begin() + first, knotValues.begin() + first + 4}), four);
        return Evaluate(span, knotValues[knot]);
    };
    struct Case {
        const char* name;
        int knot;
        int firstKey;  // of the span that stands
    };
    const Case cases[] = {
        {"third knot, end of the first span", 2, 0},
        {"fourth knot", 3, 2},
        {"fifth knot", 4, 3},
        {"middle knot", 6, 5},
        {"last knot shared by two middle spans", 8, 7},
        {"third from last, start of the last span", 9, 8},
    };
    bool spansDiffer = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KtCoordSystem out = Evaluate(spline, knotValues[c.knot]);
        ExpectPlacementNear(out, spanValue(c.firstKey, c.knot), 0.0f);
        // The parabolas are summed in powers of t, which at knots near 10
        // keeps some five significant digits of translations near 10.
        ExpectPlacementNear(out, keys[c.knot], 1e-3f);
        const KtCoordSystem other = spanValue(c.firstKey == c.knot - 2 ? c.knot - 1 : c.knot - 2, c.knot);
        for (int k = 0; k < 16; ++k) spansDiffer = spansDiffer || other.matrix[k] != out.matrix[k];
    }
    // Otherwise the fixture could not tell a wrong span from the right one.
    EXPECT_TRUE(spansDiffer);
}

TEST(KtCatmullRomSpline, KnotsAreCopiedAndKeysBorrowed) {
    float r[9];
    AxisRotation(r, 0, 0, 1, 0.0f);
    KtArray<float> knots = Knots({0, 1, 2, 3, 4});
    KtArray<KtCoordSystem> keys = Keys({Placement(r, 0, 0, 0), Placement(r, 1, 0, 0), Placement(r, 2, 0, 0),
                                        Placement(r, 3, 0, 0), Placement(r, 4, 0, 0)});
    const KtCatmullRomSpline<KtCoordSystem> spline(knots, keys);
    EXPECT_EQ(spline.keys, &keys);
    ASSERT_EQ(spline.knots.count(), 5);
    knots[2] = 100.0f;
    EXPECT_EQ(spline.knots[2], 2.0f);
    // Keys on a line at unit spacing give the line itself.
    EXPECT_NEAR(Evaluate(spline, 2.5f).matrix[12], 2.5f, kTol);
}

TEST(KtCatmullRomSpline, NaNParameterLeavesTheOutput) {
    float r[9];
    AxisRotation(r, 0, 0, 1, 0.0f);
    const KtArray<KtCoordSystem> keys =
        Keys({Placement(r, 0, 0, 0), Placement(r, 1, 0, 0), Placement(r, 2, 0, 0), Placement(r, 3, 0, 0),
              Placement(r, 4, 0, 0)});
    const KtCatmullRomSpline<KtCoordSystem> spline(Knots({0, 1, 2, 3, 4}), keys);
    KtCoordSystem out = Placement(r, 7, 8, 9);
    spline.evaluate(out, std::numeric_limits<float>::quiet_NaN());
    ExpectPlacementNear(out, Placement(r, 7, 8, 9), 0.0f);
}

// Shifts every intermediate value by one along x.
class ShiftingSpline : public KtCatmullRomSpline<KtCoordSystem> {
public:
    using KtCatmullRomSpline<KtCoordSystem>::KtCatmullRomSpline;
    void adjustIntermediate(KtCoordSystem& value, float) const override { value.matrix[12] += 1.0f; }
};

TEST(KtCatmullRomSpline, HookSeesTheIntermediatesOfBlendedSpansOnly) {
    float r[9];
    AxisRotation(r, 0, 0, 1, 0.0f);
    const KtArray<KtCoordSystem> keys =
        Keys({Placement(r, 0, 0, 0), Placement(r, 1, 0, 0), Placement(r, 0, 0, 0), Placement(r, 1, 0, 0),
              Placement(r, 0, 0, 0)});
    const KtArray<float> knots = Knots({0, 1, 2, 3, 4});
    const KtCatmullRomSpline<KtCoordSystem> plain(knots, keys);
    const ShiftingSpline shifted(knots, keys);
    struct Case {
        float t;
        float shift;
    };
    // Both blended values move by one, so their blend does; the end
    // parabolas are not blended.
    const Case cases[] = {{0.5f, 0.0f}, {1.5f, 1.0f}, {2.0f, 1.0f}, {2.5f, 1.0f}, {3.5f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(Evaluate(shifted, c.t).matrix[12] - Evaluate(plain, c.t).matrix[12], c.shift, kTol);
    }
}

}  // namespace
