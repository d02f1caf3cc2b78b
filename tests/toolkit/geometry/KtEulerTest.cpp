// Euler angles: the composition of an order, matrix to angles and back, the
// gimbal cases, the repeated-axis orders and the continuity methods.
#include "toolkit/geometry/KtEuler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "tests/support/KtGeometryTestHelpers.h"
#include "toolkit/geometry/KtMatrix.h"

namespace {

using kttest::AxisMatrix;
using kttest::ExpectNear;

// A matrix rebuilt from angles goes through about a dozen float roundings
// of values of order 1 (~6e-8 each); atan2 near the gimbal threshold loses a
// little more. 2e-5 is well above that and well below any wrong sign, axis
// or branch (an error of order 0.1 at least).
const float kRoundTripTol = 2e-5f;

struct Order {
    const char* name;
    int codes[3];
};

const Order kDistinctOrders[] = {
    {"XYZ", {1, 2, 3}}, {"XZY", {1, 3, 2}}, {"YXZ", {2, 1, 3}},
    {"YZX", {2, 3, 1}}, {"ZXY", {3, 1, 2}}, {"ZYX", {3, 2, 1}},
};

const Order kRepeatedOrders[] = {
    {"XYX", {1, 2, 1}}, {"XZX", {1, 3, 1}}, {"YXY", {2, 1, 2}},
    {"YZY", {2, 3, 2}}, {"ZXZ", {3, 1, 3}}, {"ZYZ", {3, 2, 3}},
};

// An entry within `eps` of 0 or ±1 becomes exactly that, so that the gimbal
// elements of a matrix built at a middle angle of ±pi/2 are exact.
void Snap(float* m) {
    for (int i = 0; i < 9; ++i) {
        if (std::fabs(m[i]) < 1e-6f) m[i] = 0.0f;
        if (std::fabs(m[i] - 1.0f) < 1e-6f) m[i] = 1.0f;
        if (std::fabs(m[i] + 1.0f) < 1e-6f) m[i] = -1.0f;
    }
}

}  // namespace

TEST(Euler, CompositionIsThirdTimesMiddleTimesFirst) {
    // The rotation of an order is R(order[2])·R(order[1])·R(order[0]) with
    // the angle of each axis taken by axis index.
    const float angles[3] = {0.3f, -0.7f, 1.1f};
    for (const Order& o : kDistinctOrders) {
        SCOPED_TRACE(o.name);
        float r0[9], r1[9], r2[9], expected[9];
        AxisMatrix(r0, o.codes[0], angles[o.codes[0] - 1]);
        AxisMatrix(r1, o.codes[1], angles[o.codes[1] - 1]);
        AxisMatrix(r2, o.codes[2], angles[o.codes[2] - 1]);
        KtMat3Mult(expected, r2, r1);
        KtMat3Mult(expected, expected, r0);
        float m[9];
        EXPECT_EQ(KtEulerToMat3(m, angles, o.codes), m);
        ExpectNear(expected, m, 9, 1e-6f, "composition");
    }
    // With row vectors the last axis of the order acts first on a point: for
    // X, Y, Z at 90 degrees about X and Z, Z turns x to y, then X turns y to z.
    const float quarter[3] = {1.5707964f, 0, 1.5707964f};
    const int xyz[3] = {1, 2, 3};
    float m[9];
    KtEulerToMat3(m, quarter, xyz);
    const float p[3] = {1, 0, 0};
    float q[3];
    KtVec3MultMat3(q, p, m);
    const float expected[3] = {0, 0, 1};
    ExpectNear(expected, q, 3, 1e-6f, "Z acts first");
}

TEST(Euler, ArrayAndPointFormsMatchThePointerForm) {
    const float angles[3] = {0.25f, 0.5f, -1.25f};
    KtArray<float> a;
    a.setSize(3);
    KtArray<int> order;
    order.setSize(3);
    for (int i = 0; i < 3; ++i) a[i] = angles[i];
    order[0] = 3;
    order[1] = 1;
    order[2] = 2;
    const int codes[3] = {3, 1, 2};
    float expected[9], fromArrays[9], fromPoint[9];
    KtEulerToMat3(expected, angles, codes);
    KtEulerToMat3(fromArrays, a, order);
    KtEulerToMat3(fromPoint, KtPoint(angles[0], angles[1], angles[2]), order);
    EXPECT_EQ(KtMat3Equal(expected, fromArrays), 1);
    EXPECT_EQ(KtMat3Equal(expected, fromPoint), 1);
}

TEST(Euler, MatrixToAnglesToMatrixForEveryOrderOfThreeAxes) {
    std::mt19937 rng(424242);
    std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f);
    std::uniform_real_distribution<float> middle(-1.5707f, 1.5707f);
    for (const Order& o : kDistinctOrders) {
        SCOPED_TRACE(o.name);
        for (int trial = 0; trial < 2000; ++trial) {
            // Random rotations built independently of the order under test.
            float a[9], b[9], c[9], m[9];
            AxisMatrix(a, 1, angle(rng));
            AxisMatrix(b, 2, angle(rng));
            AxisMatrix(c, 3, angle(rng));
            KtMat3Mult(m, a, b);
            KtMat3Mult(m, m, c);
            float angles[3] = {0, 0, 0};
            KtMat3ToEuler(angles, o.codes, m);
            // The middle angle lies in [-pi/2, pi/2].
            EXPECT_LE(std::fabs(angles[o.codes[1] - 1]), 1.5707964f);
            float back[9];
            KtEulerToMat3(back, angles, o.codes);
            ExpectNear(m, back, 9, kRoundTripTol, "round trip");
            if (::testing::Test::HasFailure()) return;

            // And angles chosen in the principal ranges come back as given.
            float given[3];
            given[o.codes[0] - 1] = angle(rng);
            given[o.codes[1] - 1] = middle(rng);
            given[o.codes[2] - 1] = angle(rng);
            float built[9], again[3] = {0, 0, 0};
            KtEulerToMat3(built, given, o.codes);
            KtMat3ToEuler(again, o.codes, built);
            for (int k = 0; k < 3; ++k) {
                float d = std::fabs(again[k] - given[k]);
                d = std::fmin(d, std::fabs(d - 6.2831855f));
                EXPECT_LT(d, 2e-3f) << "angle " << k;
            }
        }
    }
}

TEST(Euler, GimbalLockSplitsTheCombinedAngleInHalves) {
    // Built with the middle angle at +pi/2 and -pi/2, then snapped so the two
    // elements forming s are exactly 0.
    for (const Order& o : kDistinctOrders) {
        for (float sign : {1.0f, -1.0f}) {
            SCOPED_TRACE(::testing::Message() << o.name << " middle " << sign << "·pi/2");
            float given[3];
            given[o.codes[0] - 1] = 0.4f;
            given[o.codes[1] - 1] = sign * 1.5707964f;
            given[o.codes[2] - 1] = 0.2f;
            float m[9];
            KtEulerToMat3(m, given, o.codes);
            Snap(m);
            float angles[3] = {0, 0, 0};
            KtMat3GetEuler(m, angles, o.codes);
            // Halves of the sum (first = third) or of the difference
            // (first = -third), by the side the middle angle lies on.
            const float first = angles[o.codes[0] - 1];
            const float third = angles[o.codes[2] - 1];
            EXPECT_EQ(std::fabs(first), std::fabs(third));
            EXPECT_NE(first, 0.0f);
            EXPECT_FLOAT_EQ(angles[o.codes[1] - 1], sign * 1.5707964f);
            float back[9];
            KtEulerToMat3(back, angles, o.codes);
            ExpectNear(m, back, 9, kRoundTripTol, "gimbal round trip");
        }
    }

    // The exact matrix for X, Y, Z at +pi/2: rows (0, sin t, -cos t),
    // (0, cos t, sin t), (1, 0, 0) with t = first + third = 0.6.
    const float s = std::sin(0.6f), c = std::cos(0.6f);
    const float up[9] = {0, s, -c, 0, c, s, 1, 0, 0};
    const int xyz[3] = {1, 2, 3};
    float angles[3];
    KtMat3ToEuler(angles, xyz, up);
    EXPECT_NEAR(angles[0], 0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(angles[1], 1.5707964f);
    EXPECT_NEAR(angles[2], 0.3f, 1e-6f);
    // At -pi/2 the rows are (0, sin d, cos d), (0, cos d, -sin d), (-1, 0, 0)
    // with d = third - first = 0.6: first = -0.3 and third = 0.3.
    const float down[9] = {0, s, c, 0, c, -s, -1, 0, 0};
    KtMat3ToEuler(angles, xyz, down);
    EXPECT_NEAR(angles[0], -0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(angles[1], -1.5707964f);
    EXPECT_NEAR(angles[2], 0.3f, 1e-6f);
}

TEST(Euler, RepeatedAxisOrdersStoreTheThirdAngleOverTheFirst) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    std::uniform_real_distribution<float> middle(0.1f, 3.0f);
    for (const Order& o : kRepeatedOrders) {
        SCOPED_TRACE(o.name);
        const int axis = o.codes[0] - 1;
        const int mid = o.codes[1] - 1;
        const int other = 3 - axis - mid;
        for (int trial = 0; trial < 200; ++trial) {
            // R(axis, c)·R(mid, b)·R(axis, a) built from axis matrices.
            const float a = angle(rng), b = middle(rng), c = angle(rng);
            float ra[9], rb[9], rc[9], m[9];
            AxisMatrix(ra, o.codes[0], a);
            AxisMatrix(rb, o.codes[1], b);
            AxisMatrix(rc, o.codes[0], c);
            KtMat3Mult(m, rc, rb);
            KtMat3Mult(m, m, ra);
            float angles[3] = {9, 9, 9};
            KtMat3ToEuler(angles, o.codes, m);
            // The axis entry holds the third angle and the entry of the
            // unnamed axis keeps its old value. An order against the cycle
            // X, Y, Z gives the equivalent triple (a - pi, -b, c - pi).
            const bool againstCycle = mid != o.codes[0] % 3;
            const float expectedMiddle = againstCycle ? -b : b;
            const float expectedThird = againstCycle ? c - 3.1415927f : c;
            EXPECT_NEAR(angles[mid], expectedMiddle, 1e-4f);
            float d = std::fabs(angles[axis] - expectedThird);
            d = std::fmin(d, std::fabs(d - 6.2831855f));
            EXPECT_LT(d, 1e-3f);
            EXPECT_EQ(angles[other], 9.0f);

            // With equal first and third angles nothing is lost, and the
            // stored angles rebuild the matrix.
            AxisMatrix(rc, o.codes[0], a);
            KtMat3Mult(m, rc, rb);
            KtMat3Mult(m, m, ra);
            KtMat3ToEuler(angles, o.codes, m);
            float back[9];
            KtEulerToMat3(back, angles, o.codes);
            ExpectNear(m, back, 9, kRoundTripTol, "equal first and third");
        }
        // At gimbal lock (middle 0) first and third are equal halves, so the
        // single stored angle rebuilds the matrix.
        float m[9];
        AxisMatrix(m, o.codes[0], 0.8f);
        float angles[3] = {0, 0, 0};
        KtMat3ToEuler(angles, o.codes, m);
        EXPECT_NEAR(angles[axis], 0.4f, 1e-6f);
        EXPECT_EQ(angles[mid], 0.0f);
        float back[9];
        KtEulerToMat3(back, angles, o.codes);
        ExpectNear(m, back, 9, kRoundTripTol, "repeated-axis gimbal");
    }
}

TEST(Euler, FourByFourFormReadsTheUpperLeft) {
    const float given[3] = {0.1f, 0.2f, 0.3f};
    const int zyx[3] = {3, 2, 1};
    float r[9];
    KtEulerToMat3(r, given, zyx);
    float m4[16];
    KtMat4Copy(m4, KtMat4Identity);
    KtMat4SetRotation(m4, r);
    m4[12] = 5;
    float angles[3];
    KtMat4GetEuler(m4, angles, zyx);
    ExpectNear(given, angles, 3, 1e-6f, "4x4 angles");
}

TEST(Euler, HalfClassAndWrap) {
    struct HalfCase {
        float angle;
        int expected;
    };
    const HalfCase halves[] = {
        {0.0f, 1},
        {1.5f, 1},
        {-1.5f, 1},
        {1.6f, -1},
        {-1.6f, -1},
        {3.0f, -1},
        {1.5707964f, 0},
        {-1.5707964f, 0},
        {6.2831855f + 0.5f, 1},
        {-6.2831855f + 3.0f, -1},
    };
    for (const HalfCase& c : halves) EXPECT_EQ(KtAngleHalfClass(c.angle), c.expected) << c.angle;

    struct WrapCase {
        float ref;
        float angle;
        float expected;
    };
    const WrapCase wraps[] = {
        {0.0f, 0.5f, 0.5f},
        {0.0f, 7.0f, 7.0f - 6.2831855f},
        {0.0f, -7.0f, -7.0f + 6.2831855f},
        {10.0f, 0.0f, 2 * 6.2831855f},
        {0.0f, 3.1415927f, 3.1415927f},  // the interval is closed
        {0.0f, 20.0f, 20.0f - 3 * 6.2831855f},
    };
    for (const WrapCase& c : wraps)
        EXPECT_NEAR(KtWrapAngleNear(c.ref, c.angle), c.expected, 1e-5f) << c.ref << " " << c.angle;
}

TEST(Euler, WrapEndsOnAnglesFarAwayOrNotFinite) {
    // Stepping one turn at a time never reaches an infinite angle and cannot
    // move a float whose spacing exceeds a turn: these must end.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isnan(KtWrapAngleNear(0.0f, inf)));
    EXPECT_TRUE(std::isnan(KtWrapAngleNear(0.0f, -inf)));
    EXPECT_TRUE(std::isnan(KtWrapAngleNear(inf, 1.0f)));
    EXPECT_TRUE(std::isnan(KtWrapAngleNear(0.0f, std::numeric_limits<float>::quiet_NaN())));
    for (float far : {1e9f, -1e9f, 3e38f, 12345.678f}) {
        SCOPED_TRACE(far);
        const float w = KtWrapAngleNear(0.5f, far);
        EXPECT_GE(w, 0.5f - 3.1415927f - 1e-3f);
        EXPECT_LE(w, 0.5f + 3.1415927f + 1e-3f);
    }
    // A reference far away: the answer lies as near to it as floats allow.
    const float w = KtWrapAngleNear(1e9f, 0.0f);
    EXPECT_NEAR(w, 1e9f, 64.0f);
}

TEST(Euler, NearestByDistance) {
    const float ref[3] = {0.1f, 0.2f, 0.3f};
    float out[3];
    KtEulerNearestByDistance(out, ref, ref);
    ExpectNear(ref, out, 3, 0.0f, "ref = cur");

    const float turned[3] = {0.1f + 6.2831855f, 0.2f, 0.3f - 6.2831855f};
    KtEulerNearestByDistance(out, ref, turned);
    ExpectNear(ref, out, 3, 1e-5f, "whole turns");

    // The flipped twin (cur0 + pi, pi - cur1, cur2 + pi) is nearer here.
    const float cur[3] = {0.1f - 3.1415927f, 3.1415927f - 0.2f, 0.3f - 3.1415927f};
    KtEulerNearestByDistance(out, ref, cur);
    ExpectNear(ref, out, 3, 1e-5f, "flipped twin");
}

TEST(Euler, NearestByBranch) {
    const float ref[3] = {0.1f, 0.2f, 0.3f};
    float out[3];
    KtEulerNearestByBranch(out, ref, ref);
    ExpectNear(ref, out, 3, 0.0f, "ref = cur");

    // Same side of ±pi/2: cur itself, moved by whole turns near ref.
    const float turned[3] = {0.1f + 2 * 6.2831855f, 0.2f - 6.2831855f, 0.3f};
    KtEulerNearestByBranch(out, ref, turned);
    ExpectNear(ref, out, 3, 1e-5f, "whole turns");

    // Middle angles on opposite sides: the flipped triple, shifted near ref.
    const float cur[3] = {1.0f, 2.0f, -0.5f};
    KtEulerNearestByBranch(out, ref, cur);
    const float flipped[3] = {1.0f + 3.1415927f - 6.2831855f, 3.1415927f - 2.0f, -0.5f + 3.1415927f};
    ExpectNear(flipped, out, 3, 1e-5f, "flipped");
}

TEST(Euler, NearestFollowsTheModeAndTheOrder) {
    ASSERT_EQ(KtGetEulerMode(), 1);
    // The mode is process-wide: put it back however the test ends.
    struct RestoreMode {
        ~RestoreMode() { KtSetEulerMode(1); }
    } restore;
    // Axis-indexed triples for the order Z, X, Y: positional (z, x, y).
    const int zxy[3] = {3, 1, 2};
    // The middle (X) angles lie on opposite sides of ±pi/2.
    const float ref[3] = {0.2f, 0.3f, 0.1f};
    const float cur[3] = {2.0f, -0.5f, 1.0f};
    float out[3] = {0, 0, 0};
    KtEulerNearest(out, ref, cur, zxy);
    const float byBranch[3] = {3.1415927f - 2.0f, -0.5f + 3.1415927f, 1.0f + 3.1415927f - 6.2831855f};
    ExpectNear(byBranch, out, 3, 1e-5f, "mode 1");

    KtSetEulerMode(0);
    float byDistance[3];
    const float refPos[3] = {ref[2], ref[0], ref[1]};
    const float curPos[3] = {cur[2], cur[0], cur[1]};
    float pos[3];
    KtEulerNearestByDistance(pos, refPos, curPos);
    byDistance[2] = pos[0];
    byDistance[0] = pos[1];
    byDistance[1] = pos[2];
    KtEulerNearest(out, ref, cur, zxy);
    ExpectNear(byDistance, out, 3, 0.0f, "mode 0");

    KtArray<float> aOut, aRef, aCur;
    KtArray<int> aOrder;
    aOut.setSize(3, 5.0f);
    aRef.setSize(3);
    aCur.setSize(3);
    aOrder.setSize(3);
    for (int i = 0; i < 3; ++i) {
        aRef[i] = ref[i];
        aCur[i] = cur[i];
        aOrder[i] = zxy[i];
    }
    KtEulerNearest(aOut, aRef, aCur, aOrder);
    ExpectNear(byDistance, aOut.data(), 3, 0.0f, "array form");
    KtEulerNearestPositional(aOut, aRef, aCur);
    KtEulerNearestByDistance(pos, ref, cur);
    ExpectNear(pos, aOut.data(), 3, 0.0f, "positional form");

    // A mode without a method leaves the output as it was.
    KtSetEulerMode(2);
    aOut.setSize(0);
    aOut.setSize(3, 5.0f);
    KtEulerNearestPositional(aOut, aRef, aCur);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(aOut[i], 5.0f);
    float untouched[3] = {5, 5, 5};
    KtEulerNearest(untouched, ref, cur, zxy);
    for (float v : untouched) EXPECT_EQ(v, 5.0f);
}

TEST(Euler, CodesOutsideOneToThreeTouchNothingOutOfRange) {
    // Such codes name no angle: no element outside the three angles is read
    // or written (the sanitizer build checks the memory side).
    const int bad[3] = {0, 2, 4};
    const float angles[3] = {0.5f, 0.25f, 0.75f};
    float m[9], ry[9];
    KtEulerToMat3(m, angles, bad);
    KtMat3Copy(ry, KtMat3Identity);
    KtMat3PreRotateY(ry, 0.25f);
    EXPECT_EQ(KtMat3Equal(m, ry), 1);

    float out[3] = {1, 2, 3};
    KtMat3ToEuler(out, bad, ry);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_EQ(out[2], 3.0f);
    KtEulerNearest(out, angles, angles, bad);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[2], 3.0f);
}
