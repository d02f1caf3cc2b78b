// Posing vertices for a frame, and the way back to body coordinates.
// Covers modelops/KaPoseModel and modelops/KaLocalizeModel.
#include "modelops/KaPoseModel.h"

#include <gtest/gtest.h>

#include "modelops/KaLocalizeModel.h"
#include "tests/modelops/ModelOpsTestSupport.h"
#include "tests/support/BodyCycles.h"
#include "tests/support/StatusTest.h"

using namespace kttest;

namespace {

// Sums of a few products of small exact numbers.
const float kTol = 1e-5f;

void ExpectPoint(const KaVertex& v, Pt p) {
    EXPECT_NEAR(v.x, p.x, kTol);
    EXPECT_NEAR(v.y, p.y, kTol);
    EXPECT_NEAR(v.z, p.z, kTol);
}

// Root; body 1 at (5, 0, 0) under it; body 2 at (0, 3, 0) under body 1.
void Chain(KaGraphicModel& model) {
    model.addRootBody();
    AddBody(model, 1, 0, 5, 0, 0);
    AddBody(model, 2, 1, 0, 3, 0);
}

TEST(KaLocalizeModel, VerticesGoIntoTheirBodysFrame) {
    KaGraphicModel model;
    Chain(model);
    KaPolygon* root = AddPolygon(model, 0, {{5, 1, 0}});
    KaPolygon* one = AddPolygon(model, 1, {{5, 1, 0}});
    KaTriangleMesh* two = AddMesh(model, 2, {{5, 4, 1}});
    KaLocalizeModel(model);
    ExpectPoint(root->vertices[0], {5, 1, 0});
    ExpectPoint(one->vertices[0], {0, 1, 0});
    ExpectPoint(two->vertices[0], {0, 1, 1});
    KaPoseModel(model, nullptr, KaFrame());
    ExpectPoint(root->vertices[0], {5, 1, 0});
    ExpectPoint(one->vertices[0], {5, 1, 0});
    ExpectPoint(two->vertices[0], {5, 4, 1});
}

TEST(KaLocalizeModel, AGrandchildTakesItsParentsTurnAfterItsOwnPlacement) {
    // Body 1 turns a quarter about z ((1, 0, 0) goes to (0, 1, 0)) and
    // stands at (5, 0, 0); body 2 stands at (0, 3, 0) in body 1's frame, so
    // body 2's point (1, 0, 0) is (1, 3, 0) in body 1 and (2, 1, 0) in the
    // model.
    KaGraphicModel model;
    model.addRootBody();
    AddTurnedBody(model, 1, 0, 5, 0, 0);
    AddBody(model, 2, 1, 0, 3, 0);
    KaPolygon* one = AddPolygon(model, 1, {{5, 1, 0}, {4, 0, 2}});
    KaPolygon* two = AddPolygon(model, 2, {{2, 1, 0}, {5, 0, 1}});
    KaLocalizeModel(model);
    ExpectPoint(one->vertices[0], {1, 0, 0});
    ExpectPoint(one->vertices[1], {0, 1, 2});
    ExpectPoint(two->vertices[0], {1, 0, 0});
    ExpectPoint(two->vertices[1], {0, -3, 1});
}

// Body 1 with identity placements whose map translates it by (2, 0, 0)
// (variable 1 is 2), beside body 3 whose map does not move it.
class KaPoseModelTest : public StatusTest {
protected:
    void SetUp() override {
        StatusTest::SetUp();
        model.addRootBody();
        AddBody(model, 1, 0);
        AddBody(model, 3, 0);
        KaUnlockedBodyMap map;
        map.bodyId = 1;
        map.append(1, 1);
        mapping.addBodyMap(map);
        map.bodyId = 3;
        map.deleteTransforms();
        map.append(1, 2);
        mapping.addBodyMap(map);
        mapping.numSysVars = 2;
        frame = KaFrame(1, 2);
        frame.values[0].value = 2;
    }

    KaGraphicModel model;
    KaMapping mapping;
    KaFrame frame;
};

TEST_F(KaPoseModelTest, FlexEffectsPullByTheirWeights) {
    struct Case {
        const char* name;
        std::vector<Ka_VertexEffect*> effects;
        Pt expected;
    };
    const Case cases[] = {
        {"no effect", {}, {3, 2, 3}},
        {"flex 1", {new KaVertexFlexEffect(1)}, {1, 2, 3}},
        {"flex 0.5", {new KaVertexFlexEffect(0.5f)}, {2, 2, 3}},
        {"two flexes of 0.5", {new KaVertexFlexEffect(0.5f), new KaVertexFlexEffect(0.5f)}, {1, 2, 3}},
        {"flex 0", {new KaVertexFlexEffect(0)}, {3, 2, 3}},
        {"flex2 1 to the still body", {new KaVertexFlex2Effect(1, 3)}, {1, 2, 3}},
        {"flex2 0.5 to the still body", {new KaVertexFlex2Effect(0.5f, 3)}, {2, 2, 3}},
        {"flex2 to a missing body", {new KaVertexFlex2Effect(1, 2)}, {3, 2, 3}},
        {"flex2 beyond the table", {new KaVertexFlex2Effect(1, 99)}, {3, 2, 3}},
        {"flex2 to a negative id", {new KaVertexFlex2Effect(1, -4)}, {3, 2, 3}},
        {"morph is ignored", {new KaVertexMorphL1V2Effect}, {3, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaPolygon* polygon = AddPolygon(model, 1, {{1, 2, 3}});
        for (Ka_VertexEffect* e : c.effects) polygon->vertices[0].addEffect(e);
        KaPoseModel(model, &mapping, frame);
        ExpectPoint(polygon->vertices[0], c.expected);
        model.removeBodyPolygons(1);
    }
}

TEST_F(KaPoseModelTest, Flex2FollowsTheOtherBodyRigidly) {
    // Body 3 moves by (4, 0, 0); a vertex of the still body 1 tied to it
    // by weight 1 moves with it, the root's vertices stay.
    frame.values[0].value = 0;
    frame.values[1].value = 4;
    KaPolygon* polygon = AddPolygon(model, 1, {{1, 2, 3}});
    polygon->vertices[0].addEffect(new KaVertexFlex2Effect(1, 3));
    KaPolygon* root = AddPolygon(model, 0, {{7, 7, 7}});
    KaPoseModel(model, &mapping, frame);
    ExpectPoint(polygon->vertices[0], {5, 2, 3});
    ExpectPoint(root->vertices[0], {7, 7, 7});
}

TEST_F(KaPoseModelTest, RotationByTheMapTurnsInsideTheRestPlacement) {
    // Body 2 at (0, 3, 0) under body 1 turns a quarter about z: (1, 0, 0)
    // goes to (0, 1, 0), then to (0, 4, 0), then (2, 0, 0) with body 1.
    AddBody(model, 2, 1, 0, 3, 0);
    KaUnlockedBodyMap map;
    map.bodyId = 2;
    map.append(6, 2);
    mapping.addBodyMap(map);
    frame.values[1].value = 1.57079632679f;
    KaPolygon* polygon = AddPolygon(model, 2, {{1, 0, 0}});
    KaPoseModel(model, &mapping, frame);
    ExpectPoint(polygon->vertices[0], {2, 4, 0});
}

// Each element moves once, with the body whose id it carries: body 1's
// polygons lie on both sides of body 3's in the model's list, body 1 lists
// them the other way round, and a polygon listed under body 3 carries id 1.
TEST_F(KaPoseModelTest, EachElementMovesOnceWithTheBodyOfItsId) {
    KaPolygon* first = AddPolygon(model, 1, {{1, 0, 0}});
    KaPolygon* still = AddPolygon(model, 3, {{0, 5, 0}});
    KaPolygon* second = AddPolygon(model, 1, {{0, 0, 1}, {0, 1, 1}});
    KaPolygon* carried = AddPolygon(model, 3, {{0, 0, 0}});
    carried->bodyId = 1;
    model.bodies[1]->setPolygons({second, first});
    KaPoseModel(model, &mapping, frame);
    ExpectPoint(first->vertices[0], {3, 0, 0});
    ExpectPoint(still->vertices[0], {0, 5, 0});
    ExpectPoint(second->vertices[0], {2, 0, 1});
    ExpectPoint(second->vertices[1], {2, 1, 1});
    ExpectPoint(carried->vertices[0], {2, 0, 0});
}

TEST(KaPoseModel, ModelWithoutRootStaysAsItIs) {
    KaGraphicModel model;
    KaMapping mapping;
    KaPoseModel(model, &mapping, KaFrame(1, 0));
    EXPECT_TRUE(model.isEmpty());
}

// Two- and three-body cycles. Parent ids that come round: the walks by
// parent id from the root never reach the ring, so its vertices stay where
// they are. Child links that come round below the root: the walk down
// reaches each body once and ends.
TEST(KaPoseModel, BodyCyclesEndTheWalks) {
    for (int size : {2, 3}) {
        SCOPED_TRACE(size);
        KaGraphicModel ring;
        AddParentCycle(ring, size);
        KaPolygon* polygon = AddPolygon(ring, 1, {{5, 1, 0}});
        KaLocalizeModel(ring);
        ExpectPoint(polygon->vertices[0], {5, 1, 0});
        KaPoseModel(ring, nullptr, KaFrame());
        ExpectPoint(polygon->vertices[0], {5, 1, 0});

        KaGraphicModel chain;
        AddChildCycle(chain, size);
        KtDArray<KtCoordSystem> rest;
        rest.setSize(size + 1);
        KtDArray<char> reached;
        reached.setSize(size + 1, 0);
        KaRestWorldMatrices(rest, chain, 0, &reached);
        for (int id = 0; id <= size; ++id) EXPECT_EQ(reached[id], 1) << id;
    }
}

TEST(KaLocalizePoint, RigidInverse) {
    // A quarter turn about z, then (1, 2, 3): (0, 1, 0) came from (1, 0, 0).
    float m[16];
    QuarterTurnAboutZ(m, 1, 2, 3);
    float p[3] = {1, 3, 3};
    KaLocalizePoint(p, m);
    EXPECT_NEAR(p[0], 1, kTol);
    EXPECT_NEAR(p[1], 0, kTol);
    EXPECT_NEAR(p[2], 0, kTol);
}

}  // namespace
