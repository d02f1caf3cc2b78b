// The conversion of a motion between two graphic models through body
// poses. Covers KaConvertMotion (the checks with their messages, the
// identity over generated motions, scale, rest-relative conversion, failed
// fits with and without stopping, continuous angles over a take),
// KaSolveBodyTree (bodies without a counterpart, static leaves) and
// KaModelView.
#include "retarget/KaConvertMotion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "retarget/KaBlendFrames.h"
#include "retarget/KaBodyWorldMatrix.h"
#include "retarget/KaModelView.h"
#include "tests/retarget/RetargetTestSupport.h"
#include "tests/support/BodyCycles.h"
#include "tests/support/BodyMapTestSupport.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "toolkit/geometry/KtMatrix.h"

namespace {

using kttest::BodyMapOf;
using kttest::DofList;
using kttest::MessagesOldestFirst;

typedef std::vector<std::string> Texts;

struct BodySpec {
    int id;
    int parent;
    const char* name;
    float x, y, z;
    float zAngle;  // rest rotation about z
};

void ModelOf(KaGraphicModel& model, const std::vector<BodySpec>& bodies) {
    model.addRootBody();
    for (const BodySpec& b : bodies) {
        float m[16];
        kttest::ZPlacement(m, b.zAngle, b.x, b.y, b.z);
        ASSERT_TRUE(model.addNewBody(b.id, b.parent, b.name, m));
    }
}

// tx ty tz rz ry rx on the variables first + 1 to first + 6.
DofList Six(int first) {
    return {{1, first + 1}, {2, first + 2}, {3, first + 3}, {6, first + 4}, {5, first + 5}, {4, first + 6}};
}

void MappingOf(KaLockedMapping& mapping, const std::vector<std::pair<int, DofList>>& bodies) {
    for (const auto& b : bodies) mapping.addBodyMap(BodyMapOf(b.first, b.second));
    mapping.updateNumSysVars();
}

void AddFrame(KaMotion& motion, int number, const std::vector<float>& values) {
    KaFrame frame(number, static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) frame.values[static_cast<int>(i)].value = values[i];
    motion.appendFrame(frame);
}

void WorldMatrix(float out[16], const KaGraphicModel& model, const char* name, const KaMapping& mapping,
                 const KaFrame& frame) {
    KaBodyWorldMatrix(out, model.findBody(name), mapping, frame);
}

// The texts of the global status oldest first, a warning's marked by a
// leading '!'.
Texts MarkedMessages() {
    Texts shown;
    for (const KtMessage* m = KtGlobalStatus.newest(); m; m = m->older())
        shown.insert(shown.begin(), (m->isWarning() ? "!" : "") + kttest::Show(m->text()));
    return shown;
}

KaFitOptions Checked(float tolerance, bool stopOnFailure = false) {
    KaFitOptions options;
    options.check = true;
    options.stopOnFailure = stopOnFailure;
    options.rotationTolerance = tolerance;
    options.translationTolerance = tolerance;
    return options;
}

class KaConvertMotionTest : public kttest::StatusTest {};

// Source = target over generated motions: five bodies with rest turns, a
// combination rotation, unmapped rotations and translations, variables no
// body uses, angles up to 3 radians. Every frame converts without a
// message, and every body's global pose is its source's.
TEST_F(KaConvertMotionTest, SameModelAndMappingGiveTheSamePoses) {
    KaGraphicModel model;
    ModelOf(model, {{1, 0, "hips", 0, 30, 0, 0.3f},
                    {2, 1, "spine", 0, 10, 0, -0.2f},
                    {3, 2, "head", 0, 5, 1, 0.0f},
                    {4, 2, "arm", 5, 0, 0, 1.2f},
                    {5, 4, "hand", 3, 0, 0, 0.0f}});
    KaLockedMapping mapping;
    MappingOf(mapping, {{1, Six(0)},
                        {2, {{1, 0}, {2, 0}, {3, 0}, {6, 10}, {5, 11}, {4, 12}}},
                        {3, {{1, 0}, {2, 0}, {3, 0}, {6, 0}, {5, 15}, {4, 16}}},
                        {4, {{1, 0}, {2, 0}, {3, 0}, {6, 20}, {5, 0}, {4, 22}}},
                        {5, {{1, 25}, {2, 0}, {3, 0}, {6, 26}, {5, 27}}}});
    // The hand's x rotation is a combination of variables of its own.
    mapping.bodyMapsById[5]->append(4, kttest::Ints({28, 29}), kttest::Floats({0.5f, 0.25f}), 0.1f);
    mapping.updateNumSysVars();
    ASSERT_EQ(mapping.numSysVars, 29);

    std::mt19937 random(5112);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    std::uniform_real_distribution<float> offset(-20.0f, 20.0f);
    KaMotion source;
    for (int f = 0; f < 40; ++f) {
        KaFrame frame(2 * f + 1, 31);
        for (int i = 0; i < 31; ++i)
            frame.values[i].value = (i < 3 || i == 24) ? offset(random) : angle(random);
        if (f % 3 == 0) {
            frame.noMasterTimecode = false;
            frame.masterTimecode = 0x01000000u + f;
            frame.masterFraction = 0.5f;
            frame.tags = new KaTagValueList;
            frame.tags->setTag("take", "7");
        }
        source.appendFrame(frame);
    }

    for (bool relativeToRest : {false, true}) {
        SCOPED_TRACE(relativeToRest ? "relative to rest" : "absolute");
        KtGlobalStatus.clear();
        KaMotion target;
        KaConvertMotion(target, model, mapping, source, model, mapping, 1.0f, relativeToRest, false,
                        Checked(1e-3f), false);
        EXPECT_TRUE(MessagesOldestFirst().empty());
        ASSERT_EQ(target.frames.count(), source.frames.count());
        for (int f = 0; f < source.frames.count(); ++f) {
            const KaFrame& in = *source.frames[f];
            const KaFrame& out = *target.frames[f];
            EXPECT_EQ(out.number, in.number);
            EXPECT_EQ(out.values.count(), 29);
            EXPECT_EQ(out.noMasterTimecode, in.noMasterTimecode);
            EXPECT_EQ(out.masterFraction, in.masterFraction);
            EXPECT_TRUE(KaTagValueList::equal(out.tags, in.tags));
            for (const char* name : {"hips", "spine", "head", "arm", "hand"}) {
                float want[16], got[16];
                WorldMatrix(want, model, name, mapping, in);
                WorldMatrix(got, model, name, mapping, out);
                // Entries of rotations and of translations up to about 60
                // inches, through five levels of float products.
                for (int i = 0; i < 16; ++i)
                    ASSERT_NEAR(got[i], want[i], 1e-4f) << "frame " << in.number << " " << name << " " << i;
            }
        }
    }
}

TEST_F(KaConvertMotionTest, ScaleMultipliesTheSourcePositions) {
    KaGraphicModel model;
    ModelOf(model, {{1, 0, "body", 0, 10, 0, 0.0f}});
    KaLockedMapping mapping;
    MappingOf(mapping, {{1, Six(0)}});
    KaMotion source;
    AddFrame(source, 1, {0, 0, 0, 0, 0, 0});
    AddFrame(source, 2, {1, 0, 0, 0, 0, 0.5f});
    KaMotion target;
    KaConvertMotion(target, model, mapping, source, model, mapping, 2.0f, false, false, Checked(1e-4f),
                    false);
    EXPECT_TRUE(MessagesOldestFirst().empty());
    ASSERT_EQ(target.frames.count(), 2);
    float world[16];
    WorldMatrix(world, model, "body", mapping, *target.frames[0]);
    kttest::ExpectZPlacement(world, 0.0f, 0, 20, 0);
    EXPECT_NEAR(target.frames[0]->values[1].value, 10.0f, 1e-5f);
    // Moved 1 along x and turned about x by 0.5: the turn stays as it is.
    WorldMatrix(world, model, "body", mapping, *target.frames[1]);
    EXPECT_NEAR(world[12], 2.0f, 1e-5f);
    EXPECT_NEAR(world[13], 20.0f, 1e-5f);
    EXPECT_NEAR(target.frames[1]->values[5].value, 0.5f, 1e-6f);
}

// The checks over the source mapping: bodies missing from the target or
// unmapped there, with and without missingIsWarning and onlyMovingBodies.
TEST_F(KaConvertMotionTest, MissingAndUnmappedBodies) {
    struct Case {
        const char* name;
        bool targetHasArm;
        bool armMapped;
        bool armMoves;
        bool onlyMoving;
        bool missingIsWarning;
        Texts messages;  // '!' in front marks a warning
        int frames;
    };
    const Case cases[] = {
        {"absent, an error",
         false,
         false,
         true,
         false,
         false,
         {"Body arm exists in the source but does not exist in the target."},
         0},
        {"absent, a warning",
         false,
         false,
         true,
         false,
         true,
         {"!Body arm exists in the source but does not exist in the target."},
         2},
        {"absent and moving, only moving bodies",
         false,
         false,
         true,
         true,
         false,
         {"Body arm has motion in the source but does not exist in the target."},
         0},
        {"absent and moving, a warning",
         false,
         false,
         true,
         true,
         true,
         {"!Body arm has motion in the source but does not exist in the target."},
         2},
        {"absent and static, only moving bodies", false, false, false, true, false, {}, 2},
        {"unmapped",
         true,
         false,
         true,
         false,
         false,
         {"Body arm is mapped in the source but is not mapped in the target."},
         0},
        {"unmapped, still an error with missingIsWarning",
         true,
         false,
         true,
         false,
         true,
         {"Body arm is mapped in the source but is not mapped in the target."},
         0},
        {"unmapped and moving, only moving bodies",
         true,
         false,
         true,
         true,
         true,
         {"Body arm has motion in the source but is not mapped in the target."},
         0},
        {"unmapped and static, only moving bodies", true, false, false, true, false, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaGraphicModel sourceModel, targetModel;
        ModelOf(sourceModel, {{1, 0, "hips", 0, 30, 0, 0.0f}, {2, 1, "arm", 5, 0, 0, 0.0f}});
        if (c.targetHasArm)
            ModelOf(targetModel, {{1, 0, "hips", 0, 30, 0, 0.0f}, {2, 1, "arm", 5, 0, 0, 0.0f}});
        else
            ModelOf(targetModel, {{1, 0, "hips", 0, 30, 0, 0.0f}});
        KaLockedMapping sourceMapping, targetMapping;
        MappingOf(sourceMapping, {{1, Six(0)}, {2, Six(6)}});
        MappingOf(targetMapping, {{1, Six(0)}});
        if (c.armMapped) MappingOf(targetMapping, {{2, Six(6)}});
        KaMotion source;
        AddFrame(source, 1, {0, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0, 0.2f});
        AddFrame(source, 2, {0, 0, 0, 0, 0, 0.3f, 0, 0, 0, 0, 0, c.armMoves ? 0.4f : 0.2f});
        KaMotion target;
        KaConvertMotion(target, sourceModel, sourceMapping, source, targetModel, targetMapping, 1.0f, false,
                        c.onlyMoving, Checked(1e-4f), c.missingIsWarning);
        EXPECT_EQ(MarkedMessages(), c.messages);
        EXPECT_EQ(target.frames.count(), c.frames);
        if (c.frames) {
            EXPECT_NEAR(target.frames[1]->values[5].value, 0.3f, 1e-6f);
        }
    }
}

// Of two bodies of one name, on either side, the first by id is the one
// matched: in the source it is the one followed, in the target the one
// whose mapping is checked and solved. The source arms turn 0.2 (body 2)
// and 0.5 (body 3) about z under the hips.
TEST_F(KaConvertMotionTest, OfTwoBodiesOfOneNameTheFirstByIdIsMatched) {
    struct Case {
        const char* name;
        std::vector<BodySpec> source, target;
        std::vector<int> sourceMapped, targetMapped;
        Texts messages;
        int frames;
        float armTurn;  // the target arm's z rotation, variable 10
    };
    const BodySpec hips{1, 0, "hips", 0, 30, 0, 0.0f};
    const BodySpec arm2{2, 1, "arm", 5, 0, 0, 0.0f};
    const BodySpec arm3{3, 1, "arm", 5, 0, 0, 0.0f};
    const Case cases[] = {
        {"two source arms, the second listed first",
         {hips, arm3, arm2},
         {hips, arm2},
         {1, 2, 3},
         {1, 2},
         {},
         1,
         0.2f},
        {"two target arms, the first by id unmapped",
         {hips, arm2},
         {hips, arm3, arm2},
         {1, 2},
         {1, 3},
         {"Body arm is mapped in the source but is not mapped in the target."},
         0,
         0.0f},
        {"two target arms, the first by id mapped",
         {hips, arm2},
         {hips, arm3, arm2},
         {1, 2},
         {1, 2},
         {},
         1,
         0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaGraphicModel sourceModel, targetModel;
        ModelOf(sourceModel, c.source);
        ModelOf(targetModel, c.target);
        KaLockedMapping sourceMapping, targetMapping;
        for (int id : c.sourceMapped) MappingOf(sourceMapping, {{id, Six(6 * (id - 1))}});
        for (int id : c.targetMapped) MappingOf(targetMapping, {{id, Six(6 * (id - 1))}});
        KaMotion source;
        AddFrame(source, 1, {0, 0, 0, 0.1f, 0, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, 0, 0.5f, 0, 0});
        KaMotion target;
        KaConvertMotion(target, sourceModel, sourceMapping, source, targetModel, targetMapping, 1.0f, false,
                        false, Checked(1e-4f), false);
        EXPECT_EQ(MarkedMessages(), c.messages);
        ASSERT_EQ(target.frames.count(), c.frames);
        if (c.frames) {
            EXPECT_NEAR(target.frames[0]->values[3].value, 0.1f, 1e-5f);
            EXPECT_NEAR(target.frames[0]->values[9].value, c.armTurn, 1e-5f);
        }
    }
}

TEST_F(KaConvertMotionTest, RestOriginsMustAgreeRelativeToRest) {
    struct Case {
        const char* name;
        float targetY;
        float scale;
        Texts messages;
    };
    const Case cases[] = {
        {"apart",
         10.5f,
         1.0f,
         {"The source body has a global position of [ 0  10  0 ], but the target body has a global position "
          "of "
          "[ 0  10.5  0 ]\n",
          "The origin of body arm is not in the same position in the source and target models."}},
        {"scaled source apart",
         10.0f,
         2.0f,
         {"The source body has a global position of [ 0  20  0 ], but the target body has a global position "
          "of "
          "[ 0  10  0 ]\n",
          "The origin of body arm is not in the same position in the source and target models."}},
        {"within the tolerance", 10.05f, 1.0f, {}},
        {"scaled source together", 20.0f, 2.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaGraphicModel sourceModel, targetModel;
        ModelOf(sourceModel, {{1, 0, "arm", 0, 10, 0, 0.0f}});
        ModelOf(targetModel, {{1, 0, "arm", 0, c.targetY, 0, 0.0f}});
        KaLockedMapping mapping;
        MappingOf(mapping, {{1, Six(0)}});
        KaMotion source;
        AddFrame(source, 1, {0, 0, 0, 0, 0, 0});
        KaMotion target;
        KaConvertMotion(target, sourceModel, mapping, source, targetModel, mapping, c.scale, true, false,
                        Checked(0.1f), false);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_EQ(target.frames.count(), c.messages.empty() ? 1 : 0);
    }
}

// Relative to rest, the turn between the two rest orientations is taken
// out: a source arm resting turned by 0.5 about z and moved about x by 0.3
// places a target arm resting unturned at Rz(-0.5)·Rx(0.3)·Rz(0.5). The
// hands, which the source does not map and whose rest origins differ, are
// placed where the source hand is.
TEST_F(KaConvertMotionTest, RestOrientationsDifferRelativeToRest) {
    KaGraphicModel sourceModel, targetModel;
    ModelOf(sourceModel, {{1, 0, "arm", 0, 10, 0, 0.5f}, {2, 1, "hand", 3, 0, 0, 0.0f}});
    ModelOf(targetModel, {{1, 0, "arm", 0, 10, 0, 0.0f}, {2, 1, "hand", 4, 1, 0, 0.2f}});
    KaLockedMapping sourceMapping, targetMapping;
    MappingOf(sourceMapping, {{1, Six(0)}});
    MappingOf(targetMapping, {{1, Six(0)}, {2, Six(6)}});
    KaMotion source;
    AddFrame(source, 1, {0, 0, 0, 0, 0, 0.3f});
    KaMotion target;
    KaConvertMotion(target, sourceModel, sourceMapping, source, targetModel, targetMapping, 1.0f, true, false,
                    Checked(1e-4f), false);
    EXPECT_TRUE(MessagesOldestFirst().empty());
    ASSERT_EQ(target.frames.count(), 1);
    float expected[16];
    KtMat4Copy(expected, KtMat4Identity);
    KtMat4PreRotateZ(expected, 0.5f);
    KtMat4PreRotateX(expected, 0.3f);
    KtMat4PreRotateZ(expected, -0.5f);
    expected[13] = 10.0f;
    float world[16];
    WorldMatrix(world, targetModel, "arm", targetMapping, *target.frames[0]);
    kttest::ExpectNear(expected, world, 16, 1e-5f, "arm");
    float sourceHand[16];
    WorldMatrix(sourceHand, sourceModel, "hand", sourceMapping, *source.frames[0]);
    WorldMatrix(world, targetModel, "hand", targetMapping, *target.frames[0]);
    kttest::ExpectNear(sourceHand + 12, world + 12, 3, 1e-5f, "hand origin");
}

// The target arm cannot turn about z; the source arm does so by 0.5 in
// frame 2 only.
TEST_F(KaConvertMotionTest, BodiesThatCannotBePlaced) {
    KaGraphicModel model;
    ModelOf(model, {{1, 0, "arm", 0, 10, 0, 0.0f}, {2, 1, "hand", 3, 0, 0, 0.0f}});
    KaLockedMapping sourceMapping, targetMapping;
    MappingOf(sourceMapping, {{1, Six(0)}, {2, Six(6)}});
    MappingOf(targetMapping, {{1, {{1, 1}, {2, 2}, {3, 3}, {6, 0}, {5, 5}, {4, 6}}}, {2, Six(6)}});
    KaMotion source;
    AddFrame(source, 1, {0, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0, 0.2f});
    AddFrame(source, 2, {0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0.2f});
    AddFrame(source, 3, {0, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0, 0.2f});
    const Texts residual = {"Desired angles = 0,0,0.5\nModified angles = 0,0,0\n",
                            "Rotation would be off by 0.5 radians.\n"};
    struct Case {
        const char* name;
        bool stopOnFailure;
        Texts messages;  // '!' in front marks a warning
        int frames;
    };
    const Case cases[] = {
        {"stop on failure",
         true,
         {residual[0], residual[1], "Couldn't accurately set the position of body arm",
          "Could not convert frame 2"},
         1},
        {"go on", false, {residual[0], residual[1], "!Couldn't accurately set the position of body arm"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMotion target;
        KaConvertMotion(target, model, sourceMapping, source, model, targetMapping, 1.0f, false, false,
                        Checked(1e-3f, c.stopOnFailure), false);
        EXPECT_EQ(MarkedMessages(), c.messages);
        ASSERT_EQ(target.frames.count(), c.frames);
        // The hand is solved in every converted frame, under the arm as
        // it could be placed.
        for (int f = 0; f < c.frames; ++f) EXPECT_NEAR(target.frames[f]->values[11].value, 0.2f, 1e-5f) << f;
    }
}

// Mappings that cannot be converted: ids outside the models, a body map
// the solver cannot handle on a body it would solve, an earlier error.
TEST_F(KaConvertMotionTest, RefusedMappingsAddNoFrame) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, DofList>> source;
        std::vector<std::pair<int, DofList>> target;
        bool earlierError;
        Texts messages;
    };
    const Case cases[] = {
        {"source id beyond the source model",
         {{1, Six(0)}, {9, Six(6)}},
         {{1, Six(0)}},
         false,
         {"The source dof specifies a body id (9) that doesn't exist in the source model."}},
        {"target id beyond the target model",
         {{1, Six(0)}},
         {{1, Six(0)}, {9, Six(6)}},
         false,
         {"The target dof specifies a body id (9) that doesn't exist in the target model."}},
        {"two rotations",
         {{1, Six(0)}, {2, Six(6)}},
         {{1, Six(0)}, {2, {{1, 7}, {2, 8}, {3, 9}, {6, 10}, {4, 12}}}},
         false,
         {"The body map of body hand does not hold exactly one rotation about each axis."}},
        {"two rotations on a body without a counterpart",
         {{1, Six(0)}},
         {{1, Six(0)}, {3, {{6, 10}, {4, 12}}}},
         false,
         {}},
        {"earlier error", {{1, Six(0)}}, {{1, Six(0)}}, true, {"earlier"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaGraphicModel sourceModel, targetModel;
        ModelOf(sourceModel, {{1, 0, "arm", 0, 10, 0, 0.0f}, {2, 1, "hand", 3, 0, 0, 0.0f}});
        ModelOf(
            targetModel,
            {{1, 0, "arm", 0, 10, 0, 0.0f}, {2, 1, "hand", 3, 0, 0, 0.0f}, {3, 1, "thumb", 1, 0, 0, 0.0f}});
        KaLockedMapping sourceMapping, targetMapping;
        MappingOf(sourceMapping, c.source);
        MappingOf(targetMapping, c.target);
        KaMotion source;
        AddFrame(source, 1, std::vector<float>(12, 0.25f));
        if (c.earlierError) KtAddError("earlier");
        KaMotion target;
        KaConvertMotion(target, sourceModel, sourceMapping, source, targetModel, targetMapping, 1.0f, false,
                        false, Checked(1e-3f), false);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_EQ(target.frames.count(), c.messages.empty() ? 1 : 0);
    }
}

// Bodies whose links come round, two or three of them under the root: a
// mapped source body, or its target namesake, whose parents come round is
// refused by the checks (naming the first body met twice going up); child
// links of the target that come round stop the solver at the body met
// again, and with it the conversion.
TEST_F(KaConvertMotionTest, BodyCyclesStopTheConversion) {
    enum Where { kSourceParents, kTargetParents, kTargetChildren };
    struct Case {
        const char* name;
        Where where;
        int size;
        Texts messages;
    };
    const Case cases[] = {
        {"two, parents in the source",
         kSourceParents,
         2,
         {"Body a is its own ancestor in the source model."}},
        {"three, parents in the source",
         kSourceParents,
         3,
         {"Body a is its own ancestor in the source model."}},
        {"two, parents in the target",
         kTargetParents,
         2,
         {"Body a is its own ancestor in the target model."}},
        {"three, parents in the target",
         kTargetParents,
         3,
         {"Body a is its own ancestor in the target model."}},
        {"two, children in the target",
         kTargetChildren,
         2,
         {"Body a is its own ancestor.", "Could not convert frame 1"}},
        {"three, children in the target",
         kTargetChildren,
         3,
         {"Body a is its own ancestor.", "Could not convert frame 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaGraphicModel chain, cycle;
        ModelOf(chain, {{1, 0, "a", 1, 0, 0, 0.0f}, {2, 1, "b", 2, 0, 0, 0.0f}, {3, 2, "c", 3, 0, 0, 0.0f}});
        if (c.where == kTargetChildren) {
            ModelOf(cycle, {{1, 0, "a", 1, 0, 0, 0.0f}, {2, 1, "b", 2, 0, 0, 0.0f}});
            if (c.size == 3) {
                float m[16];
                kttest::PlaceAtId(m, 3);
                ASSERT_TRUE(cycle.addNewBody(3, 2, "c", m));
            }
            // The children come round; the parents still lead to the root.
            cycle.bodies[c.size]->addChild(cycle.bodies[1]);
        } else {
            kttest::AddParentCycle(cycle, c.size);
        }
        const KaGraphicModel& sourceModel = c.where == kSourceParents ? cycle : chain;
        const KaGraphicModel& targetModel = c.where == kSourceParents ? chain : cycle;
        KaLockedMapping mapping;
        MappingOf(mapping, {{1, Six(0)}, {2, Six(6)}});
        KaMotion source;
        AddFrame(source, 1, std::vector<float>(12, 0.25f));
        KaMotion target;
        KaConvertMotion(target, sourceModel, mapping, source, targetModel, mapping, 1.0f, false, false,
                        Checked(1e-3f), false);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_EQ(target.frames.count(), 0);
    }
}

// A warning of the checks on top of an earlier error does not let the
// conversion run.
TEST_F(KaConvertMotionTest, EarlierErrorUnderAWarningStillBlocks) {
    KaGraphicModel sourceModel, targetModel;
    ModelOf(sourceModel, {{1, 0, "arm", 0, 10, 0, 0.0f}, {2, 1, "hand", 3, 0, 0, 0.0f}});
    ModelOf(targetModel, {{1, 0, "arm", 0, 10, 0, 0.0f}});
    KaLockedMapping sourceMapping, targetMapping;
    MappingOf(sourceMapping, {{1, Six(0)}, {2, Six(6)}});
    MappingOf(targetMapping, {{1, Six(0)}});
    KaMotion source;
    AddFrame(source, 1, std::vector<float>(12, 0.25f));
    KtAddError("earlier");
    KaMotion target;
    KaConvertMotion(target, sourceModel, sourceMapping, source, targetModel, targetMapping, 1.0f, false,
                    false, Checked(1e-3f), true);
    EXPECT_EQ(MessagesOldestFirst(),
              (Texts{"earlier", "Body hand exists in the source but does not exist in the target."}));
    EXPECT_EQ(target.frames.count(), 0);
}

// The target motion keeps its frames and its count of variables; an
// existing frame of a number stays before the converted one.
TEST_F(KaConvertMotionTest, ExistingFramesStay) {
    KaGraphicModel model;
    ModelOf(model, {{1, 0, "arm", 0, 10, 0, 0.0f}});
    KaLockedMapping mapping;
    MappingOf(mapping, {{1, Six(0)}});
    KaMotion source;
    AddFrame(source, 10, {0, 0, 0, 0, 0, 0.5f});
    KaMotion target;
    AddFrame(target, 10, {9, 9, 9});
    KaConvertMotion(target, model, mapping, source, model, mapping, 1.0f, false, false, Checked(1e-4f),
                    false);
    EXPECT_TRUE(MessagesOldestFirst().empty());
    ASSERT_EQ(target.frames.count(), 2);
    EXPECT_EQ(target.frames[0]->values[0].value, 9.0f);
    EXPECT_EQ(target.frames[1]->number, 10);
    EXPECT_NEAR(target.frames[1]->values[5].value, 0.5f, 1e-6f);
    EXPECT_EQ(target.numSysVars, 3);
}

// A target body without a source counterpart keeps its zero pose and its
// children are placed under it; with onlyMovingBodies a target leaf whose
// counterpart does not move keeps the zero pose too.
TEST_F(KaConvertMotionTest, BodiesWithoutCounterpartsAndStaticLeaves) {
    KaGraphicModel sourceModel, targetModel;
    ModelOf(sourceModel, {{1, 0, "hand", 0, 10, 0, 0.0f}, {2, 1, "finger", 0, 2, 0, 0.0f}});
    ModelOf(targetModel,
            {{1, 0, "arm", 0, 5, 0, 0.0f}, {2, 1, "hand", 0, 5, 0, 0.0f}, {3, 2, "finger", 0, 1, 0, 0.0f}});
    KaLockedMapping sourceMapping, targetMapping;
    MappingOf(sourceMapping, {{1, Six(0)}, {2, Six(6)}});
    MappingOf(targetMapping, {{1, Six(0)}, {2, Six(6)}, {3, Six(12)}});
    KaMotion source;
    // The hand rises by 3 and turns about x; the finger never moves.
    AddFrame(source, 1, {0, 3, 0, 0, 0, 0.4f, 0, 0, 0, 0, 0, 0});
    AddFrame(source, 2, {0, 3, 0, 0, 0, 0.6f, 0, 0, 0, 0, 0, 0});
    for (bool onlyMoving : {false, true}) {
        SCOPED_TRACE(onlyMoving ? "only moving bodies" : "all bodies");
        KtGlobalStatus.clear();
        KaMotion target;
        KaConvertMotion(target, sourceModel, sourceMapping, source, targetModel, targetMapping, 1.0f, false,
                        onlyMoving, Checked(1e-4f), false);
        EXPECT_TRUE(MessagesOldestFirst().empty());
        ASSERT_EQ(target.frames.count(), 2);
        const KaFrame& out = *target.frames[1];
        for (int id = 1; id <= 6; ++id) EXPECT_EQ(out.values[id - 1].value, 0.0f) << "arm " << id;
        float want[16], got[16];
        WorldMatrix(want, sourceModel, "hand", sourceMapping, *source.frames[1]);
        WorldMatrix(got, targetModel, "hand", targetMapping, out);
        kttest::ExpectNear(want, got, 16, 1e-5f, "hand");
        // The finger follows its counterpart, 1 inch nearer the hand than
        // it rests in the target; as a static leaf it stays at rest.
        EXPECT_NEAR(out.values[13].value, onlyMoving ? 0.0f : 1.0f, 1e-5f);
    }
}

// A generated take of a walker's hips (three rotations and translations),
// chest (three rotations) and wrist (a rotation about z only): the z
// angles run through -180, -90, 90 and 180 degrees, the y angles (the
// middle of the order z, y, x) through -90 and 90, the hips' x angle
// through 180. No value is at exactly 90 degrees, where the first and third
// angles are not determined apart.
struct Take {
    KaGraphicModel model;
    KaLockedMapping mapping;
    KaMotion motion;
    Take() {
        ModelOf(model, {{1, 0, "hips", 0, 3, 0, 0.2f},
                        {2, 1, "chest", 0, 2, 0, -0.3f},
                        {3, 2, "wrist", 1.5f, 0, 0, 0.5f}});
        MappingOf(mapping, {{1, Six(0)},
                            {2, {{1, 0}, {2, 0}, {3, 0}, {6, 7}, {5, 8}, {4, 9}}},
                            {3, {{1, 0}, {2, 0}, {3, 0}, {6, 10}, {5, 0}, {4, 0}}}});
        for (int f = 0; f < 80; ++f) {
            const float t = static_cast<float>(f);
            AddFrame(motion, f + 1,
                     {2.0f * std::sin(0.1f * t), 1.0f + 0.05f * t, 0.0f, -3.5f + 0.1f * t,
                      -2.0f + 0.05f * t + 0.013f, 2.5f + 0.03f * t, 3.6f - 0.1f * t,
                      2.2f * std::cos(0.06f * t) + 0.011f, -0.5f + 0.02f * t, -3.4f + 0.1f * t});
        }
    }
};

const char* const kTakeBodies[] = {"hips", "chest", "wrist"};

float LargestStep(const KaMotion& motion, int variable) {
    float largest = 0.0f;
    for (int f = 1; f < motion.frames.count(); ++f)
        largest = std::max(largest, std::fabs(motion.frames[f]->values[variable].value -
                                              motion.frames[f - 1]->values[variable].value));
    return largest;
}

// The conversion of each frame on its own: every frame solved as the first.
KaMotion FramesAlone(const KaGraphicModel& sourceModel, const KaLockedMapping& sourceMapping,
                     const KaMotion& source, const KaGraphicModel& targetModel,
                     const KaLockedMapping& targetMapping) {
    KaMotion alone;
    for (int f = 0; f < source.frames.count(); ++f) {
        KaMotion one;
        one.appendFrame(*source.frames[f]);
        KaConvertMotion(alone, sourceModel, sourceMapping, one, targetModel, targetMapping, 1.0f, false,
                        false, KaFitOptions(), false);
    }
    return alone;
}

void ExpectSamePoses(const KaGraphicModel& model, const KaMapping& mapping, const KaFrame& a,
                     const KaFrame& b, float tolerance, const char* what) {
    for (const char* name : kTakeBodies) {
        float want[16], got[16];
        WorldMatrix(want, model, name, mapping, a);
        WorldMatrix(got, model, name, mapping, b);
        for (int i = 0; i < 16; ++i)
            ASSERT_NEAR(got[i], want[i], tolerance)
                << what << " frame " << a.number << " " << name << " " << i;
    }
}

TEST_F(KaConvertMotionTest, ConsecutiveFramesTakeTheNearestAngles) {
    const Take take;
    float sourceStep = 0.0f;
    for (int v = 0; v < 10; ++v) sourceStep = std::max(sourceStep, LargestStep(take.motion, v));
    // The hips' x translation, 2·sin(0.1·f).
    ASSERT_NEAR(sourceStep, 0.2f, 1e-3f);

    KaMotion target;
    KaConvertMotion(target, take.model, take.mapping, take.motion, take.model, take.mapping, 1.0f, false,
                    false, Checked(1e-4f), false);
    EXPECT_TRUE(MessagesOldestFirst().empty());
    ASSERT_EQ(target.frames.count(), 80);
    const KaMotion alone = FramesAlone(take.model, take.mapping, take.motion, take.model, take.mapping);
    ASSERT_EQ(alone.frames.count(), 80);

    // Solved alone, the first frame's middle angles lie within 90 degrees:
    // the chest's (z 3.6, y 2.211) comes as the other triple's z 3.6 - pi,
    // the hips' y of -1.987 as -pi + 1.987.
    EXPECT_NEAR(target.frames[0]->values[6].value, 3.6f - 3.1415927f, 1e-4f);
    EXPECT_NEAR(target.frames[0]->values[4].value, -1.1546f, 1e-3f);
    for (int v = 0; v < 10; ++v)
        EXPECT_LE(LargestStep(target, v), sourceStep + 1e-3f) << "variable " << v + 1;
    for (int f = 0; f < 80; ++f) {
        ExpectSamePoses(take.model, take.mapping, *alone.frames[f], *target.frames[f], 1e-5f, "as alone");
        ExpectSamePoses(take.model, take.mapping, *take.motion.frames[f], *target.frames[f], 1e-4f,
                        "as source");
    }
    // Neighbours blend to the source's poses; the wrist's angle is blended
    // value by value.
    for (int f = 1; f < 80; ++f) {
        for (float w : {0.25f, 0.5f, 0.75f}) {
            KaFrame fromSource(*take.motion.frames[f - 1]), fromTarget(*target.frames[f - 1]);
            KaBlendFrames(fromSource, *take.motion.frames[f - 1], *take.motion.frames[f], take.mapping, false,
                          w);
            KaBlendFrames(fromTarget, *target.frames[f - 1], *target.frames[f], take.mapping, false, w);
            ExpectSamePoses(take.model, take.mapping, fromSource, fromTarget, 1e-4f, "blended");
        }
    }
}

// Angles that do not take any value written keep the values the frame
// solved alone gives: a locked z rotation of the chest (so its other
// triple would not be the same pose) whose y angle crosses 90 degrees at
// frame 41, a wrist whose one rotation follows a three-rotation source,
// a combination. The poses stay those of each frame solved alone. The
// middle angles stay 0.27 away from 90 degrees, where a dropped first or
// third angle is not well determined.
TEST_F(KaConvertMotionTest, NearestAnglesKeepThePosesOfFramesSolvedAlone) {
    const Take take;
    KaLockedMapping target;
    MappingOf(target, {{1, Six(0)},
                       {2, {{1, 0}, {2, 0}, {3, 0}, {6, 7}, {5, 8}, {4, 9}}},
                       {3, {{1, 0}, {2, 0}, {3, 0}, {6, 10}, {4, 0}}}});
    target.bodyMapsById[3]->append(5, kttest::Ints({11, 12}), kttest::Floats({0.5f, 0.5f}), 0.0f);
    target.updateNumSysVars();
    target.locked = true;
    target.ids.insert(7);
    KaLockedMapping source;
    MappingOf(source, {{1, Six(0)},
                       {2, {{1, 0}, {2, 0}, {3, 0}, {6, 7}, {5, 8}, {4, 9}}},
                       {3, {{1, 0}, {2, 0}, {3, 0}, {6, 10}, {5, 11}, {4, 12}}}});
    KaMotion motion;
    for (int f = 0; f < take.motion.frames.count(); ++f) {
        KaFrame frame(f + 1, 12);
        for (int v = 0; v < 10; ++v) frame.values[v].value = take.motion.frames[f]->values[v].value;
        frame.values[7].value = f < 40 ? 1.3f : 1.85f;
        frame.values[10].value = 1.2f * std::sin(0.09f * static_cast<float>(f));
        frame.values[11].value = 3.0f - 0.08f * static_cast<float>(f);
        motion.appendFrame(frame);
    }

    KaMotion converted;
    KaConvertMotion(converted, take.model, source, motion, take.model, target, 1.0f, false, false,
                    KaFitOptions(), false);
    EXPECT_TRUE(MessagesOldestFirst().empty());
    const KaMotion alone = FramesAlone(take.model, source, motion, take.model, target);
    ASSERT_EQ(converted.frames.count(), 80);
    ASSERT_EQ(alone.frames.count(), 80);
    for (int f = 0; f < 80; ++f) {
        EXPECT_EQ(converted.frames[f]->values[6].value, 0.0f);
        ExpectSamePoses(take.model, target, *alone.frames[f], *converted.frames[f], 1e-5f, "as alone");
    }
}

TEST(KaModelView, BodiesAndBodyMapsByIdAndRestPoses) {
    KaGraphicModel model, other;
    ModelOf(model, {{1, 0, "arm", 0, 10, 0, 0.0f}, {3, 1, "hand", 2, 0, 0, 0.0f}});
    ModelOf(other, {{4, 0, "hand", 0, 0, 0, 0.0f}});
    KaLockedMapping mapping;
    MappingOf(mapping, {{3, Six(0)}, {1, Six(6)}, {2, Six(12)}});
    // Body map 9 lies outside the model's table and is left out.
    MappingOf(mapping, {{9, Six(18)}});
    const KaModelView view(model, other, mapping);
    ASSERT_EQ(view.bodies.count(), 4);
    ASSERT_EQ(view.bodyMaps.count(), 4);
    EXPECT_EQ(view.bodies[0], other.bodies[0]);
    EXPECT_EQ(view.bodies[1], nullptr);
    EXPECT_EQ(view.bodies[2], nullptr);
    EXPECT_EQ(view.bodies[3], other.bodies[4]);
    EXPECT_EQ(view.bodyMaps[0]->bodyMap, nullptr);
    for (int id = 1; id <= 3; ++id) {
        EXPECT_EQ(view.bodyMaps[id]->bodyMap, mapping.bodyMapsById[id]) << id;
        EXPECT_EQ(view.bodyMaps[id]->lockedIds, static_cast<const KaSysVarIdSet*>(&mapping)) << id;
    }
    ASSERT_EQ(view.restPoses.indexById.count(), 4);
    EXPECT_EQ(view.restPoses.indexById[2], -1);
    ASSERT_EQ(view.restPoses.poses.count(), 3);
    kttest::ExpectZPlacement(view.restPoses.poses[view.restPoses.indexById[3]], 0.0f, 2, 10, 0);
}

}  // namespace
