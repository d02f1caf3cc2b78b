// tests/toolkit/KtGeometryTestHelpers.h
//
// Helpers shared by the tests of the matrix, rotation, quaternion and Euler
// code: element-wise comparison of float arrays with a stated tolerance, the
// rotation about one axis built from the toolkit's own axis rotations, and
// random unit quaternions for property checks. Header-only; nothing here
// fails except through the test's own assertions.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "toolkit/KtMatrix.h"
#include "toolkit/KtQuaternion.h"

namespace kttest {

// Expects each of the n elements of `actual` within `tol` of `expected`;
// a failure names `what` and the element.
inline void ExpectNear(const float* expected, const float* actual, int n, float tol,
                       const char* what)
{
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(expected[i], actual[i], tol) << what << " element " << i;
}

// The 3x3 rotation by `a` radians about the axis with code 1 = X, 2 = Y or
// 3 = Z.
inline void AxisMatrix(float* m, int code, float a)
{
    KtMat3Copy(m, KtMat3Identity);
    if (code == 1) KtMat3PostRotateX(m, a);
    if (code == 2) KtMat3PostRotateY(m, a);
    if (code == 3) KtMat3PostRotateZ(m, a);
}

// A random unit quaternion, evenly spread over the rotations: a normal
// sample in four dimensions, drawn again while too short to normalise well.
inline void RandomUnitQuaternion(std::mt19937& rng, float* q)
{
    std::normal_distribution<float> n(0.0f, 1.0f);
    float len = 0;
    do {
        for (int i = 0; i < 4; ++i) q[i] = n(rng);
        len = std::sqrt(KtQuaternionDot(q, q));
    } while (len < 0.1f);
    KtQuaternionScale(q, q, 1.0f / len);
}

}  // namespace kttest
