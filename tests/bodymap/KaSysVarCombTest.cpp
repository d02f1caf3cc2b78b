// Variable combinations: evaluation, the minimum-norm write of a desired
// value, the reduced copy through a locked set, pair removal and equality.
#include "bodymap/KaSysVarComb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "bodymap/KaTransformWrapper.h"
#include "tests/support/BodyMapTestSupport.h"

namespace {

using kttest::Floats;
using kttest::FrameOf;
using kttest::Ints;

// Values of order 10 after a handful of float operations: 1e-5 is far
// above rounding and far below a wrong share.
const float kTol = 1e-5f;

std::string Values(const KaFrame& frame) {
    std::string text;
    for (int i = 0; i < frame.values.count(); ++i) {
        char piece[32];
        std::snprintf(piece, sizeof piece, "%s%g", i ? " " : "", frame.values[i].value);
        text += piece;
    }
    return text;
}

TEST(KaSysVarComb, EvaluateAndSet) {
    struct Case {
        const char* name;
        float constant;
        KtDArray<float> coefficients;
        KtDArray<int> ids;
        KaFrame frame;
        float value;  // evaluated before the write
        float desired;
        const char* after;  // frame values after KaSetSysVarComb
        bool reaches;       // the combination then evaluates to `desired`
    };
    const Case cases[] = {
        {"minimum-norm change", 1, Floats({2, 1}), Ints({1, 2}), FrameOf({1, 1}), 4, 9, "3 2", true},
        {"no pairs: the constant, nothing set", 0.25f, Floats({}), Ints({}), FrameOf({1, 1}), 0.25f, 5, "1 1",
         false},
        {"ids beyond the frame skipped", 1, Floats({2, 3}), Ints({1, 5}), FrameOf({1}), 3, 5, "2", true},
        {"no usable pair: nothing changes", 1, Floats({2}), Ints({4}), FrameOf({1, 1}), 1, 7, "1 1", false},
        {"zero coefficients: nothing changes", 1, Floats({0, 0}), Ints({1, 2}), FrameOf({1, 1}), 1, 7, "1 1",
         false},
        // Both pairs name variable 1: S = 2, delta = 4, each pair adds 2, so
        // the variable moves twice as far as the value needs.
        {"a repeated id takes both shares", 0, Floats({1, 1}), Ints({1, 1}), FrameOf({1, 0}), 2, 6, "5 0",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaSysVarComb comb(c.coefficients, c.ids, c.constant);
        KaFrame frame(c.frame);
        EXPECT_NEAR(KaEvaluateSysVarComb(comb, frame), c.value, kTol);
        KaSetSysVarComb(comb, frame, c.desired);
        EXPECT_EQ(Values(frame), c.after);
        if (c.reaches) {
            EXPECT_NEAR(KaEvaluateSysVarComb(comb, frame), c.desired, kTol);
        }
    }
}

TEST(KaSysVarComb, ReducedCopyFoldsLockedVariablesIntoTheConstant) {
    KaSysVarComb source(Floats({2, 3}), Ints({1, 2}), 1);
    KaSysVarIdSet set;
    set.locked = true;
    set.ids = {2};
    KaRotation unused(0, 0);
    KaTransformWrapper wrapper(&unused, &set);
    KaFrame frame = FrameOf({10, 4});

    KaSysVarComb reduced(wrapper, source, frame.values);
    EXPECT_EQ(kttest::Join(reduced.sysVarIds), "1");
    ASSERT_EQ(reduced.coefficients.count(), 1);
    EXPECT_EQ(reduced.coefficients[0], 2.0f);
    EXPECT_EQ(reduced.constant, 13.0f);

    // With the flag off nothing is locked: the copy equals its source.
    set.locked = false;
    EXPECT_TRUE(KaSysVarComb(wrapper, source, frame.values) == source);
}

TEST(KaSysVarComb, RemovePairsKeepsTheOthersInOrder) {
    KaSysVarComb comb(Floats({1, 2, 3, 4}), Ints({11, 12, 13, 14}), 0);
    comb.removePairs(Ints({0, 2}));
    EXPECT_EQ(kttest::Join(comb.sysVarIds), "12 14");
    ASSERT_EQ(comb.coefficients.count(), 2);
    EXPECT_EQ(comb.coefficients[0], 2.0f);
    EXPECT_EQ(comb.coefficients[1], 4.0f);
    comb.removePair(1);
    EXPECT_EQ(kttest::Join(comb.sysVarIds), "12");
    comb.addPair(7, 0.5f);
    EXPECT_EQ(kttest::Join(comb.sysVarIds), "12 7");
    EXPECT_EQ(comb.coefficients[1], 0.5f);
}

TEST(KaSysVarComb, EqualityIsExactAndRefusesNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const KaSysVarComb base(Floats({2, 1}), Ints({1, 2}), 0);
    struct Case {
        const char* name;
        KaSysVarComb other;
        bool equal;
    };
    const Case cases[] = {
        {"same pairs and constant", KaSysVarComb(Floats({2, 1}), Ints({1, 2}), 0), true},
        {"NaN constant", KaSysVarComb(Floats({2, 1}), Ints({1, 2}), nan), false},
        {"other constant", KaSysVarComb(Floats({2, 1}), Ints({1, 2}), 1), false},
        {"pairs in another order", KaSysVarComb(Floats({1, 2}), Ints({2, 1}), 0), false},
        {"one pair fewer", KaSysVarComb(Floats({2}), Ints({1}), 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base == c.other, c.equal);
        EXPECT_EQ(c.other == base, c.equal);
    }
    const KaSysVarComb withNaN(Floats({nan}), Ints({1}), 0);
    EXPECT_FALSE(withNaN == withNaN);
}

}  // namespace
