// toolkit/geometry/KtQuaternion.h
//
// Quaternions as four floats {w, x, y, z}, scalar first, passed as float
// pointers. A rotation is a unit quaternion; no operation normalises. The
// output may be one of the inputs. Nothing allocates, reports or stops.
// Conversions to and from matrices are in KtRotation.h.
#pragma once

typedef float KtQuaternion[4];

// Hamilton product a·b.
void KtQuaternionMult(float* out, const float* a, const float* b);
float KtQuaternionDot(const float* a, const float* b);
void KtQuaternionAdd(float* out, const float* a, const float* b);
void KtQuaternionScale(float* out, const float* q, float s);
void KtQuaternionNegate(float* out, const float* q);
// (w, -x, -y, -z).
void KtQuaternionConjugate(float* out, const float* q);
// The rotation q v q* of the 3-vector v (for a unit q).
void KtQuaternionRotateVector(float* out, const float* v, const float* q);
// Spherical interpolation from a (t = 0) to b (t = 1). The sign of a·b is not
// examined, so quaternions in opposite hemispheres interpolate along the
// longer arc; when the two are too close to tell apart the result is a.
// Returns out.
float* KtQuaternionSlerp(float* out, const float* a, const float* b, float t);
