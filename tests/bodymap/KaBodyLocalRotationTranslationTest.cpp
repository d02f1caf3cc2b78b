// A body's local placement for a frame, against matrices composed by hand
// with the toolkit's own pre-multiplying transforms, and the local
// quaternion of a body map.
#include "bodymap/KaBodyLocalRotationTranslation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bodymap/KaUnlockedBodyMap.h"
#include "tests/support/BodyMapTestSupport.h"
#include "tests/support/KtGeometryTestHelpers.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtRotation.h"

namespace {

using kttest::Floats;
using kttest::Ints;

// Six rotations and translations of order 1 applied in float: 1e-5 is well
// above the rounding they add and far below an axis or order mistake.
const float kTol = 1e-5f;

// Frame values: variables 1..6 hold these.
const float kValues[] = {0.4f, -0.7f, 1.1f, 2.0f, -3.0f, 0.5f};

// The same composition written out: each dof pre-multiplies, in order.
void ComposeByHand(float* m, const std::vector<std::pair<int, float>>& steps) {
    KtMat4Copy(m, KtMat4Identity);
    for (const auto& s : steps) {
        const float t[3] = {s.first == 1 ? s.second : 0, s.first == 2 ? s.second : 0,
                            s.first == 3 ? s.second : 0};
        if (s.first <= 3) KtMat4PreTranslate(m, t);
        if (s.first == 4) KtMat4PreRotateX(m, s.second);
        if (s.first == 5) KtMat4PreRotateY(m, s.second);
        if (s.first == 6) KtMat4PreRotateZ(m, s.second);
    }
}

TEST(KaBodyLocalRotationTranslation, AppliesTheTransformsInListOrder) {
    KaFrame frame(1, 6);
    for (int i = 0; i < 6; ++i) frame.values[i].value = kValues[i];
    struct Case {
        const char* name;
        std::vector<int> order;  // dof codes; dof c reads variable c, except as noted
        bool unmapRy;            // ry bound to nothing
    };
    const Case cases[] = {
        {"translations first, z y x", {1, 2, 3, 6, 5, 4}, false},
        {"rotations first", {4, 5, 6, 1, 2, 3}, false},
        {"interleaved", {5, 1, 4, 2, 6, 3}, false},
        {"an unmapped dof adds nothing", {1, 2, 3, 6, 5, 4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaUnlockedBodyMap bodyMap;
        std::vector<std::pair<int, float>> steps;
        for (int code : c.order) {
            const bool unmapped = c.unmapRy && code == 5;
            bodyMap.append(code, unmapped ? 0 : code);
            if (!unmapped) steps.push_back({code, kValues[code - 1]});
        }
        float expected[16];
        ComposeByHand(expected, steps);
        float rotation[9], translation[3];
        KaBodyLocalRotationTranslation(rotation, translation, frame, KaBodyMapWrapper(&bodyMap));
        const float expectedRotation[9] = {expected[0], expected[1], expected[2], expected[4], expected[5],
                                           expected[6], expected[8], expected[9], expected[10]};
        kttest::ExpectNear(expectedRotation, rotation, 9, kTol, "rotation");
        kttest::ExpectNear(expected + 12, translation, 3, kTol, "translation");

        float q[4], expectedQ[4];
        bodyMap.localQuaternion(q, frame);
        KtMat3ToQuaternion(expectedRotation, expectedQ);
        kttest::ExpectNear(expectedQ, q, 4, kTol, "quaternion");
    }
}

TEST(KaBodyLocalRotationTranslation, CombinationsAndEmptyMaps) {
    KaFrame frame(1, 2);
    frame.values[0].value = 0.25f;
    frame.values[1].value = 1.0f;
    KaUnlockedBodyMap bodyMap;
    bodyMap.append(3, Ints({2}), Floats({3}), 0.5f);     // tz = 3.5
    bodyMap.append(4, Ints({1, 1}), Floats({1, 1}), 0);  // rx = 0.5
    float expected[16];
    ComposeByHand(expected, {{3, 3.5f}, {4, 0.5f}});
    float rotation[9], translation[3];
    KaSysVarIdSet lockedEverything;
    lockedEverything.locked = true;
    lockedEverything.ids = {1, 2};
    // The locked set does not matter here: only the map is read.
    KaBodyLocalRotationTranslation(rotation, translation, frame,
                                   KaBodyMapWrapper(&bodyMap, &lockedEverything));
    kttest::ExpectNear(expected + 12, translation, 3, kTol, "translation");
    EXPECT_NEAR(rotation[4], expected[5], kTol);
    EXPECT_NEAR(rotation[5], expected[6], kTol);

    const float zero[3] = {0, 0, 0};
    KaUnlockedBodyMap empty;
    KaBodyLocalRotationTranslation(rotation, translation, frame, KaBodyMapWrapper(&empty));
    kttest::ExpectNear(KtMat3Identity, rotation, 9, 0, "identity");
    kttest::ExpectNear(zero, translation, 3, 0, "no translation");
    KaBodyLocalRotationTranslation(rotation, translation, frame, KaBodyMapWrapper());
    kttest::ExpectNear(KtMat3Identity, rotation, 9, 0, "identity without a map");
}

}  // namespace
