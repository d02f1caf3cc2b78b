// The penalised B-spline fit: known curves it must keep, tiny inputs, the
// smoothness parameter at 0 and at its extremes, and agreement with a plain
// dense solution of the same least-squares problem.
#include "toolkit/numerics/KtSmoothCurve.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "toolkit/numerics/KtBSpline.h"

namespace {

typedef KtBSpline<double>::Vector Vector;

// What the smoothvars operation passes for a smoothness s.
const float kAmountPerSmoothness = 0.2828427f;
const int kWindow = 5;

struct Samples {
    std::vector<float> x, y, w;
};

KtDArray<float> ToArray(const std::vector<float>& v) {
    KtDArray<float> a;
    for (float f : v) a.append(f);
    return a;
}

Samples Make(const std::vector<float>& x, const std::vector<float>& y) {
    return Samples{x, y, std::vector<float>(x.size(), 1.0f)};
}

// Frames 1 .. n with values f(frame).
template <class F>
Samples Frames(int n, F f) {
    Samples s;
    for (int i = 1; i <= n; ++i) {
        s.x.push_back(static_cast<float>(i));
        s.y.push_back(static_cast<float>(f(static_cast<double>(i))));
        s.w.push_back(1.0f);
    }
    return s;
}

std::vector<float> Fit(const Samples& s, int window, float a, float b, float c) {
    KtDArray<float> out;
    out.setSize(static_cast<int>(s.x.size()), -7.0f);
    KtSmoothCurve(out, ToArray(s.x), ToArray(s.y), ToArray(s.w), window, a, b, c);
    return std::vector<float>(out.data(), out.data() + out.count());
}

std::vector<float> SmoothVars(const Samples& s, float smoothness) {
    const float amount = smoothness * kAmountPerSmoothness;
    return Fit(s, kWindow, amount, amount, 0.0f);
}

// Noisy but smooth motion: a slow wave plus deterministic jitter.
Samples NoisyWave(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(-0.5f, 0.5f);
    Samples s = Frames(n, [](double f) { return 10 * std::sin(f / 7.0); });
    for (float& v : s.y) v += jitter(rng);
    return s;
}

// Reference: the normal equations of
//   sum W (f - y)^2 + c f'^2 + lambda f''^2
// assembled densely and solved by Gaussian elimination with partial
// pivoting, all in double. The curvature weights lambda are given (one for
// every sample, or one for all): worked out from each case's samples by the
// fit's own rule, by hand, so that the reference does not share the fit's
// code for them.
std::vector<double> Reference(const Samples& s, const std::vector<double>& lambdas, float c) {
    const int n = static_cast<int>(s.x.size());
    const int m = n + 2;
    KtBSpline<double>::Knots t;
    t.setSize(n + 6);
    for (int i = 0; i < n + 6; ++i) {
        int k = i - 3;
        if (k < 0) k = 0;
        if (k > n - 1) k = n - 1;
        t[i] = s.x[k];
    }
    Vector coef;
    coef.setSize(m, 0.0);
    KtBSpline<double> spline(&t, 3, &coef);
    std::vector<std::vector<double>> M(m, std::vector<double>(m + 1, 0.0));
    Vector N, L, D2;
    N.setSize(m);
    L.setSize(m);
    D2.setSize(m);
    for (int i = 0; i < n; ++i) {
        const double lambda = lambdas.size() == 1 ? lambdas[0] : lambdas.at(static_cast<size_t>(i));
        const int span = std::min(3 + i, n + 1);
        int first, count, lfirst, lcount;
        KtBSplineBasis(N, first, count, t, 3, span, s.x[i]);
        KtBSplineBasis(L, lfirst, lcount, t, 2, span, s.x[i]);
        KtBSplineSecondDerivatives(spline, D2, span, first, count, s.x[i]);
        // First derivatives: B'(j, 3) = 3 B(j, 2)/(t[j+3] - t[j]) - 3 B(j+1, 2)/(t[j+4] - t[j+1]).
        double D[4] = {0, 0, 0, 0};
        for (int j = lfirst; j < lfirst + lcount; ++j) {
            const double d = 3 * L[j] / (t[j + 3] - t[j]);
            D[j - first] += d;
            D[j - first - 1] -= d;
        }
        for (int p = 0; p < 4; ++p) {
            const int r = first + p;
            for (int q = 0; q < 4; ++q) {
                const int col = first + q;
                M[r][col] += s.w[i] * N[r] * N[col] + c * D[p] * D[q] + lambda * D2[r] * D2[col];
            }
            M[r][m] += s.w[i] * s.y[i] * N[r];
        }
    }
    for (int k = 0; k < m; ++k) {
        int piv = k;
        for (int r = k + 1; r < m; ++r)
            if (std::fabs(M[r][k]) > std::fabs(M[piv][k])) piv = r;
        std::swap(M[k], M[piv]);
        for (int r = k + 1; r < m; ++r) {
            const double f = M[r][k] / M[k][k];
            for (int col = k; col <= m; ++col) M[r][col] -= f * M[k][col];
        }
    }
    std::vector<double> x(m);
    for (int k = m - 1; k >= 0; --k) {
        double sum = M[k][m];
        for (int col = k + 1; col < m; ++col) sum -= M[k][col] * x[col];
        x[k] = sum / M[k][k];
    }
    std::vector<double> out(n);
    for (int i = 0; i < n; ++i) {
        const int span = std::min(3 + i, n + 1);
        int first, count;
        KtBSplineBasis(N, first, count, t, 3, span, s.x[i]);
        double sum = 0.0;
        for (int p = first; p < first + count; ++p) sum += x[p] * N[p];
        out[i] = sum;
    }
    return out;
}

double MaxAbs(const std::vector<float>& v) {
    double m = 0.0;
    for (float f : v) m = std::fmax(m, std::fabs(f));
    return m;
}

void ExpectAllFinite(const std::vector<float>& v) {
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_TRUE(std::isfinite(v[i])) << "sample " << i << " is " << v[i];
}

// Sum of squared second differences: how much the curve bends.
double Roughness(const std::vector<float>& v) {
    double r = 0.0;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        const double d = static_cast<double>(v[i - 1]) - 2.0 * v[i] + v[i + 1];
        r += d * d;
    }
    return r;
}

double Residual(const std::vector<float>& fit, const std::vector<float>& y) {
    double r = 0.0;
    for (size_t i = 0; i < y.size(); ++i) r += (static_cast<double>(fit[i]) - y[i]) * (fit[i] - y[i]);
    return r;
}

// ---------------------------------------------------------------------------

struct KeptCase {
    const char* name;
    Samples samples;
    int window;
    float a, b, c;
};

TEST(SmoothCurve, KeepsStraightLinesAndConstants) {
    // A line has no curvature and no residual, so any curvature penalty
    // leaves it alone; a constant has no slope either, so the slope term
    // does too. The fit works in float: 1e-5 of the value range.
    const KeptCase cases[] = {
        {"rising line, smoothness 1", Frames(30, [](double f) { return 2.5 * f - 7; }), 5, 0.2828427f,
         0.2828427f, 0.0f},
        {"falling line, smoothness 50", Frames(30, [](double f) { return 100 - 3 * f; }), 5, 14.142135f,
         14.142135f, 0.0f},
        {"line on uneven positions",
         Make({0.0f, 0.5f, 2.0f, 2.25f, 4.0f, 7.5f, 8.0f, 11.0f},
              {1.0f, 2.0f, 5.0f, 5.5f, 9.0f, 16.0f, 17.0f, 23.0f}),
         2, 3.0f, 0.5f, 0.0f},
        {"line, window wider than the samples", Frames(6, [](double f) { return 0.5 * f; }), 40, 1.0f, 1.0f,
         0.0f},
        {"constant", Frames(25, [](double) { return 4.25; }), 5, 0.2828427f, 0.2828427f, 0.0f},
        {"constant with slope term", Frames(25, [](double) { return -3.0; }), 5, 1.0f, 1.0f, 2.0f},
        {"constant with slope term only", Frames(12, [](double) { return 8.0; }), 5, 0.0f, 0.0f, 0.5f},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> out = Fit(c.samples, c.window, c.a, c.b, c.c);
        const double tol = 1e-5 * std::fmax(1.0, MaxAbs(c.samples.y));
        for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.samples.y[i], tol) << "sample " << i;
    }
}

struct TinyCase {
    const char* name;
    Samples samples;
    float smoothness;
    std::vector<float> expected;
    double tol;
};

TEST(SmoothCurve, TinyInputs) {
    const TinyCase cases[] = {
        // One sample is copied, whatever the penalty.
        {"one sample", Make({7.0f}, {3.5f}), 10.0f, {3.5f}, 0.0},
        // Two samples always lie on a line, which costs nothing.
        {"two samples", Make({1.0f, 2.0f}, {4.0f, -2.0f}), 1.0f, {4.0f, -2.0f}, 1e-5},
        {"two samples far apart", Make({10.0f, 250.0f}, {0.0f, 12.0f}), 100.0f, {0.0f, 12.0f}, 1e-4},
        {"three collinear samples",
         Make({1.0f, 2.0f, 4.0f}, {1.0f, 3.0f, 7.0f}),
         5.0f,
         {1.0f, 3.0f, 7.0f},
         1e-5},
        // A very stiff fit of three samples is their least-squares line,
        // here the mean 1 (the penalty leaves a residual bend of order 1e-4).
        {"three samples, very stiff",
         Make({1.0f, 2.0f, 3.0f}, {0.0f, 3.0f, 0.0f}),
         1000.0f,
         {1.0f, 1.0f, 1.0f},
         1e-3},
    };
    for (const TinyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> out = SmoothVars(c.samples, c.smoothness);
        ASSERT_EQ(out.size(), c.expected.size());
        for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], c.tol) << "sample " << i;
    }
}

TEST(SmoothCurve, ShortArraysLeaveTheOutputAlone) {
    // No samples, or fewer values, weights or output slots than positions:
    // nothing is read past an array and nothing is written.
    struct Case {
        const char* name;
        int nx, ny, nw, nout;
    };
    const Case cases[] = {
        {"no samples", 0, 0, 0, 3},
        {"values short", 5, 4, 5, 5},
        {"weights short", 5, 5, 0, 5},
        {"output short", 5, 5, 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtDArray<float> x, y, w, out;
        for (int i = 0; i < c.nx; ++i) x.append(static_cast<float>(i));
        for (int i = 0; i < c.ny; ++i) y.append(1.0f + i);
        for (int i = 0; i < c.nw; ++i) w.append(1.0f);
        out.setSize(c.nout, -7.0f);
        KtSmoothCurve(out, x, y, w, kWindow, 1.0f, 1.0f, 0.0f);
        ASSERT_EQ(out.count(), c.nout);
        for (int i = 0; i < c.nout; ++i) EXPECT_EQ(out[i], -7.0f) << "slot " << i;
    }
}

TEST(SmoothCurve, SmoothnessZeroGivesTheSamplesBack) {
    // Without any penalty every spline through the samples is a minimum, and
    // its values there are the samples. With four samples the normal
    // equations are singular, and rounding noise left over a stand-in pivot
    // would move the middle values (1.35 for 1.6); straight stretches would
    // give NaN through 0/0 in the bend measure.
    const Samples cases[] = {
        Make({1.0f, 2.0f, 3.0f, 4.0f}, {0.0f, 1.5993751f, 3.1950028f, 4.7831445f}),
        Frames(10, [](double f) { return 2 * f + 1; }),
        Frames(50, [](double) { return 3.0; }),
        NoisyWave(200, 7),
        Make({1.0f, 3.0f, 4.0f, 10.0f, 11.0f}, {5.0f, -2.0f, 8.0f, 8.0f, 0.5f}),
    };
    for (const Samples& s : cases) {
        SCOPED_TRACE(testing::Message() << s.x.size() << " samples");
        const std::vector<float> out = SmoothVars(s, 0.0f);
        ExpectAllFinite(out);
        for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], s.y[i]) << "sample " << i;
    }
}

struct DenseCase {
    const char* name;
    Samples samples;
    int window;
    float a, b, c;
    // The curvature weight of each sample, or one for all.
    std::vector<double> lambdas;
};

TEST(SmoothCurve, AgreesWithADenseSolutionOfTheSameProblem) {
    // The band elimination must give the minimum of the same objective as a
    // plain dense solve. The fit rounds basis values and matrix products to
    // float (relative 6e-8); the differences stay near 1e-7 of the value
    // range, so 2e-5 of it separates rounding from any wrong term. With a
    // bend scale b of 1e6 no neighbourhood bends enough to lower a weight,
    // which is then a^2 + c on every sample; with a = 0 it is c.
    const DenseCase cases[] = {
        {"noisy wave at the amount of smoothness 1, straight everywhere",
         NoisyWave(60, 1),
         5,
         0.2828427f,
         1.0e6f,
         0.0f,
         {0.0799999908}},
        {"noisy wave at the amount of smoothness 10, straight everywhere",
         NoisyWave(60, 2),
         5,
         2.828427f,
         1.0e6f,
         0.0f,
         {7.99999952}},
        {"uneven positions and weights",
         Samples{{0.0f, 0.3f, 1.0f, 1.1f, 2.5f, 4.0f, 4.2f, 6.0f, 7.5f, 9.0f},
                 {1.0f, 2.0f, 0.5f, 0.7f, 3.0f, 2.0f, 2.5f, -1.0f, 0.0f, 4.0f},
                 {1.0f, 0.5f, 2.0f, 1.0f, 0.1f, 1.0f, 3.0f, 1.0f, 1.0f, 0.7f}},
         3,
         1.5f,
         0.8f,
         0.0f,
         {2.25, 0.529116631, 0.0668234006, 0.076814279, 0.000547127333, 0.000682347105, 0.0192800462,
          7.86575911e-05, 0.000257262087, 2.25}},
        // A slow wave with jitter, as smoothvars sees it: the bends of the
        // jitter lower the weights unevenly.
        {"smoothvars 1 on a jittery wave",
         Make({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
              {1.734f, 2.598f, 4.206f, 5.848f, 6.181f, 7.68f,  8.335f, 9.368f, 9.186f, 10.089f,
               10.02f, 9.597f, 9.953f, 8.953f, 8.498f, 7.301f, 6.941f, 5.348f, 4.354f, 2.476f}),
         5,
         0.2828427f,
         0.2828427f,
         0.0f,
         {0.0799999908,   0.0796187371,   0.0770064071,   0.000930795621, 0.00495775184,
          0.000204237396, 0.000120634817, 0.000114405717, 0.000209342339, 7.51074331e-05,
          9.07322901e-05, 0.000166102327, 8.55935141e-05, 0.00012788811,  0.000123484526,
          0.00046747466,  0.000372784649, 0.0131194303,   0.0172575321,   0.0799999908}},
        {"smoothvars 10 on a jittery wave",
         Make({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
              {1.734f, 2.598f, 4.206f, 5.848f, 6.181f, 7.68f,  8.335f, 9.368f, 9.186f, 10.089f,
               10.02f, 9.597f, 9.953f, 8.953f, 8.498f, 7.301f, 6.941f, 5.348f, 4.354f, 2.476f}),
         5,
         2.828427f,
         2.828427f,
         0.0f,
         {7.99999952, 7.99999571, 7.99996328,  7.37511301, 7.95851183, 2.7225759,   1.04774106,
          0.93754822, 2.82432771, 0.365892828, 0.56431973, 1.94174838, 0.494453281, 1.1810981,
          1.09952772, 6.04650545, 5.27363825,  7.99055862, 7.99386835, 7.99999952}},
        {"slope term", NoisyWave(40, 3), 5, 0.5f, 1.0e6f, 0.3f, {0.55}},
        {"slope term alone", NoisyWave(30, 4), 5, 0.0f, 0.0f, 0.4f, {0.4}},
        // Straight on both sides: a^2 = 4 but for the five samples on
        // either side of the corner, whose neighbourhoods hold it.
        {"sharp corner",
         Frames(40, [](double f) { return std::fabs(f - 20) * 3; }),
         5,
         2.0f,
         2.0f,
         0.0f,
         {4,
          4,
          4,
          4,
          4,
          4,
          4,
          4,
          4,
          4,
          4,
          4,
          4,
          4,
          4,
          0.0392542928,
          0.00199285499,
          0.000528492965,
          0.000239111221,
          0.000137169511,
          0.000239111221,
          0.000528492965,
          0.00199285499,
          0.0392542928,
          4,
          4,
          4,
          4,
          4,
          4,
          4,
          4,
          4,
          4,
          4,
          4,
          4,
          4,
          4,
          4}},
        // Every neighbourhood runs from end to end: the bends are small
        // against the cube of the window.
        {"window wider than the samples",
         Make({1, 2, 3, 4, 5, 6, 7, 8}, {0.0f, 2.0f, 1.0f, 3.0f, 2.5f, 4.0f, 3.0f, 5.0f}),
         20,
         1.0f,
         1.0f,
         0.0f,
         {1}},
        {"window of one",
         Make({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
              {0.0f, 1.0f, 0.5f, 2.0f, 1.5f, 1.0f, 3.0f, 2.0f, 2.5f, 4.0f, 3.5f, 3.0f}),
         1,
         1.0f,
         0.2f,
         0.0f,
         {1, 1.78027531e-05, 1.00079023e-05, 1.00079023e-05, 1, 6.4032356e-06, 4.44600437e-06, 1.78027531e-05,
          4.01264952e-05, 1.00079023e-05, 1, 1}},
        {"three samples",
         Make({1.0f, 2.0f, 3.0f}, {0.0f, 3.0f, 0.0f}),
         5,
         1.0f,
         1.0f,
         0.0f,
         {1, 0.854077637, 1}},
        {"four samples",
         Make({1.0f, 2.0f, 4.0f, 5.0f}, {2.0f, -1.0f, 3.0f, 3.5f}),
         5,
         0.7f,
         0.7f,
         0.1f,
         {0.58999998, 0.111782353, 0.589999861, 0.58999998}},
    };
    for (const DenseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> out = Fit(c.samples, c.window, c.a, c.b, c.c);
        const std::vector<double> ref = Reference(c.samples, c.lambdas, c.c);
        const double tol = 2e-5 * std::fmax(1.0, MaxAbs(c.samples.y));
        for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], ref[i], tol) << "sample " << i;
    }
}

TEST(SmoothCurve, LargerSmoothnessFlattensTowardsTheLeastSquaresLine) {
    const Samples s = NoisyWave(120, 11);
    double lastRoughness = Roughness(s.y);
    double lastResidual = 0.0;
    for (float smoothness : {0.5f, 2.0f, 10.0f, 100.0f}) {
        SCOPED_TRACE(smoothness);
        const std::vector<float> out = SmoothVars(s, smoothness);
        const double rough = Roughness(out), resid = Residual(out, s.y);
        EXPECT_LT(rough, lastRoughness);
        EXPECT_GT(resid, lastResidual);
        lastRoughness = rough;
        lastResidual = resid;
    }
    // Stiff enough, the curve cannot bend at any sample, which leaves the
    // least-squares line through all of them, ends included. What bend
    // remains falls as 1/s^2 (0.12 at s = 1e4, 1e-3 at 1e5); at 1e6 it is far
    // below the tolerance, while the float rounding of the penalty (which
    // grows as s^2) is still far from it.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = static_cast<double>(s.x.size());
    for (size_t i = 0; i < s.x.size(); ++i) {
        sx += s.x[i];
        sy += s.y[i];
        sxx += static_cast<double>(s.x[i]) * s.x[i];
        sxy += static_cast<double>(s.x[i]) * s.y[i];
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx), icept = (sy - slope * sx) / n;
    const std::vector<float> stiff = SmoothVars(s, 1.0e6f);
    for (size_t i = 0; i < s.x.size(); ++i)
        EXPECT_NEAR(stiff[i], slope * s.x[i] + icept, 1e-3) << "sample " << i;
}

TEST(SmoothCurve, ASpikeIsPenalisedLessThanAStraightStretch) {
    // A lone spike bends its neighbourhood sharply, so its curvature weight
    // drops from a^2 towards 0 and the fit keeps more of it (7.06 of 10)
    // than a fit whose bend scale is so large that every weight is a^2
    // (5.51). Both ends are handled alike, so the symmetric data give a
    // symmetric fit.
    const Samples s = Frames(31, [](double f) { return f == 16 ? 10.0 : 0.0; });
    const float a = 0.3f;
    const std::vector<float> adaptive = Fit(s, kWindow, a, a, 0.0f);
    const std::vector<float> uniform = Fit(s, kWindow, a, 1.0e6f, 0.0f);
    EXPECT_GT(adaptive[15] - uniform[15], 1.0f);
    EXPECT_GT(adaptive[15], 6.5f);
    for (size_t i = 0; i < adaptive.size(); ++i) {
        EXPECT_NEAR(adaptive[i], adaptive[adaptive.size() - 1 - i], 1e-4) << "sample " << i;
        EXPECT_NEAR(uniform[i], uniform[uniform.size() - 1 - i], 1e-4) << "sample " << i;
    }
}

TEST(SmoothCurve, WindowBelowOneMeasuresNoBend) {
    // Without a neighbourhood no bend can be measured: every sample gets
    // the full weight a^2 + c, as if the data ran straight, instead of the
    // 0/0 of an empty neighbourhood (window 0) or reads before and after
    // the samples (negative windows).
    const Samples s = NoisyWave(30, 9);
    const float a = 0.8f;
    // a^2 + c = 0.64 + 0.1 on every sample.
    const std::vector<double> ref = Reference(s, {0.74}, 0.1f);
    for (int window : {0, -4}) {
        SCOPED_TRACE(window);
        const std::vector<float> out = Fit(s, window, a, a, 0.1f);
        ExpectAllFinite(out);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], ref[i], 2e-5 * MaxAbs(s.y)) << "sample " << i;
    }
}

TEST(SmoothCurve, HugeJumpsGiveNoNaN) {
    // A bend whose square overflows a float must still count as very sharp
    // (weight 0), not as inf / inf.
    Samples s = Frames(15, [](double) { return 0.0; });
    s.y[7] = 1.0e21f;
    const std::vector<float> out = SmoothVars(s, 1.0f);
    ExpectAllFinite(out);
    EXPECT_GT(out[7], 0.5e21f);
}

}  // namespace

namespace {

// Weighted means of the positions and values and the weighted sums of
// squares and products about them.
struct WeightedSums {
    double xm, ym, sxx, sxy;
};

WeightedSums Sums(const Samples& s) {
    double sw = 0, sx = 0, sy = 0;
    for (size_t i = 0; i < s.x.size(); ++i) {
        sw += s.w[i];
        sx += static_cast<double>(s.w[i]) * s.x[i];
        sy += static_cast<double>(s.w[i]) * s.y[i];
    }
    WeightedSums m{sx / sw, sy / sw, 0.0, 0.0};
    for (size_t i = 0; i < s.x.size(); ++i) {
        m.sxx += s.w[i] * (s.x[i] - m.xm) * (s.x[i] - m.xm);
        m.sxy += s.w[i] * (s.x[i] - m.xm) * (s.y[i] - m.ym);
    }
    return m;
}

// The line through the weighted means with the given slope, at the sample
// positions.
std::vector<double> LineThroughMeans(const Samples& s, double slope) {
    const WeightedSums m = Sums(s);
    std::vector<double> line;
    for (float x : s.x) line.push_back(m.ym + slope * (x - m.xm));
    return line;
}

// The weighted least-squares line: the limit of the fit as the bend penalty
// grows without bound.
std::vector<double> WeightedLine(const Samples& s) {
    const WeightedSums m = Sums(s);
    return LineThroughMeans(s, m.sxy / m.sxx);
}

double MaxDistance(const std::vector<float>& fit, const std::vector<double>& limit) {
    double d = 0.0;
    for (size_t i = 0; i < fit.size(); ++i) d = std::fmax(d, std::fabs(fit[i] - limit[i]));
    return d;
}

double RmsDistance(const std::vector<float>& fit, const std::vector<double>& limit) {
    double d = 0.0;
    for (size_t i = 0; i < fit.size(); ++i) d += (fit[i] - limit[i]) * (fit[i] - limit[i]);
    return std::sqrt(d / static_cast<double>(fit.size()));
}

struct StiffCase {
    const char* name;
    Samples samples;
};

std::vector<StiffCase> StiffCases() {
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> jitter(-0.5f, 0.5f);
    Samples noisyLine = Frames(60, [](double f) { return 0.3 * f - 4; });
    for (float& v : noisyLine.y) v += jitter(rng);
    // Frame gaps, a half-frame step and uneven weights: the limit is the
    // weighted line.
    Samples uneven{{1, 2, 3, 5, 6, 6.5f, 8, 11, 12, 13, 14, 17, 18, 19, 21, 22, 23, 25, 26, 30},
                   {2, 3, 1, 4, 5, 4.5f, 2, 0, 1, 3, 6, 7, 5, 4, 8, 9, 7, 6, 9, 12},
                   {1, 0.5f, 2, 1, 0.2f, 3, 1, 1, 0.7f, 1, 1.5f, 1, 0.3f, 1, 2, 1, 1, 0.8f, 1, 2.5f}};
    return {
        {"noisy line", noisyLine},
        {"spike", Frames(41, [](double f) { return f == 21 ? 10.0 : 0.0; })},
        {"sine", Frames(80, [](double f) { return 5 * std::sin(f / 6); })},
        {"uneven positions and weights", uneven},
        // Few samples on whole frames with whole values: the elimination
        // of a stiff system runs exactly, and a penalty not held well below
        // the point where the data term drops out of its rows meets exact
        // zero pivots, whose stand-in makes values of 1e13 here.
        {"five samples", Make({1, 2, 3, 4, 5}, {3, 4, -4, 3, -1})},
        {"six samples with gaps", Make({2, 3, 5, 7, 8, 9}, {2, -3, -2, -4, 2, 2})},
    };
}

TEST(SmoothCurve, HugeSmoothnessGivesTheLeastSquaresLine) {
    // A careless elimination loses the line as the smoothness grows: up to
    // 1e-5 of the value range at 1e6, the whole range at 1e10 (values of
    // 1e21 for data of size 1 elsewhere), and from about 1e20 the float a*a
    // overflows into NaN. Every stiffness must give finite values on the
    // limit. What bend remains at 1e6 is below 3e-7 of the value range, the
    // float rounding of the basis about 1e-7; 2e-6 leaves room for both.
    const float smoothness[] = {1.0e6f, 1.0e10f, 1.0e20f, 1.0e30f, FLT_MAX};
    for (const StiffCase& c : StiffCases()) {
        const std::vector<double> line = WeightedLine(c.samples);
        for (float s : smoothness) {
            SCOPED_TRACE(testing::Message() << c.name << ", smoothness " << s);
            const std::vector<float> fit = SmoothVars(c.samples, s);
            ExpectAllFinite(fit);
            EXPECT_LE(MaxDistance(fit, line), 2e-6 * MaxAbs(c.samples.y));
        }
    }
}

TEST(SmoothCurve, RisingSmoothnessApproachesTheLineSteadily) {
    // Across the whole range, through ordinary smoothing, the stiff fits
    // and the bound on the penalty, the fit never moves away from its limit
    // again. Only float rounding of the fitted values (1e-7 of the range) may
    // stand against the trend.
    const float smoothness[] = {1.0f,   10.0f,  100.0f,  1.0e3f,  1.0e4f,  3.0e4f,  1.0e5f,
                                1.0e6f, 1.0e8f, 1.0e10f, 1.0e15f, 1.0e20f, 1.0e30f, FLT_MAX};
    for (const StiffCase& c : StiffCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<double> line = WeightedLine(c.samples);
        const double slack = 1e-7 * MaxAbs(c.samples.y);
        double last = RmsDistance(c.samples.y, line);
        for (float s : smoothness) {
            SCOPED_TRACE(s);
            const std::vector<float> fit = SmoothVars(c.samples, s);
            const double d = RmsDistance(fit, line);
            EXPECT_LE(d, last + slack);
            last = d;
        }
    }
}

TEST(SmoothCurve, AHugeJumpUnderHugeSmoothnessGivesNoNaN) {
    // A jump of 1e21 bends its neighbourhood so sharply (v about 4e20) that
    // its curvature weight a^2 / (1000 v^2 + 1) stays small until a^2
    // passes about 1e45: up to smoothness 1e20 the fit keeps about a third
    // of the jump, where a float a^2 would overflow into inf / inf, and
    // already at 1e10 a careless elimination gives infinite values. From
    // 1e30 the bend scale b = a outgrows the jump, every weight is huge and
    // the fit is the least-squares line, flat at the mean 1e21 / 15.
    struct Case {
        float smoothness;
        bool onTheLine;
    };
    const Case cases[] = {{1.0e10f, false}, {1.0e20f, false}, {1.0e30f, true}, {FLT_MAX, true}};
    const Samples s = Frames(15, [](double f) { return f == 8 ? 1.0e21 : 0.0; });
    const std::vector<double> line = WeightedLine(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smoothness);
        const std::vector<float> out = SmoothVars(s, c.smoothness);
        ExpectAllFinite(out);
        EXPECT_LE(MaxAbs(out), 1.0e21);
        if (c.onTheLine)
            EXPECT_LE(MaxDistance(out, line), 2e-6 * 1.0e21);
        else
            EXPECT_GT(out[7], 0.25e21f);
    }
}

TEST(SmoothCurve, FramesMillionsApartUnderHugeSmoothnessGiveNoNaN) {
    // Curvature over gaps of 5e6 frames is tiny, so the penalty may grow
    // beyond the float range before it is as stiff as on neighbouring
    // frames; held within it, the weight cannot overflow into NaN, and
    // the fit is the least-squares line, flat at the mean 1/3.
    const Samples s = Make({1.0f, 5.0e6f, 1.0e7f}, {0.0f, 1.0f, 0.0f});
    for (float smoothness : {1.0e20f, 1.0e30f, FLT_MAX}) {
        SCOPED_TRACE(smoothness);
        const std::vector<float> out = SmoothVars(s, smoothness);
        ExpectAllFinite(out);
        for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], 1.0 / 3.0, 1e-6) << "sample " << i;
    }
}

TEST(SmoothCurve, HugePenaltiesOfEveryKindStayOnTheirLimit) {
    // The fit's own arguments beyond what smoothvars passes: a bend scale
    // far below the amplitude (bends then lower the weight, yet it stays
    // huge), both at the float maximum, and a huge slope weight c, whose
    // limit is the weighted mean. A moderate c beside a huge bend penalty
    // leaves a line whose slope the slope term shrinks: with
    // Sxx, Sxy the weighted sums about the weighted means, slope
    // Sxy / (Sxx + c n) through the weighted mean.
    struct Case {
        const char* name;
        float a, b, c;
        enum { kLine, kMean, kShrunkLine } limit;
    };
    const Case cases[] = {
        {"huge amplitude, unit bend scale", 1.0e20f, 1.0f, 0.0f, Case::kLine},
        {"amplitude at the float maximum, no bend scale", FLT_MAX, 0.0f, 0.0f, Case::kLine},
        {"both at the float maximum", FLT_MAX, FLT_MAX, 0.0f, Case::kLine},
        {"slope weight at the float maximum", 0.0f, 0.0f, FLT_MAX, Case::kMean},
        {"huge slope weight and amplitude", 1.0e25f, 1.0e25f, 1.0e30f, Case::kMean},
        {"huge amplitude, moderate slope weight", 1.0e25f, 1.0e25f, 0.5f, Case::kShrunkLine},
    };
    const std::vector<StiffCase> data = StiffCases();
    for (const Case& k : cases) {
        for (const StiffCase& d : data) {
            const Samples& s = d.samples;
            SCOPED_TRACE(testing::Message() << k.name << ", " << d.name);
            const WeightedSums m = Sums(s);
            const double n = static_cast<double>(s.x.size());
            const double slope = k.limit == Case::kMean   ? 0.0
                                 : k.limit == Case::kLine ? m.sxy / m.sxx
                                                          : m.sxy / (m.sxx + k.c * n);
            const std::vector<double> limit = LineThroughMeans(s, slope);
            const std::vector<float> fit = Fit(s, kWindow, k.a, k.b, k.c);
            ExpectAllFinite(fit);
            EXPECT_LE(MaxDistance(fit, limit), 2e-6 * MaxAbs(s.y));
        }
    }
}

}  // namespace
