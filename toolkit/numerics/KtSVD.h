// toolkit/numerics/KtSVD.h
//
// Singular value decomposition A = U·diag(s)·Vᵀ of a real m x n float matrix
// by Householder bidiagonalisation and implicit-shift QR sweeps, with the
// singular values in decreasing order, the numerical rank and the
// pseudo-inverse. Any shape is accepted: square, tall (m > n) and wide
// (m < n).
//
// Nothing is reported and nothing throws. Input holding infinite or NaN
// numbers still ends: the sweeps are bounded, and values that did not settle
// come out as NaN. Allocation failure follows the arrays (message and abort).
#pragma once

#include <cstdint>

#include "toolkit/core/KtArray.h"
#include "toolkit/numerics/KtFloatMatrix.h"

class KtSVD {
public:
    // Decomposes `a`. With `thin` U has min(m, n) columns, otherwise m; U is
    // computed only with `wantU`, V only with `wantV` (the other stays empty).
    KtSVD(const KtFloatMatrix& a, bool thin, bool wantU, bool wantV);

    // The number of singular values above max(m, n)·s[0]·2^-23.
    int rank() const;

    // The n x m matrix V·diag(1/s)·Uᵀ. With `useTolerance` the values at or
    // below the rank tolerance count as 0, otherwise only exact zeros do.
    // Needs a decomposition made with both U and V; without either the
    // result is the n x m zero matrix.
    KtFloatMatrix pseudoInverse(bool useTolerance) const;

    KtFloatMatrix U;
    KtFloatMatrix V;
    // min(m + 1, n) entries; the first min(m, n) are the singular values.
    KtDArray<float> s;
    int32_t m;
    int32_t n;
    int32_t nu;
    bool thin;
};

// A segment of one column of a matrix: rows from .. to - 1.
struct KtSVDColumn {
    const KtFloatMatrix* matrix;
    uint64_t column;
    uint64_t from;
    uint64_t to;
};

// The dot product of two column segments of equal length, summed in float
// from the first row down; 0 for an empty segment.
float KtSVDColumnDot(const KtSVDColumn& a, const KtSVDColumn& b);
