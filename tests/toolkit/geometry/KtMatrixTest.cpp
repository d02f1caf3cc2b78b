// Matrices: the row-vector convention, products, inverses, transforms applied
// before and after a matrix, shape tests and printing.
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtMatrixInverse.h"
#include "toolkit/geometry/KtPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "tests/support/KtGeometryTestHelpers.h"

namespace {

using kttest::ExpectNear;

// Float arithmetic on values of order 1 rounds at about 6e-8 per operation;
// the chains below take a few dozen operations, so 1e-5 is far above
// rounding and far below any real mistake (a wrong sign or index moves an
// element by order 1).
const float kTol = 1e-5f;

// Axis matrices written out from their definition (row vectors).
void Rx(float* m, float a) {
    // Each row is the image of one axis. Row 1 is (0, c, s), so a quarter turn takes y to z, and
    // row 2 takes z to -y.
    const float c = std::cos(a), s = std::sin(a);
    const float r[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    KtMat3Copy(m, r);
}

void Ry(float* m, float a) {
    // The minus sign sits in row 0 here, unlike in Rx and Rz: x goes to (c, 0, -s) and z to (s, 0,
    // c), which turns z towards x for a positive angle.
    const float c = std::cos(a), s = std::sin(a);
    const float r[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    KtMat3Copy(m, r);
}

void Rz(float* m, float a) {
    // Row 0 is (c, s, 0), so x turns towards y. These three builders are the independent reference
    // for the library's rotations, so they must not be written in terms of them.
    const float c = std::cos(a), s = std::sin(a);
    const float r[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    KtMat3Copy(m, r);
}

void Embed(float* m4, const float* m3) {
    // The identity supplies column 3 and the translation row, because KtMat4SetRotation writes the
    // upper 3x3 and leaves the rest as it was.
    KtMat4Copy(m4, KtMat4Identity);
    KtMat4SetRotation(m4, m3);
}

// A random rotation as a product of three axis rotations.
void RandomRotation(std::mt19937& rng, float* m) {
    std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f);
    float a[9], b[9], c[9];
    Rx(a, angle(rng));
    Ry(b, angle(rng));
    Rz(c, angle(rng));
    KtMat3Mult(m, a, b);
    // m is both the output and the left factor, so this relies on KtMat3Mult reading its inputs
    // before it overwrites them.
    KtMat3Mult(m, m, c);
}

void RandomMat4(std::mt19937& rng, float* m) {
    // Diagonally dominant, so never near singular.
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 16; ++i) m[i] = u(rng);
    // Elements 0, 5, 10 and 15 are the diagonal. Each ends up with a magnitude of at least 5 - 1 =
    // 4, while the other three elements of its row add up to at most 3.
    for (int i = 0; i < 4; ++i) m[5 * i] += (u(rng) < 0 ? -5.0f : 5.0f);
}

// Translation, rotation and positive scales of the rows.
void RandomAffine(std::mt19937& rng, float* m, bool scaled) {
    // Builds S·R and then sets the translation. The rows stay orthogonal with lengths from 0.5 to
    // 2, or of length 1 when scaled is false, and column 3 stays (0, 0, 0, 1). The specialised
    // inverses below depend on these properties.
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    std::uniform_real_distribution<float> s(0.5f, 2.0f);
    float r[9];
    RandomRotation(rng, r);
    Embed(m, r);
    // The order in which function arguments are evaluated is unspecified, so which row gets which
    // factor can differ between compilers. No test may depend on the exact values.
    if (scaled) KtMat4ScaleRows(m, s(rng), s(rng), s(rng));
    const float t[3] = {u(rng), u(rng), u(rng)};
    KtMat4SetTranslation(m, t);
}

}  // namespace

TEST(Matrix, IdentitiesAndMultiplyPointer) {
    const float id3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(KtMat3Equal(KtMat3Identity, id3), 1);
    // Left uninitialised, so the comparison also shows that KtMat4SetScalar writes the zeros off
    // the diagonal and not just the diagonal.
    float id4[16];
    KtMat4SetScalar(id4, 1.0f);
    EXPECT_EQ(KtMat4Equal(KtMat4Identity, id4), 1);
    // KtMat4MultFn is a function pointer. Tests below call the product through it or directly, and
    // this pins that both reach the same function.
    EXPECT_TRUE(KtMat4MultFn == &KtMat4Mult);
    EXPECT_FLOAT_EQ(KtMat4Determinant(KtMat4Identity), 1.0f);
}

TEST(Matrix, AxisRotationsTurnTheNamedAxes) {
    // With row vectors p·Rx turns y towards z, p·Ry turns z towards x and
    // p·Rz turns x towards y.
    struct Case {
        const char* name;
        void (*post)(float*, float);
        float from[3];
        float to[3];
    };
    const Case cases[] = {
        {"X", KtMat3PostRotateX, {0, 1, 0}, {0, 0, 1}},
        {"Y", KtMat3PostRotateY, {0, 0, 1}, {1, 0, 0}},
        {"Z", KtMat3PostRotateZ, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float m[9];
        // Starting from the identity, the post rotation leaves the rotation matrix itself in m.
        KtMat3Copy(m, KtMat3Identity);
        // The float nearest to a quarter turn is not exact, so its cosine is a tiny non-zero
        // number and the result is compared with a tolerance.
        c.post(m, 1.5707964f);
        float out[3];
        KtVec3MultMat3(out, c.from, m);
        ExpectNear(c.to, out, 3, kTol, "turned axis");
    }
}

TEST(Matrix, PreAndPostRotationsMatchTheAxisMatrices) {
    // For one axis, the reference builder and the four library functions that must agree with it.
    struct Case {
        const char* name;
        void (*axis)(float*, float);
        void (*pre3)(float*, float);
        void (*post3)(float*, float);
        void (*pre4)(float*, float);
        void (*post4)(float*, float);
    };
    const Case cases[] = {
        {"X", Rx, KtMat3PreRotateX, KtMat3PostRotateX, KtMat4PreRotateX, KtMat4PostRotateX},
        {"Y", Ry, KtMat3PreRotateY, KtMat3PostRotateY, KtMat4PreRotateY, KtMat4PostRotateY},
        {"Z", Rz, KtMat3PreRotateZ, KtMat3PostRotateZ, KtMat4PreRotateZ, KtMat4PostRotateZ},
    };
    // A fixed seed makes a failure repeat from run to run. The distributions may still give other
    // values with another standard library, so expectations are computed from the drawn numbers.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int trial = 0; trial < 50; ++trial) {
            const float a = u(rng);
            float r[9];
            c.axis(r, a);
            float m4[16];
            // All 16 elements are random, including column 3. With an affine matrix there, a
            // function that wrongly touched or skipped that column could still pass.
            for (float& v : m4) v = u(rng);
            float m3[9];
            // The source comes first and the destination second here, the reverse of KtMat4Copy
            // and KtMat3Mult.
            KtMat4GetRotation(m4, m3);

            float expected[9], got[9];
            // Pre means the rotation is the left factor, R·M, so it mixes rows; post below is M·R,
            // which mixes columns.
            KtMat3Mult(expected, r, m3);
            KtMat3Copy(got, m3);
            c.pre3(got, a);
            ExpectNear(expected, got, 9, 1e-5f, "3x3 pre");

            KtMat3Mult(expected, m3, r);
            KtMat3Copy(got, m3);
            c.post3(got, a);
            ExpectNear(expected, got, 9, 1e-5f, "3x3 post");

            // 4x4 pre: the upper 3x3 as the 3x3 form, column 3 and row 3 kept.
            float pre4[16];
            KtMat4Copy(pre4, m4);
            c.pre4(pre4, a);
            KtMat3Mult(expected, r, m3);
            KtMat4GetRotation(pre4, got);
            ExpectNear(expected, got, 9, 1e-5f, "4x4 pre");
            // Compared exactly, because these elements must not be written at all. A full 4x4
            // product would mix elements 7 and 11 for the X case, so the pre form is not
            // interchangeable with one.
            for (int i : {3, 7, 11, 12, 13, 14, 15}) EXPECT_EQ(pre4[i], m4[i]) << "4x4 pre element " << i;

            // 4x4 post: M·R on columns 0 to 2 of all four rows.
            float r4[16], post4[16], expected4[16];
            // Column 3 of the embedded rotation is (0, 0, 0, 1), so the full product leaves column
            // 3 of m4 unchanged, while the translation row is turned with the other rows.
            Embed(r4, r);
            KtMat4Mult(expected4, m4, r4);
            KtMat4Copy(post4, m4);
            c.post4(post4, a);
            ExpectNear(expected4, post4, 16, 1e-5f, "4x4 post");
        }
    }
}

TEST(Matrix, CompositionAppliesTheLeftMatrixFirst) {
    // A turns x into y, B moves by (1, 0, 0). p·(A·B) turns first, then moves.
    float a[16];
    KtMat4Copy(a, KtMat4Identity);
    KtMat4PostRotateZ(a, 1.5707964f);
    float b[16];
    KtMat4Copy(b, KtMat4Identity);
    const float t[3] = {1, 0, 0};
    KtMat4SetTranslation(b, t);

    float ab[16], ba[16];
    KtMat4MultFn(ab, a, b);
    KtMat4MultFn(ba, b, a);
    const float p[3] = {1, 0, 0};
    float out[3];
    KtMat4TransformPoint(out, p, ab);
    // (1, 0, 0) turns to (0, 1, 0), then moves by (1, 0, 0) to (1, 1, 0).
    const float turnedThenMoved[3] = {1, 1, 0};
    ExpectNear(turnedThenMoved, out, 3, kTol, "A·B");
    KtMat4TransformPoint(out, p, ba);
    // (1, 0, 0) moves to (2, 0, 0), then turns to (0, 2, 0). The two results differ, so swapped
    // factors cannot pass.
    const float movedThenTurned[3] = {0, 2, 0};
    ExpectNear(movedThenTurned, out, 3, kTol, "B·A");

    // The same property over random matrices: p·(A·B) = (p·A)·B.
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    for (int trial = 0; trial < 200; ++trial) {
        float m1[16], m2[16], prod[16];
        RandomAffine(rng, m1, true);
        RandomAffine(rng, m2, true);
        KtMat4MultFn(prod, m1, m2);
        // w is 1 so that the translation rows take part; with w = 0 they would drop out and go
        // untested.
        const float q[4] = {u(rng), u(rng), u(rng), 1};
        float step[4], twoSteps[4], once[4];
        KtVec4MultMat4(step, q, m1);
        KtVec4MultMat4(twoSteps, step, m2);
        KtVec4MultMat4(once, q, prod);
        // Looser than kTol because the coordinates are larger: a length up to 3.5, scaled by 2,
        // moved by up to 17.3, scaled again and moved by 10 can reach about 58.
        ExpectNear(twoSteps, once, 4, 1e-3f, "random composition");
    }
}

TEST(Matrix, RandomRotationsAreOrthonormalWithDeterminantOne) {
    std::mt19937 rng(20240601);
    for (int trial = 0; trial < 500; ++trial) {
        float m[9];
        RandomRotation(rng, m);
        // Orthogonality and unit length also hold for a mirrored matrix; the determinant of 1
        // rather than -1 is what rules that out.
        EXPECT_TRUE(KtMat3RowsOrthogonal(m));
        EXPECT_TRUE(KtMat3RowsUnitLength(m));
        EXPECT_NEAR(KtMat3Determinant(m), 1.0f, kTol);
        EXPECT_TRUE(KtMat3HasPositiveDeterminant(m));
        float m4[16];
        Embed(m4, m);
        EXPECT_TRUE(KtMat4RowsOrthogonal(m4));
        EXPECT_TRUE(KtMat4IsNormalizedAffine(m4));
        EXPECT_NEAR(KtMat4Determinant(m4), 1.0f, kTol);

        // Rotation about a random unit axis.
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        // The offset keeps z between 1 and 3, so the length is at least 1 and the division below
        // cannot come near zero.
        float axis[3] = {u(rng), u(rng), u(rng) + 2.0f};
        const float len = KtVec3Length(axis);
        for (float& v : axis) v /= len;
        float r4[16];
        KtMat4Copy(r4, KtMat4Identity);
        // The axis has been scaled to unit length first, as the checks below ask for a pure
        // rotation with unit rows and determinant 1.
        KtMat4PreRotateAxis(r4, axis, 3.0f * u(rng));
        EXPECT_TRUE(KtMat4RowsOrthogonal(r4));
        EXPECT_TRUE(KtMat4IsNormalizedAffine(r4));
        EXPECT_NEAR(KtMat4Determinant(r4), 1.0f, kTol);
    }
}

TEST(Matrix, AxisAngleRotationAboutCoordinateAxesIsTheAxisMatrix) {
    const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Paired with axes by index, so both arrays must keep the order x, y, z.
    void (*builders[3])(float*, float) = {Rx, Ry, Rz};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        float m4[16];
        KtMat4Copy(m4, KtMat4Identity);
        // Starting from the identity isolates the rotation itself. The comparison also fixes the
        // sense of a positive angle, as the opposite sense would flip the sign of the sine terms.
        KtMat4PostRotateAxis(m4, axes[k], 0.7f);
        float got[9], expected[9];
        KtMat4GetRotation(m4, got);
        builders[k](expected, 0.7f);
        ExpectNear(expected, got, 9, 1e-6f, "R(axis, a)");
    }
}

TEST(Matrix, InversesTimesMatrixGiveTheIdentity) {
    // Gives every inverse the same (output, input) form, so one loop can check them all; kind
    // selects the input each one may be given.
    struct Inverse {
        const char* name;
        void (*invert)(float*, const float*);
        int kind;  // 0 general, 1 rigid, 2 rotation with scaled rows
    };
    // Copies first and then inverts the copy, which fits an in-place function to the common
    // signature. Without captures, the lambda converts to the plain function pointer in the table.
    auto inPlace = [](float* out, const float* m) {
        KtMat4Copy(out, m);
        KtMat4InvertInPlace(out);
    };
    auto adjugate = [](float* out, const float* m) {
        // The determinant has to be taken before out is written: in the aliased call out and m are
        // the same storage, and the adjugate would have replaced the matrix.
        const float det = KtMat4Determinant(m);
        KtMat4Copy(out, m);
        KtMat4AdjugateInPlace(out);
        KtMat4ScaleInPlace(out, 1.0f / det);
    };
    // The rigid form gets rows of length 1, where the transpose is the inverse. With scaled rows
    // the transpose must also be divided by the squared length: a row (2, 0, 0) gives the inverse
    // column (2/4, 0, 0).
    const Inverse inverses[] = {
        {"closed form", KtMat4Inverse, 0},
        {"cofactors in place", inPlace, 0},
        {"adjugate over determinant", adjugate, 0},
        {"affine", KtMat4InvertAffine, 2},
        {"rigid", KtMat4InvertRigid, 1},
        {"orthogonal", KtMat4InvertOrthogonal, 2},
    };
    std::mt19937 rng(99);
    for (const Inverse& inv : inverses) {
        SCOPED_TRACE(inv.name);
        for (int trial = 0; trial < 200; ++trial) {
            float m[16];
            // These matrices have an arbitrary column 3, so just the general inverses may receive
            // them.
            if (inv.kind == 0)
                RandomMat4(rng, m);
            else
                RandomAffine(rng, m, inv.kind == 2);
            float mi[16], left[16], right[16];
            inv.invert(mi, m);
            KtMat4MultFn(left, mi, m);
            KtMat4MultFn(right, m, mi);
            // Translations reach 10 and scales 2: allow 1e-4 of that size.
            ExpectNear(KtMat4Identity, left, 16, 1e-4f, "inverse·m");
            ExpectNear(KtMat4Identity, right, 16, 1e-4f, "m·inverse");
            // The same storage as input and output.
            float same[16];
            KtMat4Copy(same, m);
            inv.invert(same, same);
            // A tolerance of 0 demands the same values as with separate storage. An inverse that
            // overwrote elements it still had to read would differ here.
            ExpectNear(mi, same, 16, 0.0f, "aliased");
        }
    }
    // The 3x3 inverses.
    for (int trial = 0; trial < 200; ++trial) {
        float m4[16];
        // Scaled rows are wanted here: the 3x3 orthogonal inverse must handle perpendicular rows
        // of any length, not just rotations.
        RandomAffine(rng, m4, true);
        float m[9], mi[9], prod[9];
        KtMat4GetRotation(m4, m);
        KtMat3Inverse(mi, m);
        KtMat3Mult(prod, mi, m);
        ExpectNear(KtMat3Identity, prod, 9, 1e-5f, "3x3 inverse");
        KtMat3InvertOrthogonal(mi, m);
        KtMat3Mult(prod, m, mi);
        ExpectNear(KtMat3Identity, prod, 9, 1e-5f, "3x3 orthogonal inverse");
        KtMat3Copy(prod, m);
        KtMat3InvertOrthogonalInPlace(prod);
        // mi now holds the result of KtMat3InvertOrthogonal, not of KtMat3Inverse, so the in-place
        // form is compared with its own counterpart.
        ExpectNear(mi, prod, 9, 0.0f, "3x3 orthogonal in place");
    }
}

TEST(Matrix, ListedDeterminantAndInverseValues) {
    float d[16];
    KtMat4SetScalar(d, 1.0f);
    d[0] = 2;
    d[5] = 4;
    d[10] = 5;
    // The product of the diagonal, 2·4·5·1 = 40. The inverse below holds the reciprocals 1/2, 1/4
    // and 1/5, with element 15 staying 1.
    EXPECT_FLOAT_EQ(KtMat4Determinant(d), 40.0f);
    KtMat4InvertInPlace(d);
    float expected[16];
    KtMat4SetScalar(expected, 1.0f);
    expected[0] = 0.5f;
    expected[5] = 0.25f;
    expected[10] = 0.2f;
    ExpectNear(expected, d, 16, 1e-7f, "diag inverse");

    const float m3[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4};
    // 2·(12 - 0) + 0 + 1·(1 - 0) = 25
    EXPECT_FLOAT_EQ(KtMat3Determinant(m3), 25.0f);
    const float m4[16] = {1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 3, 0, 4, 5, 6, 1};
    // Cofactor (0, 1): -(det of rows 1..3 without column 1) = -(0·... ) = 0;
    // cofactor (1, 0): -(det [[2,0,0],[0,3,0],[5,6,1]]) = -6.
    EXPECT_FLOAT_EQ(KtMat4CofactorAt(m4, 0, 1), 0.0f);
    EXPECT_FLOAT_EQ(KtMat4CofactorAt(m4, 1, 0), -6.0f);
    // Column 3 is (0, 0, 0, 1), so the determinant is that of the upper 3x3, which is triangular:
    // 1·1·3 = 3. The 4, 5 and 6 in the last row do not count.
    EXPECT_FLOAT_EQ(KtMat4Determinant(m4), 3.0f);
    const int rows[2] = {1, 2};
    const int cols[2] = {1, 2};
    // Rows 1 and 2 with columns 1 and 2 pick [[1, 0], [0, 3]], so 3. Size 1 uses just the first
    // index of each list, element (1, 1) = 1. Size 0 gives 0, not the 1 that mathematics gives an
    // empty determinant.
    EXPECT_FLOAT_EQ(KtMat4SubDeterminant(m4, rows, cols, 2), 3.0f);
    EXPECT_FLOAT_EQ(KtMat4SubDeterminant(m4, rows, cols, 1), 1.0f);
    EXPECT_FLOAT_EQ(KtMat4SubDeterminant(m4, rows, cols, 0), 0.0f);
}

TEST(Matrix, DegenerateInputGivesNonFiniteNumbers) {
    // Row 1 is twice row 0, so the determinant is 0. The small whole numbers are exact in float,
    // which keeps it from coming out as a tiny non-zero value.
    float singular[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1};
    float out[16];
    // One infinity or NaN is enough to make this false. Compiler options that assume finite
    // arithmetic would undermine these checks, because std::isfinite may then be folded to true.
    auto allFinite = [](const float* m, int n) {
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(m[i])) return false;
        return true;
    };
    KtMat4Inverse(out, singular);
    EXPECT_FALSE(allFinite(out, 16));
    KtMat4Copy(out, singular);
    KtMat4InvertInPlace(out);
    EXPECT_FALSE(allFinite(out, 16));
    // The upper 3x3 is singular as well, since its rows are (1, 2, 3), (2, 4, 6) and (0, 0, 1).
    // The affine form therefore fails on it too.
    KtMat4InvertAffine(out, singular);
    EXPECT_FALSE(allFinite(out, 16));

    const float singular3[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
    float out3[9];
    KtMat3Inverse(out3, singular3);
    EXPECT_FALSE(allFinite(out3, 9));

    float zeroRow[16];
    KtMat4Copy(zeroRow, KtMat4Identity);
    // Row 1 of the rotation part now has length 0, so no scale can turn its transpose into an
    // inverse. The result is reported through KtMat4IsValid instead of an error.
    zeroRow[4] = zeroRow[5] = zeroRow[6] = 0;
    KtMat4InvertOrthogonal(out, zeroRow);
    EXPECT_EQ(KtMat4IsValid(out), 0);

    // w = 0 in the homogeneous divide.
    float projective[16];
    KtMat4Copy(projective, KtMat4Identity);
    // Column 3 is now all zero, so w is 0 for every point. For (1, 0, 0) the divide gives 1/0, an
    // infinity, in x and 0/0, a NaN, in y.
    projective[15] = 0;
    const float p[3] = {1, 0, 0};
    float q[3];
    KtMat4TransformPoint(q, p, projective);
    EXPECT_TRUE(std::isinf(q[0]));
    EXPECT_TRUE(std::isnan(q[1]));
}

TEST(Matrix, EqualityTolerancesAndValidity) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float a[16], b[16];
    KtMat4Copy(a, KtMat4Identity);
    KtMat4Copy(b, KtMat4Identity);
    // 0.0001f is just below 0.0001 in double; the next float is above it.
    struct Case {
        float delta;
        int nearly;
    };
    const Case cases[] = {
        {0.0f, 1}, {0.0001f, 1}, {-0.0001f, 1}, {std::nextafter(0.0001f, 1.0f), 0}, {0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        float a3[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        float b3[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        // The difference is measured from 0 so that it is exactly delta. Next to 1 the sum would
        // be rounded, and the step between the last two floats around 0.0001 would be lost.
        b3[8] = c.delta;
        EXPECT_EQ(KtMat3NearlyEqual(a3, b3), c.nearly);
        float a4[16], b4[16];
        KtMat4SetScalar(a4, 0.0f);
        KtMat4SetScalar(b4, 0.0f);
        b4[13] = c.delta;
        EXPECT_EQ(KtMat4NearlyEqual(a4, b4), c.nearly);
        // KtMat4Equal has no tolerance, so a difference of 0.0001 is unequal here although
        // KtMat4NearlyEqual accepts it.
        EXPECT_EQ(KtMat4Equal(a4, b4), c.delta == 0.0f ? 1 : 0);
    }

    a[6] = nan;
    // NaN is unequal to itself, so a matrix holding one is not even equal to itself. A shortcut
    // that compared pointers or bytes would break this.
    EXPECT_EQ(KtMat4Equal(a, a), 0);
    EXPECT_EQ(KtMat4NearlyEqual(a, a), 0);
    EXPECT_EQ(KtMat4IsValid(a), 0);
    // Column 3 is still (0, 0, 0, 1) here; the NaN in element 6 alone is enough for the affine
    // test to fail.
    EXPECT_EQ(KtMat4IsAffine(a), 0);
    float m3[9];
    KtMat3Copy(m3, KtMat3Identity);
    m3[4] = nan;
    EXPECT_EQ(KtMat3Equal(m3, m3), 0);
    EXPECT_EQ(KtMat3IsValid(m3), 0);
    EXPECT_EQ(KtMat3IsValid(KtMat3Identity), 1);

    EXPECT_EQ(KtMat4IsAffine(b), 1);
    // The next float above 1 is already refused, so column 3 is compared exactly.
    b[15] = std::nextafter(1.0f, 2.0f);
    EXPECT_EQ(KtMat4IsAffine(b), 0);
    // Put back to 1 so that element 7 is the sole reason for the next refusal, however small its
    // value.
    b[15] = 1;
    b[7] = 1e-30f;
    EXPECT_EQ(KtMat4IsAffine(b), 0);
}

TEST(Matrix, UnitLengthTestsAreStrict) {
    // A row of length exactly 1 + 0.0001 (in float: slightly more) fails, a
    // row clearly within passes, the boundary is strict.
    struct Case {
        float length;
        bool accepted;
    };
    // The limit applies to the length and not to its square: 1.00009 is accepted although its
    // square is about 1.00018.
    const Case cases[] = {
        {1.0f, true}, {1.00009f, true}, {0.99991f, true}, {1.0001f, false}, {0.9999f, false}, {1.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        float m3[9];
        KtMat3Copy(m3, KtMat3Identity);
        // The other elements of row 1 are 0, so its length is exactly c.length.
        m3[4] = c.length;
        EXPECT_EQ(KtMat3RowsUnitLength(m3), c.accepted);
        float m4[16];
        KtMat4Copy(m4, KtMat4Identity);
        m4[10] = c.length;
        m4[13] = 100.0f;  // the translation row is not a row of the rotation
        EXPECT_EQ(KtMat4IsNormalizedAffine(m4), c.accepted);
    }
    float m4[16];
    KtMat4Copy(m4, KtMat4Identity);
    // Element 11 belongs to column 3, which must be 0 in the first three rows. The rotation part
    // is still the identity, so this column alone causes the refusal.
    m4[11] = 0.5f;
    EXPECT_FALSE(KtMat4IsNormalizedAffine(m4));
    // Orthogonality is not part of the normalized test.
    KtMat4Copy(m4, KtMat4Identity);
    // Rows 0 and 1 both become (0.707, 0.707, 0): each has length 1, but they are parallel, with a
    // dot product of about 1 instead of 0.
    m4[0] = m4[1] = 0.70710677f;
    m4[4] = 0.70710677f;
    m4[5] = 0.70710677f;
    EXPECT_TRUE(KtMat4IsNormalizedAffine(m4));
    EXPECT_FALSE(KtMat4RowsOrthogonal(m4));
    // Orthogonal rows of any length.
    const float scaled[9] = {3, 0, 0, 0, 0.5f, 0, 0, 0, 7};
    EXPECT_TRUE(KtMat3RowsOrthogonal(scaled));
    EXPECT_FALSE(KtMat3RowsUnitLength(scaled));
}

TEST(Matrix, AffineProductsLeaveColumnThreeAlone) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 100; ++trial) {
        float m[16], n[16];
        RandomAffine(rng, m, true);
        RandomAffine(rng, n, true);
        float expected[16];
        // The reference has to be computed while column 3 of m is still (0, 0, 0, 1), before the
        // next lines overwrite it.
        KtMat4MultFn(expected, m, n);
        // A column 3 that is not (0, 0, 0, 1) stays as it was.
        m[3] = 7;
        m[7] = 8;
        m[11] = 9;
        m[15] = 10;
        // The product replaces m. It must take column 3 as (0, 0, 0, 1) and not read it: with m[3]
        // = 7 a full product would add 7 times the translation of n to row 0.
        KtMat4MultAffine(m, n);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(expected[4 * r + c], m[4 * r + c], 1e-4f) << r << "," << c;
        EXPECT_EQ(m[3], 7);
        EXPECT_EQ(m[7], 8);
        EXPECT_EQ(m[11], 9);
        EXPECT_EQ(m[15], 10);
    }
}

TEST(Matrix, MixedProductsWithA3x3) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    for (int trial = 0; trial < 100; ++trial) {
        float m[16], n3[9];
        for (float& v : m) v = u(rng);
        for (float& v : n3) v = u(rng);
        float n4[16], expected[16];
        // The full 4x4 product with this embedding is the reference for the post form. It keeps
        // column 3, since the embedded matrix has (0, 0, 0, 1) there.
        Embed(n4, n3);

        // Post: m·N on columns 0 to 2 of every row; column 3 unchanged.
        float post[16];
        KtMat4Copy(post, m);
        KtMat4PostMultMat3(post, n3);
        KtMat4MultFn(expected, m, n4);
        ExpectNear(expected, post, 16, 1e-5f, "post 3x3");

        // Pre: only the upper-left 3x3 becomes N·M3.
        float pre[16], m3[9], e3[9], got3[9];
        KtMat4Copy(pre, m);
        KtMat4PreMultMat3(pre, n3);
        // This variant takes the destination first, while KtMat4GetRotation takes the source
        // first. Mixing them up compiles whenever both arrays are writable.
        KtMat4GetRotationTo(m3, m);
        KtMat3Mult(e3, n3, m3);
        KtMat4GetRotation(pre, got3);
        ExpectNear(e3, got3, 9, 1e-5f, "pre 3x3");
        for (int i : {3, 7, 11, 12, 13, 14, 15}) EXPECT_EQ(pre[i], m[i]);

        // Vector forms agree with the matrix forms.
        const float v[4] = {u(rng), u(rng), u(rng), u(rng)};
        float rowTimes[4], colTimes[4], transposed[16];
        KtVec4MultMat4(rowTimes, v, m);
        KtMat4Transpose(transposed, m);
        // Uses the identity v·M = transpose(M)·v, so the row form and the column form check each
        // other without a separate reference.
        KtMat4MultVec4(colTimes, transposed, v);
        ExpectNear(rowTimes, colTimes, 4, 1e-5f, "row vs column 4");
        float r3[3], c3[3], t3[9];
        KtVec3MultMat3(r3, v, n3);
        KtMat3Transpose(t3, n3);
        KtMat3MultVec3(c3, t3, v);
        ExpectNear(r3, c3, 3, 1e-5f, "row vs column 3");
    }
}

TEST(Matrix, TranslationsAndScales) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    for (int trial = 0; trial < 50; ++trial) {
        float m[16];
        for (float& v : m) v = u(rng);
        const float t[3] = {u(rng), u(rng), u(rng)};
        const float s[3] = {u(rng), u(rng), u(rng)};
        float tm[16], sm[16], expected[16], got[16];
        // tm and sm are the translation and scale as full matrices. The products with them are the
        // references for all the shortcuts below.
        KtMat4Copy(tm, KtMat4Identity);
        KtMat4SetTranslation(tm, t);
        KtMat4SetScalar(sm, 1.0f);
        sm[0] = s[0];
        sm[5] = s[1];
        sm[10] = s[2];

        KtMat4MultFn(expected, tm, m);
        KtMat4Copy(got, m);
        // T·M adds t[0]·row 0 + t[1]·row 1 + t[2]·row 2 to row 3, in column 3 as well. The other
        // rows do not change.
        KtMat4PreTranslate(got, t);
        ExpectNear(expected, got, 16, 1e-5f, "pre translate");
        KtMat4Copy(got, m);
        KtMat4PreTranslate(got, t[0], t[1], t[2]);
        ExpectNear(expected, got, 16, 1e-5f, "pre translate xyz");

        KtMat4MultFn(expected, m, tm);
        KtMat4Copy(got, m);
        // M·T adds t, times the column 3 element of the row, to columns 0 to 2 of each row.
        // Because column 3 is random here, adding t to the last row alone would fail.
        KtMat4PostTranslate(got, t);
        ExpectNear(expected, got, 16, 1e-5f, "post translate");
        KtMat4Copy(got, m);
        // The three steps can be chained because none of them changes column 3, which scales each
        // offset.
        KtMat4PostTranslateX(got, t[0]);
        KtMat4PostTranslateY(got, t[1]);
        KtMat4PostTranslateZ(got, t[2]);
        ExpectNear(expected, got, 16, 1e-5f, "post translate per axis");

        KtMat4MultFn(expected, sm, m);
        KtMat4Copy(got, m);
        // S·M scales all four elements of rows 0 to 2, column 3 included, and keeps row 3, since
        // sm[15] is 1.
        KtMat4ScaleRows(got, s[0], s[1], s[2]);
        ExpectNear(expected, got, 16, 1e-5f, "scale rows");
        KtMat4Copy(got, m);
        KtMat4PreScale(got, s);
        ExpectNear(expected, got, 16, 1e-5f, "pre scale");

        KtMat4MultFn(expected, m, sm);
        KtMat4Copy(got, m);
        // M·S scales columns 0 to 2 in all four rows, so the translation row is scaled too.
        KtMat4ScaleColumns(got, s[0], s[1], s[2]);
        ExpectNear(expected, got, 16, 1e-5f, "scale columns");
        KtMat4Copy(got, m);
        KtMat4PostScale(got, s);
        ExpectNear(expected, got, 16, 1e-5f, "post scale");

        float m3[9], s3[9], e3[9];
        KtMat4GetRotation(m, m3);
        KtMat4GetRotation(sm, s3);
        KtMat3Mult(e3, m3, s3);
        KtMat3ScaleColumns(m3, s[0], s[1], s[2]);
        ExpectNear(e3, m3, 9, 1e-5f, "3x3 scale columns");
    }
}

TEST(Matrix, AboutPivotKeepsThePivotInPlace) {
    float m[16];
    KtMat4Copy(m, KtMat4Identity);
    KtMat4PostRotateZ(m, 1.5707964f);
    const float pivot[3] = {1, 2, 3};
    // Replaces m by the same turn about the pivot: move the pivot to the origin, apply m, move
    // back.
    KtMat4AboutPivot(m, pivot);
    float out[3];
    KtMat4TransformPoint(out, pivot, m);
    ExpectNear(pivot, out, 3, kTol, "pivot");
    // One unit along x from the pivot turns to one unit along y.
    const float p[3] = {2, 2, 3};
    KtMat4TransformPoint(out, p, m);
    // (2, 2, 3) minus the pivot is (1, 0, 0), which turns to (0, 1, 0); adding the pivot back
    // gives (1, 3, 3).
    const float expected[3] = {1, 3, 3};
    ExpectNear(expected, out, 3, kTol, "turned about pivot");
}

TEST(Matrix, RotationsAndColumnThree) {
    float m[16];
    KtMat4Copy(m, KtMat4Identity);
    // Elements 7 and 11 are column 3 of rows 1 and 2, the two rows that an x rotation from the
    // left mixes.
    m[7] = 0.25f;
    m[11] = 0.75f;
    KtMat4PreRotateX(m, 0.6f);
    EXPECT_EQ(m[7], 0.25f);
    EXPECT_EQ(m[11], 0.75f);

    // The axis form turns column 3 with the rows.
    float n[16];
    KtMat4Copy(n, KtMat4Identity);
    n[7] = 0.25f;
    n[11] = 0.75f;
    const float x[3] = {1, 0, 0};
    KtMat4PreRotateAxis(n, x, 0.6f);
    const float c = std::cos(0.6f), s = std::sin(0.6f);
    // Row 1 becomes c·row 1 + s·row 2 and row 2 becomes -s·row 1 + c·row 2. The two pre forms
    // therefore agree only as long as column 3 of these rows is zero.
    EXPECT_NEAR(n[7], c * 0.25f + s * 0.75f, 1e-6f);
    EXPECT_NEAR(n[11], -s * 0.25f + c * 0.75f, 1e-6f);

    // Post rotations turn the translation row.
    float t[16];
    KtMat4Copy(t, KtMat4Identity);
    const float move[3] = {1, 0, 0};
    KtMat4SetTranslation(t, move);
    KtMat4PostRotateZ(t, 1.5707964f);
    EXPECT_NEAR(t[12], 0.0f, 1e-6f);
    EXPECT_NEAR(t[13], 1.0f, 1e-6f);
}

TEST(Matrix, ScaleAlongADirection) {
    // Doubling along x leaves y and z alone.
    float m[9];
    KtMat3Copy(m, KtMat3Identity);
    // One vector carries both inputs: its direction is the axis to stretch along and its length is
    // the factor, here 2 along x.
    const float d[3] = {2, 0, 0};
    KtMat3ScaleAlongDirection(m, d);
    const float expected[9] = {2, 0, 0, 0, 1, 0, 0, 0, 1};
    ExpectNear(expected, m, 9, 1e-6f, "along x");

    // Along a diagonal: the component on the diagonal is tripled.
    float r[9] = {1, 1, 0, 1, -1, 0, 0, 0, 5};
    // The length is 3. The row (1, 1, 0) lies along the direction and becomes (3, 3, 0); (1, -1,
    // 0) and (0, 0, 5) are perpendicular to it and stay.
    const float diag[3] = {3 * 0.70710677f, 3 * 0.70710677f, 0};
    KtMat3ScaleAlongDirection(r, diag);
    const float expectedDiag[9] = {3, 3, 0, 1, -1, 0, 0, 0, 5};
    ExpectNear(expectedDiag, r, 9, 1e-5f, "along diagonal");
}

TEST(Matrix, ElementWiseOperations) {
    float a[9], b[9], out[9];
    for (int i = 0; i < 9; ++i) {
        a[i] = static_cast<float>(i);
        b[i] = static_cast<float>(10 * i);
    }
    KtMat3Add(out, a, b);
    EXPECT_EQ(out[4], 44.0f);
    KtMat3Sub(out, b, a);
    EXPECT_EQ(out[8], 72.0f);
    KtMat3AddScalar(out, a, 1.5f);
    // Element 2 is off the diagonal, so this shows that the scalar is not added to the diagonal
    // alone, in contrast to what KtMat3SetScalar does with its value.
    EXPECT_EQ(out[2], 3.5f);
    KtMat3SubScalar(out, a, 1.0f);
    EXPECT_EQ(out[0], -1.0f);
    KtMat3MultScalar(out, a, 3.0f);
    EXPECT_EQ(out[3], 9.0f);
    KtMat3AddInPlace(a, b);
    EXPECT_EQ(a[1], 11.0f);
    // The function returns the pointer it was given, so calls can be nested.
    EXPECT_EQ(KtMat3ScaleInPlace(a, 2.0f), a);
    EXPECT_EQ(a[1], 22.0f);
    // a still holds the earlier sums, so the comparison shows that the off-diagonal elements are
    // cleared. KtMat3SetDiagonal below keeps them.
    EXPECT_EQ(KtMat3SetScalar(a, 4.0f), a);
    const float four[9] = {4, 0, 0, 0, 4, 0, 0, 0, 4};
    EXPECT_EQ(KtMat3Equal(a, four), 1);
    float diag[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    KtMat3SetDiagonal(diag, 0);
    const float zeroDiag[9] = {0, 2, 3, 4, 0, 6, 7, 8, 0};
    EXPECT_EQ(KtMat3Equal(diag, zeroDiag), 1);

    float m4[16], n4[16], o4[16];
    for (int i = 0; i < 16; ++i) {
        m4[i] = static_cast<float>(i);
        n4[i] = 1.0f;
    }
    KtMat4Add(o4, m4, n4);
    EXPECT_EQ(o4[15], 16.0f);
    KtMat4Sub(o4, m4, n4);
    EXPECT_EQ(o4[0], -1.0f);
    KtMat4AddScalar(o4, m4, 0.5f);
    EXPECT_EQ(o4[9], 9.5f);
    EXPECT_EQ(KtMat4ScaleInPlace(o4, 2.0f), o4);
    EXPECT_EQ(o4[9], 19.0f);
    KtMat4SetDiagonal(m4, -1.0f);
    EXPECT_EQ(m4[0], -1.0f);
    EXPECT_EQ(m4[5], -1.0f);
    EXPECT_EQ(m4[1], 1.0f);
    float v[4];
    // Copies the last row, (12, 13, 14, -1). Its final element shows that KtMat4SetDiagonal also
    // sets element 15.
    KtVec4Copy(v, m4 + 12);
    EXPECT_EQ(v[3], -1.0f);
    EXPECT_EQ(v[0], 12.0f);
}

TEST(Matrix, PartsOfA4x4) {
    float m[16];
    // Every element gets its own value, so an element taken from the wrong place is recognised by
    // its number.
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i + 1);
    float r[9];
    KtMat4GetRotation(m, r);
    const float expectedR[9] = {1, 2, 3, 5, 6, 7, 9, 10, 11};
    EXPECT_EQ(KtMat3Equal(r, expectedR), 1);
    float t[3];
    KtMat4GetTranslation(m, t);
    EXPECT_EQ(t[0], 13.0f);
    EXPECT_EQ(t[2], 15.0f);
    const KtPoint p = KtMat4Translation(m);
    EXPECT_EQ(p.x, 13.0f);
    EXPECT_EQ(p.y, 14.0f);
    EXPECT_EQ(p.z, 15.0f);

    float out[16];
    // Column 3 is written as (0, 0, 0, 1) and not taken from anywhere: the 4, 8, 12 and 16 of m do
    // not reappear.
    KtMat4FromRotationTranslation(out, r, t);
    const float expected[16] = {1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 13, 14, 15, 1};
    EXPECT_EQ(KtMat4Equal(out, expected), 1);

    const float r2[9] = {-1, -2, -3, -4, -5, -6, -7, -8, -9};
    KtMat4SetRotation(m, r2);
    EXPECT_EQ(m[10], -9.0f);
    // Column 3 and the translation row survive KtMat4SetRotation. KtMat4SetTranslation below
    // likewise leaves element 15 at 16 and does not reset it to 1.
    EXPECT_EQ(m[3], 4.0f);
    EXPECT_EQ(m[12], 13.0f);
    const float t2[3] = {0.5f, 0.25f, 0.125f};
    KtMat4SetTranslation(m, t2);
    EXPECT_EQ(m[14], 0.125f);
    EXPECT_EQ(m[15], 16.0f);
}

TEST(Matrix, OutputMayBeAnInput) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    float a[16], b[16];
    for (float& v : a) v = u(rng);
    for (float& v : b) v = u(rng);
    float expected[16], same[16];

    KtMat4Mult(expected, a, b);
    KtMat4Copy(same, a);
    // The comparison is exact, as the same operations on the same numbers must give the same
    // result whether or not storage is shared.
    KtMat4Mult(same, same, b);
    EXPECT_EQ(KtMat4Equal(expected, same), 1);
    KtMat4Copy(same, b);
    // Sharing with the right factor is the other case to cover: writing row 0 of the result
    // directly would destroy values that rows 1 to 3 still need.
    KtMat4Mult(same, a, same);
    EXPECT_EQ(KtMat4Equal(expected, same), 1);

    KtMat4Transpose(expected, a);
    KtMat4Copy(same, a);
    KtMat4TransposeInPlace(same);
    EXPECT_EQ(KtMat4Equal(expected, same), 1);

    float a3[9], b3[9], e3[9], s3[9];
    KtMat4GetRotation(a, a3);
    KtMat4GetRotation(b, b3);
    KtMat3Mult(e3, a3, b3);
    KtMat3Copy(s3, b3);
    KtMat3Mult(s3, a3, s3);
    EXPECT_EQ(KtMat3Equal(e3, s3), 1);
    KtMat3Transpose(e3, a3);
    KtMat3Copy(s3, a3);
    EXPECT_EQ(KtMat3TransposeInPlace(s3), s3);
    EXPECT_EQ(KtMat3Equal(e3, s3), 1);

    float v[4] = {1, 2, 3, 4}, ev[4];
    KtVec4MultMat4(ev, v, a);
    KtVec4MultMat4(v, v, a);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ev[i], v[i]);
    float p[3] = {1, 2, 3}, ep[3];
    KtMat4TransformPoint(ep, p, a);
    // a is not affine, so w also depends on the old p. Storing x before y, z and w are computed
    // would change them.
    KtMat4TransformPoint(p, p, a);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ep[i], p[i]);

    float rigid[16];
    // Unscaled, as the rigid inverse requires rows of length 1; the orthogonal inverse below gets
    // scaled rows.
    RandomAffine(rng, rigid, false);
    KtMat4InvertRigid(expected, rigid);
    KtMat4InvertRigidInPlace(rigid);
    EXPECT_EQ(KtMat4Equal(expected, rigid), 1);
    float ortho[16];
    RandomAffine(rng, ortho, true);
    KtMat4InvertOrthogonal(expected, ortho);
    KtMat4InvertOrthogonalInPlace(ortho);
    EXPECT_EQ(KtMat4Equal(expected, ortho), 1);

    // The affine product given one matrix as both factors squares it.
    float affine[16], factor[16];
    RandomAffine(rng, affine, true);
    // The reference uses two separate copies and has to be made before the last call overwrites
    // affine.
    KtMat4Copy(factor, affine);
    KtMat4Copy(expected, affine);
    KtMat4MultAffine(expected, factor);
    // Each element written is also an element of the right factor, so the old values must be kept
    // until the product is complete.
    KtMat4MultAffine(affine, affine);
    EXPECT_EQ(KtMat4Equal(expected, affine), 1);
}

TEST(Matrix, Printing) {
    const float m3[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9.5f};
    std::ostringstream s;
    KtMat3Print(m3, s);
    // Rows after the first begin with a space, to line up under the outer bracket, and no newline
    // follows the closing one.
    EXPECT_EQ(s.str(),
              "[\n"
              "[             1               2               3  ]\n"
              " [             4               5               6  ]\n"
              " [             7               8             9.5  ]\n"
              "]");

    std::ostringstream t;
    // This needs the matrix output operator to be visible; otherwise the array would decay to a
    // pointer and print as an address.
    t << m3;
    EXPECT_EQ(t.str(), "[\n  [ 1 2 3 ]\n  [ 4 5 6 ]\n  [ 7 8 9.5 ]\n\n]");

    KtMat4 m4;
    KtMat4Copy(m4, KtMat4Identity);
    m4[12] = -2.5f;
    std::ostringstream u;
    u << m4;
    EXPECT_EQ(u.str(), "[\n  [ 1 0 0 0 ]\n  [ 0 1 0 0 ]\n  [ 0 0 1 0 ]\n  [ -2.5 0 0 1 ]\n\n]");

    std::ostringstream w;
    KtMat4Print(m4, w);
    EXPECT_EQ(w.str(),
              "[\n"
              "[             1               0               0               0  ]\n"
              " [             0               1               0               0  ]\n"
              " [             0               0               1               0  ]\n"
              " [          -2.5               0               0               1  ]\n"
              "]");
}

TEST(Matrix, AxisNames) {
    struct Case {
        int value;
        const char* text;
    };
    // The value 3 lies past the third axis and is still printed as ZAxis, with no error or empty
    // text.
    const Case cases[] = {{0, "XAxis"}, {1, "YAxis"}, {2, "ZAxis"}, {3, "ZAxis"}};
    for (const Case& c : cases) {
        std::ostringstream s;
        s << static_cast<KtAxis>(c.value);
        EXPECT_EQ(s.str(), c.text) << c.value;
    }
}
