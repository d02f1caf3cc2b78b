// Writing a body's values back into a frame: locked variables stay,
// combinations spread the change over their free variables, scales are
// stored as scale - 1, and ids the frame does not hold are not written.
#include "retarget/KaSetBodyValues.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/retarget/RetargetTestSupport.h"
#include "tests/support/BodyMapTestSupport.h"

namespace {

using kttest::BodyMapOf;
using kttest::Floats;
using kttest::FrameOf;
using kttest::Ints;

// Sums of two or three floats of order 1: 1e-6 is a few ulps.
const float kTol = 1e-6f;

// Entry i of the result belongs to variable id i + 1, since ids count from 1 and frame.values from
// 0. The expected lists below rely on that order.
std::vector<float> Values(const KaFrame& frame) {
    std::vector<float> v;
    for (int i = 0; i < frame.values.count(); ++i) v.push_back(frame.values[i].value);
    return v;
}

// Returns void because ASSERT_EQ needs it. A size mismatch leaves this helper before the loop can
// index past the shorter list, but the calling test goes on.
void ExpectValues(const KaFrame& frame, const std::vector<float>& expected) {
    const std::vector<float> actual = Values(frame);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], kTol) << "variable " << i + 1;
}

// With flag false the ids are still in the set, which lets a test show that listing an id is not
// enough to lock it.
KaSysVarIdSet Locked(const std::vector<int>& ids, bool flag = true) {
    KaSysVarIdSet set;
    set.locked = flag;
    set.ids.insert(ids.begin(), ids.end());
    return set;
}

// Angles are picked by axis and not by their place in the body map. The map lists rz first, so
// variable 1 receives angles[2] = 0.3 and variable 3 receives angles[0] = 0.1.
TEST(KaSetBodyRotationValues, LockedVariablesStay) {
    // rz on 1, ry on 2, rx on 3, a translation on 4 that rotations leave.
    const KaUnlockedBodyMap bodyMap = BodyMapOf(1, {{6, 1}, {5, 2}, {4, 3}, {1, 4}});
    const float angles[3] = {0.1f, 0.2f, 0.3f};  // x, y, z
    struct Case {
        const char* name;
        std::vector<int> locked;
        bool flag;
        bool noSet;
        std::vector<float> expected;
    };
    // No angle equals 9, so a 9 in an expected list marks a variable that was left alone. Variable
    // 4 is 9 throughout because it drives a translation.
    const Case cases[] = {
        {"x locked", {3}, true, false, {0.3f, 0.2f, 9, 9}},
        {"lock flag off", {3}, false, false, {0.3f, 0.2f, 0.1f, 9}},
        {"no locked set", {}, false, true, {0.3f, 0.2f, 0.1f, 9}},
        {"all locked", {1, 2, 3}, true, false, {9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new frame per case keeps values written by one case from satisfying the next.
        KaFrame frame = FrameOf({9, 9, 9, 9});
        const KaSysVarIdSet locked = Locked(c.locked, c.flag);
        KaSetBodyRotationValues(frame, KaWritableBodyMapWrapper(&bodyMap, c.noSet ? nullptr : &locked),
                                angles);
        ExpectValues(frame, c.expected);
    }
}

TEST(KaSetBodyRotationValues, ArrayFormUsesTheFirstThree) {
    const KaUnlockedBodyMap bodyMap = BodyMapOf(1, {{4, 1}, {5, 2}, {6, 3}});
    KaFrame frame = FrameOf({9, 9, 9});
    KaSetBodyRotationValues(frame, KaWritableBodyMapWrapper(&bodyMap, nullptr),
                            Floats({0.1f, 0.2f, 0.3f, 0.4f}));
    ExpectValues(frame, {0.1f, 0.2f, 0.3f});
    // Too short to hold three angles: nothing is read past its end.
    KaSetBodyRotationValues(frame, KaWritableBodyMapWrapper(&bodyMap, nullptr), Floats({5, 6}));
    // The frame still holds the first call's results, so a partial write from the two-element
    // array would show up as 5 or 6.
    ExpectValues(frame, {0.1f, 0.2f, 0.3f});
}

TEST(KaSetBodyRotationValues, AxesOutsideZeroToTwoAreNotWritten) {
    KaUnlockedBodyMap bodyMap;
    // Both variables exist in the frame and nothing is locked, so only the axis, 3 or -2, can stop
    // the write. Used as an index, either would fall outside the three values.
    bodyMap.appendCopy(KaRotation(3, 1));
    bodyMap.appendCopy(KaTranslation(-2, 2));
    KaFrame frame = FrameOf({9, 9});
    const float values[3] = {1, 2, 3};
    KaSetBodyRotationValues(frame, KaWritableBodyMapWrapper(&bodyMap, nullptr), values);
    KaSetBodyTranslationValues(frame, KaWritableBodyMapWrapper(&bodyMap, nullptr), values);
    ExpectValues(frame, {9, 9});
}

TEST(KaSetBodyTranslationValues, WritesTheMappedTranslationsOnly) {
    // tx on 1, an unmapped ty, tz on 3, rz on 2, tx again on 4, and a y
    // translation on variable 9 that the frame does not hold.
    const KaUnlockedBodyMap bodyMap = BodyMapOf(1, {{1, 1}, {2, 0}, {3, 3}, {6, 2}, {1, 4}, {2, 9}});
    KaFrame frame = FrameOf({9, 9, 9, 9});
    const float values[3] = {1, 2, 3};
    KaSetBodyTranslationValues(frame, KaWritableBodyMapWrapper(&bodyMap, nullptr), values);
    // tx appears twice in the map, so variables 1 and 4 both take values[0]. Variable 2 keeps 9
    // because it belongs to rz.
    ExpectValues(frame, {1, 9, 3, 1});
    // Locks go by variable and not by axis: in the second pass variable 4 keeps the 1 from the
    // first, while variable 1, also tx, moves on to 5.
    const KaSysVarIdSet locked = Locked({4});
    const float more[3] = {5, 6, 7};
    KaSetBodyTranslationValues(frame, KaWritableBodyMapWrapper(&bodyMap, &locked), more);
    ExpectValues(frame, {5, 9, 7, 1});
}

TEST(KaSetTransformValue, CombinationsSpreadOverTheirFreeVariables) {
    // 1·v3 + 1·v4 about x; frame values 0.2 and 0.3 (sum 0.5), wanted 1.0.
    const KaCombRotation comb(0, Floats({1, 1}), Ints({3, 4}), 0.0f);
    // 2·v1 + 1·v9 + 0.5: variable 9 is beyond the frame and takes nothing.
    const KaCombTranslation beyond(1, Floats({2, 1}), Ints({1, 9}), 0.5f);
    struct Case {
        const char* name;
        const KaUnlockedTransform* transform;
        std::vector<int> locked;
        float wanted;
        std::vector<float> expected;
    };
    // The change is the wanted value minus the current one. For comb it is 1.0 - 0.5 = 0.5:
    // variable 4 alone goes to 0.8, or each variable gains 0.25. For beyond the current value is
    // 2·0 + 0.5 = 0.5, and the missing 1.0 divided by the coefficient 2 puts 0.5 in variable 1.
    const Case cases[] = {
        {"3 locked: 4 takes the whole change", &comb, {3}, 1.0f, {0, 0, 0.2f, 0.8f}},
        {"nothing locked: equal shares", &comb, {}, 1.0f, {0, 0, 0.45f, 0.55f}},
        {"all locked: nothing changes", &comb, {3, 4}, 1.0f, {0, 0, 0.2f, 0.3f}},
        {"a variable beyond the frame", &beyond, {}, 1.5f, {0.5f, 0, 0.2f, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaFrame frame = FrameOf({0, 0, 0.2f, 0.3f});
        const KaSysVarIdSet locked = Locked(c.locked);
        KaSetTransformValue(c.wanted, KaTransformWrapper(c.transform, &locked), frame);
        ExpectValues(frame, c.expected);
    }
}

TEST(KaSetTransformValue, SimpleTransforms) {
    const KaRotation onTwo(2, 2);
    // Variable id 0 means the transform drives no variable.
    const KaRotation unmapped(2, 0);
    const KaTranslation beyond(0, 7);
    const KaSysVarIdSet lockTwo = Locked({2});
    struct Case {
        const char* name;
        const KaUnlockedTransform* transform;
        const KaSysVarIdSet* locked;
        std::vector<float> expected;
    };
    // Only the first case may write, and it touches index 1 alone. The last passes a null
    // transform, which must leave the frame as it was.
    const Case cases[] = {
        {"written", &onTwo, nullptr, {9, 0.5f, 9}},    {"locked", &onTwo, &lockTwo, {9, 9, 9}},
        {"unmapped", &unmapped, nullptr, {9, 9, 9}},   {"beyond the frame", &beyond, nullptr, {9, 9, 9}},
        {"no transform", nullptr, nullptr, {9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaFrame frame = FrameOf({9, 9, 9});
        KaSetTransformValue(0.5f, KaTransformWrapper(c.transform, c.locked), frame);
        ExpectValues(frame, c.expected);
    }
}

TEST(KaSetBodyScale, StoresScaleMinusOne) {
    struct Case {
        const char* name;
        // ids[i] is the variable that holds the scale of axis i, with 0 for none.
        int ids[3];
        float scale[3];
        std::vector<float> expected;
    };
    // In "each axis its own" the x scale 0 goes to variable 2 as -1, y 2 to variable 3 as 1 and z
    // 3 to variable 1 as 2. The 7s in the second case would reveal a write for an axis without an
    // id. Id 4 is the first one past a frame of three values.
    const Case cases[] = {
        {"unit scale stores 0.0", {3, 0, 0}, {1, 1, 1}, {9, 9, 0}},
        {"2.5 stores 1.5", {3, 0, 0}, {2.5f, 7, 7}, {9, 9, 1.5f}},
        {"each axis its own", {2, 3, 1}, {0, 2, 3}, {2, -1, 1}},
        {"no scale ids", {0, 0, 0}, {2, 2, 2}, {9, 9, 9}},
        {"negative ids and ids beyond the frame", {-1, 4, 99}, {2, 2, 2}, {9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaUnlockedBodyMap bodyMap;
        for (int i = 0; i < 3; ++i) bodyMap.scaleSysVarIds[i] = c.ids[i];
        KaFrame frame = FrameOf({9, 9, 9});
        KaSetBodyScale(frame, KaReadOnlyBodyMapWrapper(&bodyMap), c.scale);
        ExpectValues(frame, c.expected);
    }
}

}  // namespace
