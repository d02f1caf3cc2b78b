/*
 * Converts rotations between 3x3 matrices, quaternions and rotation vectors, restores matrices
 * that have drifted from orthonormal, and isolates the turn about one axis. A matrix reaches a
 * rotation vector by way of Euler angles and a quaternion; the way back applies an axis rotation
 * to a 4x4 identity. The two orthonormalising methods are independent: one sums a power series,
 * the other averages with cofactors.
 */
#include "toolkit/geometry/KtRotation.h"

#include <cmath>
#include <cstdlib>

#include "toolkit/geometry/KtEuler.h"
#include "toolkit/geometry/KtMatrixInverse.h"
#include "toolkit/geometry/KtQuaternion.h"

namespace {

const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;

// The coefficients of (1 + x)^(-1/2).
const float kInverseRootSeries[9] = {
    -0.5f,         0.375f,          -0.3125f,           0.2734375f,           -0.24609375f,
    0.2255859375f, -0.20947265625f, 0.196380615234375f, -0.1854705810546875f,
};

float Length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// The length is taken before the row changes. A zero row divides 0 by 0 and becomes NaN.
void NormalizeRows(float* m) {
    for (int r = 0; r < 3; ++r) {
        float* row = m + 3 * r;
        const float length = Length3(row[0], row[1], row[2]);
        for (int c = 0; c < 3; ++c) row[c] /= length;
    }
}

void NormalizeColumns(float* m) {
    for (int c = 0; c < 3; ++c) {
        const float length = Length3(m[c], m[3 + c], m[6 + c]);
        for (int r = 0; r < 3; ++r) m[3 * r + c] /= length;
    }
}

// With indices taken cyclically, the 2x2 minor already carries the sign.
float Cofactor3(const float* m, int r, int c) {
    // For r = 0, c = 1 the cyclic indices give m[5]·m[6] - m[3]·m[8], which is already the negated
    // ordinary minor.
    const int r1 = (r + 1) % 3, r2 = (r + 2) % 3;
    const int c1 = (c + 1) % 3, c2 = (c + 2) % 3;
    return m[3 * r1 + c1] * m[3 * r2 + c2] - m[3 * r1 + c2] * m[3 * r2 + c1];
}

}  // namespace

// Laid out for row vectors, so v·m agrees with KtQuaternionRotateVector: q = (0.7071, 0, 0,
// 0.7071) gives m[1] = 1 and m[3] = -1, turning X into Y. A q that is not of unit length does not
// give a rotation.
void KtQuaternionToMat3(float* m, const float* q) {
    const float w = q[0], x = q[1], y = q[2], z = q[3];
    m[0] = 1.0f - 2.0f * (y * y + z * z);
    m[1] = 2.0f * (x * y + w * z);
    m[2] = 2.0f * (x * z - w * y);
    m[3] = 2.0f * (x * y - w * z);
    m[4] = 1.0f - 2.0f * (x * x + z * z);
    m[5] = 2.0f * (y * z + w * x);
    m[6] = 2.0f * (x * z + w * y);
    m[7] = 2.0f * (y * z - w * x);
    m[8] = 1.0f - 2.0f * (x * x + y * y);
}

// Builds one half-angle quaternion per axis and multiplies them as qx·qy·qz; under q v q* the Z
// turn therefore acts on a vector first.
void KtMat3ToQuaternion(const float* m, float* q) {
    static const int kOrderXYZ[3] = {1, 2, 3};
    float angles[3];
    KtMat3ToEuler(angles, kOrderXYZ, m);
    const float qx[4] = {std::cos(angles[0] / 2), std::sin(angles[0] / 2), 0, 0};
    const float qy[4] = {std::cos(angles[1] / 2), 0, std::sin(angles[1] / 2), 0};
    const float qz[4] = {std::cos(angles[2] / 2), 0, 0, std::sin(angles[2] / 2)};
    float xy[4];
    KtQuaternionMult(xy, qx, qy);
    KtQuaternionMult(q, xy, qz);
}

void KtMat3ToRotationVector(const float* m, float* v) {
    float q[4];
    KtMat3ToQuaternion(m, q);
    const float n = Length3(q[1], q[2], q[3]);
    // n is the sine of the half angle and q[0] its cosine, so the angle spans 0 to 2π. Above π the
    // shorter turn the other way is used: q = (-0.7071, 0, 0, 0.7071) gives 4.712, then -1.571
    // about Z.
    float angle = static_cast<float>(2.0 * std::atan2(static_cast<double>(n), static_cast<double>(q[0])));
    if (angle > kPi)
        angle -= kTwoPi;
    else if (angle < -kPi)
        angle += kTwoPi;
    // With q[0] near 1, angle / n tends to 2 as n shrinks, so the factor 2 replaces a quotient
    // that would be 0/0 at n = 0.
    if (static_cast<double>(n) <= 0.001) {
        for (int i = 0; i < 3; ++i) v[i] = 2.0f * q[1 + i];
    } else {
        for (int i = 0; i < 3; ++i) v[i] = q[1 + i] * angle / n;
    }
}

void KtRotationVectorToMat3(float* m, const float* v) {
    const float t = Length3(v[0], v[1], v[2]);
    // A zero vector has no direction to divide out and means no turn. A NaN length also takes this
    // path.
    if (!(t > 0.0f)) {
        KtMat3Copy(m, KtMat3Identity);
        return;
    }
    const float u[3] = {v[0] / t, v[1] / t, v[2] / t};
    float m4[16];
    KtMat4Copy(m4, KtMat4Identity);
    KtMat4PreRotateAxis(m4, u, t);
    KtMat4GetRotation(m4, m);
}

void KtMat3Orthonormalize(float* m) {
    float x[9];
    KtMat3Transpose(x, m);
    KtMat3Mult(x, x, m);
    KtMat3Sub(x, x, KtMat3Identity);
    float s[9];
    float p[9];
    KtMat3Copy(s, KtMat3Identity);
    KtMat3Copy(p, KtMat3Identity);
    for (float c : kInverseRootSeries) {
        // On pass k, p becomes X to the power k, matching the k-th coefficient.
        KtMat3Mult(p, p, x);
        float term[9];
        KtMat3MultScalar(term, p, c);
        KtMat3AddInPlace(s, term);
    }
    KtMat3Mult(m, m, s);
}

float* KtMat4OrthonormalizeRotation(float* m4) {
    float m[9];
    KtMat4GetRotation(m4, m);
    KtMat3Orthonormalize(m);
    KtMat4SetRotation(m4, m);
    return m4;
}

// The cofactor matrix of a rotation is the rotation itself, so averaging leaves a true rotation
// alone and pulls a near one closer. The determinant must be positive: for a reflection the
// cofactors are the negated elements and the average cancels.
void KtMat3OrthonormalizeByCofactors(float* m) {
    for (int round = 0; round < 2; ++round) {
        NormalizeRows(m);
        NormalizeColumns(m);
        float averaged[9];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) averaged[3 * r + c] = (m[3 * r + c] + Cofactor3(m, r, c)) * 0.5f;
        KtMat3Copy(m, averaged);
    }
}

// Reads Euler angles in an order that starts with the wanted axis, then weighs two candidates, one
// sought near the angle found and one near that angle plus π. The candidate with less turn about
// the other two axes supplies the angle, and m is rebuilt from it alone.
void KtMat3ExtractAxisRotation(float* m, KtAxis axis) {
    static const int kOrders[3][3] = {{1, 3, 2}, {2, 1, 3}, {3, 2, 1}};
    const int a = static_cast<int>(axis);
    if (a < 0 || a > 2) std::abort();
    const int* order = kOrders[a];

    float angles[3] = {0, 0, 0};
    KtMat3ToEuler(angles, order, m);
    float ref1[3] = {0, 0, 0};
    ref1[a] = angles[a];
    float ref2[3] = {0, 0, 0};
    ref2[a] = angles[a] + kPi;
    float b1[3] = {angles[0], angles[1], angles[2]};
    float b2[3] = {angles[0], angles[1], angles[2]};
    KtEulerNearest(b1, ref1, angles, order);
    KtEulerNearest(b2, ref2, angles, order);

    double off1 = 0.0, off2 = 0.0;
    for (int k = 0; k < 3; ++k) {
        if (k == a) continue;
        off1 += std::fabs(static_cast<double>(b1[k]));
        off2 += std::fabs(static_cast<double>(b2[k]));
    }
    float chosen[3];
    // A tie goes to b2, because the comparison is strict.
    const float* from = (off1 < off2) ? b1 : b2;
    for (int k = 0; k < 3; ++k) chosen[k] = (k == a) ? from[k] : 0.0f;
    KtEulerToMat3(m, chosen, order);
}

// The clamp keeps rounding from sending asin out of its domain. Only the sign of c matters, and
// results run from -π/2 to 3π/2, unlike atan2: s = 0.5 with negative c gives 3.1416 - 0.5236 =
// 2.618.
float KtAngleFromSinCos(float s, float c) {
    if (s > 1.0f) s = 1.0f;
    if (s < -1.0f) s = -1.0f;
    const float a = std::asin(s);
    return (c < 0.0f) ? kPi - a : a;
}

void KtAtan2(float* out, float y, float x) { *out = std::atan2(y, x); }
