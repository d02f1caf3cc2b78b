/*
 * Factors a float matrix and derives rank and pseudo-inverse from the factors. The constructor
 * does all the numeric work: it reduces a copy of the input to a diagonal s and superdiagonal e
 * with Householder reflections, parks the reflection vectors in U and V, expands them there into
 * orthogonal columns, then drives e to zero with rotations that are applied to U and V as well.
 * Values settle from the bottom up and are sorted as they settle. rank() and pseudoInverse() only
 * read the finished members, and both rely on s[0] being the largest value.
 */
#include "toolkit/numerics/KtSVD.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const float kEps = 1.1920929e-7f;    // 2^-23
const float kTiny = 1.1754944e-38f;  // 2^-126

// Steps (deflations, splits and QR sweeps) allowed on one singular value
// before it is given up as not converging. Finite input settles within a
// handful; infinite or NaN numbers can repeat one step for ever.
const int kMaxStepsPerValue = 75;

void MakeZero(KtFloatMatrix& a, uint64_t rows, uint64_t columns) {
    a.rows = rows;
    a.columns = columns;
    a.elements.setSize(static_cast<int>(rows * columns), 0.0f);
}

// Storage is row by row: row 2, column 1 of a 4-column matrix is element 2·4 + 1 = 9.
inline float& At(KtFloatMatrix& a, int r, int c) {
    return a.elements[static_cast<int>(static_cast<uint64_t>(r) * a.columns + static_cast<uint64_t>(c))];
}

inline float At(const KtFloatMatrix& a, int r, int c) {
    return a.elements[static_cast<int>(static_cast<uint64_t>(r) * a.columns + static_cast<uint64_t>(c))];
}

// Column j of `a` from row `from` down to the last row.
inline KtSVDColumn Column(const KtFloatMatrix& a, int j, int from) {
    // The segment keeps a pointer to the matrix, so it must not outlive it.
    return KtSVDColumn{&a, static_cast<uint64_t>(j), static_cast<uint64_t>(from), a.rows};
}

// Makes column k of `a` the unit column k.
void SetUnitColumn(KtFloatMatrix& a, int k) {
    for (int i = 0; i < static_cast<int>(a.rows); ++i) At(a, i, k) = 0.0f;
    At(a, k, k) = 1.0f;
}

// The Givens rotation of columns j and k of `a`:
// (col j, col k) <- (cs·col j + sn·col k, -sn·col j + cs·col k).
void RotateColumns(KtFloatMatrix& a, int j, int k, float cs, float sn) {
    for (int i = 0; i < static_cast<int>(a.rows); ++i) {
        // Both new entries need both old ones, so the new column j waits in t until column k is
        // written.
        float t = cs * At(a, i, j) + sn * At(a, i, k);
        At(a, i, k) = -sn * At(a, i, j) + cs * At(a, i, k);
        At(a, i, j) = t;
    }
}

void SwapColumns(KtFloatMatrix& a, int j, int k) {
    for (int i = 0; i < static_cast<int>(a.rows); ++i) std::swap(At(a, i, j), At(a, i, k));
}

// Works in double because the square of a large or tiny float can leave the float range.
inline float Hypot(float a, float b) {
    return static_cast<float>(std::hypot(static_cast<double>(a), static_cast<double>(b)));
}

}  // namespace

// The length comes from `a` alone and b.to is not read, so b must have at least as many rows from
// b.from on.
float KtSVDColumnDot(const KtSVDColumn& a, const KtSVDColumn& b) {
    float sum = 0.0f;
    if (a.to <= a.from) return sum;
    const uint64_t length = a.to - a.from;
    for (uint64_t i = 0; i < length; ++i) {
        const uint64_t ia = (a.from + i) * a.matrix->columns + a.column;
        const uint64_t ib = (b.from + i) * b.matrix->columns + b.column;
        sum += a.matrix->elements[static_cast<int>(ia)] * b.matrix->elements[static_cast<int>(ib)];
    }
    return sum;
}

KtSVD::KtSVD(const KtFloatMatrix& a, bool thinU, bool wantU, bool wantV)
    : m(static_cast<int32_t>(a.rows)), n(static_cast<int32_t>(a.columns)), thin(thinU) {
    // A 5 x 3 input gives U 3 columns when thin and 5 otherwise.
    nu = thin ? std::min(m, n) : m;
    if (wantU) MakeZero(U, static_cast<uint64_t>(m), static_cast<uint64_t>(nu));
    if (wantV) MakeZero(V, static_cast<uint64_t>(n), static_cast<uint64_t>(n));
    // A wide matrix gets one entry more than it has singular values, because its bidiagonal form
    // has m + 1 columns: 2 x 5 gives 3 entries.
    s.setSize(std::min(m + 1, n), 0.0f);

    // A matrix without rows or columns has no singular values to find; the
    // bidiagonal set-up below would index outside its arrays.
    if (m == 0 || n == 0) {
        if (wantU)
            for (int j = 0; j < std::min(m, nu); ++j) SetUnitColumn(U, j);
        if (wantV)
            for (int j = 0; j < n; ++j) SetUnitColumn(V, j);
        return;
    }

    // The reduction overwrites its matrix, so it runs on a copy and `a` stays intact.
    KtFloatMatrix w;
    w.rows = a.rows;
    w.columns = a.columns;
    w.elements = a.elements;
    KtDArray<float> e;
    e.setSize(n, 0.0f);
    KtDArray<float> work;
    work.setSize(m, 0.0f);

    // nct counts the column reflections and nrt the row reflections. A 4 x 3 matrix needs 3 and 1,
    // a 3 x 5 matrix 2 and 3; the last row or column has nothing left to eliminate.
    const int nct = std::min(m - 1, n);
    const int nrt = std::max(0, std::min(n - 2, m));

    // Reduce to bidiagonal form: the diagonal into s, the superdiagonal into e.
    for (int k = 0; k < std::max(nct, nrt); ++k) {
        if (k < nct) {
            float sum = 0.0f;
            for (int i = k; i < m; ++i) sum += At(w, i, k) * At(w, i, k);
            s[k] = std::sqrt(sum);
            if (s[k] != 0.0f) {
                // Giving the norm the sign of the diagonal entry makes the scaled entry
                // non-negative, so adding 1 cannot cancel and the later divisor is at least 1.
                // Column (3, 4) has norm 5, becomes the vector (1.6, 0.8), and s[k] ends as -5,
                // the value the reflection leaves on the diagonal.
                if (At(w, k, k) < 0.0f) s[k] = -s[k];
                for (int i = k; i < m; ++i) At(w, i, k) /= s[k];
                At(w, k, k) += 1.0f;
            }
            s[k] = -s[k];
        }
        for (int j = k + 1; j < n; ++j) {
            // Reflects column j. For (3, 4) and the vector (1.6, 0.8), t = -8 / 1.6 = -5 and the
            // column becomes (-5, 0). A zero column k has no reflection, and its zero diagonal
            // would be the divisor here.
            if (k < nct && s[k] != 0.0f) {
                float t = -KtSVDColumnDot(Column(w, k, k), Column(w, j, k)) / At(w, k, k);
                for (int i = k; i < m; ++i) At(w, i, j) += t * At(w, i, k);
            }
            // Row k is gathered even when no reflection was applied, since the row step below
            // works on e.
            e[j] = At(w, k, j);
        }
        // Only the reflection vector is parked here; U becomes orthogonal in the backward pass
        // after the reduction.
        if (wantU && k < nct)
            for (int i = k; i < m; ++i) At(U, i, k) = At(w, i, k);
        if (k < nrt) {
            float sum = 0.0f;
            for (int i = k + 1; i < n; ++i) sum += e[i] * e[i];
            e[k] = std::sqrt(sum);
            if (e[k] != 0.0f) {
                if (e[k + 1] < 0.0f) e[k] = -e[k];
                for (int i = k + 1; i < n; ++i) e[i] /= e[k];
                e[k + 1] += 1.0f;
            }
            e[k] = -e[k];
            // Applies the row reflection to the rows below k in two passes: work collects the
            // product of those rows with e, then each column loses its share. In the last row of a
            // wide matrix there are no rows below.
            if (k + 1 < m && e[k] != 0.0f) {
                for (int i = k + 1; i < m; ++i) work[i] = 0.0f;
                for (int j = k + 1; j < n; ++j)
                    for (int i = k + 1; i < m; ++i) work[i] += e[j] * At(w, i, j);
                for (int j = k + 1; j < n; ++j) {
                    float t = -e[j] / e[k + 1];
                    for (int i = k + 1; i < m; ++i) At(w, i, j) += t * work[i];
                }
            }
            if (wantV)
                for (int i = k + 1; i < n; ++i) At(V, i, k) = e[i];
        }
    }

    // The final bidiagonal matrix, of order p.
    int p = std::min(n, m + 1);
    // The loop leaves out the corner entries that needed no reflection, so they are fetched from
    // w. For a wide matrix the extra diagonal entry lies below the last row and is 0.
    if (nct < n) s[nct] = At(w, nct, nct);
    if (m < p) s[p - 1] = 0.0f;
    if (nrt + 1 < p) e[nrt] = At(w, nrt, p - 1);
    // Closes the bidiagonal: the last step of a sweep reads and writes e[p - 1].
    e[p - 1] = 0.0f;

    if (wantU) {
        for (int j = nct; j < nu; ++j) SetUnitColumn(U, j);
        // Runs backwards so that each reflection meets columns already built from the later ones,
        // which are still zero above row k. Column k holds its own vector until the columns to its
        // right have used it.
        for (int k = nct - 1; k >= 0; --k) {
            if (s[k] != 0.0f) {
                for (int j = k + 1; j < nu; ++j) {
                    float t = -KtSVDColumnDot(Column(U, k, k), Column(U, j, k)) / At(U, k, k);
                    for (int i = k; i < m; ++i) At(U, i, j) += t * At(U, i, k);
                }
                // The reflection applied to unit vector k is that unit vector minus the stored
                // vector, hence the negation and the added 1.
                for (int i = k; i < m; ++i) At(U, i, k) = -At(U, i, k);
                At(U, k, k) = 1.0f + At(U, k, k);
                for (int i = 0; i < k; ++i) At(U, i, k) = 0.0f;
            } else {
                SetUnitColumn(U, k);
            }
        }
    }

    if (wantV) {
        for (int k = n - 1; k >= 0; --k) {
            // Row reflection k starts at row k + 1, so column k itself ends as a unit column. It
            // may be overwritten only after the columns to its right have used the vector stored
            // in it.
            if (k < nrt && e[k] != 0.0f) {
                for (int j = k + 1; j < n; ++j) {
                    float t = -KtSVDColumnDot(Column(V, k, k + 1), Column(V, j, k + 1)) / At(V, k + 1, k);
                    for (int i = k + 1; i < n; ++i) At(V, i, j) += t * At(V, i, k);
                }
            }
            SetUnitColumn(V, k);
        }
    }

    // Diagonalise the bidiagonal by QR sweeps, settling one value at a time
    // from the bottom.
    const int pp = p - 1;
    int steps = 0;
    while (p > 0) {
        if (steps >= kMaxStepsPerValue) {
            // In practice only non-finite numbers get here: what has not
            // settled is NaN.
            for (int i = 0; i < p; ++i) s[i] = std::numeric_limits<float>::quiet_NaN();
            break;
        }

        int k;
        int kase;
        // Looks upwards for the nearest negligible coupling, which separates the block k + 1 .. p
        // - 1 from the rest. The kTiny term lets the test succeed when both neighbours are 0.
        // Without a hit k ends at -1 and the block starts at 0.
        for (k = p - 2; k >= 0; --k) {
            if (std::fabs(e[k]) <= kTiny + kEps * (std::fabs(s[k]) + std::fabs(s[k + 1]))) {
                e[k] = 0.0f;
                break;
            }
        }
        // The bottom value is uncoupled, so it has settled. With p = 1 the search does not run and
        // k = -1 leads here too.
        if (k == p - 2) {
            kase = 4;
        } else {
            int ks;
            // A zero diagonal entry inside the block must be handled before a sweep: at the bottom
            // it is deflated, further up it splits the block.
            for (ks = p - 1; ks > k; --ks) {
                float t = (ks != p ? std::fabs(e[ks]) : 0.0f) + (ks != k + 1 ? std::fabs(e[ks - 1]) : 0.0f);
                if (std::fabs(s[ks]) <= kTiny + kEps * t) {
                    s[ks] = 0.0f;
                    break;
                }
            }
            if (ks == k) {
                kase = 3;
            } else if (ks == p - 1) {
                kase = 1;
            } else {
                kase = 2;
                k = ks;
            }
        }
        // k becomes the first index of the block to work on; after a split that is the entry just
        // below the zero diagonal.
        ++k;
        if (kase != 4) ++steps;

        switch (kase) {
            case 1: {  // Deflate a negligible s[p-1].
                float f = e[p - 2];
                e[p - 2] = 0.0f;
                // Rotates the stray e[p - 2] upwards against each diagonal entry until it leaves
                // the block. Only columns are combined, so only V follows.
                for (int j = p - 2; j >= k; --j) {
                    float t = Hypot(s[j], f);
                    float cs = s[j] / t;
                    float sn = f / t;
                    s[j] = t;
                    // The coupling above the block's first entry is already 0, or does not exist
                    // when k is 0.
                    if (j != k) {
                        f = -sn * e[j - 1];
                        e[j - 1] = cs * e[j - 1];
                    }
                    if (wantV) RotateColumns(V, j, p - 1, cs, sn);
                }
                break;
            }
            case 2: {  // Split at a negligible s[k-1].
                float f = e[k - 1];
                e[k - 1] = 0.0f;
                // The mirror image of the deflation: the stray entry beside the zero diagonal
                // moves down and right, by row rotations that only U follows.
                for (int j = k; j < p; ++j) {
                    float t = Hypot(s[j], f);
                    float cs = s[j] / t;
                    float sn = f / t;
                    s[j] = t;
                    f = -sn * e[j];
                    e[j] = cs * e[j];
                    // A wide matrix's bidiagonal is one longer than U is wide;
                    // its last column only comes up here when NaN numbers kept
                    // the zero closing the bidiagonal from being seen.
                    if (wantU && j < nu) RotateColumns(U, j, k - 1, cs, sn);
                }
                break;
            }
            case 3: {  // One implicit-shift QR sweep.
                // Scaling by the largest entry involved keeps the squares and products below
                // within float range.
                const float scale = std::max(
                    std::max(
                        std::max(std::max(std::fabs(s[p - 1]), std::fabs(s[p - 2])), std::fabs(e[p - 2])),
                        std::fabs(s[k])),
                    std::fabs(e[k]));
                const float sp = s[p - 1] / scale;
                const float spm1 = s[p - 2] / scale;
                const float epm1 = e[p - 2] / scale;
                const float sk = s[k] / scale;
                const float ek = e[k] / scale;
                // Finds the eigenvalue, nearest sp², of the trailing 2 x 2 block of the bidiagonal
                // times its transpose; it equals sp² - shift. With spm1 = sp = epm1 = 1, b = 0.5,
                // c = 1 and shift = 1 / 1.618 = 0.618, giving 0.382, the smaller eigenvalue of (2,
                // 1; 1, 1).
                const float b = ((spm1 + sp) * (spm1 - sp) + epm1 * epm1) * 0.5f;
                const float c = (sp * epm1) * (sp * epm1);
                float shift = 0.0f;
                if (b != 0.0f || c != 0.0f) {
                    shift = std::sqrt(b * b + c);
                    // Matching the root's sign to b makes the divisor a sum of like signs, so
                    // nothing cancels.
                    if (b < 0.0f) shift = -shift;
                    shift = c / (b + shift);
                }
                float f = (sk + sp) * (sk - sp) + shift;
                float g = sk * ek;

                // The first rotation, built from the shifted f and g, creates an entry outside the
                // bidiagonal. Each pass moves it by a column rotation (V) and a row rotation (U)
                // until it drops off the end.
                for (int j = k; j < p - 1; ++j) {
                    float t = Hypot(f, g);
                    float cs = f / t;
                    float sn = g / t;
                    if (j != k) e[j - 1] = t;
                    f = cs * s[j] + sn * e[j];
                    e[j] = cs * e[j] - sn * s[j];
                    g = sn * s[j + 1];
                    s[j + 1] = cs * s[j + 1];
                    if (wantV) RotateColumns(V, j, j + 1, cs, sn);
                    t = Hypot(f, g);
                    cs = f / t;
                    sn = g / t;
                    s[j] = t;
                    f = cs * e[j] + sn * s[j + 1];
                    s[j + 1] = -sn * e[j] + cs * s[j + 1];
                    g = sn * e[j + 1];
                    e[j + 1] = cs * e[j + 1];
                    // In a wide matrix j + 1 can reach m, a column U does not have.
                    if (wantU && j < m - 1) RotateColumns(U, j, j + 1, cs, sn);
                }
                e[p - 2] = f;
                break;
            }
            default: {  // s[k] has converged.
                // Singular values are non-negative; negating the matching column of V keeps the
                // product U·diag(s)·Vᵀ unchanged.
                if (s[k] <= 0.0f) {
                    s[k] = s[k] < 0.0f ? -s[k] : 0.0f;
                    if (wantV)
                        for (int i = 0; i < n; ++i) At(V, i, k) = -At(V, i, k);
                }
                // Entries below k are already in decreasing order, so this is one insertion: 4
                // before the settled 5, 3 gives 5, 4, 3. The columns of U and V move along to stay
                // paired with their values.
                while (k < pp && s[k] < s[k + 1]) {
                    std::swap(s[k], s[k + 1]);
                    if (wantV && k < n - 1) SwapColumns(V, k, k + 1);
                    if (wantU && k < m - 1) SwapColumns(U, k, k + 1);
                    ++k;
                }
                steps = 0;
                --p;
                break;
            }
        }
    }
}

// For a 4 x 3 matrix with s[0] = 10 the threshold is about 4.8e-6. When the sweeps gave up, s[0]
// is NaN, each comparison fails and the rank is 0.
int KtSVD::rank() const {
    if (s.count() == 0) return 0;
    const float tol = static_cast<float>(std::max(m, n)) * s[0] * kEps;
    int r = 0;
    for (int i = 0; i < s.count(); ++i)
        if (s[i] > tol) ++r;
    return r;
}

KtFloatMatrix KtSVD::pseudoInverse(bool useTolerance) const {
    KtFloatMatrix result;
    MakeZero(result, static_cast<uint64_t>(n), static_cast<uint64_t>(m));
    // Rank 0 covers an empty, a zero and an unsettled decomposition, all of which yield the zero
    // matrix.
    if (rank() == 0) return result;
    // A decomposition made without U or V has nothing to build the inverse
    // from; reading the missing vectors would run outside their arrays.
    if (U.rows != static_cast<uint64_t>(m) || U.columns != static_cast<uint64_t>(nu) ||
        V.rows != static_cast<uint64_t>(n) || V.columns != static_cast<uint64_t>(n))
        return result;

    const float tol = static_cast<float>(std::max(m, n)) * s[0] * kEps;
    KtDArray<float> inverse;
    inverse.setSize(s.count(), 0.0f);
    for (int i = 0; i < s.count(); ++i) {
        const bool zero = useTolerance ? tol > std::fabs(s[i]) : s[i] == 0.0f;
        // A zero value gets 0 instead of a reciprocal, so its direction drops out of the sum
        // below.
        inverse[i] = zero ? 0.0f : static_cast<float>(1.0 / static_cast<double>(s[i]));
    }

    // s can be one longer than U is wide, so the sum stops at the columns both factors have.
    const int terms = std::min(n, nu);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < m; ++j) {
            float sum = 0.0f;
            for (int k = terms - 1; k >= 0; --k) sum += inverse[k] * At(V, i, k) * At(U, j, k);
            At(result, i, j) = sum;
        }
    }
    return result;
}
