// toolkit/geometry/KtEuler.h
//
// Euler angles and their continuity. Angles are three floats in radians
// indexed by axis (0 about X, 1 about Y, 2 about Z), not by position in the
// order. An axis order is three codes 1 = X, 2 = Y, 3 = Z; the first and third
// may be equal (X, Y, X), the middle differs from both. The rotation of an
// order is R(order[2])·R(order[1])·R(order[0]) with the axis matrices of
// KtMatrix.h and row vectors, so the axis order[2] acts first on a point.
//
// Because the angles are indexed by axis, an order whose first and third axes
// are equal keeps a single angle for that axis: converting a matrix stores the
// third angle over the first, and the axis the order does not name keeps the
// value it had. Only the orders of three different axes convert back and
// forth without loss.
//
// Nothing allocates, reports or stops. An axis code outside 1 to 3 names no
// angle: such a code adds no rotation to a matrix, and a conversion or
// continuity call with it leaves its output as it was.
#pragma once

#include "toolkit/core/KtArray.h"
#include "toolkit/geometry/KtPoint.h"

// The rotation of `order` with the axis-indexed `angles`; returns out.
float* KtEulerToMat3(float* out, const float* angles, const int* order);
// The same on three elements of each array (their counts are not tested).
float* KtEulerToMat3(float* out, const KtArray<float>& angles, const KtArray<int>& order);
// The same with the point's x, y and z as the angles about X, Y and Z.
float* KtEulerToMat3(float* out, const KtPoint& angles, const KtArray<int>& order);

// The Euler angles of the rotation m for `order`. The middle angle lies in
// [-pi/2, pi/2] for three different axes and in [0, pi] when the first and
// third are equal; at gimbal lock the combined angle is split half and half
// between the first and the third.
void KtMat3ToEuler(float* angles, const int* order, const float* m);
void KtMat3GetEuler(const float* m, float* angles, const int* order);
// On the upper-left 3x3 of a 4x4.
void KtMat4GetEuler(const float* m4, float* angles, const int* order);

// Continuity: of the angle triples equivalent to `cur`, the one nearest to
// `ref` by the current mode (0 by distance, 1 by branch). All three triples
// are indexed by axis; for any other mode out is left unchanged. The arrays
// hold three elements each.
void KtEulerNearest(float* out, const float* ref, const float* cur, const int* order);
void KtEulerNearest(KtArray<float>& out, const KtArray<float>& ref, const KtArray<float>& cur,
                    const KtArray<int>& order);
// The current mode's method on triples already in positional order (first,
// middle, third); for any other mode out is left unchanged.
void KtEulerNearestPositional(KtArray<float>& out, const KtArray<float>& ref, const KtArray<float>& cur);
// Mode 0 on positional triples: cur or its flipped twin
// (cur0 + pi, pi - cur1, cur2 + pi), each wrapped near ref, whichever is
// nearer by the sum of squared differences (a tie keeps cur).
void KtEulerNearestByDistance(float* out, const float* ref, const float* cur);
// Mode 1 on positional triples: the flipped twin when the middle angles lie
// on opposite sides of ±pi/2, then each angle moved by whole turns near ref.
void KtEulerNearestByBranch(float* out, const float* ref, const float* cur);

// 1 when the angle, reduced to [-pi, pi], lies strictly between -pi/2 and
// pi/2; 0 when it is exactly ±pi/2; -1 otherwise.
int KtAngleHalfClass(float a);

// a shifted by whole turns into [ref - pi, ref + pi]. Non-finite input gives
// NaN; an angle too far away to step by single turns is reduced in one go.
float KtWrapAngleNear(float ref, float a);

// The continuity mode of KtEulerNearest: 0 by distance, 1 by branch; 1 at
// start. Every later continuity call follows a change.
extern int KtEulerMode;
void KtSetEulerMode(int mode);
int KtGetEulerMode();
