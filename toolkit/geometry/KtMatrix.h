// toolkit/geometry/KtMatrix.h
//
// Matrix algebra on plain float arrays: 3x3 matrices (rotation and scale) and
// 4x4 matrices (placements). Storage is row-major and vectors are rows, so a
// point p is transformed as p' = p·M and the product A·B applies A first, then
// B. In a 4x4 the upper-left 3x3 holds rotation and scale, row 3 (elements 12
// to 14) the translation, and column 3 (elements 3, 7, 11, 15) is projective;
// a matrix is affine when that column is exactly (0, 0, 0, 1).
//
// Every operation works on caller-owned arrays, allocates nothing, reports
// nothing and never stops. An output given first may be the same storage as
// an input. Numeric failure is not detected: a singular matrix, a zero-length
// vector or a homogeneous w of 0 gives infinite or NaN elements. The shape
// tests and nearly-equal comparisons use the tolerance 0.0001.
//
// Every general 4x4 product in the system goes through KtMat4MultFn. The
// transforms applied to a matrix have a header of their own, included here;
// the inverses and determinants have theirs (KtMatrixInverse.h), which builds
// on this one.
#pragma once

#include <iosfwd>

#include "toolkit/geometry/KtMatrixTransform.h"

typedef float KtMat3[9];
typedef float KtMat4[16];

// One named axis.
enum KtAxis { KtXAxis = 0, KtYAxis = 1, KtZAxis = 2 };

// Identities, ready before any other static initialiser can copy them.
extern const KtMat3 KtMat3Identity;
extern const KtMat4 KtMat4Identity;

// The general 4x4 product used throughout the system; it points at
// KtMat4Mult and is never reassigned.
typedef void (*KtMat4MultFnType)(float* out, const float* a, const float* b);
extern const KtMat4MultFnType KtMat4MultFn;

// ---- Element-wise and scalar operations ----
void KtMat3Copy(float* out, const float* m);
void KtMat4Copy(float* out, const float* m);
void KtVec4Copy(float* out, const float* v);
void KtMat3Add(float* out, const float* a, const float* b);
void KtMat4Add(float* out, const float* a, const float* b);
void KtMat3Sub(float* out, const float* a, const float* b);
void KtMat4Sub(float* out, const float* a, const float* b);
void KtMat3AddInPlace(float* a, const float* b);
void KtMat3AddScalar(float* out, const float* m, float s);
void KtMat4AddScalar(float* out, const float* m, float s);
void KtMat3SubScalar(float* out, const float* m, float s);
void KtMat3MultScalar(float* out, const float* m, float s);
float* KtMat3ScaleInPlace(float* m, float s);
float* KtMat4ScaleInPlace(float* m, float s);
// s on the diagonal, 0 elsewhere.
float* KtMat3SetScalar(float* m, float s);
float* KtMat4SetScalar(float* m, float s);
// Only the diagonal is set; the other elements keep their values.
void KtMat3SetDiagonal(float* m, float s);
void KtMat4SetDiagonal(float* m, float s);
// 1 when every pair of elements compares equal (a NaN anywhere gives 0).
int KtMat3Equal(const float* a, const float* b);
int KtMat4Equal(const float* a, const float* b);
// 1 when every |a - b| <= 0.0001 (difference in float, compared in double).
int KtMat3NearlyEqual(const float* a, const float* b);
int KtMat4NearlyEqual(const float* a, const float* b);
// 1 when no element is NaN.
int KtMat3IsValid(const float* m);
int KtMat4IsValid(const float* m);
// 1 when no element is NaN and column 3 is exactly (0, 0, 0, 1).
int KtMat4IsAffine(const float* m);

// ---- Products and vectors ----
void KtMat3Mult(float* out, const float* a, const float* b);
// The full 4x4 product out = a·b; call it through KtMat4MultFn.
void KtMat4Mult(float* out, const float* a, const float* b);
// m = m·n for affine matrices; column 3 of m is neither read nor written.
void KtMat4MultAffine(float* m, const float* n);
// Columns 0 to 2 of every row of m (translation included) times the 3x3 n.
void KtMat4PostMultMat3(float* m, const float* n);
// The upper-left 3x3 of m becomes n times it; column 3 and row 3 unchanged.
void KtMat4PreMultMat3(float* m, const float* n);
// Row vector times matrix.
void KtVec3MultMat3(float* out, const float* v, const float* m);
// Matrix times column vector.
void KtMat3MultVec3(float* out, const float* m, const float* v);
void KtVec4MultMat4(float* out, const float* v, const float* m);
void KtMat4MultVec4(float* out, const float* m, const float* v);
// (x, y, z, 1)·m with the homogeneous divide; no test for w = 0.
void KtMat4TransformPoint(float* out, const float* p, const float* m);
float KtVec3Length(const float* v);

// ---- Parts of a 4x4 ----
void KtMat4GetRotation(const float* m, float* out3);
void KtMat4GetRotationTo(float* out3, const float* m);
void KtMat4SetRotation(float* m, const float* r3);
void KtMat4GetTranslation(const float* m, float* out);
void KtMat4SetTranslation(float* m, const float* t);
void KtMat4FromRotationTranslation(float* out, const float* r3, const float* t);

// ---- Tests of shape ----
bool KtMat3RowsOrthogonal(const float* m);
bool KtMat4RowsOrthogonal(const float* m);
bool KtMat3RowsUnitLength(const float* m);
bool KtMat4IsNormalizedAffine(const float* m);

// ---- Printing, values as doubles in the stream's current format ----
void KtMat3Print(const float* m, std::ostream& stream);
void KtMat4Print(const float* m, std::ostream& stream);
std::ostream& operator<<(std::ostream& stream, const KtMat3& m);
std::ostream& operator<<(std::ostream& stream, const KtMat4& m);
// "XAxis", "YAxis", and "ZAxis" for any other value.
std::ostream& operator<<(std::ostream& stream, const KtAxis& axis);
