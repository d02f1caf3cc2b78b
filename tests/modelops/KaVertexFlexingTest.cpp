/*
 * Checks how vertices of different bodies that lie at the same place are tied together, and how
 * such ties spread to neighbouring vertices. KaFlexCoincidentVertices gives the vertices that meet
 * flex effects of equal weight, and KaSpreadFlexEffects passes existing weights on along polygon
 * edges and strip triangles. Results are compared as the effect texts of each vertex, together
 * with the messages left in the global status. Both functions take a list of body ids, where an
 * empty list stands for all bodies, and a tolerance that must be finite and above zero.
 */
#include "modelops/KaVertexFlexing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/modelops/ModelOpsTestSupport.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"

using namespace kttest;

namespace {

class KaVertexFlexingTest : public StatusTest {};

void SetIds(KtList<int>& list, const std::vector<int>& ids) {
    for (int id : ids) list.append(id);
}

// Body id, parent id, placement; a polygon of one vertex per body at the
// given place in model coordinates (its own point less the placement).
struct Place {
    int body;
    int parent;
    Pt at;
};

// The effects of each body's vertex, in the order of `places`.
std::vector<std::string> FlexAll(const std::vector<Place>& places, const std::vector<int>& flexBodyIds,
                                 float tolerance) {
    KaGraphicModel model;
    model.addRootBody();
    std::vector<KaPolygon*> polygons;
    for (const Place& p : places) {
        // Bodies sit at (1, 2, 3) from their parents, so positions are
        // taken in model coordinates.
        int depth = 0;
        // Counts the steps from the body up to the root. Each step shifts by (1, 2, 3), so body 2
        // under body 1 has depth 2, and the place (4, 4, 4) becomes its own point (2, 0, -2). A
        // parent without a place of its own counts as hanging from the root.
        for (int b = p.body; b > 0;) {
            int parent = 0;
            for (const Place& q : places)
                if (q.body == b) parent = q.parent;
            ++depth;
            b = parent;
        }
        // A body may have several places, as in the case of one body alone, but is added only
        // once. Parents have to come before their children in the list, since a body is added
        // under a parent that already exists.
        if (p.body != 0 && (p.body >= model.bodies.count() || !model.bodies[p.body]))
            AddBody(model, p.body, p.parent, 1, 2, 3);
        const float d = static_cast<float>(p.body == 0 ? 0 : depth);
        polygons.push_back(AddPolygon(model, p.body, {{p.at.x - d, p.at.y - 2 * d, p.at.z - 3 * d}}));
    }
    KtList<int> ids;
    SetIds(ids, flexBodyIds);
    KaFlexCoincidentVertices(model, model.bodies[0], ids, tolerance);
    std::vector<std::string> effects;
    // A polygon that could not be added shows as "?", which matches no expected text, so the case
    // fails without reading through a null pointer.
    for (KaPolygon* polygon : polygons) effects.push_back(polygon ? Effects(polygon->vertices[0]) : "?");
    return effects;
}

typedef std::vector<std::string> Texts;

TEST_F(KaVertexFlexingTest, CoincidentVerticesTieToTheOtherBodies) {
    struct Case {
        const char* name;
        std::vector<Place> places;
        std::vector<int> flexBodyIds;
        Texts effects;
    };
    // Each weight is one over the number of bodies that meet: 0.5 for two, 0.333333 for three. A
    // tie to the parent body reads "flex", a tie to another body "flex2" with that body's id. When
    // a list is given, one listed body among those that meet is enough to tie them all.
    const Case cases[] = {
        {"child and parent", {{1, 0, {4, 4, 4}}, {2, 1, {4, 4, 4}}}, {}, {"flex2 2 0.5", "flex 0.5"}},
        {"three bodies",
         {{1, 0, {4, 4, 4}}, {2, 1, {4, 4, 4}}, {3, 1, {4, 4, 4}}},
         {},
         {"flex2 2 0.333333, flex2 3 0.333333", "flex 0.333333, flex2 3 0.333333",
          "flex 0.333333, flex2 2 0.333333"}},
        {"within the tolerance",
         {{1, 0, {4, 4, 4}}, {2, 1, {4.0002f, 4, 4}}},
         {},
         {"flex2 2 0.5", "flex 0.5"}},
        {"beyond the tolerance", {{1, 0, {4, 4, 4}}, {2, 1, {4.003f, 4, 4}}}, {}, {"", ""}},
        {"one body alone", {{1, 0, {4, 4, 4}}, {1, 0, {4, 4, 4}}}, {}, {"", ""}},
        {"listed bodies: neither", {{2, 0, {1, 1, 1}}, {3, 0, {1, 1, 1}}}, {5}, {"", ""}},
        {"listed bodies: one of them",
         {{2, 0, {1, 1, 1}}, {5, 0, {1, 1, 1}}},
         {5},
         {"flex2 5 0.5", "flex2 2 0.5"}},
        {"the root gets nothing", {{0, -1, {0, 0, 0}}, {1, 0, {0, 0, 0}}}, {}, {"", "flex 0.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages gather in a global status, so it is emptied before each case to keep one case's
        // messages out of the next.
        KtGlobalStatus.clear();
        EXPECT_EQ(FlexAll(c.places, c.flexBodyIds, 0.001f), c.effects);
        EXPECT_EQ(Messages(), Texts{});
    }
}

TEST_F(KaVertexFlexingTest, TiedVertexLosesItsOtherEffects) {
    KaGraphicModel model;
    model.addRootBody();
    AddBody(model, 1, 0);
    AddBody(model, 2, 0);
    KaPolygon* one = AddPolygon(model, 1, {{0, 0, 0}, {9, 9, 9}});
    AddPolygon(model, 2, {{0, 0, 0}});
    one->vertices[0].addEffect(new KaVertexMorphL1V2Effect);
    one->vertices[1].addEffect(new KaVertexMorphL1V2Effect);
    KaFlexCoincidentVertices(model, model.bodies[0], KtList<int>(), 0.01f);
    EXPECT_EQ(Effects(one->vertices[0]), "flex2 2 0.5");
    // The second vertex meets no other body, so its morph effect stays; Effects writes a type it
    // has no name for as "type" and its number.
    EXPECT_EQ(Effects(one->vertices[1]), "type 0");
}

TEST_F(KaVertexFlexingTest, ClosePairsInNeighbourCellsTakeASecondPass) {
    // Tolerance 1: x = 0.4 has key 0, x = 1.2 key 1, 0.8 apart.
    const std::vector<std::string> effects = FlexAll({{1, 0, {0.4f, 0, 0}}, {2, 0, {1.2f, 0, 0}}}, {}, 1.0f);
    EXPECT_EQ(effects, (Texts{"flex2 2 0.5", "flex2 1 0.5"}));
    EXPECT_EQ(Messages(), Texts{"1 close pairs unflexed, the tolerance is too high."});
    // The tolerance of a call that went through is kept in the global KaFlexTolerance, which
    // outlives the test.
    EXPECT_FLOAT_EQ(KaFlexTolerance, 1.0f);
}

TEST_F(KaVertexFlexingTest, RefusesWhatGivesNoKey) {
    struct Case {
        const char* name;
        float tolerance;
        float x;
        const char* message;
    };
    // A key counts tolerances along an axis, so the quotient has to fit an integer. Coordinate
    // 1e30 over 0.001 is 1e33, and 1 over 1e-30 is 1e30, both far beyond a 64-bit integer; NaN
    // gives no number at all.
    const Case cases[] = {
        {"tolerance 0", 0, 1, "Unable to flex vertices, invalid tolerance."},
        {"tolerance -1", -1, 1, "Unable to flex vertices, invalid tolerance."},
        {"tolerance NaN", NAN, 1, "Unable to flex vertices, invalid tolerance."},
        {"tolerance inf", INFINITY, 1, "Unable to flex vertices, invalid tolerance."},
        {"coordinate 1e30", 0.001f, 1e30f,
         "Unable to flex vertices, a coordinate is too large for the tolerance."},
        {"coordinate NaN", 0.001f, NAN,
         "Unable to flex vertices, a coordinate is too large for the tolerance."},
        {"tiny tolerance", 1e-30f, 1,
         "Unable to flex vertices, a coordinate is too large for the tolerance."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both entry points are run on the same input, tying first and spreading second, and must
        // refuse it with the same message.
        for (int spread = 0; spread < 2; ++spread) {
            KtGlobalStatus.clear();
            // An earlier test may have left another value in this global, so it is set here; the
            // check at the end then shows that a refused call leaves it alone.
            KaFlexTolerance = 0.001f;
            KaGraphicModel model;
            model.addRootBody();
            AddBody(model, 1, 0);
            AddBody(model, 2, 0);
            KaPolygon* one = AddPolygon(model, 1, {{0, 0, 0}, {c.x, 0, 0}, {0, 1, 0}});
            KaPolygon* two = AddPolygon(model, 2, {{0, 0, 0}, {5, 0, 0}, {0, 1, 0}});
            // Gives the spreading run a weight to pass on. If the refusal came too late, the two
            // neighbours in the triangle would carry part of it.
            one->vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 2));
            if (spread)
                KaSpreadFlexEffects(model, KtList<int>(), c.tolerance);
            else
                KaFlexCoincidentVertices(model, model.bodies[0], KtList<int>(), c.tolerance);
            EXPECT_EQ(Messages(), Texts{c.message});
            EXPECT_EQ(Effects(one->vertices[0]), "flex2 2 0.5");
            // Vertex 2 lies at (0, 1, 0) in both bodies and would be tied if the work had begun
            // before the bad value was found. The refusal therefore has to come before the first
            // vertex changes.
            EXPECT_EQ(Effects(one->vertices[1]) + Effects(one->vertices[2]), "");
            EXPECT_EQ(Effects(two->vertices[0]), "");
            EXPECT_FLOAT_EQ(KaFlexTolerance, 0.001f);
        }
    }
}

TEST_F(KaVertexFlexingTest, SpreadAveragesOverNeighbourCells) {
    // Body 3 under body 1; its quad's vertex 0 is tied to body 7.
    struct Case {
        const char* name;
        Ka_VertexEffect* first;
        Texts effects;
    };
    // A vertex without a flex takes the mean of its neighbours' weights, those without one
    // counting as 0. Vertices 1 and 3 each neighbour 0 and 2, hence (0.5 + 0) / 2 = 0.25. Vertex 2
    // neighbours only 1 and 3, and weights given in the same spread are not passed on, so it gets
    // none. Id 7 is copied although the model has no such body.
    const Case cases[] = {
        {"flex2", new KaVertexFlex2Effect(0.5f, 7), {"flex2 7 0.5", "flex2 7 0.25", "", "flex2 7 0.25"}},
        {"flex", new KaVertexFlexEffect(0.5f), {"flex 0.5", "flex 0.25", "", "flex 0.25"}},
        {"morph only", new KaVertexMorphL1V2Effect, {"type 0", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel model;
        model.addRootBody();
        AddBody(model, 1, 0);
        AddBody(model, 3, 1);
        KaPolygon* quad = AddPolygon(model, 3, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
        quad->vertices[0].addEffect(c.first);
        KaSpreadFlexEffects(model, KtList<int>(), 0.1f);
        Texts effects;
        for (int i = 0; i < 4; ++i) effects.push_back(Effects(quad->vertices[i]));
        EXPECT_EQ(effects, c.effects);
    }
}

TEST_F(KaVertexFlexingTest, SpreadFollowsStripTrianglesAndSkipsUnlistedBodies) {
    // Strip (0, 1, 2), (2, 1, 3): vertex 3's cell neighbours those of 1 and
    // 2 and itself; vertex 0 is flexed, so only 1 and 2 learn of it.
    for (int listed = 0; listed < 2; ++listed) {
        SCOPED_TRACE(listed ? "body not listed" : "all bodies");
        KaGraphicModel model;
        model.addRootBody();
        AddBody(model, 1, 0);
        KaTriangleMesh* strip = AddMesh(model, 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
        strip->vertices[0].addEffect(new KaVertexFlexEffect(0.6f));
        KtList<int> ids;
        // The list then holds only body 4, so body 1 is left out and its strip keeps just the
        // effect it started with.
        if (listed) ids.append(4);
        KaSpreadFlexEffects(model, ids, 0.1f);
        Texts effects;
        for (int i = 0; i < 4; ++i) effects.push_back(Effects(strip->vertices[i]));
        // Vertices 1 and 2 each have three neighbours in the strip, one of them flexed, so each
        // gets 0.6 / 3 = 0.2. Vertex 3 shares no triangle with vertex 0 and stays empty.
        EXPECT_EQ(effects,
                  listed ? (Texts{"flex 0.6", "", "", ""}) : (Texts{"flex 0.6", "flex 0.2", "flex 0.2", ""}));
    }
}

}  // namespace
