// toolkit/geometry/KtMatrixTransform.h
//
// Rotations, translations and scales applied to an existing matrix stored as
// KtMatrix.h describes, before it (on its rows) or after it (on its columns).
// They change the matrix in place and report nothing.
#pragma once

// ---- Transforms applied to an existing matrix ----
// "Pre" puts the new transform first (M = X·M, acting on the rows); "post"
// puts it last (M = M·X, acting on the columns). Angles in radians.
void KtMat3PreRotateX(float* m, float a);
void KtMat3PreRotateY(float* m, float a);
void KtMat3PreRotateZ(float* m, float a);
void KtMat3PostRotateX(float* m, float a);
void KtMat3PostRotateY(float* m, float a);
void KtMat3PostRotateZ(float* m, float a);
// On columns 0 to 2 of rows 0 to 2; column 3 and row 3 unchanged.
void KtMat4PreRotateX(float* m, float a);
void KtMat4PreRotateY(float* m, float a);
void KtMat4PreRotateZ(float* m, float a);
// On columns 0 to 2 of all four rows: the translation turns too.
void KtMat4PostRotateX(float* m, float a);
void KtMat4PostRotateY(float* m, float a);
void KtMat4PostRotateZ(float* m, float a);
// Rotation about the unit axis u: pre on rows 0 to 2 (all four columns),
// post on columns 0 to 2 of all four rows.
void KtMat4PreRotateAxis(float* m, const float* u, float a);
void KtMat4PostRotateAxis(float* m, const float* u, float a);
void KtMat4PreTranslate(float* m, float x, float y, float z);
void KtMat4PreTranslate(float* m, const float* t);
void KtMat4PostTranslate(float* m, const float* t);
void KtMat4PostTranslateX(float* m, float s);
void KtMat4PostTranslateY(float* m, float s);
void KtMat4PostTranslateZ(float* m, float s);
// Rows 0 to 2 (all four columns) scaled: M = S·M.
void KtMat4ScaleRows(float* m, float sx, float sy, float sz);
void KtMat4PreScale(float* m, const float* s);
// Columns 0 to 2 of all four rows scaled: M = M·S.
void KtMat4ScaleColumns(float* m, float sx, float sy, float sz);
void KtMat4PostScale(float* m, const float* s);
void KtMat3ScaleColumns(float* m, float sx, float sy, float sz);
// The component of every row along d is scaled by |d|; d must not be zero.
void KtMat3ScaleAlongDirection(float* m, const float* d);
// M = T(-p)·M·T(p): the transform acts about the point p.
void KtMat4AboutPivot(float* m, const float* p);
