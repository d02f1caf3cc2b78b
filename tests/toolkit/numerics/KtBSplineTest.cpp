// B-spline basis functions, their second derivatives, evaluation of a whole
// spline, and the 1-based work matrix of the fit.
#include "toolkit/numerics/KtBSpline.h"
#include "toolkit/numerics/KtSmoothCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

typedef KtBSpline<double>::Vector Vector;
typedef KtBSpline<double>::Knots Knots;

// Clamped cubic knots with uneven spacing: 8 basis functions, non-empty
// spans 3 .. 7.
const double kKnots[] = {0, 0, 0, 0, 0.5, 1.75, 2, 3.5, 5, 5, 5, 5};
const int kKnotCount = sizeof(kKnots) / sizeof(kKnots[0]);

Knots MakeKnots() {
    Knots t;
    t.setSize(kKnotCount);
    for (int i = 0; i < kKnotCount; ++i) t[i] = kKnots[i];
    return t;
}

// Textbook recursion in double, with the degree 0 function of `span` taken
// as 1, so that evaluating off the span continues the span's polynomial.
double RefBasis(int j, int p, double x, int span) {
    if (p == 0) return j == span ? 1.0 : 0.0;
    const double* t = kKnots;
    double v = 0.0;
    const double d1 = t[j + p] - t[j];
    if (d1 > 0) v += (x - t[j]) / d1 * RefBasis(j, p - 1, x, span);
    const double d2 = t[j + p + 1] - t[j + 1];
    if (d2 > 0) v += (t[j + p + 1] - x) / d2 * RefBasis(j + 1, p - 1, x, span);
    return v;
}

// The pieces are polynomials of degree <= 3, for which the central second
// difference is exact up to rounding (about 1e-16 / h^2 = 1e-12 here).
double RefSecondDerivative(int j, int p, double x, int span) {
    const double h = 1e-2;
    return (RefBasis(j, p, x + h, span) - 2 * RefBasis(j, p, x, span) + RefBasis(j, p, x - h, span)) /
           (h * h);
}

struct SpanCase {
    const char* name;
    double x;
    int span;
};

// Both ends of several spans, interior points, the first and the last knot.
const SpanCase kSpanCases[] = {
    {"first knot", 0.0, 3},         {"inside first span", 0.2, 3}, {"right end of span 3", 0.5, 3},
    {"left end of span 4", 0.5, 4}, {"inside span 5", 1.9, 5},     {"inside span 6", 2.7, 6},
    {"last knot", 5.0, 7},
};

TEST(BSplineBasis, MatchesTheRecursionForEveryDegreeAndSpan) {
    // The basis is computed from float knots and rounded to float at every
    // step: values of order 1 carry errors of a few 1e-7.
    const double tol = 1e-6;
    const Knots t = MakeKnots();
    for (int p = 0; p <= 3; ++p) {
        for (const SpanCase& c : kSpanCases) {
            SCOPED_TRACE(testing::Message() << c.name << ", degree " << p);
            Vector vec;
            vec.setSize(kKnotCount, -99.0);
            int first = -1, count = -1;
            KtBSplineBasis(vec, first, count, t, p, c.span, static_cast<float>(c.x));
            EXPECT_EQ(first, c.span - p);
            EXPECT_EQ(count, p + 1);
            double sum = 0.0;
            for (int j = c.span - p; j <= c.span; ++j) {
                EXPECT_NEAR(vec[j], RefBasis(j, p, c.x, c.span), tol) << "function " << j;
                sum += vec[j];
            }
            EXPECT_NEAR(sum, 1.0, tol);
            // Nothing outside the span's functions is touched.
            for (int j = 0; j < kKnotCount; ++j) {
                if (j < c.span - p || j > c.span) {
                    EXPECT_EQ(vec[j], -99.0) << "function " << j;
                }
            }
        }
    }
}

TEST(BSplineSecondDerivatives, MatchTheSecondDifferenceOfTheBasis) {
    const Knots t = MakeKnots();
    Vector coef;
    coef.setSize(kKnotCount - 4, 0.0);
    for (int p = 2; p <= 3; ++p) {
        KtBSpline<double> spline(&t, p, &coef);
        for (const SpanCase& c : kSpanCases) {
            if (c.span < p) continue;
            SCOPED_TRACE(testing::Message() << c.name << ", degree " << p);
            Vector vec;
            vec.setSize(kKnotCount, -99.0);
            int first = -1, count = -1;
            KtBSplineSecondDerivatives(spline, vec, c.span, first, count, c.x);
            EXPECT_EQ(first, c.span - p);
            EXPECT_EQ(count, p + 1);
            double sum = 0.0;
            for (int j = c.span - p; j <= c.span; ++j) {
                const double ref = RefSecondDerivative(j, p, c.x, c.span);
                // Built on float basis values and divided by knot gaps down
                // to 0.25: relative errors stay near 1e-6.
                EXPECT_NEAR(vec[j], ref, 1e-5 * std::fmax(1.0, std::fabs(ref))) << "function " << j;
                sum += vec[j];
            }
            // The functions sum to 1, so their curvatures sum to 0.
            EXPECT_NEAR(sum, 0.0, 1e-5);
            for (int j = 0; j < kKnotCount; ++j) {
                if (j < c.span - p || j > c.span) {
                    EXPECT_EQ(vec[j], -99.0) << "function " << j;
                }
            }
        }
    }
}

TEST(BSplineSecondDerivatives, StraightPiecesHaveNone) {
    const Knots t = MakeKnots();
    Vector coef;
    coef.setSize(kKnotCount - 2, 0.0);
    KtBSpline<double> spline(&t, 1, &coef);
    Vector vec;
    vec.setSize(kKnotCount, -99.0);
    int first = -1, count = -1;
    KtBSplineSecondDerivatives(spline, vec, 5, first, count, 1.9);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(vec[4], 0.0);
    EXPECT_EQ(vec[5], 0.0);
}

TEST(BSplineEvaluate, ReproducesPolynomialsOfDegreeUpToThree) {
    // With coefficients from the blossoms of x, x^2 and x^3 the cubic spline
    // is that polynomial on the whole knot range.
    const Knots t = MakeKnots();
    const int m = kKnotCount - 4;
    Vector lin, quad, cub;
    lin.setSize(m);
    quad.setSize(m);
    cub.setSize(m);
    for (int a = 0; a < m; ++a) {
        const double t1 = t[a + 1], t2 = t[a + 2], t3 = t[a + 3];
        lin[a] = (t1 + t2 + t3) / 3;
        quad[a] = (t1 * t2 + t1 * t3 + t2 * t3) / 3;
        cub[a] = t1 * t2 * t3;
    }
    KtBSpline<double> fLin(&t, 3, &lin), fQuad(&t, 3, &quad), fCub(&t, 3, &cub);
    // First knot, interior knots (where either neighbouring piece may be
    // taken), points inside spans, the last knot, and beyond both ends,
    // where the end pieces are continued.
    const double xs[] = {0.0, 0.3, 0.5, 1.0, 1.75, 2.0, 3.0, 3.5, 4.99, 5.0, -1.0, 6.0};
    for (double x : xs) {
        SCOPED_TRACE(x);
        // The basis is evaluated at float(x) in float steps: values up to
        // 216 (6^3) carry relative errors of a few 1e-7.
        const double xf = static_cast<float>(x);
        EXPECT_NEAR(fLin.evaluate(x), xf, 1e-5);
        EXPECT_NEAR(fQuad.evaluate(x), xf * xf, 1e-5 * std::fmax(1.0, xf * xf));
        EXPECT_NEAR(fCub.evaluate(x), xf * xf * xf, 1e-5 * std::fmax(1.0, std::fabs(xf * xf * xf)));
    }
}

TEST(DoubleMatrix, RowsAndColumnsCountFromOneOverOneZeroedBlock) {
    const int rows = 4, cols = 7;
    double** m = KtAllocDoubleMatrix(rows, cols);
    ASSERT_NE(m, nullptr);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            EXPECT_EQ(m[r][c], 0.0) << r << "," << c;
            m[r][c] = 10 * r + c;
        }
    // Consecutive rows follow each other in the one block.
    for (int r = 1; r < rows; ++r) EXPECT_EQ(&m[r][cols] + 1, &m[r + 1][1]);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) EXPECT_EQ(m[r][c], 10 * r + c);
    KtFreeDoubleMatrix(m);
    KtFreeDoubleMatrix(KtAllocDoubleMatrix(0, 7));
    KtFreeDoubleMatrix(nullptr);
}

}  // namespace
