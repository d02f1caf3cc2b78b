// Re-expressing a mapping and motion for a model placed otherwise: the new
// body maps and their numbering, the values with identical placements, the
// motion relative to each body's rest frame with placements apart, and a
// body missing from the target model. Also covers KaMappedTransforms.
#include "modelops/KaReexpressMapping.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "modelops/KaMappedTransforms.h"
#include "retarget/KaBodyEvaluation.h"
#include "retarget/KaBodyWorldMatrix.h"
#include "tests/modelops/TwoModelTestSupport.h"
#include "tests/support/BodyCycles.h"
#include "tests/support/BodyMapTestSupport.h"
#include "tests/support/KtGeometryTestHelpers.h"
#include "tests/support/StatusTexts.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/geometry/KtMatrixInverse.h"

namespace {

using kttest::BodyRow;
using kttest::BuildModel;
using kttest::DofPairs;
using kttest::MapBody;

// "tx ty tz rz ry rx" with each transform's id: "tx:1 ty:0 ...".
std::string Transforms(const KaUnlockedBodyMap& bodyMap) {
    static const char* const names[] = {"?", "tx", "ty", "tz", "rx", "ry", "rz"};
    std::string text;
    for (int i = 0; i < bodyMap.count(); ++i) {
        if (i) text += " ";
        text += names[bodyMap.dofCodeAt(i)];
        text += ":" + std::to_string(KaSimpleSysVarId(*bodyMap[i]));
    }
    return text;
}

const KaUnlockedBodyMap* BodyMapOf(const KaMapping& mapping, int id) {
    return id < mapping.bodyMapsById.count() ? mapping.bodyMapsById[id] : nullptr;
}

// Frames 1 to `count` of `numVars` values drawn in [-range, range], each
// with the tag "n".
KaMotion RandomMotion(std::mt19937& random, int count, int numVars, float range) {
    std::uniform_real_distribution<float> value(-range, range);
    KaMotion motion;
    for (int n = 1; n <= count; ++n) {
        KaFrame frame(10 * n, numVars);
        for (int v = 0; v < numVars; ++v) frame.values[v].value = value(random);
        frame.tags = new KaTagValueList;
        frame.tags->setTag(KtStr("n"), KtStr(std::to_string(n).c_str()));
        motion.appendFrame(frame);
    }
    return motion;
}

TEST(KaMappedTransforms, TheTransformsThatCarryMotion) {
    KaUnlockedTransform* out[6];
    KaMappedTransforms(out, nullptr);
    for (KaUnlockedTransform* t : out) EXPECT_EQ(t, nullptr);

    KaUnlockedBodyMap bodyMap;
    bodyMap.append(1, 0);  // tx unmapped
    bodyMap.append(1, 3);  // a second tx: only the first of a dof is looked at
    bodyMap.append(2, 2);
    bodyMap.append(3, kttest::Ints({1, 2}), kttest::Floats({0.5f, 0.5f}), 0.0f);
    bodyMap.append(6, 0);
    bodyMap.append(4, kttest::Ints({4}), kttest::Floats({1.0f}), 0.25f);
    bodyMap.append(5, 5);
    KaMappedTransforms(out, &bodyMap);
    const KaUnlockedTransform* expected[6] = {nullptr,    bodyMap[2], bodyMap[3],
                                              bodyMap[5], bodyMap[6], nullptr};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], expected[i]) << "dof " << i;
}

// Every own matrix the identity: X is the identity, so each mapped body's
// new values rebuild its local matrix, and unmapped bodies are left out.
TEST(KaReexpressMapping, IdentityPlacementsRebuildTheLocalMatrices) {
    const std::vector<BodyRow> rows = {{1, 0, "pelvis", 0, 0, 0, 0},
                                       {2, 1, "unmapped", 0, 0, 0, 0},
                                       {3, 2, "arm", 0, 0, 0, 0},
                                       {4, 0, "leg", 0, 0, 0, 0}};
    KaGraphicModel a, b;
    BuildModel(a, rows);
    BuildModel(b, rows);
    KaMapping mappingA;
    MapBody(mappingA, 1, {{2, 1}, {1, 2}, {4, 3}, {6, 4}, {5, 5}, {3, 6}});
    MapBody(mappingA, 3, {{5, 7}, {4, 8}, {6, 9}});
    MapBody(mappingA, 4, {{4, 10}, {6, 11}});
    std::mt19937 random(46);
    const KaMotion motionA = RandomMotion(random, 20, 11, 3.0f);

    KaMapping mapping;
    KaMotion motion;
    KtGlobalStatus.clear();
    KaReexpressMapping(mapping, motion, a, b, mappingA, motionA);
    EXPECT_FALSE(KtGlobalStatus.isSet());

    struct Expected {
        int id;
        const char* transforms;
        bool translates;
    };
    const Expected expected[] = {{1, "tx:1 ty:2 tz:3 rz:4 ry:5 rx:6", true},
                                 {3, "tx:0 ty:0 tz:0 rz:7 ry:8 rx:9", false},
                                 {4, "tx:0 ty:0 tz:0 rz:10 ry:11 rx:12", false}};
    EXPECT_EQ(mapping.bodyMaps.count(), 3);
    EXPECT_EQ(BodyMapOf(mapping, 0), nullptr);
    EXPECT_EQ(BodyMapOf(mapping, 2), nullptr);
    EXPECT_EQ(mapping.numSysVars, 12);
    ASSERT_EQ(motion.frames.count(), motionA.frames.count());
    EXPECT_EQ(motion.numSysVars, 12);
    for (int i = 0; i < motion.frames.count(); ++i) {
        const KaFrame& g = *motion.frames[i];
        const KaFrame& f = *motionA.frames[i];
        SCOPED_TRACE(f.number);
        EXPECT_EQ(g.number, f.number);
        ASSERT_NE(g.tags, nullptr);
        EXPECT_EQ(g.tags->value(KtStr("n")), f.tags->value(KtStr("n")));
        ASSERT_EQ(g.values.count(), 12);
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.id);
            const KaUnlockedBodyMap* newMap = BodyMapOf(mapping, e.id);
            ASSERT_NE(newMap, nullptr);
            EXPECT_EQ(Transforms(*newMap), e.transforms);
            float want[16], got[16];
            KaBodyLocalMatrix(want, f, KaReadOnlyBodyMapWrapper(BodyMapOf(mappingA, e.id)));
            KaBodyLocalMatrix(got, g, KaReadOnlyBodyMapWrapper(newMap));
            kttest::ExpectNear(want, got, e.translates ? 16 : 12, 1e-5f, "local matrix");
            // Body 1's translations are its first three variables.
            if (e.translates) {
                for (int axis = 0; axis < 3; ++axis)
                    EXPECT_NEAR(g.values[axis].value, want[12 + axis], 1e-5f);
            }
        }
    }
}

// Body 1 has no body map in A but stands turned in B: it gets three
// rotation variables, 0 in every frame, and unmapped translations.
TEST(KaReexpressMapping, UnmappedBodyTurnedInTheTarget) {
    KaGraphicModel a, b;
    BuildModel(a, {{1, 0, "still", 0, 1, 0, 0}, {2, 1, "moving", 0, 0, 1, 0}});
    BuildModel(b, {{1, 0, "still", 0.7f, 2, 0, 0}, {2, 1, "moving", 0, 0, 1, 0}});
    KaMapping mappingA;
    MapBody(mappingA, 2, {{6, 1}});
    std::mt19937 random(7);
    const KaMotion motionA = RandomMotion(random, 5, 1, 1.0f);
    KaMapping mapping;
    KaMotion motion;
    KaReexpressMapping(mapping, motion, a, b, mappingA, motionA);
    ASSERT_NE(BodyMapOf(mapping, 1), nullptr);
    EXPECT_EQ(Transforms(*BodyMapOf(mapping, 1)), "tx:0 ty:0 tz:0 rz:1 ry:2 rx:3");
    ASSERT_NE(BodyMapOf(mapping, 2), nullptr);
    EXPECT_EQ(Transforms(*BodyMapOf(mapping, 2)), "tx:0 ty:0 tz:0 rz:4 ry:5 rx:6");
    for (int i = 0; i < motion.frames.count(); ++i)
        for (int v = 0; v < 3; ++v) EXPECT_NEAR(motion.frames[i]->values[v].value, 0.0f, 1e-6f);
}

// W⁻¹·(world matrix for the frame): the body's motion relative to its rest
// frame.
void RelativeMotion(float out[16], const KaGenericBody& body, const KaMapping& mapping,
                    const KaFrame& frame) {
    float chain[16], world[16];
    KaBodyChainMatrix(chain, &body);
    KtMat4InvertOrthogonal(out, chain);
    KaBodyWorldMatrix(world, &body, mapping, frame);
    KtMat4MultAffine(out, world);
}

// A random rest placement: a rotation by up to pi and a translation within
// a unit cube.
void RandomPlacement(KaBody& body, std::mt19937& random) {
    std::uniform_real_distribution<float> offset(-1.0f, 1.0f);
    float r[9], m[16];
    kttest::RandomRotation(r, random, 3.14159f);
    KtMat4Copy(m, KtMat4Identity);
    KtMat4SetRotation(m, r);
    for (int axis = 0; axis < 3; ++axis) m[12 + axis] = offset(random);
    body.setMatrix(m);
}

TEST(KaReexpressMapping, MotionRelativeToTheRestFrameIsKept) {
    // root -> 1 (T R) -> 2 (R) -> 3 (T R); root -> 4 (T R) -> 5 (T R) -> 6
    // (no body map).
    const std::vector<BodyRow> rows = {{1, 0, "b1", 0, 0, 0, 0}, {2, 1, "b2", 0, 0, 0, 0},
                                       {3, 2, "b3", 0, 0, 0, 0}, {4, 0, "b4", 0, 0, 0, 0},
                                       {5, 4, "b5", 0, 0, 0, 0}, {6, 5, "b6", 0, 0, 0, 0}};
    std::mt19937 random(4627);
    KaGraphicModel a, b;
    BuildModel(a, rows);
    BuildModel(b, rows);
    for (int id = 1; id <= 6; ++id) {
        RandomPlacement(*a.bodies[id], random);
        RandomPlacement(*b.bodies[id], random);
    }
    KaMapping mappingA;
    MapBody(mappingA, 1, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}});
    MapBody(mappingA, 2, {{5, 7}, {6, 8}});
    MapBody(mappingA, 3, {{6, 9}, {4, 10}, {5, 11}, {3, 12}, {1, 13}});
    MapBody(mappingA, 4, {{2, 14}, {6, 15}, {5, 16}, {4, 17}});
    MapBody(mappingA, 5, {{1, 18}, {4, 19}});
    const KaMotion motionA = RandomMotion(random, 30, 19, 1.5f);

    KaMapping mapping;
    KaMotion motion;
    KaReexpressMapping(mapping, motion, a, b, mappingA, motionA);
    ASSERT_EQ(motion.frames.count(), motionA.frames.count());
    // Whole matrices only where the body and its ancestors map translations.
    const bool whole[] = {false, true, false, false, true, true, false};
    for (int i = 0; i < motionA.frames.count(); ++i) {
        SCOPED_TRACE(motionA.frames[i]->number);
        for (int id = 1; id <= 6; ++id) {
            SCOPED_TRACE(id);
            float want[16], got[16];
            RelativeMotion(want, *a.bodies[id], mappingA, *motionA.frames[i]);
            RelativeMotion(got, *b.bodies[id], mapping, *motion.frames[i]);
            kttest::ExpectNear(want, got, whole[id] ? 16 : 12, 1e-5f, "relative motion");
        }
    }
}

TEST(KaReexpressMapping, MissingTargetBodyStopsWithAMessage) {
    KaGraphicModel a, b;
    BuildModel(a, {{1, 0, "one", 0, 0, 0, 0}, {2, 0, "two", 0, 0, 0, 0}, {3, 0, "three", 0, 0, 0, 0}});
    BuildModel(b, {{1, 0, "one", 0, 0, 0, 0}, {3, 0, "three", 0, 0, 0, 0}});
    KaMapping mappingA;
    for (int id = 1; id <= 3; ++id) MapBody(mappingA, id, {{6, id}});
    std::mt19937 random(1);
    const KaMotion motionA = RandomMotion(random, 3, 3, 1.0f);
    KaMapping mapping;
    MapBody(mapping, 9, {{4, 1}});  // kept: the mapping is added to
    KaMotion motion;
    KtGlobalStatus.clear();
    KaReexpressMapping(mapping, motion, a, b, mappingA, motionA);
    EXPECT_TRUE(KtGlobalStatus.isError());
    EXPECT_EQ(kttest::Messages(), (std::vector<std::string>{"The target model has no body with id 2."}));
    KtGlobalStatus.clear();
    EXPECT_NE(BodyMapOf(mapping, 9), nullptr);
    ASSERT_NE(BodyMapOf(mapping, 1), nullptr);
    EXPECT_EQ(BodyMapOf(mapping, 2), nullptr);
    EXPECT_EQ(BodyMapOf(mapping, 3), nullptr);
    EXPECT_EQ(motion.numSysVars, 3);
    EXPECT_EQ(mapping.numSysVars, 3);
    for (int i = 0; i < motion.frames.count(); ++i)
        EXPECT_NEAR(motion.frames[i]->values[0].value, motionA.frames[i]->values[0].value, 1e-6f);
}

// The count of the mapping added to: every id its body maps hold, the new
// ones and those it had; untouched when nothing is added.
TEST(KaReexpressMapping, TheMappingAddedToCountsItsVariables) {
    struct Case {
        const char* name;
        DofPairs earlierMap;  // body 9 of the mapping added to; empty: none
        int earlierCount;     // set by hand after it
        bool bodyMapped;      // in A; otherwise nothing needs a body map
        int expected;
    };
    const Case cases[] = {
        {"empty", {}, 0, true, 3},
        {"an earlier body map of a higher id", {{4, 20}}, 20, true, 20},
        {"a count claimed above every id", {}, 7, true, 3},
        {"nothing added", {}, 7, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel a, b;
        BuildModel(a, {{1, 0, "one", 0, 0, 0, 0}});
        BuildModel(b, {{1, 0, "one", 0, 0, 0, 0}});
        KaMapping mappingA;
        if (c.bodyMapped) MapBody(mappingA, 1, {{6, 1}});
        std::mt19937 random(3);
        const KaMotion motionA = RandomMotion(random, 2, 1, 1.0f);
        KaMapping mapping;
        if (!c.earlierMap.empty()) MapBody(mapping, 9, c.earlierMap);
        mapping.numSysVars = c.earlierCount;
        KaMotion motion;
        KaReexpressMapping(mapping, motion, a, b, mappingA, motionA);
        EXPECT_EQ(mapping.numSysVars, c.expected);
        EXPECT_EQ(motion.numSysVars, c.bodyMapped ? 3 : 0);
    }
}

// A chain of a hundred bodies, each placed at random in both models: the
// placements above a body are composed through every ancestor, and so
// also where their products are shared from the top down (beyond 64
// levels), and a body deep in the chain still moves as in A relative to
// its rest frame.
TEST(KaReexpressMapping, DeepChainKeepsTheRelativeMotion) {
    const int kDepth = 100;
    std::vector<BodyRow> rows;
    std::vector<std::string> names;
    for (int id = 1; id <= kDepth; ++id) names.push_back("link" + std::to_string(id));
    for (int id = 1; id <= kDepth; ++id) rows.push_back({id, id - 1, names[id - 1].c_str(), 0, 0, 0, 0});
    std::mt19937 random(808);
    KaGraphicModel a, b;
    BuildModel(a, rows);
    BuildModel(b, rows);
    for (int id = 1; id <= kDepth; ++id) {
        RandomPlacement(*a.bodies[id], random);
        RandomPlacement(*b.bodies[id], random);
    }
    KaMapping mappingA;
    for (int id = 1; id <= kDepth; ++id)
        MapBody(mappingA, id, {{4, 3 * id - 2}, {5, 3 * id - 1}, {6, 3 * id}});
    const KaMotion motionA = RandomMotion(random, 3, 3 * kDepth, 1.5f);
    KaMapping mapping;
    KaMotion motion;
    KaReexpressMapping(mapping, motion, a, b, mappingA, motionA);
    ASSERT_EQ(motion.frames.count(), motionA.frames.count());
    EXPECT_EQ(mapping.numSysVars, 3 * kDepth);
    for (int i = 0; i < motionA.frames.count(); ++i) {
        SCOPED_TRACE(motionA.frames[i]->number);
        for (int id = 1; id <= kDepth; ++id) {
            SCOPED_TRACE(id);
            float want[16], got[16];
            RelativeMotion(want, *a.bodies[id], mappingA, *motionA.frames[i]);
            RelativeMotion(got, *b.bodies[id], mapping, *motion.frames[i]);
            // The rows of the rotation only, after a hundred levels of float
            // products on either side.
            kttest::ExpectNear(want, got, 12, 1e-4f, "relative motion");
        }
    }
}

// Bodies 1 to 3 whose parent ids come round, body 4 below body 1, alike in
// both models at the identity rotation: the walks up end, every rest
// transform is the identity's rotation, and each mapped rotation keeps its
// values.
TEST(KaReexpressMapping, ParentLinksThatComeRoundEndTheChains) {
    KaGraphicModel a, b;
    kttest::AddParentCycle(a, 3, true);
    kttest::AddParentCycle(b, 3, true);
    KaMapping mappingA;
    for (int id = 1; id <= 4; ++id) MapBody(mappingA, id, {{6, id}});
    std::mt19937 random(12);
    const KaMotion motionA = RandomMotion(random, 4, 4, 1.0f);
    KaMapping mapping;
    KaMotion motion;
    KtGlobalStatus.clear();
    KaReexpressMapping(mapping, motion, a, b, mappingA, motionA);
    EXPECT_FALSE(KtGlobalStatus.isSet());
    EXPECT_EQ(mapping.numSysVars, 12);
    ASSERT_EQ(motion.frames.count(), motionA.frames.count());
    for (int i = 0; i < motion.frames.count(); ++i)
        for (int id = 1; id <= 4; ++id) {
            SCOPED_TRACE(id);
            // rz, ry, rx of body id are its variables 3 id - 2 to 3 id.
            const KaVar* v = &motion.frames[i]->values[3 * id - 3];
            EXPECT_NEAR(v[0].value, motionA.frames[i]->values[id - 1].value, 1e-6f);
            EXPECT_NEAR(v[1].value, 0.0f, 1e-6f);
            EXPECT_NEAR(v[2].value, 0.0f, 1e-6f);
        }
}

}  // namespace
