// A body's local matrix, rotation matrix, values by axis, scales, relative
// transform and motion test, against matrices and values worked by hand.
#include "retarget/KaBodyEvaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/retarget/RetargetTestSupport.h"
#include "tests/support/BodyMapTestSupport.h"
#include "tests/support/KtGeometryTestHelpers.h"

namespace {

using kttest::BodyMapOf;
using kttest::DofList;
using kttest::FrameOf;

// A few single-precision rotations of angles below 4: 1e-6 is a few ulps of
// the unit entries, far below any axis or order mistake.
const float kTol = 1e-6f;
const float kPi = 3.14159265358979f;
// Angles of kHalfPi turn one axis onto another, so the matrices expected for them can be written
// with entries of 0, 1 and -1. The cosine in float is not exactly 0, which is one reason those
// comparisons need kTol.
const float kHalfPi = kPi / 2;

const float kIdentity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// Rz(π/2) for row vectors: (1, 0, 0) turns to (0, 1, 0).
const float kRz90[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};

// Checks a local matrix in three parts. With row vectors the rotation is the upper left 3x3, the
// translation is the fourth row, and the last column has to stay (0, 0, 0, 1).
void ExpectLocal(const KaUnlockedBodyMap& bodyMap, const KaFrame& frame, const float* rotation,
                 const float* translation) {
    float m[16];
    KaBodyLocalMatrix(m, frame, KaReadOnlyBodyMapWrapper(&bodyMap));
    // Skips every fourth entry: m[3], m[7] and m[11] belong to the last column, not to the
    // rotation.
    const float r[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    kttest::ExpectNear(rotation, r, 9, kTol, "local rotation");
    kttest::ExpectNear(translation, m + 12, 3, kTol, "local translation");
    const float column3[4] = {m[3], m[7], m[11], m[15]};
    const float affine[4] = {0, 0, 0, 1};
    // The tolerance is 0.0 here because no angle or value of the frame should reach this column,
    // so there is no rounding to allow for.
    kttest::ExpectNear(affine, column3, 4, 0.0f, "column 3");
}

// The expected point tells the two orders apart. The quarter turn takes (1, 0, 0) to (0, 1, 0) and
// the translation then gives (1, 1, 0); translating first would give (2, 0, 0) and then (0, 2, 0).
TEST(KaBodyLocalMatrix, TranslationThenRotationMovesAPoint) {
    const KaUnlockedBodyMap bodyMap = BodyMapOf(1, {{1, 1}, {6, 2}});
    const KaFrame frame = FrameOf({1.0f, kHalfPi});
    const float t[3] = {1, 0, 0};
    ExpectLocal(bodyMap, frame, kRz90, t);

    float m[16], moved[3];
    const float p[3] = {1, 0, 0};
    KaBodyLocalMatrix(m, frame, KaReadOnlyBodyMapWrapper(&bodyMap));
    KtMat4TransformPoint(moved, p, m);
    const float expected[3] = {1, 1, 0};
    kttest::ExpectNear(expected, moved, 3, kTol, "moved point");
}

// Every reading of a body map that moves nothing: identities and zeros.
TEST(KaBodyEvaluation, BodyMapsThatMoveNothing) {
    const KaUnlockedBodyMap empty = BodyMapOf(1, {});
    // A variable id of 0 means that the degree of freedom is not mapped, so all six are listed
    // here and none may read the frame.
    const KaUnlockedBodyMap unmapped = BodyMapOf(1, {{1, 0}, {2, 0}, {3, 0}, {6, 0}, {5, 0}, {4, 0}});
    // Ids the two-value frame does not hold: they read as 0.0.
    const KaUnlockedBodyMap beyond = BodyMapOf(1, {{1, 5}, {3, 7}, {6, 9}, {4, -2}});
    // Axes outside 0 to 2 turn and move nothing and have no value slot.
    KaUnlockedBodyMap badAxes;
    // Variables 1 and 2 do exist in the frame below, with 0.7 and 0.9, so only the axis can keep
    // these two entries from having an effect.
    badAxes.appendCopy(KaRotation(5, 1));
    badAxes.appendCopy(KaTranslation(-1, 2));
    struct Case {
        const char* name;
        const KaUnlockedBodyMap* bodyMap;
    };
    const Case cases[] = {
        {"no body map", nullptr},          {"empty", &empty},      {"only unmapped", &unmapped},
        {"ids beyond the frame", &beyond}, {"bad axes", &badAxes},
    };
    // Both values are nonzero, so an entry that wrongly read one of them would show up in the
    // exact comparisons below.
    const KaFrame frame = FrameOf({0.7f, 0.9f});
    const float zeros[3] = {0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KaReadOnlyBodyMapWrapper w(c.bodyMap);
        float m[16];
        KaBodyLocalMatrix(m, frame, w);
        kttest::ExpectNear(KtMat4Identity, m, 16, 0.0f, "local");
        float r[9];
        KaBodyRotationMatrix(r, frame, w);
        kttest::ExpectNear(kIdentity3, r, 9, 0.0f, "rotation");
        // Starts at 9 so that a slot the call leaves unwritten fails: the function has to set all
        // three values, even when there is no body map.
        float values[3] = {9, 9, 9};
        KaBodyTranslationValues(frame, w, values);
        kttest::ExpectNear(zeros, values, 3, 0.0f, "translation values");
        // The call before left zeros here, which would hide a slot that the rotation reading does
        // not write.
        for (float& v : values) v = 9;
        KaBodyRotationValues(values, frame, w);
        kttest::ExpectNear(zeros, values, 3, 0.0f, "rotation values");
    }
}

// Reads each body map in four ways: as a rotation matrix, as translation values, as rotation
// values and as a local matrix. When an axis occurs twice, the matrix and the values differ on
// purpose: the matrix multiplies both turns, while the slot of that axis keeps just the later
// value.
TEST(KaBodyEvaluation, RotationMatrixAndValuesByAxis) {
    // Two turns about the same axis add up, so angles of 0.3 and 0.5 make one turn of 0.8.
    const float c8 = std::cos(0.8f), s8 = std::sin(0.8f);
    struct Case {
        const char* name;
        KaUnlockedBodyMap bodyMap;
        std::vector<float> frame;
        std::vector<float> rotation;      // the 3x3 of the mapped rotations
        std::vector<float> translations;  // values by axis
        std::vector<float> rotations;
    };
    // In the first case the entry listed later stands on the left of the product and so acts first
    // on a row vector. Ry·Rx takes (1, 0, 0) to (0, 0, -1) and then to (0, 1, 0), the first
    // expected row; Rx·Ry would give (0, 0, -1) there.
    std::vector<Case> cases = {
        {"translations skipped, ry after rx",
         BodyMapOf(1, {{1, 1}, {4, 2}, {5, 3}}),
         {5, kHalfPi, kHalfPi},
         // Ry(π/2)·Rx(π/2)
         {0, 1, 0, 0, 0, 1, 1, 0, 0},
         {5, 0, 0},
         {kHalfPi, kHalfPi, 0}},
        {"two rotations about z: both turn, the later value stays",
         BodyMapOf(1, {{6, 1}, {6, 2}}),
         {0.3f, 0.5f},
         {c8, s8, 0, -s8, c8, 0, 0, 0, 1},
         {0, 0, 0},
         {0, 0, 0.5f}},
        {"two translations along y: the later value stays",
         BodyMapOf(1, {{2, 1}, {2, 2}, {3, 0}}),
         {0.3f, 0.5f},
         {1, 0, 0, 0, 1, 0, 0, 0, 1},
         {0, 0.5f, 0},
         {0, 0, 0}},
    };
    // A combination rotation about x: 0.25 + 2·v1 = 0.25 + 2·0.1.
    KaUnlockedBodyMap comb;
    comb.append(4, kttest::Ints({1}), kttest::Floats({2.0f}), 0.25f);
    const float cx = std::cos(0.45f), sx = std::sin(0.45f);
    cases.push_back(
        {"a combination counts", comb, {0.1f}, {1, 0, 0, 0, cx, sx, 0, -sx, cx}, {0, 0, 0}, {0.45f, 0, 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaFrame frame(1, static_cast<int>(c.frame.size()));
        for (size_t i = 0; i < c.frame.size(); ++i) frame.values[static_cast<int>(i)].value = c.frame[i];
        // The wrapper points at the case's own body map, so the case has to outlive it.
        const KaReadOnlyBodyMapWrapper w(&c.bodyMap);
        float r[9], t[3], a[3];
        KaBodyRotationMatrix(r, frame, w);
        kttest::ExpectNear(c.rotation.data(), r, 9, kTol, "rotation");
        KaBodyTranslationValues(frame, w, t);
        kttest::ExpectNear(c.translations.data(), t, 3, kTol, "translations");
        KaBodyRotationValues(a, frame, w);
        kttest::ExpectNear(c.rotations.data(), a, 3, kTol, "rotations");
        // The local matrix's rotation is the same product.
        float m[16];
        KaBodyLocalMatrix(m, frame, w);
        const float lr[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
        kttest::ExpectNear(c.rotation.data(), lr, 9, kTol, "local rotation");
    }
}

TEST(KaBodyScale, ReadsScaleMinusOne) {
    struct Case {
        const char* name;
        int ids[3];
        float expected[3];
    };
    const Case cases[] = {
        {"x on variable 3", {3, 0, 0}, {2.5f, 1, 1}},
        {"no scale ids", {0, 0, 0}, {1, 1, 1}},
        {"negative ids are none", {-1, -3, 0}, {1, 1, 1}},
        {"all three", {1, 2, 3}, {1.0f, 0.5f, 2.5f}},
        {"ids beyond the frame read 0.0", {4, 40, 2}, {1, 1, 0.5f}},
    };
    const KaFrame frame = FrameOf({0.0f, -0.5f, 1.5f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaUnlockedBodyMap bodyMap;
        for (int i = 0; i < 3; ++i) bodyMap.scaleSysVarIds[i] = c.ids[i];
        float out[3];
        KaGetBodyScale(frame, KaReadOnlyBodyMapWrapper(&bodyMap), out);
        kttest::ExpectNear(c.expected, out, 3, 0.0f, "scale");
    }
    // Starts at zeros, so the ones expected without a body map must have been written by the call.
    float out[3] = {0, 0, 0};
    KaGetBodyScale(frame, KaReadOnlyBodyMapWrapper(), out);
    const float ones[3] = {1, 1, 1};
    kttest::ExpectNear(ones, out, 3, 0.0f, "no body map");
}

// The tolerance is 0.0 in each mode. Multiplying a rotation by its own transpose in floats can
// miss the identity by rounding, so a change that always computes the product could fail here.
TEST(KaBodyRelativeTransform, AFrameAgainstItselfIsTheIdentity) {
    const KaUnlockedBodyMap bodyMap = BodyMapOf(1, {{1, 1}, {2, 2}, {3, 3}, {6, 4}, {5, 5}, {4, 6}});
    const KaFrame frame = FrameOf({1, 2, 3, 0.4f, -0.7f, 1.1f});
    const float zeros[3] = {0, 0, 0};
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        float rot[9], trans[3];
        KaBodyRelativeTransform(rot, trans, KaReadOnlyBodyMapWrapper(&bodyMap), frame, frame, mode);
        kttest::ExpectNear(kIdentity3, rot, 9, 0.0f, "rotation");
        kttest::ExpectNear(zeros, trans, 3, 0.0f, "translation");
    }
}

// The two quarter turns are about different axes and do not commute, so Ra·Rbᵀ and Rbᵀ·Ra are
// different matrices and a swapped product is caught.
TEST(KaBodyRelativeTransform, ModesAgainstMatricesBuiltByHand) {
    // Translations, then rz, then rx: Ra = Rz(π/2), Rb = Rx(π/2); ta - tb =
    // (-3, -4, -5).
    const KaUnlockedBodyMap bodyMap = BodyMapOf(1, {{1, 1}, {2, 2}, {3, 3}, {6, 4}, {4, 5}});
    // Frame a leaves rx at 0 and frame b leaves rz at 0, so each frame's rotation is a single
    // quarter turn.
    const KaFrame a = FrameOf({1, 2, 3, kHalfPi, 0});
    const KaFrame b = FrameOf({4, 6, 8, 0, kHalfPi});
    struct Case {
        int mode;
        float rot[9];
        float trans[3];
    };
    // Compared with mode 0, mode 1 changes just the rotation and mode 2 just the translation. For
    // mode 2, Rbᵀ has the rows (1, 0, 0), (0, 0, -1) and (0, 1, 0), so (-3, -4, -5) becomes -3·row
    // 0 - 4·row 1 - 5·row 2 = (-3, -5, 4).
    const Case cases[] = {
        {0, {0, 0, -1, -1, 0, 0, 0, 1, 0}, {-3, -4, -5}},  // Ra·Rbᵀ
        {1, {0, 1, 0, 0, 0, -1, -1, 0, 0}, {-3, -4, -5}},  // Rbᵀ·Ra
        {2, {0, 0, -1, -1, 0, 0, 0, 1, 0}, {-3, -5, 4}},   // (ta - tb)·Rbᵀ
        {7, {0, 0, -1, -1, 0, 0, 0, 1, 0}, {-3, -4, -5}},  // any other mode as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        float rot[9], trans[3];
        KaBodyRelativeTransform(rot, trans, KaReadOnlyBodyMapWrapper(&bodyMap), a, b, c.mode);
        kttest::ExpectNear(c.rot, rot, 9, kTol, "rotation");
        kttest::ExpectNear(c.trans, trans, 3, kTol, "translation");
    }
}

// The same frame is passed twice, yet the result must not be the identity: NaN differs from
// itself, so it has to come through in the rotation. A shortcut that compared the addresses of the
// frames would break this.
TEST(KaBodyRelativeTransform, ANaNRotationIsNeverEqual) {
    const KaUnlockedBodyMap bodyMap = BodyMapOf(1, {{6, 1}});
    const KaFrame frame = FrameOf({std::numeric_limits<float>::quiet_NaN()});
    float rot[9], trans[3];
    KaBodyRelativeTransform(rot, trans, KaReadOnlyBodyMapWrapper(&bodyMap), frame, frame, 0);
    EXPECT_TRUE(std::isnan(rot[0]));
}

// Motion means that a variable mapped by this body differs from its value in the first frame. The
// first frame is checked against itself too, which is why a single frame holding a NaN counts as
// motion while a single ordinary frame does not.
TEST(KaBodyHasMotion, ComparesEveryFrameWithTheFirst) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int bodyId;
        std::vector<std::vector<float>> frames;  // values of variables 1 to 3
        bool expected;
    };
    // Body 1 reads variables 1 and 2; body 2 reads none; variable 3 is
    // another body's.
    const Case cases[] = {
        {"one frame", 1, {{1, 2, 3}}, false},
        {"no frames", 1, {}, false},
        {"equal frames", 1, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, false},
        {"the last frame moves", 1, {{1, 2, 3}, {1, 2, 3}, {1, 2.5f, 3}}, true},
        {"only another body's variable moves", 1, {{1, 2, 3}, {1, 2, 4}}, false},
        {"a NaN in the first frame", 1, {{nan, 2, 3}, {nan, 2, 3}}, true},
        {"a NaN in a later frame", 1, {{1, 2, 3}, {1, nan, 3}}, true},
        {"one frame of NaN", 1, {{nan, 2, 3}}, true},
        {"a body map without variables", 2, {{1, 2, 3}, {5, 6, 7}}, false},
        {"no body map for the id", 3, {{1, 2, 3}, {5, 6, 7}}, false},
        {"an id beyond the by-id array", 400, {{1, 2, 3}, {5, 6, 7}}, false},
        {"a negative id", -1, {{1, 2, 3}, {5, 6, 7}}, false},
    };
    // Variable 3 is left out of both body maps, and id 3 has none, so changes to that variable
    // must not count for any id tested.
    KaMapping mapping;
    mapping.addBodyMap(BodyMapOf(1, {{1, 1}, {4, 0}, {6, 2}}));
    mapping.addBodyMap(BodyMapOf(2, {{1, 0}, {4, 0}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion(3, static_cast<int>(c.frames.size()));
        for (size_t f = 0; f < c.frames.size(); ++f)
            for (int v = 0; v < 3; ++v) motion.frames[static_cast<int>(f)]->values[v].value = c.frames[f][v];
        // Ids that are negative, too large or without a body map have to give false, not read
        // outside the mapping's array.
        EXPECT_EQ(KaBodyHasMotion(c.bodyId, mapping, motion), c.expected);
    }
}

// Both frames start with two values, so variable 5 reads as 0.0 in each and nothing differs,
// although the body map names it.
TEST(KaBodyHasMotion, VariablesBeyondShortFramesReadZero) {
    KaMapping mapping;
    mapping.addBodyMap(BodyMapOf(1, {{1, 5}}));
    KaMotion motion(2, 2);
    EXPECT_FALSE(KaBodyHasMotion(1, mapping, motion));
    // A longer last frame whose variable 5 is not 0.0 moves the body.
    motion.frames[1]->setNumValues(5);
    // Variable ids count from 1 and values from 0, so variable 5 is values[4]. The first frame
    // still has two values, and the comparison is now 1.0 against 0.0.
    motion.frames[1]->values[4].value = 1.0f;
    EXPECT_TRUE(KaBodyHasMotion(1, mapping, motion));
}

}  // namespace
