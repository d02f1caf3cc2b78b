/*
 * Interpolates scalars, rotations and whole coordinate systems, either between two keys or along a
 * quadratic through three. Rotations are not blended element by element: the turn relative to one
 * key is converted to a rotation vector, scaled or combined there, and applied back to that key,
 * so the result stays a rotation. The coordinate system functions split each input into rotation
 * and translation, interpolate these separately and reassemble them.
 */
#include "toolkit/KtInterpolate.h"

#include "toolkit/KtMatrix.h"
#include "toolkit/KtRotation.h"

// Solves for a, b and c of the parabola through the three points. The times must be pairwise
// distinct, since den is (t0-t1)(t0-t2)(t1-t2). Points (0,0), (1,1), (2,4) give den -2, a = 1, b =
// c = 0, so t = 3 yields 9.
float KtQuadraticThrough(float t0, float y0, float t1, float y1, float t2, float y2, float t)
{
    const float den = (t1 * t2 - (t1 + t2 - t0) * t0) * (t1 - t2);
    const float a = ((t1 - t2) * y0 + (t2 - t0) * y1 + (t0 - t1) * y2) / den;
    const float b = ((t2 * t2 - t1 * t1) * y0 + (t0 * t0 - t2 * t2) * y1 + (t1 * t1 - t0 * t0) * y2) / den;
    const float c = ((t1 - t2) * t1 * t2 * y0 + t2 * t0 * (t2 - t0) * y1 + t0 * t1 * (t0 - t1) * y2) / den;
    return a * t * t + b * t + c;
}

float* KtInterpolateRotation(float* out, const float* a, const float* b, float t)
{
    // With row vectors b = D·a for D = b·aᵀ.
    float aT[9];
    KtMat3Transpose(aT, a);
    float d[9];
    KtMat3Mult(d, b, aT);
    float v[3];
    KtMat3ToRotationVector(d, v);
    // t = 0 leaves no turn and gives a, t = 1 the full turn and b; a 90 degree turn at t = 0.5
    // becomes 45.
    for (float& c : v) c *= t;
    float partial[9];
    KtRotationVectorToMat3(partial, v);
    float result[9];
    KtMat3Mult(result, partial, a);
    // Built in a local first, so out may be the same array as a or b.
    KtMat3Copy(out, result);
    return out;
}

float* KtInterpolateRotationQuadratic(float* out, const float* r0, const float* r1, const float* r2, float t0,
                                      float t1, float t2, float t)
{
    // Both outer keys are expressed relative to r1, whose own rotation vector is then zero and
    // needs no term in the sum below.
    float r1T[9];
    KtMat3Transpose(r1T, r1);
    float relative[9];
    float w0[3];
    KtMat3Mult(relative, r0, r1T);
    KtMat3ToRotationVector(relative, w0);
    float w2[3];
    KtMat3Mult(relative, r2, r1T);
    KtMat3ToRotationVector(relative, w2);

    const float d0 = t0 - t1;
    const float d2 = t2 - t1;
    const float d = t - t1;
    // Lagrange weights with time measured from t1: l0 is 1 at t0, l2 is 1 at t2, and both vanish
    // at the other two keys. For times 0, 1, 2 and t = 1.5, q = -2, l2 = 0.375 and l0 = -0.125.
    const float q = d0 * d2 * (d2 - d0);
    const float l2 = d0 * d * (d - d0) / q;
    const float l0 = d2 * d * (d2 - d) / q;

    float w[3];
    for (int i = 0; i < 3; ++i) w[i] = l0 * w0[i] + l2 * w2[i];
    float turn[9];
    KtRotationVectorToMat3(turn, w);
    float result[9];
    KtMat3Mult(result, turn, r1);
    KtMat3Copy(out, result);
    return out;
}

KtCoordSystem KtInterpolate(const KtCoordSystem& a, const KtCoordSystem& b, float t)
{
    KtCoordSystem out;
    KtMat4Copy(out, KtMat4Identity);
    float ra[9];
    float rb[9];
    KtMat4GetRotation(a, ra);
    KtMat4GetRotation(b, rb);
    float r[9];
    KtInterpolateRotation(r, ra, rb, t);
    KtMat4SetRotation(out, r);
    // Elements 12 to 14 hold the translation, which is blended linearly.
    for (int i = 12; i < 15; ++i) out.matrix[i] = a.matrix[i] + (b.matrix[i] - a.matrix[i]) * t;
    return out;
}

void KtInterpolateQuadratic(KtCoordSystem& out, const KtCoordSystem& c0, const KtCoordSystem& c1,
                            const KtCoordSystem& c2, float t0, float t1, float t2, float t)
{
    float r0[9];
    float r1[9];
    float r2[9];
    KtMat4GetRotation(c0, r0);
    KtMat4GetRotation(c1, r1);
    KtMat4GetRotation(c2, r2);
    float translation[3];
    for (int i = 0; i < 3; ++i)
        translation[i] = KtQuadraticThrough(t0, c0.matrix[12 + i], t1, c1.matrix[12 + i], t2, c2.matrix[12 + i], t);
    float r[9];
    KtInterpolateRotationQuadratic(r, r0, r1, r2, t0, t1, t2, t);

    // Written only after all inputs have been read, so out may be one of c0, c1 or c2.
    KtMat4Copy(out, KtMat4Identity);
    KtMat4SetRotation(out, r);
    KtMat4SetTranslation(out, translation);
}

KtCoordSystem KtInterpolate(const KtCoordSystem& c0, const KtCoordSystem& c1, const KtCoordSystem& c2, float t0,
                            float t1, float t2, float t)
{
    KtCoordSystem out;
    KtInterpolateQuadratic(out, c0, c1, c2, t0, t1, t2, t);
    return out;
}
