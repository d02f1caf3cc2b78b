// toolkit/geometry/KtRotation.h
//
// Conversions between rotation matrices (KtMat3, row vectors), quaternions
// {w, x, y, z} and rotation vectors (the axis scaled by the angle in
// radians); the restoring of matrices that have drifted from orthonormal; and
// the reduction of a rotation to its part about one axis.
//
// Nothing allocates or reports. A zero quaternion and a zero rotation vector
// give the identity; other degenerate input gives whatever numbers the
// formulas give. KtMat3ExtractAxisRotation aborts the program when given an
// axis other than X, Y or Z (a programming error).
#pragma once

#include "toolkit/geometry/KtMatrix.h"

// The rotation matrix of q (not normalised): p·m is the rotation of p by q.
void KtQuaternionToMat3(float* m, const float* q);
// The quaternion of a rotation matrix, through its X, Y, Z Euler angles.
void KtMat3ToQuaternion(const float* m, float* q);
// The rotation vector of a rotation matrix; its length lies in [0, pi].
void KtMat3ToRotationVector(const float* m, float* v);
// The rotation matrix of a rotation vector.
void KtRotationVectorToMat3(float* m, const float* v);

// m·(mᵀm)^(-1/2) by a truncated series: orthonormal only when m is already
// close to orthonormal.
void KtMat3Orthonormalize(float* m);
// The same on the upper-left 3x3 of a 4x4; returns m4.
float* KtMat4OrthonormalizeRotation(float* m4);
// Two rounds of normalising rows and columns and averaging with the
// cofactors: nearly orthonormal for a matrix near a rotation.
void KtMat3OrthonormalizeByCofactors(float* m);

// Replaces the rotation m by its part about `axis`, found through the Euler
// angles of an order that starts with that axis and the current continuity
// mode.
void KtMat3ExtractAxisRotation(float* m, KtAxis axis);

// asin of s clamped to [-1, 1]; pi minus that when c < 0.
float KtAngleFromSinCos(float s, float c);
// *out = atan2(y, x) in float.
void KtAtan2(float* out, float y, float x);
