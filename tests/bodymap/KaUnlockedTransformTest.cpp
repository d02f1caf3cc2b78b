// Transforms: factories and clones, dof codes and names, values read and
// written through frames, application to a matrix, printing and equality.
#include "bodymap/KaUnlockedTransform.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "tests/support/BodyMapTestSupport.h"
#include "tests/support/KtGeometryTestHelpers.h"
#include "toolkit/geometry/KtMatrix.h"

namespace {

using kttest::Floats;
using kttest::FrameOf;
using kttest::Ints;

// Checks single transforms, from making them by dof code and naming, printing, comparing and
// cloning them to reading and writing their values in a frame and applying them to a matrix.
// Variable ids count from 1 into the frame's values, and id 0 leaves a transform without a
// variable. Transforms on the heap sit in this pointer type, so they are deleted even when a
// failed assertion leaves a test early. The matrix test works out its expected results with the
// toolkit's own rotate and translate functions.
typedef std::unique_ptr<KaUnlockedTransform> Owned;

// One or two float operations per element on values of order 1.
const float kTol = 1e-6f;

TEST(KaUnlockedTransform, FactoriesMakeTheKindOfTheCode) {
    struct Case {
        int code;
        int kind;  // -1: null
        int axis;
    };
    // Codes 1 to 3 are translations (kind 0) and 4 to 6 rotations (kind 2), with axis (code-1) mod
    // 3; a combination's kind is one higher. Code 5 thus gives axis 1 and kind 2, or 3 as a
    // combination.
    const Case cases[] = {{1, 0, 0}, {2, 0, 1}, {3, 0, 2},  {4, 2, 0},
                          {5, 2, 1}, {6, 2, 2}, {0, -1, 0}, {7, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Owned simple(KaMakeTransform(c.code, 3));
        Owned comb(KaMakeCombTransform(c.code, Ints({2}), Floats({1}), 0));
        // Codes outside 1 to 6 give null from both factories, and there is nothing further to look
        // at.
        if (c.kind < 0) {
            EXPECT_EQ(simple, nullptr);
            EXPECT_EQ(comb, nullptr);
            continue;
        }
        ASSERT_NE(simple, nullptr);
        ASSERT_NE(comb, nullptr);
        EXPECT_EQ(simple->kind, c.kind);
        EXPECT_EQ(comb->kind, c.kind + 1);
        EXPECT_EQ(simple->axis, c.axis);
        EXPECT_EQ(comb->axis, c.axis);
        EXPECT_EQ(simple->dofCode(), c.code);
        EXPECT_EQ(comb->dofCode(), c.code);
        EXPECT_EQ(kttest::Join(simple->sysVarIds()), "3");
    }
}

TEST(KaUnlockedTransform, CodesSlotsAndNames) {
    // Case is ignored, but the name must otherwise match whole: a blank inside, an extra letter or
    // an empty text gives -1.
    EXPECT_EQ(KaDofCodeFromName("RZ"), 6);
    EXPECT_EQ(KaDofCodeFromName("tx"), 1);
    EXPECT_EQ(KaDofCodeFromName("r z"), -1);
    EXPECT_EQ(KaDofCodeFromName("rzz"), -1);
    EXPECT_EQ(KaDofCodeFromName(""), -1);
    EXPECT_EQ(std::string(KaDofName(5).c_str()), "ry");
    EXPECT_TRUE(KaDofName(0).isNull());
    EXPECT_TRUE(KaDofName(7).isNull());
    EXPECT_EQ(std::string(KaTransformTypeName(1, true).c_str()), "CT");
    EXPECT_EQ(std::string(KaTransformTypeName(3, false).c_str()), "Combination Rotation");
    EXPECT_TRUE(KaTransformTypeName(4, true).isNull());

    // The start values show that a code out of range leaves both outputs as they were.
    int axis = -5, kindClass = -5;
    KaSplitDofCode(9, axis, kindClass);
    EXPECT_EQ(axis, -5);
    KaSplitDofCode(5, axis, kindClass);
    EXPECT_EQ(axis, 1);
    EXPECT_EQ(kindClass, 2);

    struct Slot {
        int kind, axis, slot, code;
    };
    // Rotations use slots 0 to 2 and translations 3 to 5. An axis outside 0 to 2 gives slot 3 for
    // either kind, while its dof code falls back to x of that kind: a rotation about axis 7 has
    // slot 3 but code 4.
    const Slot slots[] = {{0, 0, 3, 1}, {1, 2, 5, 3}, {2, 0, 0, 4},
                          {3, 1, 1, 5}, {2, 7, 3, 4}, {0, -1, 3, 1}};
    for (const Slot& s : slots) {
        SCOPED_TRACE(std::to_string(s.kind) + "/" + std::to_string(s.axis));
        KaRotation t(s.axis, 1);
        // The object stays a KaRotation while its kind changes, so the slot and the code are shown
        // to follow the kind field and not the class.
        t.kind = s.kind;
        EXPECT_EQ(t.axisSlot(), s.slot);
        EXPECT_EQ(t.dofCode(), s.code);
    }
    // An axis beyond z is named plain "Axis" here, whereas printing shows it as ZAxis.
    KaTranslation y(1, 1), other(5, 1);
    EXPECT_EQ(std::string(y.axisName(false).c_str()), "YAxis");
    EXPECT_EQ(std::string(y.axisName(true).c_str()), "Y");
    EXPECT_EQ(std::string(other.axisName(false).c_str()), "Axis");
}

TEST(KaUnlockedTransform, PrintsAsTheToolkitNamesAxes) {
    struct Case {
        const char* name;
        Owned transform;
        const char* text;
    };
    // The combination constructors take the coefficients before the ids, the other way round from
    // KaMakeCombTransform. The last coefficient has no line break after it, but without pairs the
    // text ends in the break after the heading.
    Case cases[] = {
        {"translation", Owned(new KaTranslation(1, 5)), "Translation  YAxis  5"},
        {"rotation", Owned(new KaRotation(0, 0)), "Rotation  XAxis  0"},
        {"axis beyond z prints Z", Owned(new KaRotation(4, 2)), "Rotation  ZAxis  2"},
        {"combination, constant left out",
         Owned(new KaCombTranslation(2, Floats({0.5f, -1}), Ints({4, 5}), 3)),
         "CombTranslation  ZAxis  \n  System Variables:\n  4\n  5\n  Coefficients:\n  0.5\n  -1"},
        {"combination without pairs", Owned(new KaCombRotation(0, Floats({}), Ints({}), 1)),
         "CombRotation  XAxis  \n  System Variables:\n  Coefficients:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        c.transform->print(out);
        EXPECT_EQ(out.str(), c.text);
    }
}

TEST(KaUnlockedTransform, EqualityComparesKindAxisAndBinding) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Owned a, b;
        bool equal;
    };
    // A combination with coefficient 1 and constant 0 has the same value as the simple transform
    // on that variable, yet they differ in kind and are unequal. The NaN case guards against a
    // comparison by difference: a test such as |a-b| > tolerance is false for NaN and would call
    // the two equal.
    Case cases[] = {
        {"same translation", Owned(new KaTranslation(0, 3)), Owned(new KaTranslation(0, 3)), true},
        {"other id", Owned(new KaTranslation(0, 3)), Owned(new KaTranslation(0, 4)), false},
        {"other axis", Owned(new KaRotation(0, 3)), Owned(new KaRotation(1, 3)), false},
        {"translation and rotation", Owned(new KaTranslation(0, 3)), Owned(new KaRotation(0, 3)), false},
        {"simple and combination", Owned(new KaTranslation(0, 3)),
         Owned(new KaCombTranslation(0, Floats({1}), Ints({3}), 0)), false},
        {"equal combinations", Owned(new KaCombRotation(2, Floats({1, 2}), Ints({3, 4}), 0)),
         Owned(new KaCombRotation(2, Floats({1, 2}), Ints({3, 4}), 0)), true},
        {"constants 0 and NaN", Owned(new KaCombRotation(2, Floats({1}), Ints({3}), 0)),
         Owned(new KaCombRotation(2, Floats({1}), Ints({3}), nan)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asked both ways round, because each side brings its own implementation when the kinds
        // differ.
        EXPECT_EQ(c.a->equals(*c.b), c.equal);
        EXPECT_EQ(c.b->equals(*c.a), c.equal);
    }
}

TEST(KaUnlockedTransform, ClonesAreDeepCopiesOfTheirKind) {
    KaCombRotation source(1, Floats({1, 2}), Ints({3, 4}), 0.5f);
    Owned copy(KaCloneTransform(source));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind, KaUnlockedTransform::CombRotation);
    EXPECT_TRUE(copy->equals(source));
    // The ids are an array inside the combination, so this write would reach the source if the
    // clone shared it.
    KaSysVarCombOf(copy.get())->sysVarIds[0] = 9;
    EXPECT_EQ(kttest::Join(source.sysVarIds), "3 4");

    KaTranslation simple(2, 6);
    Owned simpleCopy(KaCloneTransform(simple));
    simpleCopy->setSysVarId(1);
    EXPECT_EQ(simple.sysVarId, 6);

    KaTranslation strange(0, 1);
    // No kind has the number 9. Cloning chooses by kind and so returns null, and the transform
    // reports no use of variable 1 although its id is 1.
    strange.kind = 9;
    EXPECT_EQ(KaCloneTransform(strange), nullptr);
    EXPECT_FALSE(strange.usesSysVar(1));
}

TEST(KaUnlockedTransform, ValuesThroughTheFrame) {
    // Id 2 refers to the second value, index 1, so the rotation below reads -2 and writes over it.
    KaFrame frame = FrameOf({1.5f, -2, 4});
    KaRotation r(0, 2);
    EXPECT_EQ(r.value(frame), -2.0f);
    r.setValue(frame, 7);
    EXPECT_EQ(frame.values[1].value, 7.0f);
    // An id beyond the frame reads 0 and writes nothing.
    KaTranslation far(0, 9);
    EXPECT_EQ(far.value(frame), 0.0f);
    far.setValue(frame, 3);
    EXPECT_EQ(frame.values.count(), 3);

    // The value is 2·1 + 1·1 + 1 = 4.
    KaCombTranslation c(0, Floats({2, 1}), Ints({1, 2}), 1);
    EXPECT_EQ(c.value(KaFrame(FrameOf({1, 1}))), 4.0f);
    KaFrame f2 = FrameOf({1, 1});
    // Setting 9 asks for 5 more than the present 4. Each variable moves by 5·coefficient divided
    // by the sum of the squared coefficients, 5, that is by 2 and 1. The result 2·3 + 1·2 + 1 is 9
    // again.
    c.setValue(f2, 9);
    EXPECT_NEAR(f2.values[0].value, 3.0f, kTol);
    EXPECT_NEAR(f2.values[1].value, 2.0f, kTol);

    EXPECT_EQ(kttest::Join(KaRotation(1, 0).sysVarIds()), "");
    EXPECT_FALSE(KaRotation(1, 0).usesSysVar(0));
    const KaCombRotation twice(1, Floats({1, 1}), Ints({5, 5}), 0);
    // The cast is needed because the combination's field sysVarIds hides the base method of the
    // same name. An id used twice is listed twice.
    EXPECT_EQ(kttest::Join(static_cast<const KaUnlockedTransform&>(twice).sysVarIds()), "5 5");
    KaCombRotation comb(1, Floats({1}), Ints({5}), 0);
    // A combination has no single id to set, so the call leaves its ids alone.
    comb.setSysVarId(2);
    EXPECT_EQ(kttest::Join(comb.sysVarIds), "5");
}

TEST(KaUnlockedTransform, ApplyPreMultipliesTheMatrix) {
    KaFrame frame = FrameOf({0.3f, 2.5f});
    // A start matrix with a translation row and distinct entries, so that
    // a wrong row or column shows.
    const float start[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 10, 0, 11, 12, 13, 1};
    struct Case {
        const char* name;
        Owned transform;
        int axis;  // of the expected operation
        bool rotation;
        float amount;  // 0: the matrix must stay as it was
    };
    // The z rotation turns by 2·0.3 + 0.1 = 0.7. A combination without pairs still moves by its
    // constant, unlike a simple transform with id 0. An axis beyond z leaves the matrix alone even
    // though its variable holds 0.3.
    Case cases[] = {
        {"rotation about x", Owned(new KaRotation(0, 1)), 0, true, 0.3f},
        {"rotation about y", Owned(new KaRotation(1, 1)), 1, true, 0.3f},
        {"combination rotation about z", Owned(new KaCombRotation(2, Floats({2}), Ints({1}), 0.1f)), 2, true,
         0.7f},
        {"translation along y", Owned(new KaTranslation(1, 2)), 1, false, 2.5f},
        {"combination translation: constant only", Owned(new KaCombTranslation(0, Floats({}), Ints({}), 4)),
         0, false, 4},
        {"unmapped rotation", Owned(new KaRotation(0, 0)), 0, true, 0},
        {"unmapped translation", Owned(new KaTranslation(2, 0)), 2, false, 0},
        {"axis beyond z", Owned(new KaRotation(3, 1)), 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float expected[16];
        KtMat4Copy(expected, start);
        // With amount 0 the expected matrix stays the plain copy of the start.
        if (c.amount != 0) {
            if (c.rotation) {
                if (c.axis == 0) KtMat4PreRotateX(expected, c.amount);
                if (c.axis == 1) KtMat4PreRotateY(expected, c.amount);
                if (c.axis == 2) KtMat4PreRotateZ(expected, c.amount);
            } else {
                float t[3] = {0, 0, 0};
                t[c.axis] = c.amount;
                KtMat4PreTranslate(expected, t);
            }
        }
        float m[16];
        KtMat4Copy(m, start);
        c.transform->apply(frame, m);
        // The entries reach 13, so rounding can exceed kTol, which is meant for values of order 1.
        kttest::ExpectNear(expected, m, 16, 1e-5f, c.name);
    }
}

}  // namespace
