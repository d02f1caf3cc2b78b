/*
 * Computes on flat row-major arrays in which element (r, c) sits at 3r + c or 4r + c. Element-wise
 * functions write straight to the output, while the matrix products and vector functions first
 * save what they would otherwise overwrite before reading it. The shape tests and printers hand
 * their arrays to helpers that take a row stride or a size, so 3x3 and 4x4 share one
 * implementation.
 */
#include "toolkit/geometry/KtMatrix.h"

#include <cmath>
#include <iomanip>
#include <ostream>

// Element-wise operations, products, parts of a 4x4, shape tests and printing.
// Determinants and inverses are in KtMatrixInverse.cpp, the transforms applied
// to an existing matrix in KtMatrixTransform.cpp.

const KtMat3 KtMat3Identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const KtMat4 KtMat4Identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A function's address is a constant, so the pointer is set before any dynamic initialiser runs.
// The extern declaration in the header gives this const object external linkage; without it the
// name would be local to this file.
const KtMat4MultFnType KtMat4MultFn = &KtMat4Mult;

namespace {

// The bound is inclusive for nearly-equal elements and orthogonal rows, but strict for unit
// length.
const double kNearlyEqualTolerance = 0.0001;

// The tolerance is absolute. From 1024 upwards neighbouring floats lie more than 0.0001 apart, so
// such values pass only when they are identical. Two infinities of the same sign fail, because
// their difference is NaN.
bool NearlyEqualFloats(float a, float b) {
    const float d = a - b;
    return std::fabs(static_cast<double>(d)) <= kNearlyEqualTolerance;
}

float RowLength3(const float* row) { return std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]); }

// The rows are given by their first element and the distance between rows.
bool RowsOrthogonal(const float* m, int stride) {
    // The rows are normalised in a copy so that the dot products below are cosines and scale does
    // not matter: (2, 0, 0), (0, 5, 0), (0, 0, 1) passes.
    float rows[3][3];
    for (int r = 0; r < 3; ++r) {
        const float* row = m + r * stride;
        const float length = RowLength3(row);
        for (int c = 0; c < 3; ++c) rows[r][c] = row[c] / length;
    }
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& p : pairs) {
        const float* a = rows[p[0]];
        const float* b = rows[p[1]];
        const float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        // The negated <= also rejects NaN, which a zero-length row produces through 0 / 0 above.
        // Written as a plain > test, a NaN would pass as orthogonal.
        if (!(std::fabs(static_cast<double>(dot)) <= kNearlyEqualTolerance)) return false;
    }
    return true;
}

// A NaN length compares false and so counts as not near one.
bool LengthNearOne(float length) {
    const float d = length - 1.0f;
    return std::fabs(static_cast<double>(d)) < kNearlyEqualTolerance;
}

void PrintRows(const float* m, int n, std::ostream& stream) {
    stream << "[\n";
    for (int r = 0; r < n; ++r) {
        if (r > 0) stream << "\n ";
        stream << "[";
        // setw holds for one output item only, so it is repeated for each value. A wider number is
        // not cut; it just pushes the column out of line.
        for (int c = 0; c < n; ++c) stream << std::setw(14) << static_cast<double>(m[r * n + c]) << "  ";
        stream << "]";
        stream.flush();
    }
    stream << "\n]";
    stream.flush();
}

// Unlike PrintRows this sets no width and does not flush. Each row ends its own line, so the
// closing bracket follows an empty line.
void StreamRows(const float* m, int n, std::ostream& stream) {
    stream << "[\n";
    for (int r = 0; r < n; ++r) {
        stream << "  [ ";
        for (int c = 0; c < n; ++c) stream << static_cast<double>(m[r * n + c]) << " ";
        stream << "]\n";
    }
    stream << "\n]";
}

}  // namespace

// ---- Element-wise and scalar operations ----

void KtMat3Copy(float* out, const float* m) {
    for (int i = 0; i < 9; ++i) out[i] = m[i];
}

void KtMat4Copy(float* out, const float* m) {
    for (int i = 0; i < 16; ++i) out[i] = m[i];
}

void KtVec4Copy(float* out, const float* v) {
    for (int i = 0; i < 4; ++i) out[i] = v[i];
}

void KtMat3Add(float* out, const float* a, const float* b) {
    for (int i = 0; i < 9; ++i) out[i] = a[i] + b[i];
}

void KtMat4Add(float* out, const float* a, const float* b) {
    for (int i = 0; i < 16; ++i) out[i] = a[i] + b[i];
}

void KtMat3Sub(float* out, const float* a, const float* b) {
    for (int i = 0; i < 9; ++i) out[i] = a[i] - b[i];
}

void KtMat4Sub(float* out, const float* a, const float* b) {
    for (int i = 0; i < 16; ++i) out[i] = a[i] - b[i];
}

void KtMat3AddInPlace(float* a, const float* b) {
    for (int i = 0; i < 9; ++i) a[i] += b[i];
}

void KtMat3AddScalar(float* out, const float* m, float s) {
    for (int i = 0; i < 9; ++i) out[i] = m[i] + s;
}

void KtMat4AddScalar(float* out, const float* m, float s) {
    for (int i = 0; i < 16; ++i) out[i] = m[i] + s;
}

void KtMat3SubScalar(float* out, const float* m, float s) {
    for (int i = 0; i < 9; ++i) out[i] = m[i] - s;
}

void KtMat3MultScalar(float* out, const float* m, float s) {
    for (int i = 0; i < 9; ++i) out[i] = m[i] * s;
}

float* KtMat3ScaleInPlace(float* m, float s) {
    for (int i = 0; i < 9; ++i) m[i] *= s;
    return m;
}

float* KtMat4ScaleInPlace(float* m, float s) {
    for (int i = 0; i < 16; ++i) m[i] *= s;
    return m;
}

float* KtMat3SetScalar(float* m, float s) {
    // Multiples of 4 (0, 4, 8) are the diagonal of a 3x3; in the 4x4 version below they are
    // multiples of 5 (0, 5, 10, 15).
    for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? s : 0.0f;
    return m;
}

float* KtMat4SetScalar(float* m, float s) {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? s : 0.0f;
    return m;
}

void KtMat3SetDiagonal(float* m, float s) { m[0] = m[4] = m[8] = s; }

void KtMat4SetDiagonal(float* m, float s) { m[0] = m[5] = m[10] = m[15] = s; }

// This compares values, not bits: 0 and -0 count as equal.
int KtMat3Equal(const float* a, const float* b) {
    for (int i = 0; i < 9; ++i)
        if (!(a[i] == b[i])) return 0;
    return 1;
}

int KtMat4Equal(const float* a, const float* b) {
    for (int i = 0; i < 16; ++i)
        if (!(a[i] == b[i])) return 0;
    return 1;
}

int KtMat3NearlyEqual(const float* a, const float* b) {
    for (int i = 0; i < 9; ++i)
        if (!NearlyEqualFloats(a[i], b[i])) return 0;
    return 1;
}

int KtMat4NearlyEqual(const float* a, const float* b) {
    for (int i = 0; i < 16; ++i)
        if (!NearlyEqualFloats(a[i], b[i])) return 0;
    return 1;
}

// Only NaN is looked for; infinite elements pass.
int KtMat3IsValid(const float* m) {
    for (int i = 0; i < 9; ++i)
        if (std::isnan(m[i])) return 0;
    return 1;
}

int KtMat4IsValid(const float* m) {
    for (int i = 0; i < 16; ++i)
        if (std::isnan(m[i])) return 0;
    return 1;
}

// Column 3 is compared without tolerance, so a matrix whose last element has drifted to 0.9999 is
// not affine.
int KtMat4IsAffine(const float* m) {
    if (!KtMat4IsValid(m)) return 0;
    return (m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f) ? 1 : 0;
}

// ---- Products and vectors ----

void KtMat3Mult(float* out, const float* a, const float* b) {
    // The result is collected in t because each row of a and each column of b is read three times;
    // writing straight to out would spoil later sums when out is a or b.
    float t[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
    KtMat3Copy(out, t);
}

void KtMat4Mult(float* out, const float* a, const float* b) {
    float t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[4 * r + c] = a[4 * r] * b[c] + a[4 * r + 1] * b[4 + c] + a[4 * r + 2] * b[8 + c] +
                           a[4 * r + 3] * b[12 + c];
    KtMat4Copy(out, t);
}

// Column 3 of both factors is taken to be (0, 0, 0, 1) without a test, which saves the projective
// terms. If m translates by (1, 0, 0) and n scales by 2 and translates by (0, 3, 0), the new
// translation is (2, 3, 0).
void KtMat4MultAffine(float* m, const float* n) {
    // Both factors are copied first: n may be m itself (m = m·m).
    float t[16];
    float u[16];
    KtMat4Copy(t, m);
    KtMat4Copy(u, n);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[4 * r + c] = t[4 * r] * u[c] + t[4 * r + 1] * u[4 + c] + t[4 * r + 2] * u[8 + c];
    // The translation of n is added unscaled because element 15 of m counts as 1.
    for (int c = 0; c < 3; ++c) m[12 + c] = t[12] * u[c] + t[13] * u[4 + c] + t[14] * u[8 + c] + u[12 + c];
}

// The loop covers all four rows, so the translation is transformed too: (1, 0, 0) under a scale of
// 2 becomes (2, 0, 0). Only the current row is saved, and n is read throughout, so n must not
// overlap m.
void KtMat4PostMultMat3(float* m, const float* n) {
    for (int r = 0; r < 4; ++r) {
        float* row = m + 4 * r;
        const float v[3] = {row[0], row[1], row[2]};
        for (int c = 0; c < 3; ++c) row[c] = v[0] * n[c] + v[1] * n[3 + c] + v[2] * n[6 + c];
    }
}

// Here n acts before m, which is why the translation stays. The product is finished in t first,
// since every new row mixes all three old rows.
void KtMat4PreMultMat3(float* m, const float* n) {
    float t[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t[3 * r + c] = n[3 * r] * m[c] + n[3 * r + 1] * m[4 + c] + n[3 * r + 2] * m[8 + c];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[4 * r + c] = t[3 * r + c];
}

// The components are saved first, so out may be v. The matrix is still read while out is written
// and must be separate storage.
void KtVec3MultMat3(float* out, const float* v, const float* m) {
    const float x = v[0], y = v[1], z = v[2];
    for (int j = 0; j < 3; ++j) out[j] = x * m[j] + y * m[3 + j] + z * m[6 + j];
}

// Each result is a row of m dotted with v, which equals the row vector v times the transpose of m.
void KtMat3MultVec3(float* out, const float* m, const float* v) {
    const float x = v[0], y = v[1], z = v[2];
    for (int i = 0; i < 3; ++i) out[i] = m[3 * i] * x + m[3 * i + 1] * y + m[3 * i + 2] * z;
}

// No divide follows; w is returned as the fourth component, unlike in KtMat4TransformPoint.
void KtVec4MultMat4(float* out, const float* v, const float* m) {
    const float x = v[0], y = v[1], z = v[2], w = v[3];
    for (int j = 0; j < 4; ++j) out[j] = x * m[j] + y * m[4 + j] + z * m[8 + j] + w * m[12 + j];
}

void KtMat4MultVec4(float* out, const float* m, const float* v) {
    const float x = v[0], y = v[1], z = v[2], w = v[3];
    for (int i = 0; i < 4; ++i)
        out[i] = m[4 * i] * x + m[4 * i + 1] * y + m[4 * i + 2] * z + m[4 * i + 3] * w;
}

// For an affine matrix w is 1 and the divide changes nothing. With an identity whose element 15 is
// 2, the point (2, 4, 6) gives w = 2 and the result (1, 2, 3).
void KtMat4TransformPoint(float* out, const float* p, const float* m) {
    const float x = p[0], y = p[1], z = p[2];
    const float w = x * m[3] + y * m[7] + z * m[11] + m[15];
    for (int j = 0; j < 3; ++j) out[j] = (x * m[j] + y * m[4 + j] + z * m[8 + j] + m[12 + j]) / w;
}

float KtVec3Length(const float* v) { return RowLength3(v); }

// ---- Parts of a 4x4 ----

void KtMat4GetRotation(const float* m, float* out3) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out3[3 * r + c] = m[4 * r + c];
}

// Only the argument order differs from KtMat4GetRotation. The scale comes along with the rotation,
// so the result is a pure rotation only if the 4x4 had no scale.
void KtMat4GetRotationTo(float* out3, const float* m) { KtMat4GetRotation(m, out3); }

void KtMat4SetRotation(float* m, const float* r3) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[4 * r + c] = r3[3 * r + c];
}

void KtMat4GetTranslation(const float* m, float* out) {
    out[0] = m[12];
    out[1] = m[13];
    out[2] = m[14];
}

void KtMat4SetTranslation(float* m, const float* t) {
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
}

// Both inputs are saved before the first write, as either may lie inside out. With r3 equal to
// out, the 0 written to out[3] would otherwise replace r3[3] before row 1 is read.
void KtMat4FromRotationTranslation(float* out, const float* r3, const float* t) {
    float rotation[9];
    KtMat3Copy(rotation, r3);
    const float tx = t[0], ty = t[1], tz = t[2];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) out[4 * r + c] = rotation[3 * r + c];
        out[4 * r + 3] = 0.0f;
    }
    out[12] = tx;
    out[13] = ty;
    out[14] = tz;
    out[15] = 1.0f;
}

// ---- Tests of shape ----

bool KtMat3RowsOrthogonal(const float* m) { return RowsOrthogonal(m, 3); }

// The stride of 4 skips column 3; the translation row is not examined.
bool KtMat4RowsOrthogonal(const float* m) { return RowsOrthogonal(m, 4); }

// The angles between the rows are not tested. Together with KtMat3RowsOrthogonal this recognises a
// rotation, but a reflection passes both as well.
bool KtMat3RowsUnitLength(const float* m) {
    for (int r = 0; r < 3; ++r)
        if (!LengthNearOne(RowLength3(m + 3 * r))) return false;
    return true;
}

// Normalized refers to the row lengths alone: a sheared matrix with rows (1, 0, 0), (0.6, 0.8, 0),
// (0, 0, 1) passes. The translation is not read, so a NaN there goes unnoticed.
bool KtMat4IsNormalizedAffine(const float* m) {
    if (!(m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f)) return false;
    for (int r = 0; r < 3; ++r)
        if (!LengthNearOne(RowLength3(m + 4 * r))) return false;
    return true;
}

// ---- Printing ----

void KtMat3Print(const float* m, std::ostream& stream) { PrintRows(m, 3, stream); }

void KtMat4Print(const float* m, std::ostream& stream) { PrintRows(m, 4, stream); }

// The overload binds to arrays of exactly nine floats. A plain float pointer does not match it and
// would print as an address.
std::ostream& operator<<(std::ostream& stream, const KtMat3& m) {
    StreamRows(m, 3, stream);
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const KtMat4& m) {
    StreamRows(m, 4, stream);
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const KtAxis& axis) {
    switch (static_cast<int>(axis)) {
        case 0:
            stream << "XAxis";
            break;
        case 1:
            stream << "YAxis";
            break;
        default:
            stream << "ZAxis";
            break;
    }
    return stream;
}
