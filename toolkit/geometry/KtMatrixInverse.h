// toolkit/geometry/KtMatrixInverse.h
//
// Transposes, determinants and the several inverses of 3x3 and 4x4 matrices
// stored as KtMatrix.h describes (row-major, row vectors). None tests for a
// zero determinant: a singular input gives infinite or NaN elements; nothing
// is reported. An output may be the same storage as the input.
#pragma once

// ---- Transposes, determinants and inverses (no test for det = 0) ----
void KtMat3Transpose(float* out, const float* m);
float* KtMat3TransposeInPlace(float* m);
void KtMat4Transpose(float* out, const float* m);
void KtMat4TransposeInPlace(float* m);
float KtMat3Determinant(const float* m);
float KtMat4Determinant(const float* m);
bool KtMat3HasPositiveDeterminant(const float* m);
// Determinant of the n x n sub-matrix of the 4x4 m on the listed rows and
// columns, expanded along the first listed row; n < 1 gives 0.
float KtMat4SubDeterminant(const float* m, const int* rows, const int* cols, int n);
// The sub-determinant without list positions skipRow and skipCol.
float KtMat4Minor(const float* m, const int* rows, const int* cols, int skipRow, int skipCol, int n);
// (-1)^(i+j) times KtMat4Minor.
float KtMat4Cofactor(const float* m, const int* rows, const int* cols, int i, int j, int n);
// (-1)^(i+j) times the determinant of m without row i and column j.
float KtMat4CofactorAt(const float* m, int i, int j);
void KtMat3Inverse(float* out, const float* m);
// Closed-form inverse by complementary 2x2 minors.
void KtMat4Inverse(float* out, const float* m);
// Inverse by cofactors.
void KtMat4InvertInPlace(float* m);
// The transpose of the cofactor matrix, not divided by the determinant.
void KtMat4AdjugateInPlace(float* m);
// Inverse of rotation plus translation.
void KtMat4InvertRigid(float* out, const float* m);
// Inverse of an affine matrix whose upper rows are mutually orthogonal but of
// any length; column 3 of the input is ignored.
void KtMat4InvertOrthogonal(float* out, const float* m);
void KtMat3InvertOrthogonal(float* out, const float* m);
// Affine inverse with a general 3x3 part.
void KtMat4InvertAffine(float* out, const float* m);
void KtMat4InvertRigidInPlace(float* m);
void KtMat4InvertOrthogonalInPlace(float* m);
void KtMat3InvertOrthogonalInPlace(float* m);
