/*
 * Quaternion arithmetic on plain float arrays, with rotation of vectors and spherical
 * interpolation. The functions keep no state, and those that mix elements read their inputs before
 * writing, which lets the output overlap an input.
 */
#include "toolkit/geometry/KtQuaternion.h"

#include <cmath>

void KtQuaternionMult(float* out, const float* a, const float* b) {
    const float cx = a[2] * b[3] - a[3] * b[2];
    const float cy = a[3] * b[1] - a[1] * b[3];
    const float cz = a[1] * b[2] - a[2] * b[1];
    const float w = a[0] * b[0] - (a[1] * b[1] + a[2] * b[2] + a[3] * b[3]);
    const float x = a[0] * b[1] + b[0] * a[1] + cx;
    const float y = a[0] * b[2] + b[0] * a[2] + cy;
    const float z = a[0] * b[3] + b[0] * a[3] + cz;
    out[0] = w;
    out[1] = x;
    out[2] = y;
    out[3] = z;
}

float KtQuaternionDot(const float* a, const float* b) {
    return a[0] * b[0] + (a[3] * b[3] + (a[1] * b[1] + a[2] * b[2]));
}

void KtQuaternionAdd(float* out, const float* a, const float* b) {
    for (int i = 0; i < 4; ++i) out[i] = a[i] + b[i];
}

void KtQuaternionScale(float* out, const float* q, float s) {
    for (int i = 0; i < 4; ++i) out[i] = q[i] * s;
}

void KtQuaternionNegate(float* out, const float* q) {
    for (int i = 0; i < 4; ++i) out[i] = -q[i];
}

void KtQuaternionConjugate(float* out, const float* q) {
    out[0] = q[0];
    out[1] = -q[1];
    out[2] = -q[2];
    out[3] = -q[3];
}

// Expands q v q* into t = 2(q × v) and v + w·t + q × t, with q standing for its vector part, which
// avoids two full products. For q = (0.7071, 0, 0, 0.7071) and v = (1, 0, 0), t is (0, 1.414, 0)
// and the result (0, 1, 0).
void KtQuaternionRotateVector(float* out, const float* v, const float* q) {
    const float w = q[0], qx = q[1], qy = q[2], qz = q[3];
    const float vx = v[0], vy = v[1], vz = v[2];
    const float tx = 2.0f * (qy * vz - qz * vy);
    const float ty = 2.0f * (qz * vx - qx * vz);
    const float tz = 2.0f * (qx * vy - qy * vx);
    out[0] = vx + w * tx + (qy * tz - qz * ty);
    out[1] = vy + w * ty + (qz * tx - qx * tz);
    out[2] = vz + w * tz + (qx * ty - qy * tx);
}

float* KtQuaternionSlerp(float* out, const float* a, const float* b, float t) {
    const float d = KtQuaternionDot(a, b);
    const float s = std::sqrt(1.0f - d * d);
    const float theta = std::acos(d);
    // Rounding can push d past 1, making s and theta NaN; the negated test catches that as well as
    // s = 0. Exactly opposite quaternions (d = -1) also end here and give a.
    if (!(s > 0.0f)) {
        for (int i = 0; i < 4; ++i) out[i] = a[i];
        return out;
    }
    // The weights are sin((1-t)θ)/sin θ and sin(tθ)/sin θ. With d = 0 and t = 0.5 both are 0.7071,
    // which keeps the result at unit length.
    const float ka = static_cast<float>(std::sin(static_cast<double>((1.0f - t) * theta)) / s);
    const float kb = static_cast<float>(std::sin(static_cast<double>(t * theta)) / s);
    float r[4];
    for (int i = 0; i < 4; ++i) r[i] = ka * a[i] + kb * b[i];
    for (int i = 0; i < 4; ++i) out[i] = r[i];
    return out;
}
