#include "toolkit/geometry/KtMatrixTransform.h"

#include <cmath>

// Rotations, translations and scales applied to an existing matrix, before it
// (on its rows) or after it (on its columns).

namespace {

// Rows p and q (their first `width` columns, rows `stride` apart) become
// p' = c·p + s·q and q' = -s·p + c·q.
void TurnRows(float* m, int stride, int width, int p, int q, float c, float s) {
    float* rp = m + p * stride;
    float* rq = m + q * stride;
    for (int k = 0; k < width; ++k) {
        const float a = rp[k];
        const float b = rq[k];
        rp[k] = c * a + s * b;
        rq[k] = -s * a + c * b;
    }
}

// Columns p and q of `rows` rows become p' = c·p - s·q and q' = s·p + c·q.
void TurnColumns(float* m, int stride, int rows, int p, int q, float c, float s) {
    for (int r = 0; r < rows; ++r) {
        float* row = m + r * stride;
        const float a = row[p];
        const float b = row[q];
        row[p] = c * a - s * b;
        row[q] = s * a + c * b;
    }
}

// The first three columns of `rows` rows become sx, sy and sz times
// themselves.
void ScaleColumns(float* m, int stride, int rows, float sx, float sy, float sz) {
    for (int r = 0; r < rows; ++r) {
        float* row = m + r * stride;
        row[0] *= sx;
        row[1] *= sy;
        row[2] *= sz;
    }
}

// R(u, a) with row vectors; u is taken as given (callers pass a unit vector).
void AxisRotation(float* r, const float* u, float a) {
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float t = 1.0f - c;
    const float ux = u[0], uy = u[1], uz = u[2];
    r[0] = c + t * ux * ux;
    r[1] = t * ux * uy + s * uz;
    r[2] = t * ux * uz - s * uy;
    r[3] = t * ux * uy - s * uz;
    r[4] = c + t * uy * uy;
    r[5] = t * uy * uz + s * ux;
    r[6] = t * ux * uz + s * uy;
    r[7] = t * uy * uz - s * ux;
    r[8] = c + t * uz * uz;
}

}  // namespace

// Rx(a) = [1 0 0; 0 c s; 0 -s c], Ry(a) = [c 0 -s; 0 1 0; s 0 c],
// Rz(a) = [c s 0; -s c 0; 0 0 1]. Pre-multiplying combines rows with the
// rows of the axis matrix; post-multiplying combines columns.

void KtMat3PreRotateX(float* m, float a) { TurnRows(m, 3, 3, 1, 2, std::cos(a), std::sin(a)); }

void KtMat3PreRotateY(float* m, float a) {
    // Row 0 of Ry is (c, 0, -s): the pair (2, 0) turns like (1, 2) under Rx.
    TurnRows(m, 3, 3, 2, 0, std::cos(a), std::sin(a));
}

void KtMat3PreRotateZ(float* m, float a) { TurnRows(m, 3, 3, 0, 1, std::cos(a), std::sin(a)); }

void KtMat3PostRotateX(float* m, float a) { TurnColumns(m, 3, 3, 1, 2, std::cos(a), std::sin(a)); }

void KtMat3PostRotateY(float* m, float a) { TurnColumns(m, 3, 3, 2, 0, std::cos(a), std::sin(a)); }

void KtMat3PostRotateZ(float* m, float a) { TurnColumns(m, 3, 3, 0, 1, std::cos(a), std::sin(a)); }

void KtMat4PreRotateX(float* m, float a) { TurnRows(m, 4, 3, 1, 2, std::cos(a), std::sin(a)); }

void KtMat4PreRotateY(float* m, float a) { TurnRows(m, 4, 3, 2, 0, std::cos(a), std::sin(a)); }

void KtMat4PreRotateZ(float* m, float a) { TurnRows(m, 4, 3, 0, 1, std::cos(a), std::sin(a)); }

void KtMat4PostRotateX(float* m, float a) { TurnColumns(m, 4, 4, 1, 2, std::cos(a), std::sin(a)); }

void KtMat4PostRotateY(float* m, float a) { TurnColumns(m, 4, 4, 2, 0, std::cos(a), std::sin(a)); }

void KtMat4PostRotateZ(float* m, float a) { TurnColumns(m, 4, 4, 0, 1, std::cos(a), std::sin(a)); }

void KtMat4PreRotateAxis(float* m, const float* u, float a) {
    float r[9];
    AxisRotation(r, u, a);
    float t[12];
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 4; ++c)
            t[4 * i + c] = r[3 * i] * m[c] + r[3 * i + 1] * m[4 + c] + r[3 * i + 2] * m[8 + c];
    for (int k = 0; k < 12; ++k) m[k] = t[k];
}

void KtMat4PostRotateAxis(float* m, const float* u, float a) {
    float r[9];
    AxisRotation(r, u, a);
    for (int row = 0; row < 4; ++row) {
        float* v = m + 4 * row;
        const float x = v[0], y = v[1], z = v[2];
        for (int c = 0; c < 3; ++c) v[c] = x * r[c] + y * r[3 + c] + z * r[6 + c];
    }
}

void KtMat4PreTranslate(float* m, float x, float y, float z) {
    for (int c = 0; c < 4; ++c) m[12 + c] += x * m[c] + y * m[4 + c] + z * m[8 + c];
}

void KtMat4PreTranslate(float* m, const float* t) { KtMat4PreTranslate(m, t[0], t[1], t[2]); }

void KtMat4PostTranslate(float* m, const float* t) {
    const float tx = t[0], ty = t[1], tz = t[2];
    for (int r = 0; r < 4; ++r) {
        float* row = m + 4 * r;
        const float w = row[3];
        row[0] += tx * w;
        row[1] += ty * w;
        row[2] += tz * w;
    }
}

void KtMat4PostTranslateX(float* m, float s) {
    for (int r = 0; r < 4; ++r) m[4 * r] += s * m[4 * r + 3];
}

void KtMat4PostTranslateY(float* m, float s) {
    for (int r = 0; r < 4; ++r) m[4 * r + 1] += s * m[4 * r + 3];
}

void KtMat4PostTranslateZ(float* m, float s) {
    for (int r = 0; r < 4; ++r) m[4 * r + 2] += s * m[4 * r + 3];
}

void KtMat4ScaleRows(float* m, float sx, float sy, float sz) {
    const float s[3] = {sx, sy, sz};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m[4 * r + c] *= s[r];
}

void KtMat4PreScale(float* m, const float* s) { KtMat4ScaleRows(m, s[0], s[1], s[2]); }

void KtMat4ScaleColumns(float* m, float sx, float sy, float sz) { ScaleColumns(m, 4, 4, sx, sy, sz); }

void KtMat4PostScale(float* m, const float* s) { KtMat4ScaleColumns(m, s[0], s[1], s[2]); }

void KtMat3ScaleColumns(float* m, float sx, float sy, float sz) { ScaleColumns(m, 3, 3, sx, sy, sz); }

void KtMat3ScaleAlongDirection(float* m, const float* d) {
    const float dx = d[0], dy = d[1], dz = d[2];
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    for (int r = 0; r < 3; ++r) {
        float* row = m + 3 * r;
        const float k = ((row[0] * dx + row[1] * dy + row[2] * dz) / length) * ((length - 1.0f) / length);
        row[0] += k * dx;
        row[1] += k * dy;
        row[2] += k * dz;
    }
}

void KtMat4AboutPivot(float* m, const float* p) {
    const float pivot[3] = {p[0], p[1], p[2]};
    KtMat4PreTranslate(m, -pivot[0], -pivot[1], -pivot[2]);
    KtMat4PostTranslate(m, pivot);
}
