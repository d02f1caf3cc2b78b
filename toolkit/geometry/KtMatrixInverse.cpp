/*
 * Offers three routes to an inverse: closed formulas, a recursive cofactor expansion over lists of
 * row and column indices, and shortcuts for matrices of a known shape. The expansion alternates
 * between KtMat4SubDeterminant and KtMat4Minor, each round dropping one row and one column until a
 * single element is left. The rigid and orthogonal shortcuts rest on the transpose being the
 * inverse of a matrix with orthogonal unit rows. No shortcut checks that its input has the shape
 * it needs, so choosing the right one is up to the caller.
 */
#include "toolkit/geometry/KtMatrixInverse.h"

#include "toolkit/geometry/KtMatrix.h"

#include <cmath>

// Transposes, determinants and the several inverses of 3x3 and 4x4 matrices.
// None tests for a zero determinant: a singular input gives infinite or NaN
// elements.

namespace {

// The expansion of a whole matrix starts from this list; the recursion shortens copies of it.
const int kAllIndices[4] = {0, 1, 2, 3};

// The list without its entry at position skip.
void KtIndexListWithout(int* out, const int* list, int n, int skip) {
    // The remaining entries keep their order, on which the signs of the expansion depend.
    int k = 0;
    for (int i = 0; i < n; ++i)
        if (i != skip) out[k++] = list[i];
}

// The checkerboard sign of a cofactor. Callers pass positions within the index lists, not row and
// column numbers of the matrix.
float Sign(int i, int j) { return ((i + j) % 2 == 0) ? 1.0f : -1.0f; }

float RowLength3(const float* row) { return std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]); }

// The 3x3 part of the first three rows (`stride` apart) becomes unit rows;
// their former lengths go to `lengths`.
void UnitRows3(float* m, int stride, float* lengths) {
    for (int r = 0; r < 3; ++r) {
        float* row = m + r * stride;
        lengths[r] = RowLength3(row);
        // Dividing by the stored length matters, as the row changes during the loop. A zero row
        // becomes NaN and leaves a length of 0.
        for (int c = 0; c < 3; ++c) row[c] /= lengths[r];
    }
}

}  // namespace

void KtMat3Transpose(float* out, const float* m) {
    float t[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) t[3 * c + r] = m[3 * r + c];
    KtMat3Copy(out, t);
}

float* KtMat3TransposeInPlace(float* m) {
    KtMat3Transpose(m, m);
    return m;
}

void KtMat4Transpose(float* out, const float* m) {
    float t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t[4 * c + r] = m[4 * r + c];
    KtMat4Copy(out, t);
}

void KtMat4TransposeInPlace(float* m) { KtMat4Transpose(m, m); }

// Expansion along row 0. The middle difference is written in reverse, which is why all three terms
// are added. A diagonal of 2, 3, 4 gives 2 * 12 = 24.
float KtMat3Determinant(const float* m) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) + m[1] * (m[5] * m[6] - m[3] * m[8]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// Expands along the first listed row. A 4x4 branches into four 3x3, each into three 2x2 and each
// of those into two elements, 24 products in all. The lists pick the submatrix out of m, so
// nothing but indices is copied.
float KtMat4SubDeterminant(const float* m, const int* rows, const int* cols, int n) {
    if (n < 1) return 0.0f;
    if (n == 1) return m[4 * rows[0] + cols[0]];
    float sum = 0.0f;
    for (int j = 0; j < n; ++j)
        sum += Sign(0, j) * m[4 * rows[0] + cols[j]] * KtMat4Minor(m, rows, cols, 0, j, n);
    return sum;
}

// skipRow and skipCol are positions in the lists: with rows {1, 2, 3}, skipRow 0 removes matrix
// row 1.
float KtMat4Minor(const float* m, const int* rows, const int* cols, int skipRow, int skipCol, int n) {
    // At most four entries remain in each list.
    int subRows[4];
    int subCols[4];
    KtIndexListWithout(subRows, rows, n, skipRow);
    KtIndexListWithout(subCols, cols, n, skipCol);
    return KtMat4SubDeterminant(m, subRows, subCols, n - 1);
}

float KtMat4Cofactor(const float* m, const int* rows, const int* cols, int i, int j, int n) {
    return Sign(i, j) * KtMat4Minor(m, rows, cols, i, j, n);
}

float KtMat4Determinant(const float* m) { return KtMat4SubDeterminant(m, kAllIndices, kAllIndices, 4); }

// With the full lists, position and matrix index are the same, so i and j can be given directly.
float KtMat4CofactorAt(const float* m, int i, int j) {
    return KtMat4Cofactor(m, kAllIndices, kAllIndices, i, j, 4);
}

// Row i of the inverse is the cross product of the other two columns over the determinant: its dot
// with column i is 1 and with the others 0. Taking a and b cyclically gives the right sign without
// a sign factor. For the diagonal 2, 4, 5 the first element is 4 * 5 / 40 = 0.5.
void KtMat3Inverse(float* out, const float* m) {
    const float det = KtMat3Determinant(m);
    float t[9];
    for (int i = 0; i < 3; ++i) {
        const int a = (i + 1) % 3;
        const int b = (i + 2) % 3;
        // Column a cross column b.
        t[3 * i + 0] = (m[3 + a] * m[6 + b] - m[6 + a] * m[3 + b]) / det;
        t[3 * i + 1] = (m[6 + a] * m[b] - m[a] * m[6 + b]) / det;
        t[3 * i + 2] = (m[a] * m[3 + b] - m[3 + a] * m[b]) / det;
    }
    KtMat3Copy(out, t);
}

void KtMat4Inverse(float* out, const float* m) {
    // All sixteen elements are read before out is written, so out may be m.
    const float a00 = m[0], a01 = m[1], a02 = m[2], a03 = m[3];
    const float a10 = m[4], a11 = m[5], a12 = m[6], a13 = m[7];
    const float a20 = m[8], a21 = m[9], a22 = m[10], a23 = m[11];
    const float a30 = m[12], a31 = m[13], a32 = m[14], a33 = m[15];

    // s0 to s5 are the 2x2 determinants of rows 0 and 1 for the column pairs 01, 02, 03, 12, 13,
    // 23; c0 to c5 are those of rows 2 and 3 in the same order. The determinant and all sixteen
    // cofactors share them.
    const float s0 = a00 * a11 - a01 * a10;
    const float s1 = a00 * a12 - a02 * a10;
    const float s2 = a00 * a13 - a03 * a10;
    const float s3 = a01 * a12 - a02 * a11;
    const float s4 = a01 * a13 - a03 * a11;
    const float s5 = a02 * a13 - a03 * a12;

    const float c0 = a20 * a31 - a21 * a30;
    const float c1 = a20 * a32 - a22 * a30;
    const float c2 = a20 * a33 - a23 * a30;
    const float c3 = a21 * a32 - a22 * a31;
    const float c4 = a21 * a33 - a23 * a31;
    const float c5 = a22 * a33 - a23 * a32;

    // Each s is paired with the c of the two columns it leaves out. For the diagonal 2, 2, 2, 1
    // only s0 = 4 and c5 = 2 count, giving 8, and out[0] becomes 2 * 2 / 8 = 0.5.
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;

    out[0] = (a11 * c5 - a12 * c4 + a13 * c3) / det;
    out[1] = (-a01 * c5 + a02 * c4 - a03 * c3) / det;
    out[2] = (a31 * s5 - a32 * s4 + a33 * s3) / det;
    out[3] = (-a21 * s5 + a22 * s4 - a23 * s3) / det;

    out[4] = (-a10 * c5 + a12 * c2 - a13 * c1) / det;
    out[5] = (a00 * c5 - a02 * c2 + a03 * c1) / det;
    out[6] = (-a30 * s5 + a32 * s2 - a33 * s1) / det;
    out[7] = (a20 * s5 - a22 * s2 + a23 * s1) / det;

    out[8] = (a10 * c4 - a11 * c2 + a13 * c0) / det;
    out[9] = (-a00 * c4 + a01 * c2 - a03 * c0) / det;
    out[10] = (a30 * s4 - a31 * s2 + a33 * s0) / det;
    out[11] = (-a20 * s4 + a21 * s2 - a23 * s0) / det;

    out[12] = (-a10 * c3 + a11 * c1 - a12 * c0) / det;
    out[13] = (a00 * c3 - a01 * c1 + a02 * c0) / det;
    out[14] = (-a30 * s3 + a31 * s1 - a32 * s0) / det;
    out[15] = (a20 * s3 - a21 * s1 + a22 * s0) / det;
}

// Cofactors of the transposed matrix form the adjugate, which divided by the determinant is the
// inverse. They are gathered in t because each one reads nine elements of m, which must stay
// intact until the loop ends.
void KtMat4InvertInPlace(float* m) {
    const float det = KtMat4Determinant(m);
    KtMat4TransposeInPlace(m);
    float t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) t[4 * i + j] = KtMat4CofactorAt(m, i, j) / det;
    KtMat4Copy(m, t);
}

// Without the divide, the original times the result is its determinant times the identity, so a
// singular matrix still has a usable result. The diagonal 2, 3, 4, 1 gives 12 as first element.
void KtMat4AdjugateInPlace(float* m) {
    KtMat4TransposeInPlace(m);
    float t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) t[4 * i + j] = KtMat4CofactorAt(m, i, j);
    KtMat4Copy(m, t);
}

// From p = q·R + t follows q = (p - t)·Rᵀ, so R is transposed and -t is dotted with each old row.
// With rows (0, 1, 0), (-1, 0, 0), (0, 0, 1) and translation (5, 0, 0) the new translation is (0,
// 5, 0). Scaled rows would give a wrong result.
void KtMat4InvertRigid(float* out, const float* m) {
    float in[16];
    KtMat4Copy(in, m);
    const float tx = in[12], ty = in[13], tz = in[14];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) out[4 * r + c] = in[4 * c + r];
        out[4 * r + 3] = 0.0f;
    }
    for (int j = 0; j < 3; ++j) out[12 + j] = -(tx * in[4 * j] + ty * in[4 * j + 1] + tz * in[4 * j + 2]);
    out[15] = 1.0f;
}

// For orthogonal rows of any nonzero length. The 3x3 part is diag(l)·U with U a rotation or
// reflection, so its inverse is Uᵀ·diag(1/l): the unit matrix is inverted first and its columns
// are scaled afterwards. Sheared matrices need KtMat4InvertAffine.
void KtMat4InvertOrthogonal(float* out, const float* m) {
    float t[16];
    KtMat4Copy(t, m);
    float l[3];
    UnitRows3(t, 4, l);
    KtMat4InvertRigid(t, t);
    KtMat4ScaleColumns(t, 1.0f / l[0], 1.0f / l[1], 1.0f / l[2]);
    KtMat4Copy(out, t);
}

void KtMat3InvertOrthogonal(float* out, const float* m) {
    float t[9];
    KtMat3Copy(t, m);
    float l[3];
    UnitRows3(t, 3, l);
    KtMat3TransposeInPlace(t);
    KtMat3ScaleColumns(t, 1.0f / l[0], 1.0f / l[1], 1.0f / l[2]);
    KtMat3Copy(out, t);
}

// Accepts shear and uneven scale, since the 3x3 part gets a true inverse; column 3 is ignored. The
// new translation is -t times that inverse: a scale of 2 with translation (4, 0, 0) gives (-2, 0,
// 0). Only the last call writes out, so it may be m.
void KtMat4InvertAffine(float* out, const float* m) {
    float r3[9];
    KtMat4GetRotation(m, r3);
    float inverse[9];
    KtMat3Inverse(inverse, r3);
    const float t[3] = {m[12], m[13], m[14]};
    float moved[3];
    KtVec3MultMat3(moved, t, inverse);
    const float negated[3] = {-moved[0], -moved[1], -moved[2]};
    KtMat4FromRotationTranslation(out, inverse, negated);
}

// Passing m twice works because the called function copies its input first; the two wrappers below
// rely on the same.
void KtMat4InvertRigidInPlace(float* m) { KtMat4InvertRigid(m, m); }

void KtMat4InvertOrthogonalInPlace(float* m) { KtMat4InvertOrthogonal(m, m); }

void KtMat3InvertOrthogonalInPlace(float* m) { KtMat3InvertOrthogonal(m, m); }

// True when the matrix keeps handedness, false for a mirroring one. Zero and NaN also give false.
bool KtMat3HasPositiveDeterminant(const float* m) { return KtMat3Determinant(m) > 0.0f; }
