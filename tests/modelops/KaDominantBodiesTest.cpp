/*
 * Tests the choice of the body that carries the most weight over a set of vertices, and the move
 * of polygons to that body. The first test calls the choice directly with weights built from a
 * table. The others give polygon vertices flex effects, run the move over a whole model and check
 * that positions in model space are kept, that effects are rewritten for the new body, and that
 * the model's lists stay consistent. Further cases cover polygons that must stay where they are
 * and one that vanishes because its vertices coincide.
 */
#include "modelops/KaDominantBodies.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/model/GraphicModelTestSupport.h"
#include "tests/modelops/ModelOpsTestSupport.h"
#include "tests/support/StatusTest.h"

using namespace kttest;

namespace {

class KaDominantBodiesTest : public StatusTest {};

// Root; body 1 at (1, 0, 0) under it; body 5 at (0, 2, 0) under body 1;
// body 6 under the root.
void Tree(KaGraphicModel& model) {
    model.addRootBody();
    AddBody(model, 1, 0, 1, 0, 0);
    AddBody(model, 5, 1, 0, 2, 0);
    AddBody(model, 6, 0);
}

TEST_F(KaDominantBodiesTest, DominantBodyOfTheWeights) {
    struct Case {
        const char* name;
        // Per vertex: (kind 0 flex / 1 flex2 / 2 morph, body, weight).
        std::vector<std::vector<std::tuple<int, int, float>>> effects;
        int dominant;
        float weight;
    };
    // What the effects leave over from 1 counts for the vertices' own body 5: three vertices
    // without effects give it 3, while 0.75 each gives body 1 2.25 against 0.75. Entries for body
    // 5 itself or for -1 take nothing away, so the vertex still counts 1. With two full weights on
    // 2 and 3 the own share is not above 0, and the tie goes to 2. No vertices at all give -1.
    const Case cases[] = {
        {"no effects", {{}, {}, {}}, 5, 3.0f},
        {"flex2 0.75 each", {{{1, 1, 0.75f}}, {{1, 1, 0.75f}}, {{1, 1, 0.75f}}}, 1, 2.25f},
        {"flex for the parent", {{{0, 0, 1}}, {{0, 0, 1}}}, 1, 2.0f},
        {"tie to the smaller id", {{{1, 7, 0.5f}, {1, 6, 0.5f}}, {{1, 6, 0.5f}, {1, 7, 0.5f}}}, 6, 1.0f},
        {"own id and -1 skipped", {{{1, 5, 0.9f}, {1, -1, 0.9f}}}, 5, 1.0f},
        {"morph ignored", {{{2, 0, 0}}}, 5, 1.0f},
        {"nothing above 0", {{{1, 2, 1}, {1, 3, 1}}}, 2, 1.0f},
        {"none", {}, -1, 0.0f},
    };
    KaGraphicModel model;
    Tree(model);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtDArray<KaVertex> vertices;
        for (const auto& list : c.effects) {
            KaVertex v;
            for (const auto& [kind, body, w] : list) {
                // A flex effect names no body; its weight goes to the parent of the body passed
                // in, here body 1. The body number in the table is used for flex2 alone.
                if (kind == 0) v.addEffect(new KaVertexFlexEffect(w));
                if (kind == 1) v.addEffect(new KaVertexFlex2Effect(w, body));
                if (kind == 2) v.addEffect(new KaVertexMorphL1V2Effect);
            }
            vertices.append(v);
        }
        // A start value that no case expects, so an output left unwritten is noticed.
        float weight = 9;
        // Body 5's parent is body 1.
        EXPECT_EQ(KaDominantBody(vertices, *model.bodies[5], &weight), c.dominant);
        EXPECT_FLOAT_EQ(weight, c.weight);
    }
}

TEST_F(KaDominantBodiesTest, PolygonMovesAndKeepsItsPlace) {
    for (int textured = 0; textured < 2; ++textured) {
        SCOPED_TRACE(textured ? "textured" : "plain");
        KaGraphicModel model;
        Tree(model);
        // In model coordinates the triangle is (1, 0, 0), (2, 0, 0), (1, 1, 0)
        // on body 6 (at the origin); body 5 stands at (1, 2, 0).
        const std::vector<Pt> points = {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}};
        KaPolygon* polygon = textured ? AddTexturedPolygon(model, 6, points) : AddPolygon(model, 6, points);
        for (int i = 0; i < 3; ++i) {
            // Body 5 gets 0.75 per vertex and body 1 gets 0.125, which leaves 0.125 for body 6, so
            // body 5 wins clearly.
            polygon->vertices[i].addEffect(new KaVertexFlex2Effect(0.75f, 5));
            polygon->vertices[i].addEffect(new KaVertexFlex2Effect(0.125f, 1));
        }
        // A neighbour without effects, plain in both rounds, which has to remain on body 6 when
        // the other polygon leaves.
        AddPolygon(model, 6, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        KaMovePolygonsToDominantBodies(model);
        EXPECT_EQ(InvariantFaults(model), "");
        const KaBody& five = *model.bodies[5];
        const int count = textured ? five.texturedPolygons().count() : five.polygons().count();
        ASSERT_EQ(count, 1);
        const KaPolygon& moved = textured ? *five.texturedPolygons()[0] : *five.polygons()[0];
        EXPECT_EQ(moved.bodyId, 5);
        EXPECT_EQ(moved.numVertices, 3);
        // Model position minus body 5's place (1, 2, 0): the first point (1, 0, 0) becomes (0, -2,
        // 0).
        const Pt expected[] = {{0, -2, 0}, {1, -2, 0}, {0, -1, 0}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(moved.vertices[i].x, expected[i].x, 1e-5f);
            EXPECT_NEAR(moved.vertices[i].y, expected[i].y, 1e-5f);
            EXPECT_NEAR(moved.vertices[i].z, expected[i].z, 1e-5f);
            // The weight for body 5 is no longer listed, since it is now the own body's share, and
            // the one for body 1 is kept unchanged.
            EXPECT_EQ(Effects(moved.vertices[i]), "flex2 1 0.125");
        }
        if (textured) {
            const KaTexturedPolygon& t = static_cast<const KaTexturedPolygon&>(moved);
            ASSERT_EQ(t.textureCoords.count(), 3);
            // The texture coordinates must move along with their vertices, in the same order.
            EXPECT_FLOAT_EQ(t.textureCoords[2].v, 20);
        }
        EXPECT_EQ(model.bodies[6]->polygons().count(), 1);
    }
}

TEST_F(KaDominantBodiesTest, APolygonKeepsItsPlaceBetweenATurnedBodyAndAnother) {
    // Body 1 stands at (1, 0, 0); body 2 turns a quarter about z ((1, 0, 0)
    // goes to (0, 1, 0)) and stands at (0, 2, 0), both under the root. A
    // point of body 2 at (1, 0, 0) is (0, 3, 0) in the model and (-1, 3, 0)
    // in body 1; a point of body 1 at (0, 0, 0) is (1, 0, 0) in the model
    // and (-2, -1, 0) in body 2.
    struct Case {
        const char* name;
        int from, to;
        std::vector<Pt> points;
        std::vector<Pt> expected;
    };
    // Both directions are needed to catch a rotation applied the wrong way round. Out: (0, 1, 0)
    // turns to (-1, 0, 0), stands at (-1, 2, 0) in the model and is (-2, 2, 0) in body 1. Into:
    // (1, 0, 0) is (2, 0, 0) in the model, (2, -2, 0) from body 2's origin, and (-2, -2, 0) after
    // turning back.
    const Case cases[] = {
        {"out of the turned body",
         2,
         1,
         {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
         {{-1, 3, 0}, {-2, 2, 0}, {-1, 2, 1}}},
        {"into the turned body",
         1,
         2,
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 2}},
         {{-2, -1, 0}, {-2, -2, 0}, {-1, -1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel model;
        model.addRootBody();
        AddBody(model, 1, 0, 1, 0, 0);
        AddTurnedBody(model, 2, 0, 0, 2, 0);
        KaPolygon* polygon = AddPolygon(model, c.from, c.points);
        // Full weight on the target leaves nothing for the present body, so the move is certain.
        for (int i = 0; i < 3; ++i) polygon->vertices[i].addEffect(new KaVertexFlex2Effect(1, c.to));
        KaMovePolygonsToDominantBodies(model);
        EXPECT_EQ(InvariantFaults(model), "");
        EXPECT_EQ(model.bodies[c.from]->polygons().count(), 0);
        ASSERT_EQ(model.bodies[c.to]->polygons().count(), 1);
        const KaPolygon& moved = *model.bodies[c.to]->polygons()[0];
        ASSERT_EQ(moved.vertices.count(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(moved.vertices[i].x, c.expected[i].x, 1e-5f) << i;
            EXPECT_NEAR(moved.vertices[i].y, c.expected[i].y, 1e-5f) << i;
            EXPECT_NEAR(moved.vertices[i].z, c.expected[i].z, 1e-5f) << i;
        }
    }
}

TEST_F(KaDominantBodiesTest, StaysWhereTheMoveHasNoTarget) {
    KaGraphicModel model;
    Tree(model);
    KaPolygon* missing = AddPolygon(model, 6, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    KaPolygon* root = AddPolygon(model, 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    for (int i = 0; i < 3; ++i) {
        // The tree has no body 3, so the dominant body cannot take the polygon. The second polygon
        // has an existing target, body 6, but belongs to the root and stays for that reason.
        missing->vertices[i].addEffect(new KaVertexFlex2Effect(1, 3));
        root->vertices[i].addEffect(new KaVertexFlex2Effect(1, 6));
    }
    KaMovePolygonsToDominantBodies(model);
    EXPECT_EQ(InvariantFaults(model), "");
    EXPECT_EQ(model.polygons.size(), 2u);
    EXPECT_EQ(missing->bodyId, 6);
    EXPECT_EQ(root->bodyId, 0);
    // Staying put is a normal outcome and reports nothing.
    EXPECT_EQ(Messages(), (std::vector<std::string>{}));
}

TEST_F(KaDominantBodiesTest, CollapsedPolygonDisappears) {
    // Vertices 1 and 2 coincide: after the move only two remain.
    KaGraphicModel model;
    Tree(model);
    KaPolygon* polygon = AddPolygon(model, 6, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}});
    for (int i = 0; i < 3; ++i) polygon->vertices[i].addEffect(new KaVertexFlex2Effect(1, 1));
    KaMovePolygonsToDominantBodies(model);
    EXPECT_EQ(InvariantFaults(model), "");
    // The polygon is gone from the model and has not arrived at body 1 either, so the pointer from
    // AddPolygon must not be used after the move.
    EXPECT_TRUE(model.polygons.empty());
    EXPECT_EQ(model.bodies[1]->polygons().count(), 0);
}

TEST_F(KaDominantBodiesTest, ManyMovesKeepTheListsWhole) {
    KaGraphicModel model;
    Tree(model);
    std::set<const KaPolygon*> staying;
    for (int i = 0; i < 1000; ++i) {
        const float x = static_cast<float>(i);
        // The polygons alternate between bodies 5 and 6. Their three points are distinct, so none
        // collapses and the total must hold.
        KaPolygon* p = AddPolygon(model, i % 2 ? 6 : 5, {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
        // By i modulo 3 the target is body 1, body 6 or none. Some polygons aimed at 6 are already
        // there, as with i = 1; an effect for the own body does not count, so they stay as well,
        // though the set does not record them.
        const int to = i % 3 == 0 ? 1 : i % 3 == 1 ? 6 : -1;
        if (to < 0) {
            staying.insert(p);
            continue;
        }
        for (int v = 0; v < 3; ++v) p->vertices[v].addEffect(new KaVertexFlex2Effect(0.75f, to));
    }
    KaMovePolygonsToDominantBodies(model);
    EXPECT_EQ(InvariantFaults(model), "");
    // Moves take entries out and put entries in, so a count of 1000 shows that none was lost or
    // listed twice on balance; the loop below checks the unmoved ones one by one.
    EXPECT_EQ(model.polygons.size(), 1000u);
    for (const KaPolygon* p : staying)
        EXPECT_EQ(std::count(model.polygons.begin(), model.polygons.end(), p), 1);
    // The same total has to come out of the bodies' own lists. The tree uses ids 0, 1, 5 and 6, so
    // the slots between them are empty and are skipped.
    int onBodies = 0;
    for (int b = 0; b < model.bodies.count(); ++b)
        if (model.bodies[b]) onBodies += model.bodies[b]->polygons().count();
    EXPECT_EQ(onBodies, 1000);
}

}  // namespace
