// toolkit/numerics/KtSmoothCurve.h
//
// Smoothing of one sampled curve y(x) by a penalised least-squares cubic
// B-spline with a knot at every sample. The curvature penalty is strong where
// the samples run straight and weak where they bend sharply, so corners
// survive while noise on smooth stretches is flattened. The normal equations
// form a band of width 7, solved by band LU with partial pivoting, so one fit
// costs time and memory linear in the number of samples.
//
// A stiffer penalty brings the fit closer to its limit: the weighted
// least-squares line of the samples as the bend penalty grows, their weighted
// mean as c grows. Penalty weights beyond what double arithmetic can balance
// against the data are held at a bound, so every finite a, b and c, up to the
// float maximum, gives finite values: those of the fit at the bound. For up to
// some hundreds of samples that is the limit to a few 1e-4 of the value range
// or better; a curve bending slowly over thousands of samples stays visibly
// short of its line.
//
// Failure: nothing is reported and nothing throws. A zero pivot of the
// elimination is replaced by 1.0e-20, so a singular system (no penalty at
// all) still completes. Running out of memory prints the attempted size to
// standard error and aborts, as the toolkit's arrays do.
#pragma once

#include "toolkit/core/KtArray.h"

// Writes into out[i] the fitted value at x[i] for every sample, n being the
// count of `x`. `x` must be strictly increasing; `y`, `weights` and `out`
// must hold at least n entries (`out` is not resized). The fit minimises
//   sum W[i] (f(x[i]) - y[i])^2 + c f'(x[i])^2 + lambda[i] f''(x[i])^2
// where lambda[i] is about a^2 + c on straight stretches and falls towards c
// where the neighbourhood of `window` samples on either side bends by much
// more than `b`; a window below 1 measures no bend (lambda[i] = a^2 + c).
// Without any penalty (a and c both 0) the samples come back unchanged, as
// does a single sample; no sample, or a `y`, `weights` or `out` shorter than
// `x`, leaves `out` untouched.
void KtSmoothCurve(KtDArray<float>& out, const KtDArray<float>& x, const KtDArray<float>& y,
                   const KtDArray<float>& weights, int window, float a, float b, float c);

// Work matrix indexed from 1: `rows` row pointers over one block of
// rows * columns + 1 doubles, so m[r][c] is valid for r in 1 .. rows and
// c in 1 .. columns. The block starts out zero. Free with KtFreeDoubleMatrix.
double** KtAllocDoubleMatrix(int rows, int columns);
// Frees a matrix of KtAllocDoubleMatrix; null is ignored.
void KtFreeDoubleMatrix(double** m);
