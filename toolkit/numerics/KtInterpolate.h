// toolkit/numerics/KtInterpolate.h
//
// Interpolation of rotations (3x3, row vectors) and placements
// (KtCoordSystem) between two keys, linearly, or through three keys at given
// parameters, quadratically. Rotations move through rotation vectors, so
// every result is a rotation again; translations move component by
// component. The parameters are not clamped: values outside the keys
// extrapolate.
//
// Nothing allocates, reports or throws. Equal key parameters in the
// three-key forms divide by zero and give infinite or NaN numbers.
#pragma once

#include "toolkit/geometry/KtCoordSystem.h"

// The value at t of the parabola through (t0, y0), (t1, y1), (t2, y2).
float KtQuadraticThrough(float t0, float y0, float t1, float y1, float t2, float y2, float t);

// The rotation a fraction t of the way from a (t = 0) to b (t = 1), about the
// axis that carries a to b. out may be a or b. Returns out.
float* KtInterpolateRotation(float* out, const float* a, const float* b, float t);

// The rotation through r0, r1, r2 at parameters t0, t1, t2, evaluated at t:
// the quadratic Lagrange blend of the rotation vectors of r0 and r2 relative
// to r1. out may be one of the keys. Returns out.
float* KtInterpolateRotationQuadratic(float* out, const float* r0, const float* r1, const float* r2, float t0,
                                      float t1, float t2, float t);

// The placement a fraction t of the way from a to b: rotation by
// KtInterpolateRotation, translation linearly; column 3 is (0, 0, 0, 1).
KtCoordSystem KtInterpolate(const KtCoordSystem& a, const KtCoordSystem& b, float t);

// The placement through c0, c1, c2 at t0, t1, t2, evaluated at t.
KtCoordSystem KtInterpolate(const KtCoordSystem& c0, const KtCoordSystem& c1, const KtCoordSystem& c2,
                            float t0, float t1, float t2, float t);
// The same into out (which may be one of the keys).
void KtInterpolateQuadratic(KtCoordSystem& out, const KtCoordSystem& c0, const KtCoordSystem& c1,
                            const KtCoordSystem& c2, float t0, float t1, float t2, float t);
