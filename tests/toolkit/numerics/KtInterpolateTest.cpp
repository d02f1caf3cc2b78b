/*
 * Checks interpolation through two or three keys, first for plain numbers, then for rotation
 * matrices, then for whole placements that combine a rotation with a translation. Turns about one
 * fixed axis reduce to arithmetic on angles, which gives exact expectations; random rotations are
 * held to geometric properties instead, such as angles along the arc and passing through the keys.
 * Parameters outside the keys are covered too, since the interpolation continues there rather than
 * stopping at the ends.
 */
#include "toolkit/numerics/KtInterpolate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/support/KtGeometryTestHelpers.h"
#include "toolkit/geometry/KtMatrix.h"

namespace {

using kttest::AngleBetween;
using kttest::AxisRotation;
using kttest::ExpectNear;
using kttest::ExpectPlacementNear;
using kttest::ExpectRotation;
using kttest::Placement;
using kttest::RandomRotation;

// Rotation matrices built and combined in float: elements carry errors of a
// few 1e-7; 1e-5 leaves room for the conversions to rotation vectors.
const float kTol = 1e-5f;

TEST(KtQuadraticThrough, ThePassingParabola) {
    struct Case {
        const char* name;
        float t0, y0, t1, y1, t2, y2, t, value;
    };
    // The uneven rows can be checked by hand: 2t² - 3t + 1 is 6 at -1, 0 at 0.5, 21 at 4 and 3 at
    // 2. The collinear row lies on 2t + 1, so its quadratic term has to vanish and t = 10 gives
    // 21.
    const Case cases[] = {
        {"y = t squared beyond the keys", 0, 0, 1, 1, 2, 4, 3, 9},
        {"y = t squared between the keys", 0, 0, 1, 1, 2, 4, 1.5f, 2.25f},
        {"first key", -1, 6, 0.5f, 0, 4, 21, -1, 6},
        {"middle key", -1, 6, 0.5f, 0, 4, 21, 0.5f, 0},
        {"last key", -1, 6, 0.5f, 0, 4, 21, 4, 21},
        // 2t² - 3t + 1 at uneven keys.
        {"uneven keys", -1, 6, 0.5f, 0, 4, 21, 2, 3},
        {"keys out of order", 4, 21, -1, 6, 0.5f, 0, 2, 3},
        {"collinear keys give the line", 0, 1, 2, 5, 3, 7, 10, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(KtQuadraticThrough(c.t0, c.y0, c.t1, c.y1, c.t2, c.y2, c.t), c.value, 1e-4f);
    }
}

TEST(KtInterpolateRotation, SameAxisMovesTheAngle) {
    // 1 + 4 + 9 = 14, so this factor gives the skew axis (1, 2, -3) unit length.
    const float s = 1.0f / std::sqrt(14.0f);
    struct Case {
        const char* name;
        float ax, ay, az;
    };
    const Case cases[] = {{"z axis", 0, 0, 1}, {"x axis", 1, 0, 0}, {"skew axis", s, 2 * s, -3 * s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float a[9], b[9], expected[9], out[9];
        AxisRotation(a, c.ax, c.ay, c.az, 0.2f);
        AxisRotation(b, c.ax, c.ay, c.az, 0.6f);
        AxisRotation(expected, c.ax, c.ay, c.az, 0.4f);
        // The angle is 0.2 + 0.5 · 0.4 = 0.4. The call also has to return the output pointer it
        // was given.
        EXPECT_EQ(KtInterpolateRotation(out, a, b, 0.5f), out);
        ExpectNear(expected, out, 9, kTol, "rotation");
        // Beyond the keys the angle goes on growing.
        AxisRotation(expected, c.ax, c.ay, c.az, 1.0f);
        KtInterpolateRotation(out, a, b, 2.0f);
        ExpectNear(expected, out, 9, kTol, "rotation");
    }
}

TEST(KtInterpolateRotation, StaysOnTheShortestArcBetweenRandomRotations) {
    // The fixed seed repeats the same rounds on every run with a given standard library, so the
    // traced round number is enough to reproduce a failure.
    std::mt19937 random(7117);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        float a[9], b[9], out[9];
        RandomRotation(a, random, 3.1f);
        float step[9];
        // b differs from a by less than pi, so the arc between them is unique.
        RandomRotation(step, random, 3.0f);
        KtMat3Mult(b, step, a);
        const float t = fraction(random);
        KtInterpolateRotation(out, a, b, t);
        ExpectRotation(out, 1e-5);
        const double whole = AngleBetween(a, b);
        // Together the two angles pin the result to the arc: they add up to the whole angle, which
        // a rotation off the shortest path would exceed.
        EXPECT_NEAR(AngleBetween(a, out), t * whole, 1e-4);
        EXPECT_NEAR(AngleBetween(out, b), (1 - t) * whole, 1e-4);
    }
}

TEST(KtInterpolateRotation, EndsAreTheKeys) {
    std::mt19937 random(99);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        float a[9], b[9], out[9];
        RandomRotation(a, random, 3.0f);
        // Drawn independently of a, so the turn between the keys can come close to pi; the ends
        // must be met whichever way round the interpolation goes.
        RandomRotation(b, random, 3.0f);
        KtInterpolateRotation(out, a, b, 0.0f);
        ExpectNear(a, out, 9, kTol, "rotation");
        KtInterpolateRotation(out, a, b, 1.0f);
        ExpectNear(b, out, 9, 1e-4f, "rotation");
    }
    // The output may be an input.
    float a[9], b[9], expected[9];
    AxisRotation(a, 0, 1, 0, 0.1f);
    AxisRotation(b, 0, 1, 0, 0.5f);
    AxisRotation(expected, 0, 1, 0, 0.2f);
    // Writing elements of the output before the last read of a would corrupt the result here. The
    // expected angle is 0.1 + 0.25 · 0.4 = 0.2.
    KtInterpolateRotation(a, a, b, 0.25f);
    ExpectNear(expected, a, 9, kTol, "rotation");
}

TEST(KtInterpolateRotationQuadratic, SameAxisFollowsTheParabolaOfTheAngles) {
    float r0[9], r1[9], r2[9], out[9], expected[9];
    AxisRotation(r0, 0, 0, 1, 0.1f);
    AxisRotation(r1, 0, 0, 1, 0.5f);
    AxisRotation(r2, 0, 0, 1, 1.3f);
    for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f, 3.0f, 3.5f}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(KtInterpolateRotationQuadratic(out, r0, r1, r2, 0.0f, 1.0f, 3.0f, t), out);
        // With one shared axis the rotation must match the scalar parabola through the three
        // angles. They rise by 0.4 per unit of t, so t = -1 expects -0.3 and t = 3.5 expects 1.5.
        AxisRotation(expected, 0, 0, 1, KtQuadraticThrough(0.0f, 0.1f, 1.0f, 0.5f, 3.0f, 1.3f, t));
        ExpectNear(expected, out, 9, kTol, "rotation");
    }
}

TEST(KtInterpolateRotationQuadratic, PassesTheKeysAndStaysARotation) {
    std::mt19937 random(4242);
    // Reaches half the key range beyond each end, so the rotation check covers extrapolation as
    // well.
    std::uniform_real_distribution<float> fraction(-0.5f, 1.5f);
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        float r0[9], r1[9], r2[9], step[9], out[9];
        RandomRotation(r1, random, 3.1f);
        // Both outer keys are built from the middle one by turns of at most 1.5, which keeps every
        // pair of keys less than pi apart and the relative turns unambiguous.
        RandomRotation(step, random, 1.5f);
        KtMat3Mult(r0, step, r1);
        RandomRotation(step, random, 1.5f);
        KtMat3Mult(r2, step, r1);
        const float t0 = 0.0f, t1 = 0.4f, t2 = 1.0f;
        KtInterpolateRotationQuadratic(out, r0, r1, r2, t0, t1, t2, t0);
        ExpectNear(r0, out, 9, 1e-4f, "rotation");
        KtInterpolateRotationQuadratic(out, r0, r1, r2, t0, t1, t2, t1);
        ExpectNear(r1, out, 9, kTol, "rotation");
        KtInterpolateRotationQuadratic(out, r0, r1, r2, t0, t1, t2, t2);
        ExpectNear(r2, out, 9, 1e-4f, "rotation");
        KtInterpolateRotationQuadratic(out, r0, r1, r2, t0, t1, t2, fraction(random));
        ExpectRotation(out, 1e-5);
    }
}

TEST(KtInterpolate, TwoPlacements) {
    float r[9];
    AxisRotation(r, 1, 0, 0, 0.7f);
    const KtCoordSystem a = Placement(r, 0, 0, 0);
    const KtCoordSystem b = Placement(r, 2, 4, 6);
    // Equal rotations at both keys isolate the translation, and the rotation has to come out
    // unchanged.
    ExpectPlacementNear(KtInterpolate(a, b, 0.5f), Placement(r, 1, 2, 3), kTol);
    ExpectPlacementNear(KtInterpolate(a, b, 0.0f), a, kTol);
    ExpectPlacementNear(KtInterpolate(a, b, 1.0f), b, kTol);
    ExpectPlacementNear(KtInterpolate(a, b, -0.5f), Placement(r, -1, -2, -3), kTol);

    // Rotation and translation move together; the projective column of the
    // keys is not carried over.
    float ra[9], rb[9], rm[9];
    AxisRotation(ra, 0, 1, 0, -0.4f);
    AxisRotation(rb, 0, 1, 0, 0.8f);
    AxisRotation(rm, 0, 1, 0, 0.2f);
    KtCoordSystem c = Placement(ra, 1, 1, 1);
    KtCoordSystem d = Placement(rb, 3, -1, 5);
    // Values that a plain placement does not have, set so that copying or blending them would
    // show. The rest is the midpoint: angle -0.4 + 0.5 · 1.2 = 0.2, translation (2, 0, 3).
    c.matrix[3] = 0.5f;
    d.matrix[15] = 2.0f;
    ExpectPlacementNear(KtInterpolate(c, d, 0.5f), Placement(rm, 2, 0, 3), kTol);
}

TEST(KtInterpolate, ThreePlacements) {
    float r0[9], r1[9], r2[9], expected[9];
    AxisRotation(r0, 0, 1, 0, 0.0f);
    AxisRotation(r1, 0, 1, 0, 0.3f);
    AxisRotation(r2, 0, 1, 0, 1.2f);
    const KtCoordSystem c0 = Placement(r0, 0, 0, 5);
    const KtCoordSystem c1 = Placement(r1, 1, 2, 5);
    const KtCoordSystem c2 = Placement(r2, 2, 8, 5);
    struct Case {
        float t;
        float x, y;
    };
    // x = t, y = 2t² at the knots 0, 1, 2; the rotation angle is 0.3t².
    const Case cases[] = {{0, 0, 0}, {1, 1, 2}, {2, 2, 8}, {0.5f, 0.5f, 0.5f}, {3, 3, 18}, {-1, -1, 2}};
    // The angle at t = 3 is 2.7, still below pi. At t = -1 both y and the angle equal those at t =
    // 1, and only x changes sign. The constant z of 5 must survive the quadratic unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        AxisRotation(expected, 0, 1, 0, 0.3f * c.t * c.t);
        const KtCoordSystem want = Placement(expected, c.x, c.y, 5);
        ExpectPlacementNear(KtInterpolate(c0, c1, c2, 0.0f, 1.0f, 2.0f, c.t), want, 1e-4f);
        // The form that writes to an argument must agree with the one that returns a value.
        // Starting from c0 gives every element of the output a defined value before the call.
        KtCoordSystem out = c0;
        KtInterpolateQuadratic(out, c0, c1, c2, 0.0f, 1.0f, 2.0f, c.t);
        ExpectPlacementNear(out, want, 1e-4f);
    }
}

}  // namespace
