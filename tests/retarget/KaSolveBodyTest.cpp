// The per-body solver: rigid placements come back through the body's local
// matrix in every rotation order, a dropped axis takes the equivalent Euler
// triple, residuals are reported with their messages, locked variables
// keep their values, a previous frame moves the angles to their nearest
// equivalents, and body maps it cannot handle are refused.
#include "retarget/KaSolveBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "retarget/KaBodyEvaluation.h"
#include "tests/retarget/RetargetTestSupport.h"
#include "tests/support/BodyMapTestSupport.h"
#include "tests/support/KtGeometryTestHelpers.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "toolkit/geometry/KtEuler.h"

namespace {

using kttest::BodyMapOf;
using kttest::DofList;
using kttest::MessagesOldestFirst;

typedef std::vector<std::string> Texts;

const float kPi = 3.14159265f;

KaFitOptions Checked(float rotationTolerance, float translationTolerance) {
    KaFitOptions options;
    options.check = true;
    options.rotationTolerance = rotationTolerance;
    options.translationTolerance = translationTolerance;
    return options;
}

std::vector<float> Values(const KaFrame& frame) {
    std::vector<float> v;
    for (int i = 0; i < frame.values.count(); ++i) v.push_back(frame.values[i].value);
    return v;
}

class KaSolveBodyVariablesTest : public kttest::StatusTest {};

// A rigid (R, t) solved for a body map with all six dofs, then read back
// through the local matrix: R and t again, for each of the six orders of
// the rotations and with the rotations listed before the translations.
TEST_F(KaSolveBodyVariablesTest, RigidPlacementsComeBackInEveryOrder) {
    struct Case {
        const char* name;
        DofList dofs;
    };
    const Case cases[] = {
        {"rz ry rx", {{1, 1}, {2, 2}, {3, 3}, {6, 4}, {5, 5}, {4, 6}}},
        {"rz rx ry", {{1, 1}, {2, 2}, {3, 3}, {6, 4}, {4, 5}, {5, 6}}},
        {"ry rz rx", {{1, 1}, {2, 2}, {3, 3}, {5, 4}, {6, 5}, {4, 6}}},
        {"ry rx rz", {{1, 1}, {2, 2}, {3, 3}, {5, 4}, {4, 5}, {6, 6}}},
        {"rx rz ry", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 5}, {5, 6}}},
        {"rx ry rz", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}},
        {"rotations before translations", {{6, 4}, {5, 5}, {4, 6}, {1, 1}, {2, 2}, {3, 3}}},
    };
    std::mt19937 random(5112);
    std::uniform_real_distribution<float> offset(-30.0f, 30.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KaUnlockedBodyMap bodyMap = BodyMapOf(1, c.dofs);
        const KaWritableBodyMapWrapper wrapper(&bodyMap, nullptr);
        for (int round = 0; round < 200; ++round) {
            float rot[9];
            kttest::RandomRotation(rot, random, kPi);
            const float trans[3] = {offset(random), offset(random), offset(random)};
            KaFrame frame(1, 6);
            // Half the rounds through the matrix form.
            bool ok = false;
            if (round % 2) {
                const KtCoordSystem desired = kttest::Placement(rot, trans[0], trans[1], trans[2]);
                ok = KaSolveBodyFromMatrix(desired, frame, wrapper, nullptr, Checked(1e-3f, 1e-3f));
            } else {
                ok = KaSolveBodyVariables(rot, trans, frame, wrapper, nullptr, Checked(1e-3f, 1e-3f));
            }
            EXPECT_TRUE(ok);
            float local[16];
            KaBodyLocalMatrix(local, frame, wrapper);
            const KtCoordSystem expected = kttest::Placement(rot, trans[0], trans[1], trans[2]);
            // Entries of a rotation are at most 1 and the translations at
            // most 30 inches: 1e-5 is a few float steps of the former, and
            // the latter are allowed the same relative error.
            for (int i = 0; i < 12; ++i)
                ASSERT_NEAR(local[i], expected.matrix[i], 1e-5f) << round << " " << i;
            for (int i = 12; i < 16; ++i)
                ASSERT_NEAR(local[i], expected.matrix[i], 3e-5f) << round << " " << i;
        }
    }
    EXPECT_TRUE(MessagesOldestFirst().empty());
}

// No z rotation: a wanted rotation of x 0.4 and y 2.0 reads as z pi, y
// pi - 2.0, x 0.4 + pi; the equivalent triple gives z 0 or 2 pi, which is
// dropped, and y 2.0 again.
TEST_F(KaSolveBodyVariablesTest, DroppedAxisBeyondHalfPiTakesTheEquivalentTriple) {
    const KaUnlockedBodyMap bodyMap = BodyMapOf(1, {{1, 1}, {2, 2}, {3, 3}, {6, 0}, {5, 5}, {4, 6}});
    const KaWritableBodyMapWrapper wrapper(&bodyMap, nullptr);
    const float angles[3] = {0.4f, 2.0f, 0.0f};
    const int order[3] = {3, 2, 1};
    float rot[9];
    KtEulerToMat3(rot, angles, order);
    const float trans[3] = {1, 2, 3};
    KaFrame frame(1, 6);
    EXPECT_TRUE(KaSolveBodyVariables(rot, trans, frame, wrapper, nullptr, Checked(1e-4f, 1e-4f)));
    EXPECT_TRUE(MessagesOldestFirst().empty());
    EXPECT_EQ(frame.values[3].value, 0.0f);
    EXPECT_NEAR(frame.values[4].value, 2.0f, 1e-5f);
    EXPECT_NEAR(std::remainder(frame.values[5].value - 0.4f, 2 * kPi), 0.0f, 1e-5f);
    float achieved[9];
    KaBodyRotationMatrix(achieved, frame, wrapper);
    kttest::ExpectNear(rot, achieved, 9, 1e-5f, "rotation");
}

TEST_F(KaSolveBodyVariablesTest, ResidualsAboveTheTolerancesAreReported) {
    struct Case {
        const char* name;
        DofList dofs;
        float zAngle;
        float trans[3];
        float rotationTolerance, translationTolerance;
        bool ok;
        Texts messages;
    };
    const Case cases[] = {
        {"z rotation wanted, none mapped",
         {{1, 1}, {2, 2}, {3, 3}, {6, 0}, {5, 5}, {4, 6}},
         0.5f,
         {1, 2, 3},
         1e-3f,
         1e-3f,
         false,
         {"Desired angles = 0,0,0.5\nModified angles = 0,0,0\n", "Rotation would be off by 0.5 radians.\n"}},
        {"y translation wanted, none mapped",
         {{1, 1}, {2, 0}, {3, 3}, {6, 4}, {5, 5}, {4, 6}},
         0.0f,
         {1, 2, 3},
         1e-3f,
         1e-3f,
         false,
         {"Translation would be off by 2 inches.", "Desired translation: 1,2,3\nActual translation: 1,0,3"}},
        {"both",
         {{1, 1}, {2, 0}, {3, 3}, {6, 0}, {5, 5}, {4, 6}},
         0.5f,
         {1, 2, 3},
         1e-3f,
         1e-3f,
         false,
         {"Desired angles = 0,0,0.5\nModified angles = 0,0,0\n", "Rotation would be off by 0.5 radians.\n",
          "Translation would be off by 2 inches.", "Desired translation: 1,2,3\nActual translation: 1,0,3"}},
        {"residuals equal to the tolerances pass",
         {{1, 1}, {2, 0}, {3, 3}, {6, 0}, {5, 5}, {4, 6}},
         0.5f,
         {1, 2, 3},
         0.5f,
         2.0f,
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        const KaUnlockedBodyMap bodyMap = BodyMapOf(1, c.dofs);
        float rot[9];
        kttest::AxisMatrix(rot, 3, c.zAngle);
        KaFrame frame(1, 6);
        EXPECT_EQ(KaSolveBodyVariables(rot, c.trans, frame, KaWritableBodyMapWrapper(&bodyMap, nullptr),
                                       nullptr, Checked(c.rotationTolerance, c.translationTolerance)),
                  c.ok);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        // Whatever the check says, the mapped variables are written.
        EXPECT_EQ(frame.values[0].value, 1.0f);
        EXPECT_EQ(frame.values[2].value, 3.0f);

        // Without the check the same solution is accepted silently.
        KtGlobalStatus.clear();
        KaFrame unchecked(1, 6);
        EXPECT_TRUE(KaSolveBodyVariables(rot, c.trans, unchecked, KaWritableBodyMapWrapper(&bodyMap, nullptr),
                                         nullptr, KaFitOptions()));
        EXPECT_TRUE(MessagesOldestFirst().empty());
        EXPECT_EQ(Values(unchecked), Values(frame));
    }
}

// A locked x rotation keeps its value; the check then measures the true
// residual (0.7 held against 0.2 wanted).
TEST_F(KaSolveBodyVariablesTest, LockedRotationKeepsItsValue) {
    const KaUnlockedBodyMap bodyMap = BodyMapOf(1, {{1, 1}, {2, 2}, {3, 3}, {6, 4}, {5, 5}, {4, 6}});
    KaSysVarIdSet locked;
    locked.locked = true;
    locked.ids.insert(6);
    float rot[9];
    kttest::AxisMatrix(rot, 1, 0.25f);
    const float trans[3] = {0, 0, 0};
    KaFrame frame(1, 6);
    frame.values[5].value = 0.75f;
    EXPECT_FALSE(KaSolveBodyVariables(rot, trans, frame, KaWritableBodyMapWrapper(&bodyMap, &locked), nullptr,
                                      Checked(1e-3f, 1e-3f)));
    EXPECT_EQ(frame.values[5].value, 0.75f);
    EXPECT_EQ(MessagesOldestFirst(), (Texts{"Desired angles = 0.25,0,0\nModified angles = 0.25,0,0\n",
                                            "Rotation would be off by 0.5 radians.\n"}));
}

// Of the equivalent angles the one near the reference frame's is chosen.
TEST_F(KaSolveBodyVariablesTest, ReferenceFrameChoosesTheTurn) {
    const KaUnlockedBodyMap bodyMap = BodyMapOf(1, {{1, 1}, {2, 2}, {3, 3}, {6, 4}, {5, 5}, {4, 6}});
    const KaWritableBodyMapWrapper wrapper(&bodyMap, nullptr);
    float rot[9];
    kttest::AxisMatrix(rot, 1, 0.25f);
    const float trans[3] = {0, 0, 0};
    KaFrame reference(1, 6);
    reference.values[5].value = 6.5f;
    KaFrame frame(1, 6);
    EXPECT_TRUE(KaSolveBodyVariables(rot, trans, frame, wrapper, &reference, Checked(1e-4f, 1e-4f)));
    EXPECT_NEAR(frame.values[5].value, 0.25f + 2 * kPi, 1e-5f);
}

// Solved near a previous frame: the pose of the frame solved alone, by the
// angles nearest the previous frame's where the rotations take any value.
TEST_F(KaSolveBodyVariablesTest, NearAPreviousFrameThePoseStays) {
    struct Case {
        const char* name;
        DofList dofs;
        int lockedId;                 // 0: none
        std::vector<float> wanted;    // x, y, z angles of the wanted rotation
        std::vector<float> previous;  // the previous frame's values
        std::vector<float> expected;  // empty: as solved alone
    };
    const DofList all = {{6, 1}, {5, 2}, {4, 3}};
    const Case cases[] = {
        // Alone the middle angle 2.0 comes as pi - 2.0 with z and x turned
        // by pi; near (0.5, 1.95, 0.3) the triple as wanted.
        {"the other triple", all, 0, {0.3f, 2.0f, 0.5f}, {0.5f, 1.95f, 0.3f}, {0.5f, 2.0f, 0.3f}},
        {"a whole turn", all, 0, {0.0f, 0.0f, 0.25f}, {6.5f, 0.0f, 0.0f}, {0.25f + 2 * kPi, 0.0f, 0.0f}},
        // x locked at 0: the other triple would turn the body otherwise;
        // z = 0.5 - pi moves by a turn near -8, y = pi - 2.0 stays.
        {"locked x, turns only",
         all,
         3,
         {0.3f, 2.0f, 0.5f},
         {-8.0f, 1.95f, 0.0f},
         {0.5f - 3 * kPi, kPi - 2.0f, 0.0f}},
        {"one rotation", {{6, 1}, {5, 0}, {4, 0}}, 0, {0.0f, 0.0f, 3.0f}, {-3.2f}, {3.0f - 2 * kPi}},
        {"the rotation about x shares its variable",
         {{6, 1}, {5, 2}, {4, 1}},
         0,
         {0.0f, 0.0f, 0.25f},
         {6.5f, 0.0f},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KaUnlockedBodyMap bodyMap = BodyMapOf(1, c.dofs);
        KaSysVarIdSet locked;
        locked.locked = true;
        if (c.lockedId) locked.ids.insert(c.lockedId);
        const KaWritableBodyMapWrapper wrapper(&bodyMap, &locked);
        const int order[3] = {3, 2, 1};
        float rot[9], desired[16];
        KtEulerToMat3(rot, c.wanted.data(), order);
        KtMat4Copy(desired, KtMat4Identity);
        KtMat4SetRotation(desired, rot);
        const int n = static_cast<int>(c.previous.size());
        KaFrame previous(1, n), alone(2, n), near(2, n);
        for (int i = 0; i < n; ++i) previous.values[i].value = c.previous[i];
        EXPECT_TRUE(KaSolveBodyFromMatrix(desired, alone, wrapper, nullptr, KaFitOptions()));
        EXPECT_TRUE(KaSolveBodyFromMatrixNear(desired, near, wrapper, previous, KaFitOptions()));
        const std::vector<float> expected = c.expected.empty() ? Values(alone) : c.expected;
        kttest::ExpectNear(expected.data(), Values(near).data(), n, 1e-5f, "values");
        float aloneLocal[16], nearLocal[16];
        KaBodyLocalMatrix(aloneLocal, alone, wrapper);
        KaBodyLocalMatrix(nearLocal, near, wrapper);
        kttest::ExpectNear(aloneLocal, nearLocal, 16, 1e-5f, "local matrix");
        EXPECT_TRUE(MessagesOldestFirst().empty());
    }
}

TEST_F(KaSolveBodyVariablesTest, RotationNotANumberIsNotWithinTheTolerance) {
    const KaUnlockedBodyMap bodyMap = BodyMapOf(1, {{1, 1}, {2, 2}, {3, 3}, {6, 4}, {5, 5}, {4, 6}});
    float rot[9];
    kttest::AxisMatrix(rot, 1, 0.25f);
    rot[4] = NAN;
    const float trans[3] = {0, 0, 0};
    KaFrame frame(1, 6);
    EXPECT_FALSE(KaSolveBodyVariables(rot, trans, frame, KaWritableBodyMapWrapper(&bodyMap, nullptr), nullptr,
                                      Checked(1e-3f, 1e-3f)));
    const Texts messages = MessagesOldestFirst();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].rfind("Rotation would be off by ", 0), 0u) << messages[1];
}

// Body maps without exactly one rotation about each axis are refused and
// nothing is written.
TEST_F(KaSolveBodyVariablesTest, BodyMapsOtherThanOneRotationPerAxisAreRefused) {
    const char* const kRefused = "The body map of body 7 does not hold exactly one rotation about each axis.";
    struct Case {
        const char* name;
        DofList dofs;
    };
    const Case cases[] = {
        {"two rotations", {{1, 1}, {2, 2}, {3, 3}, {6, 4}, {4, 6}}},
        {"no rotation", {{1, 1}, {2, 2}, {3, 3}}},
        {"four rotations", {{6, 4}, {5, 5}, {4, 6}, {6, 3}}},
        {"two about one axis", {{6, 4}, {5, 5}, {6, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        const KaUnlockedBodyMap bodyMap = BodyMapOf(7, c.dofs);
        float rot[9];
        kttest::AxisMatrix(rot, 2, 0.5f);
        const float trans[3] = {1, 2, 3};
        KaFrame frame = kttest::FrameOf({9, 9, 9, 9, 9, 9});
        EXPECT_FALSE(KaSolveBodyVariables(rot, trans, frame, KaWritableBodyMapWrapper(&bodyMap, nullptr),
                                          nullptr, KaFitOptions()));
        EXPECT_EQ(MessagesOldestFirst(), Texts{kRefused});
        EXPECT_EQ(Values(frame), (std::vector<float>{9, 9, 9, 9, 9, 9}));
    }
    KtGlobalStatus.clear();
    float rot[9];
    kttest::AxisMatrix(rot, 2, 0.5f);
    const float trans[3] = {1, 2, 3};
    KaFrame frame(1, 6);
    EXPECT_FALSE(
        KaSolveBodyVariables(rot, trans, frame, KaWritableBodyMapWrapper(), nullptr, KaFitOptions()));
    EXPECT_EQ(MessagesOldestFirst(), Texts{"There is no body map to solve."});
}

}  // namespace
