#include "toolkit/numerics/KtBSpline.h"

namespace {

// Cox-de Boor triangle in place: w[k] stands for basis index s - p + k. The
// rounding (float knots and values, quotients taken in double and rounded to
// float) shapes the fit's numbers, so it is kept exactly.
void basisInPlace(double* w, const double* t, int p, int s, float x) {
    w[p] = 1.0;
    const float tr = static_cast<float>(t[s + 1]);
    for (int r = 1; r <= p; ++r) {
        float tLeft = static_cast<float>(t[s + 1 - r]);
        float qPrev = static_cast<float>(w[p - r + 1] / static_cast<double>(tr - tLeft));
        w[p - r] = static_cast<double>((tr - x) * qPrev);
        for (int j = s - r + 1; j <= s - 1; ++j) {
            const float tHi = static_cast<float>(t[j + r + 1]);
            const float tLo = static_cast<float>(t[j + 1]);
            const int k = j - (s - p);
            const float q = static_cast<float>(w[k + 1] / static_cast<double>(tHi - tLo));
            w[k] = static_cast<double>((x - tLeft) * qPrev + (tHi - x) * q);
            tLeft = tLo;
            qPrev = q;
        }
        w[p] = static_cast<double>((x - static_cast<float>(t[s])) * qPrev);
    }
}

// Second derivatives in place over w[0 .. p]; the degree p - 2 values are
// built in w[2 .. p] first and each is read before its slot is rewritten.
void secondDerivativesInPlace(double* w, const double* t, int p, int s, double x) {
    if (p < 2) {
        // Pieces of degree 0 or 1 are straight: no curvature inside a span.
        for (int k = 0; k <= p; ++k) w[k] = 0.0;
        return;
    }
    basisInPlace(w + 2, t, p - 2, s, static_cast<float>(x));
    w[0] = 0.0;
    w[1] = 0.0;
    const double pd = p;
    for (int j = s - p + 2; j <= s; ++j) {
        const int k = j - (s - p);
        const double q = w[k] * (pd - 1) / (t[j + p - 1] - t[j]);
        w[k - 2] += q * pd / (t[j + p - 1] - t[j - 1]);
        w[k - 1] -= q * (pd / (t[j + p - 1] - t[j - 1]) + pd / (t[j + p] - t[j]));
        w[k] = q * pd / (t[j + p] - t[j]);
    }
}

}  // namespace

void KtBSplineBasis(KtBSpline<double>::Vector& vec, int& first, int& count,
                    const KtBSpline<double>::Knots& knots, int degree, int span, float x) {
    first = span - degree;
    count = degree + 1;
    basisInPlace(vec.data() + first, knots.data(), degree, span, x);
}

void KtBSplineSecondDerivatives(const KtBSpline<double>& spline, KtBSpline<double>::Vector& vec, int span,
                                int& first, int& count, double x) {
    const int p = spline.degree;
    first = span - p;
    count = p + 1;
    secondDerivativesInPlace(vec.data() + first, spline.knots->data(), p, span, x);
}

double KtBSpline<double>::evaluate(double x) const {
    const double* t = knots->data();
    const int p = degree;
    const int m = knots->count();
    if (p < 0 || m < 2 * (p + 1)) return 0.0;
    int lo = 0;
    int hi = m - 1;
    while (hi - lo >= 2) {
        const int mid = lo + (hi - lo) / 2;
        if (t[mid] > x)
            hi = mid;
        else if (x > t[mid])
            lo = mid;
        else if (t[mid] == t[lo])
            lo = mid;
        else
            hi = mid;
    }
    // Outside the knots the search ends on an empty end span, whose basis
    // indices would fall outside the coefficients; the nearest real span
    // continues its polynomial piece instead.
    if (lo < p) lo = p;
    if (lo > m - p - 2) lo = m - p - 2;

    Vector w;
    w.setSize(p + 1);
    basisInPlace(w.data(), t, p, lo, static_cast<float>(x));
    double sum = 0.0;
    for (int k = 0; k <= p; ++k) sum += (*coefficients)[lo - p + k] * w[k];
    return sum;
}
