// Smoothing one body between key frames: the frames between the keys
// follow the spline of the keys' local transforms (two keys linearly,
// three on one parabola, four and more on the blended parabolas), keys and
// frames outside them keep their values bit for bit, angles stay
// continuous across a missing frame, locked variables are kept, and a key
// list that does not fit the motion is refused before anything changes.
#include "retarget/KaSmoothBodyCoordSystems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bodymap/KaSysVarIdSet.h"
#include "retarget/KaBodyEvaluation.h"
#include "tests/retarget/RetargetTestSupport.h"
#include "tests/support/BodyMapTestSupport.h"
#include "tests/support/KtGeometryTestHelpers.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "toolkit/geometry/KtEuler.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/numerics/KtCatmullRomSpline.h"

namespace {

using kttest::BodyMapOf;
using kttest::Ints;
using kttest::MessagesOldestFirst;

typedef std::vector<std::string> Texts;

// tx 1, ty 2, tz 3, then rz 4, ry 5, rx 6: values are (tx, ty, tz, rz, ry, rx).
const KaUnlockedBodyMap kBodyMap = BodyMapOf(1, {{1, 1}, {2, 2}, {3, 3}, {6, 4}, {5, 5}, {4, 6}});

struct Pose {
    int number;
    float values[6];
};

// Frames with the given values; frames not listed do not exist.
KaMotion MotionOf(const std::vector<Pose>& poses) {
    KaMotion motion;
    for (const Pose& p : poses) {
        KaFrame frame(p.number, 6);
        for (int i = 0; i < 6; ++i) frame.values[i].value = p.values[i];
        motion.insertFrame(frame);
    }
    return motion;
}

// Keys at `keys` with the given values, and every other frame from `first`
// to `last` holding values far from any key.
KaMotion KeyedMotion(int first, int last, const std::vector<Pose>& keys) {
    std::vector<Pose> poses;
    size_t k = 0;
    for (int f = first; f <= last; ++f) {
        if (k < keys.size() && keys[k].number == f)
            poses.push_back(keys[k++]);
        else
            poses.push_back({f, {90.0f, -70.0f, 50.0f, 1.0f, -0.5f, 0.7f}});
    }
    return MotionOf(poses);
}

KaFrame& At(KaMotion& motion, int number) { return *motion.getFrame(number); }

class KaSmoothBodyCoordSystemsTest : public kttest::StatusTest {
protected:
    void smooth(KaMotion& motion, std::initializer_list<int> keys, const KaSysVarIdSet* locks = nullptr) {
        KaSmoothBodyCoordSystems(motion, Ints(keys), KaWritableBodyMapWrapper(&kBodyMap, locks));
    }
};

// Two keys: the translation runs linearly from (0, 0, 0) to (10, 0, 0),
// the one rotation stays; with a turn about z from 0 to 1 the angle runs
// linearly too. Frames 0 and 12 lie outside the keys.
TEST_F(KaSmoothBodyCoordSystemsTest, TwoKeysInterpolateLinearly) {
    struct Case {
        const char* name;
        float rz0, rz1;
    };
    const Case cases[] = {{"one rotation", 0.3f, 0.3f}, {"a turn about z", 0.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pose first = {1, {0, 0, 0, c.rz0, 0.2f, 0.1f}};
        const Pose last = {11, {10, 0, 0, c.rz1, 0.2f, 0.1f}};
        KaMotion motion = KeyedMotion(0, 12, {first, last});
        const KaMotion before = motion;
        smooth(motion, {1, 11});
        EXPECT_TRUE(MessagesOldestFirst().empty());
        for (int f : {0, 1, 11, 12}) EXPECT_TRUE(At(motion, f) == *before.getFrame(f)) << f;
        // Translations up to 10 inches and angles up to 1: 1e-5 is a few
        // float steps of either.
        for (int f = 2; f <= 10; ++f) {
            const float s = (f - 1) / 10.0f;
            const KaFrame& frame = At(motion, f);
            EXPECT_NEAR(frame.values[0].value, 10.0f * s, 1e-5f) << f;
            EXPECT_NEAR(frame.values[1].value, 0.0f, 1e-5f) << f;
            EXPECT_NEAR(frame.values[2].value, 0.0f, 1e-5f) << f;
            if (c.rz0 == c.rz1) {
                EXPECT_NEAR(frame.values[3].value, 0.3f, 1e-5f) << f;
                EXPECT_NEAR(frame.values[4].value, 0.2f, 1e-5f) << f;
                EXPECT_NEAR(frame.values[5].value, 0.1f, 1e-5f) << f;
            } else {
                // The turn is about the body's z, applied after ry and rx,
                // so the interpolated rotation keeps ry and rx.
                EXPECT_NEAR(frame.values[3].value, s, 1e-5f) << f;
            }
        }
        EXPECT_NEAR(At(motion, 6).values[0].value, 5.0f, 1e-5f);
    }
}

// Keys 1, 3, 7 with tx 0, 4, 0 lie on tx = -(f - 1)(f - 7)/2.
TEST_F(KaSmoothBodyCoordSystemsTest, ThreeKeysFollowOneParabola) {
    KaMotion motion = KeyedMotion(
        1, 7, {{1, {0, 0, 0, 0.3f, 0, 0}}, {3, {4, 0, 0, 0.3f, 0, 0}}, {7, {0, 0, 0, 0.3f, 0, 0}}});
    smooth(motion, {1, 3, 7});
    const float expected[][2] = {{2, 2.5f}, {4, 4.5f}, {5, 4.0f}, {6, 2.5f}};
    for (const auto& e : expected) {
        const KaFrame& frame = At(motion, static_cast<int>(e[0]));
        EXPECT_NEAR(frame.values[0].value, e[1], 1e-5f) << e[0];
        EXPECT_NEAR(frame.values[3].value, 0.3f, 1e-5f) << e[0];
    }
}

// Keys 1, 5, 9, 13 with tx 0, 4, 0, 4: at frame 7 the parabola through the
// first three gives 3, the one through the last three 1, and their blend
// at (7 - 5)/(9 - 5) = 0.5 gives 2. Every frame between the keys carries
// the placement of the toolkit's spline through the keys' transforms.
TEST_F(KaSmoothBodyCoordSystemsTest, FourKeysBlendTheTwoParabolas) {
    const std::vector<Pose> keys = {{1, {0, 1, 0, 0.1f, 0.2f, -0.3f}},
                                    {5, {4, 0, -1, 0.5f, -0.1f, 0.2f}},
                                    {9, {0, 2, 0, 0.9f, 0.3f, 0.1f}},
                                    {13, {4, 1, 1, 0.4f, 0.0f, -0.2f}}};
    KaMotion motion = KeyedMotion(1, 13, keys);
    smooth(motion, {1, 5, 9, 13});
    EXPECT_TRUE(MessagesOldestFirst().empty());

    KtDArray<float> knots;
    KtDArray<KtCoordSystem> points;
    for (const Pose& p : keys) {
        knots.append(static_cast<float>(p.number));
        KtCoordSystem c;
        KaBodyLocalMatrix(c, *motion.getFrame(p.number), KaReadOnlyBodyMapWrapper(&kBodyMap));
        points.append(c);
    }
    const KtCatmullRomSpline<KtCoordSystem> spline(knots, points);
    for (int f = 2; f <= 12; ++f) {
        SCOPED_TRACE(f);
        KtCoordSystem expected;
        spline.evaluate(expected, static_cast<float>(f));
        KtCoordSystem actual;
        KaBodyLocalMatrix(actual, At(motion, f), KaReadOnlyBodyMapWrapper(&kBodyMap));
        // Entries up to 4 inches and rotation entries up to 1, solved and
        // re-evaluated in floats: 2e-5 allows a few steps of each.
        kttest::ExpectPlacementNear(actual, expected, 2e-5f);
    }
    EXPECT_NEAR(At(motion, 7).values[0].value, 2.0f, 1e-5f);
}

// Frame 3 is missing between keys 1 and 5, which turn about z from 2.8 to
// 3.4 radians: frame 2 takes 2.95 and frame 4 3.25, not 3.25 - 2 pi,
// because frame 2 is its reference; frame 3 is not created.
TEST_F(KaSmoothBodyCoordSystemsTest, MissingFrameIsPassedOverAndAnglesStayContinuous) {
    KaMotion motion = MotionOf({{1, {0, 0, 0, 2.8f, 0, 0}},
                                {2, {0, 0, 0, 0, 0, 0}},
                                {4, {0, 0, 0, 0, 0, 0}},
                                {5, {0, 0, 0, 3.4f, 0, 0}}});
    smooth(motion, {1, 5});
    EXPECT_EQ(motion.frames.count(), 4);
    EXPECT_EQ(motion.getFrame(3), nullptr);
    EXPECT_NEAR(At(motion, 2).values[3].value, 2.95f, 1e-5f);
    EXPECT_NEAR(At(motion, 4).values[3].value, 3.25f, 1e-5f);
}

// tx is locked: the rewritten frames keep their own tx; the other
// variables follow the keys.
TEST_F(KaSmoothBodyCoordSystemsTest, LockedVariablesKeepTheirValues) {
    KaMotion motion = KeyedMotion(1, 5, {{1, {0, 0, 0, 0, 0, 0}}, {5, {8, 4, 0, 0, 0, 0}}});
    KaSysVarIdSet locks;
    locks.locked = true;
    locks.ids.insert(1);
    smooth(motion, {1, 5}, &locks);
    for (int f = 2; f <= 4; ++f) {
        EXPECT_EQ(At(motion, f).values[0].value, 90.0f) << f;
        EXPECT_NEAR(At(motion, f).values[1].value, f - 1.0f, 1e-5f) << f;
    }
}

// The same local transform in every frame, keys or not, comes back within
// 1e-5 (angles below 1 and translations below 10: a few float steps).
TEST_F(KaSmoothBodyCoordSystemsTest, BodyThatDoesNotMoveIsUnchanged) {
    std::vector<Pose> poses;
    for (int f = 1; f <= 10; ++f) poses.push_back({f, {3.5f, -2.0f, 7.25f, 0.6f, -0.4f, 0.9f}});
    KaMotion motion = MotionOf(poses);
    const KaMotion before = motion;
    smooth(motion, {1, 4, 6, 10});
    for (int f = 1; f <= 10; ++f)
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(At(motion, f).values[i].value, before.getFrame(f)->values[i].value, 1e-5f)
                << f << " " << i;
}

TEST_F(KaSmoothBodyCoordSystemsTest, UnusableKeysAreRefusedAndNothingChanges) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        Texts messages;
    };
    const Case cases[] = {
        {"no keys", {}, {}},
        {"a key that is not a frame", {1, 3, 6}, {"Key frame 3 is not a frame of the motion."}},
        {"a repeated key", {1, 4, 4, 6}, {"Key frame 4 does not come after key frame 4."}},
        {"a descending key", {1, 5, 4, 6}, {"Key frame 4 does not come after key frame 5."}},
        {"a missing key after a descending one", {5, 1, 3}, {"Key frame 1 does not come after key frame 5."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMotion motion = KeyedMotion(1, 6, {{1, {0, 0, 0, 0, 0, 0}}, {6, {5, 0, 0, 0, 0, 0}}});
        motion.eraseFrame(3, false);
        const KaMotion before = motion;
        KtDArray<int> keys;
        for (int k : c.keys) keys.append(k);
        KaSmoothBodyCoordSystems(motion, keys, KaWritableBodyMapWrapper(&kBodyMap, nullptr));
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_TRUE(motion == before);
    }
}

// A body map the solver cannot handle (two rotations about z) is refused
// once, before any frame is written.
TEST_F(KaSmoothBodyCoordSystemsTest, BodyMapTheSolverRefusesChangesNothing) {
    const KaUnlockedBodyMap twoZ = BodyMapOf(7, {{1, 1}, {6, 4}, {6, 5}});
    KaMotion motion = KeyedMotion(1, 6, {{1, {0, 0, 0, 0, 0, 0}}, {6, {5, 0, 0, 0, 0, 0}}});
    const KaMotion before = motion;
    KaSmoothBodyCoordSystems(motion, Ints({1, 6}), KaWritableBodyMapWrapper(&twoZ, nullptr));
    EXPECT_EQ(MessagesOldestFirst(),
              Texts({"The body map of body 7 does not hold exactly one rotation about each axis."}));
    EXPECT_TRUE(motion == before);
}

}  // namespace
