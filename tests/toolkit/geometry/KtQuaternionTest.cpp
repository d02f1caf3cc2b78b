// Quaternion arithmetic and spherical interpolation.
#include "toolkit/geometry/KtQuaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/support/KtGeometryTestHelpers.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtRotation.h"

using kttest::ExpectNear;
using kttest::RandomUnitQuaternion;

TEST(Quaternion, HamiltonProductOfTheUnits) {
    // i·j = k, j·i = -k, i·i = -1.
    const float i[4] = {0, 1, 0, 0}, j[4] = {0, 0, 1, 0};
    // Components are ordered w, x, y, z. The tolerance can be 0 because products and sums of 0 and
    // ±1 are exact in float.
    float out[4];
    KtQuaternionMult(out, i, j);
    const float k[4] = {0, 0, 0, 1};
    ExpectNear(k, out, 4, 0.0f, "i·j");
    KtQuaternionMult(out, j, i);
    const float minusK[4] = {0, 0, 0, -1};
    ExpectNear(minusK, out, 4, 0.0f, "j·i");
    KtQuaternionMult(out, i, i);
    const float minusOne[4] = {-1, 0, 0, 0};
    ExpectNear(minusOne, out, 4, 0.0f, "i·i");

    // The output may be an input.
    const float a[4] = {1, 2, 3, 4}, b[4] = {-2, 0.5f, 1, -1};
    // The product is first computed into separate storage, then repeated with the output
    // overlapping each operand in turn. Those comparisons use tolerance 0, since overlap must not
    // change even the rounding; storing w before x, y and z are computed would fail here.
    float expected[4], same[4];
    KtQuaternionMult(expected, a, b);
    // (1, 2, 3, 4)·(-2, 0.5, 1, -1): w = -2 - (1 + 3 - 4) = -2;
    // v = 1·(0.5, 1, -1) + -2·(2, 3, 4) + (2, 3, 4) × (0.5, 1, -1)
    //   = (0.5 - 4 - 7, 1 - 6 + 4, -1 - 8 + 0.5) = (-10.5, -1, -8.5)
    const float listed[4] = {-2, -10.5f, -1, -8.5f};
    ExpectNear(listed, expected, 4, 1e-6f, "listed product");
    KtVec4Copy(same, a);
    KtQuaternionMult(same, same, b);
    ExpectNear(expected, same, 4, 0.0f, "out = a");
    KtVec4Copy(same, b);
    KtQuaternionMult(same, a, same);
    ExpectNear(expected, same, 4, 0.0f, "out = b");
}

TEST(Quaternion, ProductComposesRotations) {
    // Rotating by a·b rotates by b first, then by a; with row vectors its
    // matrix is M(b)·M(a).
    std::mt19937 rng(2718);
    // The fixed seed makes every run see the same 500 pairs, so a failure can be reproduced.
    for (int trial = 0; trial < 500; ++trial) {
        float a[4], b[4], ab[4];
        RandomUnitQuaternion(rng, a);
        RandomUnitQuaternion(rng, b);
        KtQuaternionMult(ab, a, b);
        float ma[9], mb[9], mab[9], expected[9];
        KtQuaternionToMat3(ma, a);
        KtQuaternionToMat3(mb, b);
        KtQuaternionToMat3(mab, ab);
        KtMat3Mult(expected, mb, ma);
        ExpectNear(expected, mab, 9, 1e-5f, "M(a·b)");

        // This vector is about 2.35 long and passes through two rotations in turn, so its rounding
        // error is larger than that of the matrix entries and the tolerance is looser.
        const float v[3] = {0.3f, -1.2f, 2.0f};
        float once[3], twice[3], step[3];
        KtQuaternionRotateVector(once, v, ab);
        KtQuaternionRotateVector(step, v, b);
        KtQuaternionRotateVector(twice, step, a);
        ExpectNear(twice, once, 3, 1e-4f, "rotate by a·b");

        // q·q* is 1 and the conjugate undoes the rotation.
        float conj[4], unit[4], back[3];
        // The conjugate is the inverse only for unit quaternions; for others q·q* is the squared
        // length, so this relies on the random inputs being normalised.
        KtQuaternionConjugate(conj, a);
        KtQuaternionMult(unit, a, conj);
        const float one[4] = {1, 0, 0, 0};
        ExpectNear(one, unit, 4, 1e-5f, "q·q*");
        KtQuaternionRotateVector(step, v, a);
        KtQuaternionRotateVector(back, step, conj);
        ExpectNear(v, back, 3, 1e-4f, "undone");
    }
}

TEST(Quaternion, ComponentOperations) {
    // These values and their results are exact in binary floating point, which permits exact
    // comparison. The dot product with b is 0.5 - 1 + 1.5 - 2 = -1, and a with itself gives 1 + 4
    // + 9 + 16 = 30.
    const float a[4] = {1, -2, 3, -4}, b[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    float out[4];
    KtQuaternionAdd(out, a, b);
    const float sum[4] = {1.5f, -1.5f, 3.5f, -3.5f};
    ExpectNear(sum, out, 4, 0.0f, "add");
    KtQuaternionScale(out, a, -2.0f);
    const float scaled[4] = {-2, 4, -6, 8};
    ExpectNear(scaled, out, 4, 0.0f, "scale");
    KtQuaternionNegate(out, a);
    const float negated[4] = {-1, 2, -3, 4};
    ExpectNear(negated, out, 4, 0.0f, "negate");
    KtQuaternionConjugate(out, a);
    const float conj[4] = {1, 2, -3, 4};
    ExpectNear(conj, out, 4, 0.0f, "conjugate");
    EXPECT_EQ(KtQuaternionDot(a, b), -1.0f);
    EXPECT_EQ(KtQuaternionDot(a, a), 30.0f);
}

TEST(Quaternion, SlerpEndsAndMiddle) {
    // Rotations about Z by 0.2 and 1.0.
    const float a[4] = {std::cos(0.1f), 0, 0, std::sin(0.1f)};
    // Quaternions hold half the rotation angle, so the rotation by 1.0 uses 0.5 here.
    const float b[4] = {std::cos(0.5f), 0, 0, std::sin(0.5f)};
    float out[4];
    // The call also returns its output pointer.
    EXPECT_EQ(KtQuaternionSlerp(out, a, b, 0.0f), out);
    ExpectNear(a, out, 4, 1e-6f, "t = 0");
    KtQuaternionSlerp(out, a, b, 1.0f);
    ExpectNear(b, out, 4, 1e-6f, "t = 1");
    KtQuaternionSlerp(out, a, b, 0.5f);
    // Halfway between rotations by 0.2 and 1.0 is 0.6, stored as the half angle 0.3.
    const float middle[4] = {std::cos(0.3f), 0, 0, std::sin(0.3f)};
    ExpectNear(middle, out, 4, 1e-6f, "t = 0.5");
    // Equal inputs have no angle between them, where the usual slerp weights would divide by sin
    // 0; the result must still be a.
    KtQuaternionSlerp(out, a, a, 0.7f);
    ExpectNear(a, out, 4, 1e-6f, "a = b");

    // Opposite hemispheres go the long way round: the sign is not examined.
    const float minusB[4] = {-b[0], -b[1], -b[2], -b[3]};
    // The dot product of a and -b is -cos 0.4, about -0.92, so the arc spans about 2.74 instead of
    // 0.4. Its midpoint is perpendicular to the short arc's midpoint, giving a dot product near 0.
    // A slerp that flipped the sign would give ±1, and the absolute value catches both.
    KtQuaternionSlerp(out, a, minusB, 0.5f);
    const float dot = KtQuaternionDot(out, middle);
    EXPECT_LT(std::fabs(dot), 0.99f);
    EXPECT_NEAR(KtQuaternionDot(out, out), 1.0f, 1e-5f);

    // A dot product beyond 1 (not unit inputs) gives a.
    const float big[4] = {2, 0, 0, 0};
    // The dot product is 4, outside the domain of the arc cosine, so the exact match with the
    // input also rules out NaN.
    KtQuaternionSlerp(out, big, big, 0.5f);
    ExpectNear(big, out, 4, 0.0f, "dot beyond 1");
}
