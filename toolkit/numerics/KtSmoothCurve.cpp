#include "toolkit/numerics/KtSmoothCurve.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "toolkit/numerics/KtBSpline.h"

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

// Adds one sample's terms to the normal equations: the data term with the
// basis values N, the slope term with the first derivatives D (only when
// kSlope), the curvature term with the second derivatives D2. Each product is
// rounded to float, the precision ordinary fits are defined in, and every
// element receives its data, slope and bend parts in that order, so the sums
// round alike with and without the slope term.
template <bool kSlope>
inline void addSample(Matrix& matrix, KtBSpline<double>::Vector& rhs, int first, const double* N,
                      const double* D, const double* D2, float gData, double Y, float gSlope,
                      double fixedSlope, float gBend) {
    for (int p = 0; p < 4; ++p) {
        double* row = matrix.rowFrom(first + p, first);
        const float np = static_cast<float>(N[p] * gData);
        for (int q = 0; q < 4; ++q) row[q] += N[q] * np;
        rhs[first + p] += N[p] * static_cast<float>(gData * Y);
        if constexpr (kSlope) {
            const float dp = static_cast<float>(D[p] * (gSlope + gSlope));
            for (int q = 0; q < 4; ++q) row[q] += D[q] * dp;
            if (fixedSlope != 0.0) rhs[first + p] -= dp * fixedSlope;
        }
        const float sp = static_cast<float>(D2[p] * (gBend + gBend));
        for (int q = 0; q < 4; ++q) row[q] += D2[q] * sp;
    }
}

// Curvature weight of sample i before c is added: a^2 on straight stretches,
// falling towards 0 where the neighbourhood bends by much more than b. The
// weight is formed in float, whose roundings shape every ordinary fit; only
// where that overflows (a^2 or the bend measure beyond the float range) is it
// formed again in double, where no finite input overflows.
double curvatureWeight(const float* x, const float* y, int n, int i, int window, float cube, float a,
                       float b) {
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
    const float weight = a * a / (v * 1000.0f * v + 1.0f);
    if (std::isfinite(weight)) return weight;

    const double ud = u, bd = b, ad = a;
    const double uud = ud * ud;
    const double dend = uud + bd * bd;
    double vd;
    if (dend == 0.0)
        vd = 0.0;
    else if (std::isinf(uud) || std::isinf(dend))
        vd = std::isinf(bd) && !std::isinf(ud) ? 0.0 : ud;
    else
        vd = uud * ud / dend;
    // An infinite bend with an infinite amplitude (inf / inf) stays NaN here;
    // the stiffness bound turns it into the largest weight the fit takes.
    return ad * ad / (vd * 1000.0 * vd + 1.0);
}

// How stiff a fit is: the data term enters the normal equations with weights
// of order W, a penalty on the k-th derivative with its weight times about
// h^(-2k), h the closest spacing of the samples. Penalty weights are measured
// as ratios r to W h^(2k).
//
// Up to r = kPlainRatio the fit solves the system directly; ordinary
// smoothing (smoothvars up to about 3e4 on frame numbers) stays below it, so
// those fits keep every bit. A stiffer penalty forces the curve towards a
// line while the data term sinks into the low bits of the stiff rows. Solved
// directly, the system then loses the line itself, about r * 1e-16 of the
// value range (r = 1e13 moves data of size 1 by 1e-3, r = 1e15 by more than
// its size, r = 1e19 gives values of 1e21).
// Stiffer fits therefore solve for the difference from the line they tend to
// (see limitLine). A line costs no bend, so the minimum is the same, but the
// part left to solve shrinks as the penalty grows instead of standing on top
// of the line, and its rounding stays near float size.
// Beyond r = kMaxRatio the data term would keep fewer than 4 of the 16 digits
// of a stiff row; from about 1e14 fits of a few samples meet exact zero
// pivots, whose stand-in turns rounding noise into values of 1e13. Penalties
// are held at that bound, and a stronger one gives the fit at the bound. For
// short curves that is the limit to float rounding; what bend remains falls
// only as (span / h)^4 / r, so a curve bending slowly over thousands of
// samples stays visibly short of its line.
const double kPlainRatio = 1.0e8;
const double kMaxRatio = 1.0e12;
// The weights enter the sums as floats and are doubled there; samples far
// apart (frames millions apart) would otherwise allow bounds beyond that.
const double kFloatWeightMax = FLT_MAX / 2;

// The units of the ratios: W h^4 for the bend penalty, W h^2 for the slope,
// W the largest weight (1 when none is positive) and h the closest positive
// spacing of the positions (1 when there is none).
struct PenaltyUnits {
    double bend;
    double slope;
};

PenaltyUnits penaltyUnits(const float* x, const float* w, int n) {
    double hMin = 0.0;
    for (int i = 1; i < n; ++i) {
        const double h = static_cast<double>(x[i]) - x[i - 1];
        if (h > 0.0 && (hMin == 0.0 || h < hMin)) hMin = h;
    }
    if (hMin == 0.0) hMin = 1.0;
    double wMax = 0.0;
    for (int i = 0; i < n; ++i)
        if (w[i] > wMax) wMax = w[i];
    if (wMax == 0.0) wMax = 1.0;
    const double h2 = hMin * hMin;
    return PenaltyUnits{wMax * h2 * h2, wMax * h2};
}

// The line a fit tends to as its bend penalty grows: among lines
// y = offset + slope (x - at) the one that minimises the data term plus the
// slope term, c n slope^2. It runs through the weighted mean, with slope
// Sxy / (Sxx + c n) from the weighted sums about the means (the
// least-squares line for c = 0, flat at the mean for a stiff c); `at` is the
// weighted mean position, so that long positions lose no digits. Without
// positive total weight it is the zero line.
struct Line {
    double at, offset, slope;
    double operator()(double x) const { return offset + slope * (x - at); }
};

Line limitLine(const float* x, const float* y, const float* w, int n, double c) {
    double sw = 0.0, sx = 0.0, sy = 0.0;
    for (int i = 0; i < n; ++i) {
        sw += w[i];
        sx += static_cast<double>(w[i]) * x[i];
        sy += static_cast<double>(w[i]) * y[i];
    }
    if (!(sw > 0.0)) return Line{0.0, 0.0, 0.0};
    const double xm = sx / sw, ym = sy / sw;
    double sxx = 0.0, sxy = 0.0;
    for (int i = 0; i < n; ++i) {
        const double dx = x[i] - xm;
        sxx += w[i] * dx * dx;
        sxy += w[i] * dx * (y[i] - ym);
    }
    const double den = sxx + c * n;
    return Line{xm, ym, den > 0.0 ? sxy / den : 0.0};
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

    // Penalty weights first: whether any of them is stiff decides how the
    // system is set up. The comparisons are written so that a NaN weight
    // (from infinite arguments only) counts as stiff and takes the bound.
    const PenaltyUnits units = penaltyUnits(xs, ws, n);
    const double bendBound = std::fmin(kMaxRatio * units.bend, kFloatWeightMax);
    const double slopeBound = std::fmin(kMaxRatio * units.slope, kFloatWeightMax);
    const double plainBend = kPlainRatio * units.bend;
    bool stiff = !(c <= kPlainRatio * units.slope);
    Vector lambdas;
    lambdas.setSize(n);
    const float cube = static_cast<float>(static_cast<double>(window) * window * window);
    for (int i = 0; i < n; ++i) {
        double lambda = curvatureWeight(xs, ys, n, i, window, cube, a, b);
        lambda += c;
        if (!(lambda <= plainBend)) stiff = true;
        lambdas[i] = lambda <= bendBound ? lambda : bendBound;
    }
    const float gSlope = c <= slopeBound ? c : static_cast<float>(slopeBound);
    // A stiff fit solves for the difference from the line it tends to. That
    // line's constant slope still pays the slope penalty, which moves to the
    // right-hand side.
    const Line trend = stiff ? limitLine(xs, ys, ws, n, gSlope) : Line{0.0, 0.0, 0.0};

    for (int i = 0; i < n; ++i) {
        const double lambda = lambdas[i];
        const double X = xs[i];
        const double Y = stiff ? ys[i] - trend(X) : ys[i];
        const double W = ws[i];
        // The last sample lies on the interval to its left.
        const int span = i == n - 1 ? 3 + (n - 1) - 1 : 3 + i;
        int first, count;

        // Every sample touches the 4 x 4 block of the basis functions of its
        // span; the values are copied out so the block sums stay in registers.
        double N[4], D2[4];
        KtBSplineBasis(basis, first, count, knots, 3, span, static_cast<float>(X));
        for (int k = 0; k < 4; ++k) N[k] = basis[first + k];
        KtBSplineSecondDerivatives(spline, second, span, first, count, X);
        for (int k = 0; k < 4; ++k) D2[k] = second[first + k];
        const float gData = static_cast<float>(2 * W);
        const float gBend = static_cast<float>(lambda);
        if (c != 0.0f) {
            // First derivatives from the degree-2 functions of the span,
            // which are those of indices first + 1 .. first + 3: with
            // d_j = 3 L_j / (t[j+3] - t[j]), B'_j = d_j - d_(j+1), and the
            // degree-2 function left of the span vanishes.
            int lfirst, lcount;
            KtBSplineBasis(lower, lfirst, lcount, knots, 2, span, static_cast<float>(X));
            double d[3];
            for (int k = 0; k < 3; ++k) {
                const int j = first + 1 + k;
                d[k] = lower[j] * 3 / (t[j + 3] - t[j]);
            }
            const double D[4] = {0.0 - d[0], d[0] - d[1], d[1] - d[2], d[2]};
            addSample<true>(matrix, rhs, first, N, D, D2, gData, Y, gSlope, trend.slope, gBend);
        } else {
            addSample<false>(matrix, rhs, first, N, nullptr, D2, gData, Y, gSlope, 0.0, gBend);
        }
    }

    double** al = KtAllocDoubleMatrix(unknowns, Matrix::kSub);
    KtDArray<int> pivots;
    pivots.setSize(unknowns + 1, 0);
    bandDecompose(matrix.work(), unknowns, Matrix::kSub, Matrix::kSuper, al, pivots.data());
    for (int i = 0; i < unknowns; ++i) coefficients[i] = rhs[i];
    bandSolve(matrix.work(), unknowns, Matrix::kSub, Matrix::kSuper, al, pivots.data(), coefficients.data());
    KtFreeDoubleMatrix(al);

    for (int i = 0; i < n; ++i) {
        const int span = i == n - 1 ? 3 + (n - 1) - 1 : 3 + i;
        int first, count;
        KtBSplineBasis(basis, first, count, knots, 3, span, xs[i]);
        if (stiff) {
            // The line comes back in double, before the one rounding.
            double sum = trend(xs[i]);
            for (int p = first; p < first + count; ++p) sum += coefficients[p] * basis[p];
            out[i] = static_cast<float>(sum);
        } else {
            float sum = 0.0f;
            for (int p = first; p < first + count; ++p)
                sum = static_cast<float>(sum + coefficients[p] * basis[p]);
            out[i] = sum;
        }
    }
}
