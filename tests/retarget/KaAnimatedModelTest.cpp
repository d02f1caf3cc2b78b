// An animated model's frame numbers, frame rate, placement matrix and body
// world matrices, and points and orientations carried between a body's
// frame and the world.
#include "retarget/KaAnimatedModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/KaGraphicModel.h"
#include "tests/retarget/RetargetTestSupport.h"
#include "tests/support/BodyMapTestSupport.h"

namespace {

using kttest::BodyMapOf;
using kttest::kHalfPi;
using kttest::ZPlacement;

// Row-major identity: KaAnimatedModelBodies uses it to put body 4 on its parent with no offset.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Each frame gets the given number and room for one value. An empty list still gives a motion,
// just one without frames, so tests can tell that state from a null motion pointer.
KaMotion MotionOf(const std::vector<int>& numbers) {
    KaMotion motion;
    for (int n : numbers) motion.appendFrame(KaFrame(n, 1));
    return motion;
}

TEST(KaAnimatedModel, FrameNumbers) {
    struct Case {
        const char* name;
        bool withMotion;
        std::vector<int> frames;
        int first, last;
        // nextFrameNumber of 0, 3, 5 and 9.
        std::vector<int> next;
    };
    // The next number is strictly greater than the one asked for: 3 is not in the motion and gives
    // 5, while 5 is in it and gives 9. Past the last frame, as with no frames or no motion, the
    // answer is -1.
    const Case cases[] = {
        {"no motion", false, {}, -1, -1, {-1, -1, -1, -1}},
        {"no frames", true, {}, -1, -1, {-1, -1, -1, -1}},
        {"frames 2, 5, 9", true, {2, 5, 9}, 2, 9, {2, 5, 9, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion = MotionOf(c.frames);
        KaAnimatedModel model;
        // Without this assignment the model keeps the motion pointer it was built with, so the
        // first case also covers a freshly built model.
        if (c.withMotion) model.motion = &motion;
        EXPECT_EQ(model.firstFrameNumber(), c.first);
        EXPECT_EQ(model.lastFrameNumber(), c.last);
        std::vector<int> next;
        for (int f : {0, 3, 5, 9}) next.push_back(model.nextFrameNumber(f));
        EXPECT_EQ(next, c.next);
    }
}

TEST(KaAnimatedModel, UpdateFrameRate) {
    KaMotion rated = MotionOf({1});
    rated.setFrameRate(120.0f);
    KaMotion unrated = MotionOf({1});
    struct Case {
        const char* name;
        KaMotion* motion;
        float rate;
    };
    // A missing motion overwrites the rate with -1, whereas a motion that was never given a rate
    // leaves it alone.
    const Case cases[] = {
        {"no motion", nullptr, -1.0f},
        {"the motion's rate", &rated, 120.0f},
        {"a motion without a rate keeps the value", &unrated, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaAnimatedModel model;
        // The starting value differs from both -1 and 120, so a rate that was kept can be told
        // from one that was written.
        model.frameRate = 30.0f;
        model.motion = c.motion;
        model.updateFrameRate();
        EXPECT_EQ(model.frameRate, c.rate);
    }
}

TEST(KaAnimatedModel, PlacementMatrix) {
    KaAnimatedModel model;
    model.position[0] = 1;
    model.position[1] = -2;
    model.position[2] = 3;
    float m[16];
    model.placementMatrix(m);
    const float translation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, -2, 3, 1};
    // The tolerance is zero because rotation and scale still have their initial values here, and
    // those must contribute nothing to the matrix.
    kttest::ExpectNear(translation, m, 16, 0.0f, "pure translation");

    // S·Rx·Ry·Rz·T written out with the axis matrices for row vectors.
    const float ax = 0.3f, ay = -0.5f, az = 1.1f;
    // The position set above stays in place, so the translation matrix serves again as the last
    // factor below. Three different angles and scales make a swapped factor show up in the result.
    model.rotation[0] = ax;
    model.rotation[1] = ay;
    model.rotation[2] = az;
    model.scale[0] = 2;
    model.scale[1] = 3;
    model.scale[2] = 0.5f;
    const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
    const float cz = std::cos(az), sz = std::sin(az);
    const float s[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
    // With row vectors the y axis (0, 1, 0) maps to the second row, (0, cx, sx), so a positive
    // angle turns y towards z.
    const float rx[16] = {1, 0, 0, 0, 0, cx, sx, 0, 0, -sx, cx, 0, 0, 0, 0, 1};
    const float ry[16] = {cy, 0, -sy, 0, 0, 1, 0, 0, sy, 0, cy, 0, 0, 0, 0, 1};
    const float rz[16] = {cz, sz, 0, 0, -sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float expected[16];
    KtMat4Mult(expected, s, rx);
    // The result is also the left factor from here on, so KtMat4Mult has to cope with an output
    // that overlaps an input.
    KtMat4Mult(expected, expected, ry);
    KtMat4Mult(expected, expected, rz);
    KtMat4Mult(expected, expected, translation);
    model.placementMatrix(m);
    // Products of four rotations and a scale of 3: a few ulps of 3.
    kttest::ExpectNear(expected, m, 16, 2e-6f, "S·Rx·Ry·Rz·T");
}

// Root; body 1 at (1, 2, 3); body 2 turned a quarter about z at (0, 1, 0)
// and moving along x by variable 1; slot 3 empty, body 4 beside it.
class KaAnimatedModelBodies : public ::testing::Test {
protected:
    // The ASSERT checks stop the setup at the first body that cannot be added, and the test body
    // is then skipped instead of running on a partial tree.
    void SetUp() override {
        ASSERT_TRUE(graphicModel.addRootBody());
        float m[16];
        ZPlacement(m, 0, 1, 2, 3);
        ASSERT_TRUE(graphicModel.addNewBody(1, 0, "one", m));
        ZPlacement(m, kHalfPi, 0, 1, 0);
        // The matrix is relative to the parent, body 1, so at rest body 2 stands at (0, 1, 0) +
        // (1, 2, 3) = (1, 3, 3) in the world.
        ASSERT_TRUE(graphicModel.addNewBody(2, 1, "two", m));
        ASSERT_TRUE(graphicModel.addNewBody(4, 0, "four", kIdentity));
        mapping.addBodyMap(BodyMapOf(2, {{1, 1}}));
        KaFrame frame(5, 1);
        // Variables are counted from one and values from zero, so variable 1 of the map above
        // reads this 4.
        frame.values[0].value = 4;
        motion.appendFrame(frame);
    }
    KaGraphicModel graphicModel;
    KaMapping mapping;
    KaMotion motion;
};

TEST_F(KaAnimatedModelBodies, BodyWorldMatrix) {
    struct Case {
        const char* name;
        bool withModel, withMapping, withMotion;
        int id, frame;
        float angle, x, y, z;
    };
    // An angle and position of zero stand for the identity, the expected answer for an unknown id,
    // an empty slot, a missing model or a frame the motion lacks. A missing frame therefore does
    // not fall back to the rest pose, while a missing mapping or motion does.
    const Case cases[] = {
        // T(4, 0, 0)·[Rz(π/2), (0, 1, 0)]·T(1, 2, 3): (4, 0, 0) turned is
        // (0, 4, 0).
        {"in a frame", true, true, true, 2, 5, kHalfPi, 1, 7, 3},
        {"a frame the motion lacks", true, true, true, 2, 6, 0, 0, 0, 0},
        {"without a mapping: at rest", true, false, true, 2, 5, kHalfPi, 1, 3, 3},
        {"without a motion: at rest", true, true, false, 2, 5, kHalfPi, 1, 3, 3},
        {"root", true, true, true, 0, 5, 0, 0, 0, 0},
        {"an empty slot", true, true, true, 3, 5, 0, 0, 0, 0},
        {"an id beyond the table", true, true, true, 7, 5, 0, 0, 0, 0},
        {"an id beyond the table, at rest", true, false, false, 7, 5, 0, 0, 0, 0},
        {"a negative id", true, true, true, -1, 5, 0, 0, 0, 0},
        {"no model", false, true, true, 2, 5, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaAnimatedModel model;
        model.model = c.withModel ? &graphicModel : nullptr;
        model.setMapping(c.withMapping ? &mapping : nullptr);
        model.motion = c.withMotion ? &motion : nullptr;
        float m[16];
        // The matrix is passed in unset, so the identity in the failing cases has to be written by
        // the call itself.
        model.bodyWorldMatrix(m, c.id, c.frame);
        kttest::ExpectZPlacement(m, c.angle, c.x, c.y, c.z);
    }
}

TEST_F(KaAnimatedModelBodies, PointsAndOrientations) {
    const KaGenericBody* two = graphicModel.bodies[2];
    const KaFrame& frame = *motion.frames[0];
    const float point[3] = {1, 0, 0};
    float world[3];
    // (1, 0, 0) + (4, 0, 0) turned a quarter is (0, 5, 0), then (0, 1, 0)
    // and (1, 2, 3).
    KaBodyPointToWorld(world, frame, mapping, two, point);
    // Step by step: (5, 0, 0) turns into (0, 5, 0), the body's offset makes it (0, 6, 0), and the
    // parent's offset (1, 8, 3).
    const float moved[3] = {1, 8, 3};
    kttest::ExpectNear(moved, world, 3, 1e-6f, "point in the world");
    KaBodyPointToWorld(world, two, point);
    // Without the frame's 4 along x, the point turns into (0, 1, 0), then moves to (0, 2, 0) and
    // (1, 4, 3).
    const float rest[3] = {1, 4, 3};
    kttest::ExpectNear(rest, world, 3, 1e-6f, "point at rest");

    float quarter[9];
    kttest::AxisMatrix(quarter, 3, kHalfPi);
    float relative[9];
    // Body 1 is not turned and variable 1 just shifts body 2, so body 2's world orientation in
    // this frame is still the quarter turn, and seen from itself that is the identity.
    KaWorldOrientationToBody(relative, frame, mapping, two, quarter);
    kttest::ExpectNear(KtMat3Identity, relative, 9, 1e-6f, "the body's own orientation");
    KaWorldOrientationToBody(relative, two, KtMat3Identity);
    float back[9];
    // The opposite sign matters: a result that gave the body's orientation in the world, not the
    // inverse, would be a positive quarter turn and fail.
    kttest::AxisMatrix(back, 3, -kHalfPi);
    kttest::ExpectNear(back, relative, 9, 1e-6f, "the world's orientation seen from the body");
}

// Points taken to the world and back through scaled and turned bodies
// return within 1e-5: their coordinates stay below 100, where a float
// holds about 1e-5.
TEST(KaWorldPointToBody, RoundTrips) {
    kttest::BodyTree bodies;
    KaBodyObj* root = bodies.add(0, "ReferenceSystemZero", nullptr);
    float m[16];
    ZPlacement(m, 0.7f, 1, 2, 3);
    KaBodyObj* one = bodies.addScaled(1, "one", root, 2.0f, m);
    ZPlacement(m, -1.3f, 0.5f, -4, 2);
    KaBodyObj* two = bodies.addScaled(2, "two", one, 0.5f, m);
    KaMapping mapping;
    // Variable 2 drives both bodies, and the highest variable used is 3, which is why the frame
    // below carries three values.
    mapping.addBodyMap(BodyMapOf(1, {{4, 1}, {2, 2}}));
    mapping.addBodyMap(BodyMapOf(2, {{5, 3}, {1, 2}}));
    const KaFrame frame = kttest::FrameOf({0.4f, -3, 1.2f});
    // The origin exercises the offsets alone; the other points also bring in the scales and turns.
    const float points[][3] = {{0, 0, 0}, {1, 2, 3}, {-7, 0.25f, 11}};
    for (const KaGenericBody* body :
         {static_cast<const KaGenericBody*>(one), static_cast<const KaGenericBody*>(two)}) {
        for (const float* p : points) {
            SCOPED_TRACE(body->name().c_str());
            float world[3], back[3];
            KaBodyPointToWorld(world, frame, mapping, body, p);
            // The way back needs the same frame and mapping as the way out. The round trip shows
            // that the two functions are inverses, not that the world point is right;
            // PointsAndOrientations checks world positions.
            KaWorldPointToBody(back, frame, mapping, body, world);
            kttest::ExpectNear(p, back, 3, 1e-5f, "through the frame");
            // The overloads without a frame and mapping use the rest pose, a separate pair that
            // has to be inverse as well.
            KaBodyPointToWorld(world, body, p);
            KaWorldPointToBody(back, body, world);
            kttest::ExpectNear(p, back, 3, 1e-5f, "at rest");
        }
    }
}

}  // namespace
