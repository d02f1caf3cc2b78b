/*
 * Decomposes matrices with KtSVD and checks what must hold for any correct result, since the signs
 * of matching columns in U and V are free. ExpectDecomposes carries most of the load: it checks
 * shapes, order and signs of the singular values, multiplies the factors back together and tests
 * the columns of U and V for orthonormality. Rank and pseudo-inverse are then tested on matrices
 * whose answers can be worked out by hand, including zero, empty and rank-deficient ones. Input
 * with NaN or infinity runs on a worker thread with a time limit, because there the question is
 * whether the iteration ends at all.
 */
#include "toolkit/numerics/KtSVD.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <initializer_list>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace {

// The values are given row by row. A shorter list leaves the rest at zero; a longer one would
// write past the elements, so it must not exceed rows · columns.
KtFloatMatrix MakeMatrix(int rows, int columns, std::initializer_list<float> values) {
    KtFloatMatrix a;
    a.rows = static_cast<uint64_t>(rows);
    a.columns = static_cast<uint64_t>(columns);
    a.elements.setSize(rows * columns, 0.0f);
    int i = 0;
    for (float v : values) a.elements[i++] = v;
    return a;
}

// Elements are stored row after row: in the 3x2 matrix {1, 4, 2, 5, 3, 6}, row 2 and column 1 is
// index 2·2 + 1 = 5, the value 6.
float Get(const KtFloatMatrix& a, int r, int c) { return a.elements[r * static_cast<int>(a.columns) + c]; }

float MaxAbs(const KtFloatMatrix& a) {
    float biggest = 0.0f;
    // std::max keeps its first argument when the comparison with a NaN is false, so NaN elements
    // are passed over. An empty matrix gives 0.
    for (int i = 0; i < a.elements.count(); ++i) biggest = std::max(biggest, std::fabs(a.elements[i]));
    return biggest;
}

// a·b in double.
std::vector<double> Product(const KtFloatMatrix& a, const KtFloatMatrix& b) {
    // The columns of a must match the rows of b. Summing in double keeps the rounding of the check
    // itself far below the float errors it measures.
    std::vector<double> out(a.rows * b.columns, 0.0);
    for (uint64_t i = 0; i < a.rows; ++i)
        for (uint64_t j = 0; j < b.columns; ++j)
            for (uint64_t k = 0; k < a.columns; ++k)
                out[i * b.columns + j] +=
                    static_cast<double>(Get(a, static_cast<int>(i), static_cast<int>(k))) *
                    Get(b, static_cast<int>(k), static_cast<int>(j));
    return out;
}

// The columns of `q` are orthonormal: qᵀq = I, within `tol`.
void ExpectOrthonormalColumns(const KtFloatMatrix& q, double tol, const char* name) {
    SCOPED_TRACE(name);
    for (uint64_t a = 0; a < q.columns; ++a) {
        for (uint64_t b = 0; b < q.columns; ++b) {
            double dot = 0.0;
            for (uint64_t r = 0; r < q.rows; ++r)
                dot += static_cast<double>(Get(q, static_cast<int>(r), static_cast<int>(a))) *
                       Get(q, static_cast<int>(r), static_cast<int>(b));
            EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, tol) << "columns " << a << " and " << b;
        }
    }
}

// Everything a complete decomposition of `a` must satisfy.
void ExpectDecomposes(const KtFloatMatrix& a, bool thin) {
    SCOPED_TRACE(thin ? "thin" : "full");
    const int m = static_cast<int>(a.rows);
    const int n = static_cast<int>(a.columns);
    // The flags after the matrix ask for the thin form, for U and for V, in that order.
    KtSVD svd(a, thin, true, true);

    // The shape checks are ASSERTs because the loops below index U, V and s by these sizes.
    ASSERT_EQ(svd.m, m);
    ASSERT_EQ(svd.n, n);
    // The thin form keeps only the columns of U that have a singular value: a 4x2 matrix has a 4x2
    // U when thin and a 4x4 U when full. For wide matrices both forms are m x m.
    const int nu = thin ? std::min(m, n) : m;
    ASSERT_EQ(svd.nu, nu);
    ASSERT_EQ(svd.U.rows, static_cast<uint64_t>(m));
    ASSERT_EQ(svd.U.columns, static_cast<uint64_t>(nu));
    ASSERT_EQ(svd.V.rows, static_cast<uint64_t>(n));
    ASSERT_EQ(svd.V.columns, static_cast<uint64_t>(n));
    ASSERT_EQ(svd.s.count(), std::min(m + 1, n));

    // Single-precision arithmetic over a few dozen operations: relative
    // errors of some 1e-6 of the largest element; 2e-5 leaves room.
    const double scale = std::max(1.0f, MaxAbs(a));
    const double tol = 2e-5 * scale;

    // A wide matrix has one entry more in s than it has singular values: 3x5 gives min(4, 5) = 4
    // entries and 3 values. The entry left over must be exactly zero.
    const int values = std::min(m, n);
    for (int k = 0; k < values; ++k) {
        EXPECT_GE(svd.s[k], 0.0f) << "s[" << k << "]";
        if (k > 0) {
            EXPECT_GE(svd.s[k - 1], svd.s[k]) << "s[" << k << "] out of order";
        }
    }
    for (int k = values; k < svd.s.count(); ++k) EXPECT_EQ(svd.s[k], 0.0f) << "s[" << k << "]";

    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            // The sum stops at min(m, n), because for a wide matrix U has no column to go with the
            // extra entry of s. V is stored untransposed, so its row index is j.
            for (int k = 0; k < values; ++k)
                sum += static_cast<double>(Get(svd.U, i, k)) * svd.s[k] * Get(svd.V, j, k);
            EXPECT_NEAR(sum, Get(a, i, j), tol) << "element (" << i << ", " << j << ")";
        }
    }
    // These tolerances are not scaled: the columns have length 1 however large the elements of the
    // matrix are.
    ExpectOrthonormalColumns(svd.U, 2e-5, "U");
    ExpectOrthonormalColumns(svd.V, 2e-5, "V");
}

// The values are listed row by row and must number at least rows · columns, since FromCase reads
// exactly that many.
struct ShapeCase {
    const char* name;
    int rows;
    int columns;
    std::vector<float> values;
};

KtFloatMatrix FromCase(const ShapeCase& c) {
    KtFloatMatrix a;
    a.rows = static_cast<uint64_t>(c.rows);
    a.columns = static_cast<uint64_t>(c.columns);
    a.elements.setSize(c.rows * c.columns, 0.0f);
    for (int i = 0; i < c.rows * c.columns; ++i) a.elements[i] = c.values[i];
    return a;
}

TEST(KtSVDDecomposition, RebuildsSquareTallAndWideMatrices) {
    // A single row or column has its length as the only nonzero value: {3, -4, 12} gives 13 and
    // {2, -3, 6} gives 7. The rank-deficient cases contain a row that is twice another, so at
    // least one value comes out as zero or as a rounding remainder, and U and V must still be
    // orthonormal there.
    const ShapeCase cases[] = {
        {"wide 2x4", 2, 4, {-1, 0, 0, 0, 2, 1, 0, 2}},
        {"wide 3x5", 3, 5, {1, 2, 0, -1, 3, 0, 4, 1, 2, -2, 5, 0, -3, 1, 1}},
        {"wide 1x3", 1, 3, {3, -4, 12}},
        {"square 3x3", 3, 3, {2, -1, 0, -1, 2, -1, 0, -1, 2}},
        {"square 4x4", 4, 4, {4, 1, -2, 2, 1, 2, 0, 1, -2, 0, 3, -2, 2, 1, -2, -1}},
        {"tall 4x2", 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"tall 5x3", 5, 3, {1, 0, 2, -1, 3, 1, 0, 1, -1, 4, 2, 0, 2, -2, 3}},
        {"tall 3x1", 3, 1, {2, -3, 6}},
        {"single 1x1 negative", 1, 1, {-7}},
        {"rank deficient 3x3", 3, 3, {1, 2, 3, 2, 4, 6, 1, 1, 1}},
        {"rank deficient wide 2x3", 2, 3, {1, 2, 3, 2, 4, 6}},
        {"zero column 3x3", 3, 3, {1, 0, 2, 3, 0, 4, 5, 0, 6}},
        {"already bidiagonal", 3, 3, {3, 1, 0, 0, 2, 1, 0, 0, 1}},
        {"large values", 2, 2, {3e5f, 4e5f, -1e5f, 2e5f}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const KtFloatMatrix a = FromCase(c);
        ExpectDecomposes(a, true);
        ExpectDecomposes(a, false);
    }
}

TEST(KtSVDDecomposition, RebuildsRandomMatricesOfEveryShape) {
    // The fixed seed repeats the same matrices from run to run. The standard fixes the output of
    // mt19937 but not that of the distribution, so another standard library may produce different
    // ones.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    for (int rows = 1; rows <= 6; ++rows) {
        for (int columns = 1; columns <= 6; ++columns) {
            for (int round = 0; round < 5; ++round) {
                KtFloatMatrix a;
                a.rows = static_cast<uint64_t>(rows);
                a.columns = static_cast<uint64_t>(columns);
                a.elements.setSize(rows * columns, 0.0f);
                for (int i = 0; i < rows * columns; ++i) a.elements[i] = value(random);
                SCOPED_TRACE(testing::Message() << rows << "x" << columns << " round " << round);
                ExpectDecomposes(a, true);
                ExpectDecomposes(a, false);
            }
        }
    }
}

TEST(KtSVDDecomposition, LargerMatricesSettleWithinTheStepBound) {
    std::mt19937 random(5150);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    const int shapes[][2] = {{40, 25}, {25, 40}, {32, 32}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(testing::Message() << shape[0] << "x" << shape[1]);
        KtFloatMatrix a;
        a.rows = static_cast<uint64_t>(shape[0]);
        a.columns = static_cast<uint64_t>(shape[1]);
        a.elements.setSize(shape[0] * shape[1], 0.0f);
        for (int i = 0; i < shape[0] * shape[1]; ++i) a.elements[i] = value(random);
        KtSVD svd(a, true, true, true);
        // Looking for non-finite values first stops the test at one message, where the element
        // check below would report up to 1000 of them for a single matrix.
        for (int k = 0; k < svd.s.count(); ++k) ASSERT_TRUE(std::isfinite(svd.s[k])) << "s[" << k << "]";
        ExpectDecomposes(a, true);
    }
}

TEST(KtSVDDecomposition, DiagonalMatrixGivesSortedValuesAndPermutations) {
    const KtFloatMatrix a = MakeMatrix(3, 3, {1, 0, 0, 0, 3, 0, 0, 0, 2});
    KtSVD svd(a, true, true, true);
    ASSERT_EQ(svd.s.count(), 3);
    EXPECT_FLOAT_EQ(svd.s[0], 3.0f);
    EXPECT_FLOAT_EQ(svd.s[1], 2.0f);
    EXPECT_FLOAT_EQ(svd.s[2], 1.0f);
    // Value k belongs to diagonal position (1, 2, 0)[k]: U and V hold ±1 there.
    const int position[3] = {1, 2, 0};
    for (int k = 0; k < 3; ++k) {
        // Column k must be a unit vector along its diagonal position. The absolute value is taken
        // because U and V may both have the sign turned in the same column.
        for (int r = 0; r < 3; ++r) {
            const float expected = r == position[k] ? 1.0f : 0.0f;
            EXPECT_NEAR(std::fabs(Get(svd.U, r, k)), expected, 1e-6) << "U(" << r << ", " << k << ")";
            EXPECT_NEAR(std::fabs(Get(svd.V, r, k)), expected, 1e-6) << "V(" << r << ", " << k << ")";
        }
        // Signs agree so that U·S·Vᵀ keeps the positive diagonal.
        EXPECT_FLOAT_EQ(Get(svd.U, position[k], k) * Get(svd.V, position[k], k), 1.0f);
    }
}

TEST(KtSVDDecomposition, NegativeDiagonalTurnsPositiveThroughV) {
    // Singular values cannot be negative, so -5 and -2 come out as 5 and 2 and the minus signs
    // have to go into the vectors.
    const KtFloatMatrix a = MakeMatrix(2, 2, {-2, 0, 0, -5});
    KtSVD svd(a, true, true, true);
    EXPECT_FLOAT_EQ(svd.s[0], 5.0f);
    EXPECT_FLOAT_EQ(svd.s[1], 2.0f);
    // Rebuilding the matrix proves that the signs were moved and not lost: the product must again
    // have -2 and -5 on its diagonal.
    ExpectDecomposes(a, true);
}

TEST(KtSVDDecomposition, ShapesOfUAndS) {
    struct Case {
        const char* name;
        int rows, columns;
        bool thin;
        uint64_t uColumns;
        int sCount;
    };
    // The number of entries in s is min(rows + 1, columns), so 2x3 has 3 and 3x2 has 2. Thin and
    // full differ only for the tall matrix, where U has 2 or 3 columns.
    const Case cases[] = {
        {"3x2 thin", 3, 2, true, 2, 2},  {"3x2 full", 3, 2, false, 3, 2}, {"2x3 thin", 2, 3, true, 2, 3},
        {"2x3 full", 2, 3, false, 2, 3}, {"4x4 thin", 4, 4, true, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtFloatMatrix a;
        a.rows = static_cast<uint64_t>(c.rows);
        a.columns = static_cast<uint64_t>(c.columns);
        a.elements.setSize(c.rows * c.columns, 0.0f);
        // Fills the matrix with the repeating pattern -2, 0, 2, -1, 1; only the shapes are checked
        // here, not the values.
        for (int i = 0; i < c.rows * c.columns; ++i) a.elements[i] = static_cast<float>((i * 7) % 5) - 2.0f;
        KtSVD svd(a, c.thin, true, true);
        EXPECT_EQ(svd.U.rows, static_cast<uint64_t>(c.rows));
        EXPECT_EQ(svd.U.columns, c.uColumns);
        EXPECT_EQ(svd.s.count(), c.sCount);
    }
    // The wide matrix's extra entry is the zero that closes the bidiagonal.
    KtSVD wide(MakeMatrix(2, 3, {1, 2, 3, 4, 5, 6}), true, true, true);
    EXPECT_EQ(wide.s[2], 0.0f);
}

TEST(KtSVDDecomposition, ValuesWithoutUOrV) {
    const KtFloatMatrix a = MakeMatrix(3, 3, {4, 1, -2, 1, 2, 0, -2, 0, 3});
    KtSVD full(a, true, true, true);
    KtSVD bare(a, true, false, false);
    // A factor that was not asked for stays without elements.
    EXPECT_EQ(bare.U.elements.count(), 0);
    EXPECT_EQ(bare.V.elements.count(), 0);
    ASSERT_EQ(bare.s.count(), full.s.count());
    // The rotations applied to U and V do not feed back into s.
    for (int k = 0; k < full.s.count(); ++k) EXPECT_EQ(bare.s[k], full.s[k]) << "s[" << k << "]";
    KtSVD onlyV(a, true, false, true);
    EXPECT_EQ(onlyV.U.elements.count(), 0);
    EXPECT_EQ(onlyV.V.elements.count(), 9);
}

TEST(KtSVDRank, CountsValuesAboveTheTolerance) {
    struct Case {
        const char* name;
        int rows, columns;
        std::vector<float> values;
        int rank;
    };
    // A value counts when it exceeds the larger dimension times the largest value times 2^-23. The
    // 3x3 outer product has the single value 1 + 4 + 16 = 21, so rounding remainders up to 63 ·
    // 2^-23, about 7.5e-6, are ignored. In the rank two case the last row is the sum of the other
    // two. For the zero matrix the limit is 0 and no value lies above it.
    const Case cases[] = {
        {"full rank 2x2", 2, 2, {1, 0, 0, 1e-5f}, 2},
        // 2·1·2^-23 is about 2.4e-7: a second value of 1e-7 lies below it.
        {"tiny second value", 2, 2, {1, 0, 0, 1e-7f}, 1},
        {"zero matrix", 3, 2, {0, 0, 0, 0, 0, 0}, 0},
        {"rank one outer product", 3, 3, {1, 2, 4, 2, 4, 8, 4, 8, 16}, 1},
        {"rank two 3x3", 3, 3, {1, 0, 1, 0, 1, 1, 1, 1, 2}, 2},
        {"wide rank two", 2, 4, {-1, 0, 0, 0, 2, 1, 0, 2}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtSVD svd(FromCase({c.name, c.rows, c.columns, c.values}), true, true, true);
        EXPECT_EQ(svd.rank(), c.rank);
    }
}

TEST(KtSVDPseudoInverse, ZeroMatrixGivesZeroTransposedShape) {
    KtSVD svd(MakeMatrix(2, 3, {0, 0, 0, 0, 0, 0}), true, true, true);
    for (int k = 0; k < svd.s.count(); ++k) EXPECT_EQ(svd.s[k], 0.0f);
    EXPECT_EQ(svd.rank(), 0);
    // Inverting the zero values would give infinities. They must contribute nothing instead, which
    // leaves zeros in the transposed 3x2 shape.
    const KtFloatMatrix pinv = svd.pseudoInverse(true);
    EXPECT_EQ(pinv.rows, 3u);
    EXPECT_EQ(pinv.columns, 2u);
    ASSERT_EQ(pinv.elements.count(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pinv.elements[i], 0.0f);
}

TEST(KtSVDPseudoInverse, InvertibleMatrixGivesItsInverse) {
    const KtFloatMatrix a = MakeMatrix(3, 3, {2, -1, 0, -1, 2, -1, 0, -1, 2});
    KtSVD svd(a, true, true, true);
    // The inverse of this matrix is (1/4)·[[3,2,1],[2,4,2],[1,2,3]].
    const float inverse[9] = {0.75f, 0.5f, 0.25f, 0.5f, 1.0f, 0.5f, 0.25f, 0.5f, 0.75f};
    // The singular values are 2 + √2, 2 and 2 - √2, about 0.59, all far above the tolerance, so
    // the setting must make no difference.
    for (bool useTolerance : {true, false}) {
        const KtFloatMatrix pinv = svd.pseudoInverse(useTolerance);
        ASSERT_EQ(pinv.elements.count(), 9);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(pinv.elements[i], inverse[i], 1e-5) << "element " << i;
    }
}

// A·A⁺·A = A and A⁺·A·A⁺ = A⁺: the conditions that make A⁺ the pseudo-inverse.
void ExpectPenroseConditions(const KtFloatMatrix& a, const KtFloatMatrix& pinv, double tol) {
    ASSERT_EQ(pinv.rows, a.columns);
    ASSERT_EQ(pinv.columns, a.rows);
    // Despite its name this holds only A·A⁺, a square matrix with the row count of A; the third
    // factor is multiplied in further down.
    const std::vector<double> apa = Product(a, pinv);
    KtFloatMatrix ap;
    ap.rows = a.rows;
    ap.columns = a.rows;
    ap.elements.setSize(static_cast<int>(a.rows * a.rows), 0.0f);
    // The product is rounded to float because Product takes float matrices. The tolerance passed
    // in has to cover this rounding as well.
    for (size_t i = 0; i < apa.size(); ++i) ap.elements[static_cast<int>(i)] = static_cast<float>(apa[i]);
    const std::vector<double> again = Product(ap, a);
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_NEAR(again[i], a.elements[static_cast<int>(i)], tol) << "A·A⁺·A element " << i;
    // A⁺·(A·A⁺) equals (A⁺·A)·A⁺, so the matrix already computed serves for the second condition
    // too.
    const std::vector<double> pap = Product(pinv, ap);
    for (size_t i = 0; i < pap.size(); ++i)
        EXPECT_NEAR(pap[i], pinv.elements[static_cast<int>(i)], tol) << "A⁺·A·A⁺ element " << i;
}

TEST(KtSVDPseudoInverse, RankDeficientMatricesMeetThePenroseConditions) {
    const ShapeCase cases[] = {
        {"rank one outer product", 3, 3, {1, 2, 4, 2, 4, 8, 4, 8, 16}},
        {"rank one tall", 3, 2, {1, 2, 2, 4, 3, 6}},
        {"rank one wide", 2, 3, {1, 2, 3, 2, 4, 6}},
        {"rank two 3x3", 3, 3, {1, 0, 1, 0, 1, 1, 1, 1, 2}},
        {"wide 2x4", 2, 4, {-1, 0, 0, 0, 2, 1, 0, 2}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const KtFloatMatrix a = FromCase(c);
        KtSVD svd(a, true, true, true);
        // The tolerance is switched on because a value that should be zero may come out as a tiny
        // remainder, and its huge reciprocal would swamp the result.
        ExpectPenroseConditions(a, svd.pseudoInverse(true), 1e-4);
    }
}

TEST(KtSVDPseudoInverse, ToleranceDropsTinyValuesAndExactZerosAlwaysDrop) {
    // diag(2, 1e-7, 0): 1e-7 is below 3·2·2^-23 (about 7.2e-7).
    KtSVD svd(MakeMatrix(3, 3, {2, 0, 0, 0, 1e-7f, 0, 0, 0, 0}), true, true, true);
    const KtFloatMatrix with = svd.pseudoInverse(true);
    // Without the tolerance 1e-7 is inverted to 1e7, while the exact zero is still left out, since
    // its reciprocal would be infinite.
    const KtFloatMatrix without = svd.pseudoInverse(false);
    EXPECT_FLOAT_EQ(Get(with, 0, 0), 0.5f);
    EXPECT_EQ(Get(with, 1, 1), 0.0f);
    EXPECT_EQ(Get(with, 2, 2), 0.0f);
    EXPECT_FLOAT_EQ(Get(without, 0, 0), 0.5f);
    EXPECT_FLOAT_EQ(std::fabs(Get(without, 1, 1)), 1e7f);
    EXPECT_EQ(Get(without, 2, 2), 0.0f);
}

TEST(KtSVDPseudoInverse, WithoutUOrVGivesTheZeroMatrix) {
    const KtFloatMatrix a = MakeMatrix(2, 3, {4, 1, -2, 1, 2, 0});
    struct Case {
        const char* name;
        bool wantU, wantV;
    };
    const Case cases[] = {{"neither", false, false}, {"only U", true, false}, {"only V", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtSVD svd(a, true, c.wantU, c.wantV);
        // The rank needs only s and is 2 with or without the factors, so the zeros below come from
        // the missing U or V and not from a matrix of rank zero.
        ASSERT_EQ(svd.rank(), 2);
        const KtFloatMatrix pinv = svd.pseudoInverse(true);
        EXPECT_EQ(pinv.rows, 3u);
        EXPECT_EQ(pinv.columns, 2u);
        ASSERT_EQ(pinv.elements.count(), 6);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(pinv.elements[i], 0.0f) << "element " << i;
    }
}

TEST(KtSVDDecomposition, EmptyMatricesDecomposeToNothing) {
    struct Case {
        const char* name;
        int rows, columns;
        int sCount;
    };
    // The count follows min(rows + 1, columns) here too: 0x3 still has one entry, which is zero,
    // and 3x0 has none.
    const Case cases[] = {{"0x0", 0, 0, 0}, {"0x3", 0, 3, 1}, {"3x0", 3, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtFloatMatrix a;
        a.rows = static_cast<uint64_t>(c.rows);
        a.columns = static_cast<uint64_t>(c.columns);
        // The elements are never sized, so the matrix has a shape but holds no data.
        KtSVD svd(a, false, true, true);
        ASSERT_EQ(svd.s.count(), c.sCount);
        for (int k = 0; k < c.sCount; ++k) EXPECT_EQ(svd.s[k], 0.0f);
        EXPECT_EQ(svd.rank(), 0);
        EXPECT_EQ(svd.V.elements.count(), c.columns * c.columns);
        // A tolerance of 0 asks for exact products of 0 and 1. For 0x3 this means a true 3x3
        // orthonormal V although the input has no elements; for no columns the check has nothing
        // to compare.
        ExpectOrthonormalColumns(svd.V, 0.0, "V");
        const KtFloatMatrix pinv = svd.pseudoInverse(true);
        EXPECT_EQ(pinv.rows, static_cast<uint64_t>(c.columns));
        EXPECT_EQ(pinv.columns, static_cast<uint64_t>(c.rows));
        EXPECT_EQ(pinv.elements.count(), c.rows * c.columns);
    }
}

// Runs the decomposition on another thread; a decomposition that does not
// end within the time limit fails the whole test program, since the stuck
// thread cannot be stopped.
bool DecomposesInTime(const KtFloatMatrix& a, std::vector<float>& values) {
    std::packaged_task<std::vector<float>()> task([&a]() {
        // The full form too must end, and keep within U.
        KtSVD full(a, false, true, true);
        KtSVD svd(a, true, true, true);
        // The singular values are copied into a plain vector so that they can be handed over
        // through the future once the decomposition is gone.
        std::vector<float> s;
        for (int k = 0; k < svd.s.count(); ++k) s.push_back(svd.s[k]);
        return s;
    });
    std::future<std::vector<float>> result = task.get_future();
    std::thread worker(std::move(task));
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        std::fprintf(stderr, "The decomposition of non-finite input did not end.\n");
        std::fflush(stderr);
        // Leaving the function is not possible here: the destructor of a running thread calls
        // std::terminate, and joining it would wait without end.
        std::_Exit(1);
    }
    worker.join();
    // get() hands over the values and would also rethrow an exception from the worker. The
    // function returns true whenever it returns, as a timeout ends the program above.
    values = result.get();
    return true;
}

TEST(KtSVDDecomposition, NonFiniteInputEndsWithNonFiniteValues) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ShapeCase cases[] = {
        {"NaN in a square matrix", 3, 3, {1, 2, 3, 4, nan, 6, 7, 8, 10}},
        {"infinity in a square matrix", 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, inf}},
        {"NaN in the last corner", 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, nan}},
        {"minus infinity in a wide matrix", 2, 4, {-1, 0, 0, 0, 2, 1, -inf, 2}},
        {"NaN in a tall matrix", 4, 2, {1, 2, 3, 4, 5, 6, 7, nan}},
        {"NaN in a wide matrix", 2, 3, {1, nan, 3, 4, 5, 6}},
        {"all NaN", 2, 2, {nan, nan, nan, nan}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> values;
        ASSERT_TRUE(DecomposesInTime(FromCase(c), values));
        bool anyNonFinite = false;
        // One NaN or infinity among the values is enough: bad input must stay recognisable in s,
        // and which entries it reaches is left open.
        for (float v : values) anyNonFinite = anyNonFinite || !std::isfinite(v);
        EXPECT_TRUE(anyNonFinite);
    }
}

TEST(KtSVDColumnDot, DotsColumnSegments) {
    // The columns are (1, 2, 3) and (4, 5, 6).
    const KtFloatMatrix a = MakeMatrix(3, 2, {1, 4, 2, 5, 3, 6});
    // A segment is the matrix, the column, the first row and the row after the last. The full
    // columns give 4 + 10 + 18 = 32, and leaving out row 0 gives 28.
    EXPECT_EQ(KtSVDColumnDot({&a, 0, 0, 3}, {&a, 1, 0, 3}), 32.0f);
    EXPECT_EQ(KtSVDColumnDot({&a, 0, 1, 3}, {&a, 1, 1, 3}), 28.0f);
    // A segment that ends where it starts is empty and its product is 0.
    EXPECT_EQ(KtSVDColumnDot({&a, 0, 2, 2}, {&a, 1, 2, 2}), 0.0f);
    const KtFloatMatrix b = MakeMatrix(2, 1, {10, 100});
    // Segments of different matrices line up from their own first rows.
    EXPECT_EQ(KtSVDColumnDot({&a, 1, 1, 3}, {&b, 0, 0, 2}), 650.0f);
}

}  // namespace
