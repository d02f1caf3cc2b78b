/*
 * Blends rotations and placements by turning each rotation difference into a rotation vector,
 * scaling or mixing these vectors as plain numbers, and turning the result back into a matrix put
 * before a base rotation. The placement functions split each key into its 3x3 rotation and its
 * translation, interpolate the two separately and put them together again. No state is kept
 * between calls.
 */
#include "toolkit/numerics/KtInterpolate.h"

#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtMatrixInverse.h"
#include "toolkit/geometry/KtRotation.h"

float KtQuadraticThrough(float t0, float y0, float t1, float y1, float t2, float y2, float t) {
    // The denominator factors into (t0 - t1)(t0 - t2)(t1 - t2), so it is zero as soon as two
    // parameters agree. For the points (0, 0), (1, 1), (2, 4) it is -2, and a = 1, b = 0, c = 0
    // give t squared.
    const float den = (t1 * t2 - (t1 + t2 - t0) * t0) * (t1 - t2);
    const float a = ((t1 - t2) * y0 + (t2 - t0) * y1 + (t0 - t1) * y2) / den;
    const float b = ((t2 * t2 - t1 * t1) * y0 + (t0 * t0 - t2 * t2) * y1 + (t1 * t1 - t0 * t0) * y2) / den;
    const float c = ((t1 - t2) * t1 * t2 * y0 + t2 * t0 * (t2 - t0) * y1 + t0 * t1 * (t0 - t1) * y2) / den;
    return a * t * t + b * t + c;
}

namespace {

// The rotation vector of the turn that carries `from` to `to` (with row
// vectors to = D·from for D = to·fromᵀ).
void RelativeRotationVector(float* v, const float* to, const float* from) {
    float fromT[9];
    KtMat3Transpose(fromT, from);
    float d[9];
    KtMat3Mult(d, to, fromT);
    KtMat3ToRotationVector(d, v);
}

// out = R(v)·base, the rotation vector's turn put before `base`; out may
// be `base`.
void TurnBy(float* out, const float* v, const float* base) {
    float turn[9];
    KtRotationVectorToMat3(turn, v);
    float result[9];
    KtMat3Mult(result, turn, base);
    KtMat3Copy(out, result);
}

}  // namespace

float* KtInterpolateRotation(float* out, const float* a, const float* b, float t) {
    float v[3];
    RelativeRotationVector(v, b, a);
    // At t = 1 the full turn b·aᵀ goes before a, which gives b back; at t = 0 the zero vector
    // leaves a.
    for (float& c : v) c *= t;
    TurnBy(out, v, a);
    return out;
}

float* KtInterpolateRotationQuadratic(float* out, const float* r0, const float* r1, const float* r2, float t0,
                                      float t1, float t2, float t) {
    float w0[3];
    RelativeRotationVector(w0, r0, r1);
    float w2[3];
    RelativeRotationVector(w2, r2, r1);

    // Parameters are measured from t1, where both weights vanish and r1 remains. r1 needs no
    // weight of its own, its vector relative to itself being zero. Keys at 0, 1, 2 and t = 1.5
    // give l0 = -0.125 and l2 = 0.375.
    const float d0 = t0 - t1;
    const float d2 = t2 - t1;
    const float d = t - t1;
    const float q = d0 * d2 * (d2 - d0);
    const float l2 = d0 * d * (d - d0) / q;
    const float l0 = d2 * d * (d2 - d) / q;

    float w[3];
    for (int i = 0; i < 3; ++i) w[i] = l0 * w0[i] + l2 * w2[i];
    TurnBy(out, w, r1);
    return out;
}

KtCoordSystem KtInterpolate(const KtCoordSystem& a, const KtCoordSystem& b, float t) {
    KtCoordSystem out;
    KtMat4Copy(out, KtMat4Identity);
    float ra[9];
    float rb[9];
    KtMat4GetRotation(a, ra);
    KtMat4GetRotation(b, rb);
    float r[9];
    KtInterpolateRotation(r, ra, rb, t);
    KtMat4SetRotation(out, r);
    for (int i = 12; i < 15; ++i) out.matrix[i] = a.matrix[i] + (b.matrix[i] - a.matrix[i]) * t;
    return out;
}

void KtInterpolateQuadratic(KtCoordSystem& out, const KtCoordSystem& c0, const KtCoordSystem& c1,
                            const KtCoordSystem& c2, float t0, float t1, float t2, float t) {
    float r0[9];
    float r1[9];
    float r2[9];
    KtMat4GetRotation(c0, r0);
    KtMat4GetRotation(c1, r1);
    KtMat4GetRotation(c2, r2);
    float translation[3];
    for (int i = 0; i < 3; ++i)
        translation[i] =
            KtQuadraticThrough(t0, c0.matrix[12 + i], t1, c1.matrix[12 + i], t2, c2.matrix[12 + i], t);
    float r[9];
    KtInterpolateRotationQuadratic(r, r0, r1, r2, t0, t1, t2, t);

    // The first write to out comes after every key has been read, which lets out be one of the
    // keys.
    KtMat4Copy(out, KtMat4Identity);
    KtMat4SetRotation(out, r);
    KtMat4SetTranslation(out, translation);
}

KtCoordSystem KtInterpolate(const KtCoordSystem& c0, const KtCoordSystem& c1, const KtCoordSystem& c2,
                            float t0, float t1, float t2, float t) {
    KtCoordSystem out;
    KtInterpolateQuadratic(out, c0, c1, c2, t0, t1, t2, t);
    return out;
}
