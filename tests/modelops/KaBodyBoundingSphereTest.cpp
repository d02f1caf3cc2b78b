// Bounding spheres, and through them the vertex visitors: which elements a
// body's visit reaches and that a const visit changes nothing. Covers
// modelops/KaBodyBoundingSphere and modelops/KaVertexVisitor.
#include "modelops/KaBodyBoundingSphere.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/KaFlexiblePolygon.h"
#include "model/KaLine.h"
#include "modelops/KaVertexVisitor.h"
#include "tests/modelops/ModelOpsTestSupport.h"
#include "tests/support/StatusTest.h"

using namespace kttest;

namespace {

class KaBodyBoundingSphereTest : public StatusTest {};

TEST_F(KaBodyBoundingSphereTest, CentreOnTheBoxAndRadiusToTheFurthestVertex) {
    struct Case {
        const char* name;
        std::vector<Pt> points;
        Pt centre;
        float radius;
    };
    // The centre is the middle of the bounding box, not the mean of the points: (0, 0, 0) and (2,
    // 4, 6) give (1, 2, 3), and a corner is sqrt(1 + 4 + 9) away. Without vertices the sphere
    // falls back to radius 1 at the origin, while a single vertex gives radius 0.
    const Case cases[] = {
        {"box 2x4x6", {{0, 0, 0}, {2, 4, 6}, {1, 1, 1}}, {1, 2, 3}, std::sqrt(14.0f)},
        {"no vertex", {}, {0, 0, 0}, 1.0f},
        {"one vertex", {{3, -2, 5}}, {3, -2, 5}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel model;
        model.addRootBody();
        KaBody* body = AddBody(model, 1, 0);
        AddBody(model, 2, 0);
        if (!c.points.empty()) AddPolygon(model, 1, c.points);
        // The far points belong to another body and would change both centre and radius if the
        // visit strayed there.
        AddPolygon(model, 2, {{100, 100, 100}, {-100, 0, 0}, {0, 1, 0}});
        // Starting from 9 shows that the outputs are written even when the body has no vertex.
        float centre[3] = {9, 9, 9}, radius = 9;
        KaBodyBoundingSphere(model, *body, centre, radius);
        EXPECT_FLOAT_EQ(centre[0], c.centre.x);
        EXPECT_FLOAT_EQ(centre[1], c.centre.y);
        EXPECT_FLOAT_EQ(centre[2], c.centre.z);
        EXPECT_FLOAT_EQ(radius, c.radius);
    }
}

// Polygons, textured polygons and meshes are visited; flexible polygons
// and lines are not.
TEST_F(KaBodyBoundingSphereTest, VisitsPolygonsAndMeshesOnly) {
    KaGraphicModel model;
    model.addRootBody();
    KaBody* body = AddBody(model, 1, 0);
    AddPolygon(model, 1, {{0, 0, 0}});
    AddTexturedPolygon(model, 1, {{4, 0, 0}});
    AddMesh(model, 1, {{0, 2, 0}});
    KaFlexiblePolygon flexible;
    flexible.bodyId = 1;
    flexible.vertices.setSize(1);
    // The flexible vertex at 50 and the line's at -50 would widen the box plainly if either were
    // visited.
    flexible.vertices[0].x = 50;
    ASSERT_TRUE(model.setBodyFlexiblePolygons(1, {&flexible}));
    KaLine line;
    line.bodyId = 1;
    line.vertices.append(KaVertex(-50, -50, -50));
    line.numVertices = 1;
    ASSERT_TRUE(model.addLine(1, line));
    float centre[3], radius;
    KaBodyBoundingSphere(model, *body, centre, radius);
    // The three visited points span 0 to 4 in x and 0 to 2 in y, so leaving out any one kind of
    // element would change the result. Each is sqrt(4 + 1) from the centre.
    EXPECT_FLOAT_EQ(centre[0], 2);
    EXPECT_FLOAT_EQ(centre[1], 1);
    EXPECT_FLOAT_EQ(centre[2], 0);
    EXPECT_FLOAT_EQ(radius, std::sqrt(5.0f));
}

TEST(KaVertexVisitor, BoundingBoxPassesOverNaN) {
    // The order is lowest and highest x, then y, then z. The NaN leaves the x pair alone, but the
    // vertex is not skipped as a whole: 5 raises the highest y and 0 lowers the lowest z.
    float b[6] = {1, 2, 1, 2, 1, 2};
    BoundingBoxVisitor box(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    box.visit(KaVertex(NAN, 5, 0));
    const float expected[6] = {1, 2, 1, 5, 0, 2};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(b[i], expected[i]) << i;
}

TEST(KaVertexVisitor, ConstVisitKeepsPointsAndEffects) {
    KaGraphicModel model;
    model.addRootBody();
    KaBody* body = AddBody(model, 1, 0);
    KaPolygon* polygon = AddPolygon(model, 1, {{1, 2, 3}, {4, 5, 6}});
    polygon->vertices[1].addEffect(new KaVertexFlex2Effect(0.5f, 0));
    float far = 0;
    FurthestDistanceVisitor furthest(&far, 0, 0, 0);
    KaVisitBodyVertices(model, *body, furthest);
    // The second point decides: 16 + 25 + 36 = 77, against 14 for the first.
    EXPECT_FLOAT_EQ(far, std::sqrt(77.0f));
    EXPECT_FLOAT_EQ(polygon->vertices[0].x, 1);
    EXPECT_EQ(Effects(polygon->vertices[1]), "flex2 0 0.5");
}

}  // namespace
