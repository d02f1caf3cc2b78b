#include "toolkit/KtSmoothCurve.h"

#include <cmath>
#include <cstdlib>

#include "toolkit/KtBSpline.h"

namespace {

// Abstract real function of one float variable.
class Function {
public:
    virtual ~Function() = default;
    virtual float evaluate(float x) const = 0;
};

// The fitted curve: a B-spline seen as a Function.
class Spline : public Function, public KtBSpline<double> {
public:
    Spline(const Knots* knots, int degree, const Vector* coefficients)
        : KtBSpline<double>(knots, degree, coefficients) {}
    float evaluate(float x) const override {
        return static_cast<float>(KtBSpline<double>::evaluate(static_cast<double>(x)));
    }
};

// Band matrix of the normal equations, kept directly in the 1-based layout
// the elimination works on: element (a, b), |a - b| <= 3, lives in row a + 1,
// column 1 + 3 + b - a. One block for all rows keeps the fit free of
// per-sample allocations.
class Matrix {
public:
    static const int kSub = 3;
    static const int kSuper = 3;
    static const int kWidth = kSub + kSuper + 1;

    explicit Matrix(int rows) : m_(KtAllocDoubleMatrix(rows, kWidth)) {}
    ~Matrix() { KtFreeDoubleMatrix(m_); }
    Matrix(const Matrix&) = delete;
    Matrix& operator=(const Matrix&) = delete;

    // Row a from column b0 on: rowFrom(a, b0)[k] is element (a, b0 + k), for
    // a - 3 <= b0 + k <= a + 3.
    double* rowFrom(int a, int b0) { return m_[a + 1] + 1 + kSub + b0 - a; }
    double** work() { return m_; }

private:
    double** m_;
};

const double kTinyPivot = 1.0e-20;

// Band LU decomposition with partial pivoting of the n x n band in `a`
// (1-based, m1 sub- and m2 super-diagonals, m1 + m2 + 1 columns). On return
// `a` holds U, `al` (n x m1) the multipliers and indx[k] the pivot row of
// step k.
void bandDecompose(double** a, int n, int m1, int m2, double** al, int* indx) {
    const int mm = m1 + m2 + 1;
    // Shift the top rows left so that column 1 of every row holds its
    // leftmost stored element.
    int l = m1;
    for (int i = 1; i <= m1 && i <= n; ++i) {
        for (int j = m1 + 2 - i; j <= mm; ++j) a[i][j - l] = a[i][j];
        --l;
        for (int j = mm - l; j <= mm; ++j) a[i][j] = 0.0;
    }
    l = m1;
    for (int k = 1; k <= n; ++k) {
        double pivot = a[k][1];
        int row = k;
        if (l < n) ++l;
        for (int j = k + 1; j <= l; ++j) {
            if (std::fabs(a[j][1]) > std::fabs(pivot)) {
                pivot = a[j][1];
                row = j;
            }
        }
        indx[k] = row;
        if (pivot == 0.0) a[k][1] = kTinyPivot;
        if (row != k) {
            for (int j = 1; j <= mm; ++j) {
                const double tmp = a[k][j];
                a[k][j] = a[row][j];
                a[row][j] = tmp;
            }
        }
        for (int i = k + 1; i <= l; ++i) {
            const double m = a[i][1] / a[k][1];
            al[k][i - k] = m;
            for (int j = 2; j <= mm; ++j) a[i][j - 1] = a[i][j] - m * a[k][j];
            a[i][mm] = 0.0;
        }
    }
}

// Solves with the factors of bandDecompose; b[0 .. n-1] is the right-hand
// side on entry and the solution on return.
void bandSolve(double** a, int n, int m1, int m2, double** al, const int* indx, double* b) {
    const int mm = m1 + m2 + 1;
    // The elimination counts from 1; b is stored from 0.
    int l = m1;
    for (int k = 1; k <= n; ++k) {
        const int i = indx[k];
        if (i != k) {
            const double tmp = b[k - 1];
            b[k - 1] = b[i - 1];
            b[i - 1] = tmp;
        }
        if (l < n) ++l;
        for (int r = k + 1; r <= l; ++r) b[r - 1] -= al[k][r - k] * b[k - 1];
    }
    l = 1;
    for (int i = n; i >= 1; --i) {
        double sum = b[i - 1];
        for (int k = 2; k <= l; ++k) sum -= a[i][k] * b[k + i - 2];
        b[i - 1] = sum / a[i][1];
        if (l < mm) ++l;
    }
}

// Curvature weight of sample i: a^2 on straight stretches, falling towards 0
// where the neighbourhood bends by much more than b; computed in float.
float curvatureWeight(const float* x, const float* y, int n, int i, int window, float cube,
                      float a, float b) {
    float u = 0.0f;
    if (window > 0) {
        const int lo = i - window > 0 ? i - window : 0;
        const int hi = static_cast<long long>(i) + window < n ? i + window : n - 1;
        const float dl = x[i] - x[lo];
        const float dr = x[hi] - x[i];
        const float sb = dl > 0 ? (y[i] - y[lo]) / dl : 0.0f;
        const float sf = dr > 0 ? (y[hi] - y[i]) / dr : 0.0f;
        u = (dr * dl * (sf - sb) / cube) * 5.0f;
    }
    const float uu = u * u;
    const float den = uu + b * b;
    float v;
    if (den == 0.0f)
        v = 0.0f;  // u and b both 0: u^3 / u^2 tends to 0 with u
    else if (std::isinf(uu))
        v = u;  // u^3 / (u^2 + b^2) tends to u for large u
    else
        v = uu * u / den;
    return a * a / (v * 1000.0f * v + 1.0f);
}

}  // namespace

double** KtAllocDoubleMatrix(int rows, int columns) {
    if (rows < 0 || columns < 0)
        Kt_ArrayAllocationFailed(static_cast<long long>(rows) * columns, sizeof(double));
    const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(columns) + 1;
    double* block = static_cast<double*>(std::calloc(cells, sizeof(double)));
    if (!block) Kt_ArrayAllocationFailed(static_cast<long long>(cells), sizeof(double));
    // Slot 0 is no row; it keeps the block so that freeing needs no count.
    double** m = static_cast<double**>(std::malloc((static_cast<size_t>(rows) + 1) * sizeof(double*)));
    if (!m) {
        std::free(block);
        Kt_ArrayAllocationFailed(static_cast<long long>(rows) + 1, sizeof(double*));
    }
    m[0] = block;
    for (int r = 1; r <= rows; ++r) m[r] = block + static_cast<size_t>(r - 1) * columns;
    return m;
}

void KtFreeDoubleMatrix(double** m) {
    if (!m) return;
    std::free(m[0]);
    std::free(m);
}

void KtSmoothCurve(KtDArray<float>& out, const KtDArray<float>& x, const KtDArray<float>& y,
                   const KtDArray<float>& weights, int window, float a, float b, float c) {
    const int n = x.count();
    if (n < 1 || y.count() < n || weights.count() < n || out.count() < n) return;
    if (n == 1) {
        out[0] = y[0];
        return;
    }
    const float* xs = x.data();
    const float* ys = y.data();
    const float* ws = weights.data();
    if (a * a == 0.0f && c == 0.0f) {
        // No penalty at all: every spline through the samples is a minimum
        // and takes the sample values there. The normal equations are then
        // singular, and eliminating them leaves rounding noise divided by
        // the stand-in pivot in the coefficients, so take the values as
        // they are.
        for (int i = 0; i < n; ++i) out[i] = ys[i];
        return;
    }

    // Knots: the samples, with each end value repeated to multiplicity 4.
    typedef KtBSpline<double>::Vector Vector;
    KtBSpline<double>::Knots knots;
    knots.setSize(n + 6);
    double* t = knots.data();
    for (int i = 0; i < 3; ++i) t[i] = xs[0];
    for (int i = 0; i < n; ++i) t[3 + i] = xs[i];
    for (int i = n + 3; i < n + 6; ++i) t[i] = xs[n - 1];

    const int unknowns = n + 2;
    Vector coefficients;
    coefficients.setSize(unknowns, 0.0);
    Spline spline(&knots, 3, &coefficients);
    Matrix matrix(unknowns);
    Vector rhs;
    rhs.setSize(unknowns, 0.0);
    // Basis work vectors indexed by basis function; each sample writes only
    // the four entries of its span.
    Vector basis, second, lower;
    basis.setSize(unknowns, 0.0);
    second.setSize(unknowns, 0.0);
    if (c != 0.0f) lower.setSize(unknowns, 0.0);

    const float cube = static_cast<float>(static_cast<double>(window) * window * window);
    for (int i = 0; i < n; ++i) {
        double lambda = curvatureWeight(xs, ys, n, i, window, cube, a, b);
        lambda += c;
        const double X = xs[i];
        const double Y = ys[i];
        const double W = ws[i];
        // The last sample lies on the interval to its left.
        const int span = i == n - 1 ? 3 + (n - 1) - 1 : 3 + i;
        int first, count;

        // Every sample touches the 4 x 4 block of the basis functions of its
        // span; the values are copied out so the block sums stay in registers.
        double N[4], D2[4], D[4] = {0.0, 0.0, 0.0, 0.0};
        KtBSplineBasis(basis, first, count, knots, 3, span, static_cast<float>(X));
        for (int k = 0; k < 4; ++k) N[k] = basis[first + k];
        KtBSplineSecondDerivatives(spline, second, span, first, count, X);
        for (int k = 0; k < 4; ++k) D2[k] = second[first + k];
        if (c != 0.0f) {
            // First derivatives from the degree-2 functions of the span, which
            // are those of indices first + 1 .. first + 3.
            int lfirst, lcount;
            KtBSplineBasis(lower, lfirst, lcount, knots, 2, span, static_cast<float>(X));
            double prev = 0.0;  // the degree-2 function left of the span vanishes
            D[0] = 0.0;
            for (int j = lfirst; j < lfirst + lcount; ++j) {
                const double dj = lower[j] * 3 / (t[j + 3] - t[j]);
                const int k = j - first;
                D[k] = dj;
                D[k - 1] = prev - dj;
                prev = dj;
            }
        }

        const float gData = static_cast<float>(2 * W);
        const float gSlope = c;
        const float gBend = static_cast<float>(lambda);
        for (int p = 0; p < 4; ++p) {
            double* row = matrix.rowFrom(first + p, first);
            const float np = static_cast<float>(N[p] * gData);
            for (int q = 0; q < 4; ++q) row[q] += N[q] * np;
            rhs[first + p] += N[p] * static_cast<float>(gData * Y);
            if (c != 0.0f) {
                const float dp = static_cast<float>(D[p] * (gSlope + gSlope));
                for (int q = 0; q < 4; ++q) row[q] += D[q] * dp;
            }
            const float sp = static_cast<float>(D2[p] * (gBend + gBend));
            for (int q = 0; q < 4; ++q) row[q] += D2[q] * sp;
        }
    }

    double** al = KtAllocDoubleMatrix(unknowns, Matrix::kSub);
    KtDArray<int> pivots;
    pivots.setSize(unknowns + 1, 0);
    bandDecompose(matrix.work(), unknowns, Matrix::kSub, Matrix::kSuper, al, pivots.data());
    for (int i = 0; i < unknowns; ++i) coefficients[i] = rhs[i];
    bandSolve(matrix.work(), unknowns, Matrix::kSub, Matrix::kSuper, al, pivots.data(),
              coefficients.data());
    KtFreeDoubleMatrix(al);

    for (int i = 0; i < n; ++i) {
        const int span = i == n - 1 ? 3 + (n - 1) - 1 : 3 + i;
        int first, count;
        KtBSplineBasis(basis, first, count, knots, 3, span, xs[i]);
        float sum = 0.0f;
        for (int p = first; p < first + count; ++p)
            sum = static_cast<float>(sum + coefficients[p] * basis[p]);
        out[i] = sum;
    }
}
