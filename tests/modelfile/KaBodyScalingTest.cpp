// Body scalings: defaults, deep copies, exact comparison, the conversion
// from a general matrix and back, and the debug dump compared whole.
#include "modelfile/KaBodyScaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace {

// The SVD and the 4x4 products run in float: a few ulps of 1 per element.
const float kTolerance = 1e-5f;

// Both arrays must hold at least n floats. The tolerance is absolute, so an expected zero is
// checked as strictly as a one.
void ExpectMatrix(const float* actual, const float* expected, int n, const char* what) {
    for (int i = 0; i < n; ++i) EXPECT_NEAR(actual[i], expected[i], kTolerance) << what << " element " << i;
}

TEST(KaBodyScaling, DefaultsCopiesAndDump) {
    KaBodyScaling s;
    EXPECT_EQ(s.bodyId, 0);
    EXPECT_EQ(s.weightedBodyId, 0);
    ASSERT_NE(s.childBodyIds, nullptr);
    EXPECT_EQ(s.childBodyIds->count(), 0);
    const KaBodyScaling copy(s);
    EXPECT_TRUE(copy == s);

    float m[16];
    s.matrix(m);
    // The default scaling vector is zero, which wipes out the 3x3 part although the rotation is
    // the identity; only the corner element stays 1.
    const float zeroScale[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    ExpectMatrix(m, zeroScale, 16, "default matrix");

    std::ostringstream out;
    out << s;
    EXPECT_EQ(out.str(),
              ">--- body scaling for body id = 0\n"
              "  weighted body id = 0\n"
              "  rotation matrix  = [\n"
              "[             1               0               0  ]\n"
              " [             0               1               0  ]\n"
              " [             0               0               1  ]\n"
              "]\n"
              "  scaling vector   = [ 0  0  0 ]\n"
              "  oto correction   = [ 0  0  0 ]\n"
              "  child bodies     = [  ]\n"
              "<---");
}

TEST(KaBodyScaling, ChildIdsAreCopiedDeepAndPrinted) {
    KaBodyScaling s;
    s.bodyId = 4;
    s.childBodyIds->setSize(2);
    (*s.childBodyIds)[0] = 5;
    (*s.childBodyIds)[1] = 9;
    KaBodyScaling copy(s);
    KaBodyScaling assigned;
    // Assignment goes to an object that already has its own child array, unlike the copy
    // constructor above, so both paths are tested.
    assigned = s;
    (*s.childBodyIds)[0] = 6;
    // The source changed to 6 after copying; a copy that shared its array would show 6 here as
    // well.
    EXPECT_EQ((*copy.childBodyIds)[0], 5);
    EXPECT_EQ((*assigned.childBodyIds)[0], 5);
    EXPECT_FALSE(copy == s);
    // The two objects hold separate arrays with the same ids, so equality has to compare contents,
    // not pointers.
    EXPECT_TRUE(copy == assigned);

    std::ostringstream out;
    out << copy;
    EXPECT_NE(out.str().find("  child bodies     = [  5  9  ]\n<---"), std::string::npos) << out.str();
}

TEST(KaBodyScaling, EqualityIsExact) {
    struct Case {
        const char* name;
        // Changes one thing in an otherwise default object. Lambdas without captures convert to
        // this plain function pointer.
        void (*change)(KaBodyScaling&);
    };
    const Case cases[] = {
        {"body id", [](KaBodyScaling& s) { s.bodyId = 1; }},
        {"weighted body id", [](KaBodyScaling& s) { s.weightedBodyId = 2; }},
        {"child count", [](KaBodyScaling& s) { s.childBodyIds->setSize(1, 3); }},
        {"rotation element", [](KaBodyScaling& s) { s.rotation[5] = 1e-30f; }},
        {"scaling component", [](KaBodyScaling& s) { s.scalingVector[2] = 1e-30f; }},
        {"correction component", [](KaBodyScaling& s) { s.otoCorrection[0] = -1e-30f; }},
        {"NaN", [](KaBodyScaling& s) { s.scalingVector[1] = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaBodyScaling a, b;
        c.change(b);
        EXPECT_FALSE(a == b);
        // Checked separately so that the two operators cannot drift apart, also for NaN.
        EXPECT_TRUE(a != b);
    }
    KaBodyScaling nan;
    nan.rotation[0] = std::numeric_limits<float>::quiet_NaN();
    // NaN is unequal to itself, so a shortcut for identical addresses or a bytewise comparison
    // would break this.
    EXPECT_FALSE(nan == nan);
}

TEST(KaBodyScaling, FromMatrixAndBack) {
    struct Case {
        const char* name;
        float m[9];
        // Factors are expected largest first, whatever axis they belong to: diag(2, 3, 1) gives 3,
        // 2, 1, while the matrix built back has 2, 3, 1 on its diagonal again.
        float scaling[3];
        float back[16];
    };
    // Because c*c + s*s is 1, the first column (2c, -2s, 0) of the last case has length 2 and the
    // second (s, c, 0) length 1. The columns are perpendicular, so the factors are 2, 1, 1 and the
    // rotation drops out.
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    const Case cases[] = {
        {"stretch diag(2, 3, 1)",
         {2, 0, 0, 0, 3, 0, 0, 0, 1},
         {3, 2, 1},
         {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"rotation about z",
         {c, s, 0, -s, c, 0, 0, 0, 1},
         {1, 1, 1},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        // A stretch followed by a rotation (rows: R·diag(2, 1, 1)) keeps
        // only the stretch.
        {"stretch then rotation",
         {2 * c, s, 0, -2 * s, c, 0, 0, 0, 1},
         {2, 1, 1},
         {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        KaBodyScaling scaling;
        scaling.setFromMatrix(k.m);
        ExpectMatrix(scaling.scalingVector, k.scaling, 3, "scaling vector");
        float out[16];
        scaling.matrix(out);
        ExpectMatrix(out, k.back, 16, "matrix");
    }
    // The axes of diag(2, 3, 1), largest factor first: y, x, z, up to sign.
    KaBodyScaling scaling;
    // Three different factors fix each axis except for its sign. With equal factors, as in the
    // pure rotation, many sets of axes would be right, so the axes are checked only for this
    // matrix.
    const float stretch[9] = {2, 0, 0, 0, 3, 0, 0, 0, 1};
    scaling.setFromMatrix(stretch);
    const float axes[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
    // Reversing an axis leaves the stretch along it unchanged, so the decomposition may return
    // either sign and only magnitudes are compared. The expected matrix is symmetric, so this
    // check does not tell whether the axes are stored as rows or columns.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(std::fabs(scaling.rotation[i]), axes[i], kTolerance) << i;
}

}  // namespace
