// tests/support/KtGeometryTestHelpers.h
//
// Helpers shared by the tests of the matrix, rotation, quaternion, Euler,
// interpolation and spline code: element-wise comparison of float arrays
// with a stated tolerance, rotations about one coordinate axis (built from
// the toolkit's own axis rotations) and about any axis (through rotation
// vectors), random rotations and unit quaternions for property checks, the
// test that a 3x3 is a rotation and the angle between two rotations (both
// measured in double so that the checks add no rounding of their own), and
// placements. Header-only; nothing here fails except through the test's own
// assertions.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "toolkit/geometry/KtCoordSystem.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtQuaternion.h"
#include "toolkit/geometry/KtRotation.h"

namespace kttest {

// Expects each of the n elements of `actual` within `tol` of `expected`;
// a failure names `what` and the element.
inline void ExpectNear(const float* expected, const float* actual, int n, float tol, const char* what) {
    for (int i = 0; i < n; ++i) EXPECT_NEAR(expected[i], actual[i], tol) << what << " element " << i;
}

// The 3x3 rotation by `a` radians about the axis with code 1 = X, 2 = Y or
// 3 = Z.
inline void AxisMatrix(float* m, int code, float a) {
    KtMat3Copy(m, KtMat3Identity);
    if (code == 1) KtMat3PostRotateX(m, a);
    if (code == 2) KtMat3PostRotateY(m, a);
    if (code == 3) KtMat3PostRotateZ(m, a);
}

// The rotation by `angle` about the unit axis (ax, ay, az).
inline void AxisRotation(float* m, float ax, float ay, float az, float angle) {
    const float v[3] = {ax * angle, ay * angle, az * angle};
    KtRotationVectorToMat3(m, v);
}

// A rotation by an angle below `maxAngle` about a random axis.
inline void RandomRotation(float* m, std::mt19937& random, float maxAngle) {
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::uniform_real_distribution<float> angle(0.0f, maxAngle);
    float v[3] = {normal(random), normal(random), normal(random)};
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const float a = angle(random);
    for (float& c : v) c = c / length * a;
    KtRotationVectorToMat3(m, v);
}

// A random unit quaternion, evenly spread over the rotations: a normal
// sample in four dimensions, drawn again while too short to normalise well.
inline void RandomUnitQuaternion(std::mt19937& rng, float* q) {
    std::normal_distribution<float> n(0.0f, 1.0f);
    float len = 0;
    do {
        for (int i = 0; i < 4; ++i) q[i] = n(rng);
        len = std::sqrt(KtQuaternionDot(q, q));
    } while (len < 0.1f);
    KtQuaternionScale(q, q, 1.0f / len);
}

// m is a rotation: orthonormal rows (m·mᵀ = I) and determinant +1, within
// `tol`.
inline void ExpectRotation(const float* m, double tol) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double dot = 0.0;
            for (int k = 0; k < 3; ++k) dot += static_cast<double>(m[3 * i + k]) * m[3 * j + k];
            EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, tol) << "rows " << i << " and " << j;
        }
    }
    const double det =
        static_cast<double>(m[0]) * (static_cast<double>(m[4]) * m[8] - static_cast<double>(m[5]) * m[7]) -
        static_cast<double>(m[1]) * (static_cast<double>(m[3]) * m[8] - static_cast<double>(m[5]) * m[6]) +
        static_cast<double>(m[2]) * (static_cast<double>(m[3]) * m[7] - static_cast<double>(m[4]) * m[6]);
    EXPECT_NEAR(det, 1.0, tol);
}

// The angle of the rotation that carries a to b (b·aᵀ), from its sine and
// cosine, well conditioned at every angle.
inline double AngleBetween(const float* a, const float* b) {
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[3 * i + j] = 0.0;
            for (int k = 0; k < 3; ++k) r[3 * i + j] += static_cast<double>(b[3 * i + k]) * a[3 * j + k];
        }
    const double c = (r[0] + r[4] + r[8] - 1.0) / 2.0;
    const double sx = r[7] - r[5], sy = r[2] - r[6], sz = r[3] - r[1];
    const double s = std::sqrt(sx * sx + sy * sy + sz * sz) / 2.0;
    return std::atan2(s, c);
}

// A placement of rotation r and translation (x, y, z).
inline KtCoordSystem Placement(const float* r, float x, float y, float z) {
    KtCoordSystem c;
    KtMat4Copy(c, KtMat4Identity);
    KtMat4SetRotation(c, r);
    c.matrix[12] = x;
    c.matrix[13] = y;
    c.matrix[14] = z;
    return c;
}

inline void ExpectPlacementNear(const KtCoordSystem& actual, const KtCoordSystem& expected, float tol) {
    ExpectNear(expected.matrix, actual.matrix, 16, tol, "placement");
}

}  // namespace kttest
