// Rotation conversions: quaternions, rotation vectors, orthonormalisation and
// the rotation about one axis.
#include "toolkit/geometry/KtRotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/support/KtGeometryTestHelpers.h"
#include "toolkit/geometry/KtEuler.h"
#include "toolkit/geometry/KtMatrixInverse.h"
#include "toolkit/geometry/KtQuaternion.h"

namespace {

using kttest::AxisMatrix;
using kttest::ExpectNear;
using kttest::RandomUnitQuaternion;

// Conversions chain a few dozen float operations on values of order 1
// (rounding ~6e-8 each, a little more through sqrt and atan2 near their
// flat spots); 5e-5 is far above that and far below a wrong sign or axis.
const float kTol = 5e-5f;

void RandomRotation(std::mt19937& rng, float* m) {
    std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f);
    float a[9], b[9], c[9];
    AxisMatrix(a, 3, angle(rng));
    AxisMatrix(b, 1, angle(rng));
    AxisMatrix(c, 2, angle(rng));
    KtMat3Mult(m, a, b);
    KtMat3Mult(m, m, c);
}

// q and -q are the same rotation.
void ExpectSameQuaternion(const float* expected, const float* actual, float tol) {
    const float sign = KtQuaternionDot(expected, actual) < 0 ? -1.0f : 1.0f;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(expected[i], sign * actual[i], tol) << "component " << i;
}

}  // namespace

TEST(Rotation, QuaternionMatrixRotatesRowVectorsAsTheQuaternion) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    for (int trial = 0; trial < 500; ++trial) {
        float q[4];
        RandomUnitQuaternion(rng, q);
        float m[9];
        KtQuaternionToMat3(m, q);
        EXPECT_TRUE(KtMat3RowsOrthogonal(m));
        EXPECT_TRUE(KtMat3RowsUnitLength(m));
        EXPECT_NEAR(KtMat3Determinant(m), 1.0f, kTol);
        const float v[3] = {u(rng), u(rng), u(rng)};
        float byMatrix[3], byQuaternion[3];
        KtVec3MultMat3(byMatrix, v, m);
        KtQuaternionRotateVector(byQuaternion, v, q);
        ExpectNear(byMatrix, byQuaternion, 3, 1e-4f, "p·M = q p q*");
    }
    // The axis quaternions give the axis matrices.
    const float half = 0.35f;
    const float qx[4] = {std::cos(half), std::sin(half), 0, 0};
    const float qy[4] = {std::cos(half), 0, std::sin(half), 0};
    const float qz[4] = {std::cos(half), 0, 0, std::sin(half)};
    const float* qs[3] = {qx, qy, qz};
    for (int k = 0; k < 3; ++k) {
        float m[9], expected[9];
        KtQuaternionToMat3(m, qs[k]);
        AxisMatrix(expected, k + 1, 0.7f);
        ExpectNear(expected, m, 9, 1e-6f, "axis quaternion");
    }
    // A zero quaternion gives the identity.
    const float zero[4] = {0, 0, 0, 0};
    float m[9];
    KtQuaternionToMat3(m, zero);
    EXPECT_EQ(KtMat3Equal(m, KtMat3Identity), 1);
}

TEST(Rotation, MatrixQuaternionRoundTrips) {
    std::mt19937 rng(20250101);
    for (int trial = 0; trial < 2000; ++trial) {
        float m[9];
        RandomRotation(rng, m);
        float q[4];
        KtMat3ToQuaternion(m, q);
        EXPECT_NEAR(KtQuaternionDot(q, q), 1.0f, kTol);
        float back[9];
        KtQuaternionToMat3(back, q);
        ExpectNear(m, back, 9, kTol, "matrix -> quaternion -> matrix");

        float p[4];
        RandomUnitQuaternion(rng, p);
        float pm[9], p2[4];
        KtQuaternionToMat3(pm, p);
        KtMat3ToQuaternion(pm, p2);
        ExpectSameQuaternion(p, p2, kTol);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(Rotation, MatrixRotationVectorRoundTrips) {
    std::mt19937 rng(555);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::uniform_real_distribution<float> angle(0.0f, 3.1f);
    for (int trial = 0; trial < 2000; ++trial) {
        float m[9];
        RandomRotation(rng, m);
        float v[3];
        KtMat3ToRotationVector(m, v);
        EXPECT_LE(KtVec3Length(v), 3.1415927f + kTol);
        float back[9];
        KtRotationVectorToMat3(back, v);
        ExpectNear(m, back, 9, kTol, "matrix -> vector -> matrix");

        // Vectors shorter than pi come back as given (at pi, v and -v are the
        // same rotation).
        float axis[3] = {u(rng), u(rng), u(rng)};
        const float len = KtVec3Length(axis);
        if (len < 0.1f) continue;
        const float a = angle(rng);
        const float w[3] = {axis[0] / len * a, axis[1] / len * a, axis[2] / len * a};
        float wm[9], w2[3];
        KtRotationVectorToMat3(wm, w);
        EXPECT_TRUE(KtMat3RowsOrthogonal(wm));
        EXPECT_NEAR(KtMat3Determinant(wm), 1.0f, kTol);
        KtMat3ToRotationVector(wm, w2);
        ExpectNear(w, w2, 3, 2e-4f, "vector -> matrix -> vector");

        // Quaternion to vector, through the matrix, agrees with the angle.
        float q[4];
        KtMat3ToQuaternion(wm, q);
        const float n = std::sqrt(q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        EXPECT_NEAR(2.0f * std::atan2(n, std::fabs(q[0])), a, 2e-4f);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(Rotation, QuaternionRotationVectorRoundTrips) {
    // Quaternion -> matrix -> rotation vector -> matrix -> quaternion gives
    // the quaternion back (up to sign), and the vector is the quaternion's
    // axis times its angle.
    std::mt19937 rng(8080);
    for (int trial = 0; trial < 2000; ++trial) {
        float q[4];
        RandomUnitQuaternion(rng, q);
        if (std::fabs(q[0]) < 0.01f) continue;  // angles near pi: v and -v alike
        float m[9], v[3], m2[9], q2[4];
        KtQuaternionToMat3(m, q);
        KtMat3ToRotationVector(m, v);
        KtRotationVectorToMat3(m2, v);
        KtMat3ToQuaternion(m2, q2);
        ExpectSameQuaternion(q, q2, 2e-4f);

        const float sign = q[0] < 0 ? -1.0f : 1.0f;
        const float n = std::sqrt(q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        const float angle = 2.0f * std::atan2(n, std::fabs(q[0]));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(v[i], sign * q[1 + i] / n * angle, 2e-4f) << "component " << i;
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(Rotation, RotationVectorListedValues) {
    float v[3];
    KtMat3ToRotationVector(KtMat3Identity, v);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[2], 0.0f);

    float rz[9];
    AxisMatrix(rz, 3, 0.5f);
    KtMat3ToRotationVector(rz, v);
    EXPECT_NEAR(v[0], 0.0f, 1e-7f);
    EXPECT_NEAR(v[1], 0.0f, 1e-7f);
    EXPECT_NEAR(v[2], 0.5f, 1e-6f);

    // Tiny rotations take twice the vector part (n <= 0.001).
    float tiny[9];
    AxisMatrix(tiny, 1, 0.0015f);
    KtMat3ToRotationVector(tiny, v);
    EXPECT_NEAR(v[0], 0.0015f, 1e-7f);

    const float zero[3] = {0, 0, 0};
    float m[9];
    KtRotationVectorToMat3(m, zero);
    EXPECT_EQ(KtMat3Equal(m, KtMat3Identity), 1);

    // The vector's axis and length: (0, 0.5, 0) is Ry(0.5).
    const float ry[3] = {0, 0.5f, 0};
    float expected[9];
    KtRotationVectorToMat3(m, ry);
    AxisMatrix(expected, 2, 0.5f);
    ExpectNear(expected, m, 9, 1e-6f, "Ry(0.5)");
}

TEST(Rotation, OrthonormalizeRestoresADriftedRotation) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
    for (int trial = 0; trial < 300; ++trial) {
        float r[9];
        RandomRotation(rng, r);
        float drifted[9];
        for (int i = 0; i < 9; ++i) drifted[i] = r[i] + noise(rng);

        float series[9];
        KtMat3Copy(series, drifted);
        KtMat3Orthonormalize(series);
        EXPECT_TRUE(KtMat3RowsOrthogonal(series));
        EXPECT_TRUE(KtMat3RowsUnitLength(series));
        EXPECT_NEAR(KtMat3Determinant(series), 1.0f, 1e-4f);
        ExpectNear(r, series, 9, 0.05f, "stays near the rotation");

        float cof[9];
        KtMat3Copy(cof, drifted);
        KtMat3OrthonormalizeByCofactors(cof);
        EXPECT_NEAR(KtMat3Determinant(cof), 1.0f, 1e-3f);
        ExpectNear(r, cof, 9, 0.05f, "cofactors stay near the rotation");
        // Nearer to orthonormal than it started.
        float ctc[9], ct[9], dtd[9], dt[9];
        KtMat3Transpose(ct, cof);
        KtMat3Mult(ctc, ct, cof);
        KtMat3Transpose(dt, drifted);
        KtMat3Mult(dtd, dt, drifted);
        float errAfter = 0, errBefore = 0;
        for (int i = 0; i < 9; ++i) {
            errAfter = std::fmax(errAfter, std::fabs(ctc[i] - KtMat3Identity[i]));
            errBefore = std::fmax(errBefore, std::fabs(dtd[i] - KtMat3Identity[i]));
        }
        EXPECT_LT(errAfter, errBefore);

        // The 4x4 form changes only the upper-left 3x3.
        float m4[16];
        KtMat4Copy(m4, KtMat4Identity);
        KtMat4SetRotation(m4, drifted);
        m4[3] = 0.5f;
        m4[12] = 7;
        EXPECT_EQ(KtMat4OrthonormalizeRotation(m4), m4);
        float upper[9];
        KtMat4GetRotation(m4, upper);
        EXPECT_EQ(KtMat3Equal(upper, series), 1);
        EXPECT_EQ(m4[3], 0.5f);
        EXPECT_EQ(m4[12], 7.0f);
    }
    // A rotation is left as it is.
    float r[9];
    AxisMatrix(r, 2, 0.9f);
    float same[9];
    KtMat3Copy(same, r);
    KtMat3Orthonormalize(same);
    ExpectNear(r, same, 9, 1e-6f, "rotation unchanged");
}

TEST(Rotation, ExtractAxisRotation) {
    // Rz(0.2)·Rx(0.3) for the axis X: the two candidate sums tie, the second
    // (X angle 0.3 + 2·pi) is taken, which is Rx(0.3).
    float rz[9], rx[9], m[9];
    AxisMatrix(rz, 3, 0.2f);
    AxisMatrix(rx, 1, 0.3f);
    KtMat3Mult(m, rz, rx);
    KtMat3ExtractAxisRotation(m, KtXAxis);
    ExpectNear(rx, m, 9, 1e-5f, "Rx(0.3)");

    // The mode is process-wide: put it back however the test ends.
    struct RestoreMode {
        ~RestoreMode() { KtSetEulerMode(1); }
    } restore;
    // A pure axis rotation is its own part, for each axis and both modes.
    for (int mode : {1, 0}) {
        KtSetEulerMode(mode);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " axis " << k);
            float r[9], got[9];
            AxisMatrix(r, k + 1, -0.8f);
            KtMat3Copy(got, r);
            KtMat3ExtractAxisRotation(got, static_cast<KtAxis>(k));
            ExpectNear(r, got, 9, 1e-5f, "pure rotation");
            // A small tilt about another axis is dropped.
            float tilt[9], tilted[9];
            AxisMatrix(tilt, (k + 1) % 3 + 1, 0.05f);
            KtMat3Mult(tilted, tilt, r);
            KtMat3ExtractAxisRotation(tilted, static_cast<KtAxis>(k));
            ExpectNear(r, tilted, 9, 1e-5f, "tilt dropped");
        }
    }
}

TEST(RotationDeathTest, ExtractAxisRotationAbortsOnAnUnknownAxis) {
    float m[9];
    KtMat3Copy(m, KtMat3Identity);
    EXPECT_DEATH(KtMat3ExtractAxisRotation(m, static_cast<KtAxis>(3)), "");
}

TEST(Rotation, AngleFromSinCosAndAtan2) {
    struct Case {
        float s, c, expected;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 0.5235988f},
        {0.5f, -1.0f, 3.1415927f - 0.5235988f},
        {1.5f, 1.0f, 1.5707964f},    // clamped
        {-2.0f, 0.0f, -1.5707964f},  // clamped, c = 0 is not negative
        {-1.0f, -0.5f, 3.1415927f + 1.5707964f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(KtAngleFromSinCos(c.s, c.c), c.expected, 1e-6f) << c.s << " " << c.c;
    float out = 0;
    KtAtan2(&out, 1.0f, -1.0f);
    EXPECT_NEAR(out, 2.3561945f, 1e-6f);
}
