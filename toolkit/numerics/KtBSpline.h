// toolkit/numerics/KtBSpline.h
//
// B-splines over a knot sequence: f(x) = sum of coefficients[a] B(a, x), with
// the basis functions of a degree p that do not vanish on one knot span and
// their second derivatives. These are the smoothing fit's own data
// (KtSmoothCurve); the spline borrows its knots and coefficients.
//
// Failure: nothing is checked or reported. A span must satisfy
// t[s] <= x <= t[s + 1] with t[s] < t[s + 1] and s >= p; an x outside the
// knot range or repeated interior knots give meaningless or infinite numbers.
// Allocation failure aborts as the toolkit's arrays do.
#pragma once

#include "toolkit/core/KtArray.h"

template <class T>
class KtBSpline;

template <>
class KtBSpline<double> {
public:
    // A vector of doubles.
    class Vector : public KtDArray<double> {
    public:
        Vector() = default;
        Vector(const Vector& other) = default;
        ~Vector() override = default;
        Vector& operator=(const Vector& other) = default;
    };
    // A non-decreasing knot sequence t.
    class Knots : public Vector {
    public:
        Knots() = default;
        Knots(const Knots& other) = default;
        ~Knots() override = default;
        Knots& operator=(const Knots& other) = default;
    };

    KtBSpline(const Knots* knots, int degree, const Vector* coefficients)
        : knots(knots), degree(degree), coefficients(coefficients) {}

    // f(x): the span holding x is found by bisection (at an interior knot the
    // interval to its left, at the first knot the first non-empty interval).
    // x must lie between the first and the last knot.
    double evaluate(double x) const;

    const Knots* knots;
    int degree;
    const Vector* coefficients;
};

// Writes the p + 1 basis functions of degree p that do not vanish on span s
// at x into vec[s - p .. s] (vec must hold at least s + 1 entries); first
// becomes s - p and count p + 1. Knots and x are taken as floats, each
// quotient is rounded to float, and every value is a float stored as double.
void KtBSplineBasis(KtBSpline<double>::Vector& vec, int& first, int& count,
                    const KtBSpline<double>::Knots& knots, int degree, int span, float x);

// Writes the second derivatives at x of the p + 1 basis functions of the
// spline's degree p (p >= 2) that do not vanish on span s into
// vec[s - p .. s]; first becomes s - p and count p + 1.
void KtBSplineSecondDerivatives(const KtBSpline<double>& spline, KtBSpline<double>::Vector& vec, int span,
                                int& first, int& count, double x);
