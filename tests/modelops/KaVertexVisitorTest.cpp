// Which vertices a body's visit reaches and in what order, by a scan of the
// model's lists and through the index of the elements by body id, on a
// model whose lists a wrong index would misread: elements of several bodies
// interleaved, a null entry, a body's own list in another order than the
// model's, an element listed under one body that carries another's id, and
// ids outside the body table. Covers modelops/KaVertexVisitor.
#include "modelops/KaVertexVisitor.h"

#include <gtest/gtest.h>

#include <string>

#include "model/KaBodyObj.h"
#include "model/KaTexturedTriangleMesh.h"
#include "tests/modelops/ModelOpsTestSupport.h"
#include "tests/support/StatusTest.h"

using namespace kttest;

namespace {

// Each vertex's x, written as an integer, joined by blanks.
class RecordX : public KaConstVertexVisitor {
public:
    void visit(const KaVertex& v) override {
        text += (text.empty() ? "" : " ") + std::to_string(static_cast<int>(v.x));
    }
    std::string text;
};

// A polygon the model's list holds but no body lists, of the given id.
void PushLoosePolygon(KaGraphicModel& model, int bodyId, float x) {
    KaPolygon* polygon = new KaPolygon;
    polygon->bodyId = bodyId;
    polygon->setVertices(Vertices({{x, 0, 0}}));
    model.polygons.push_back(polygon);
}

// Root and bodies 1 to 3. Every vertex's x names it: body 1 owns 1, 3, 10,
// 100 and 101, 200; body 2 owns 2 and 20; the polygon 4 is listed under
// body 3 but carries id 1; the loose polygons 7 and -1 carry ids 7 and -1,
// outside the table. Body 1's own polygon list runs 3, 1.
class KaVertexVisitorTest : public StatusTest {
protected:
    void SetUp() override {
        StatusTest::SetUp();
        model.addRootBody();
        AddBody(model, 1, 0);
        AddBody(model, 2, 0);
        AddBody(model, 3, 0);
        KaPolygon* first = AddPolygon(model, 1, {{1, 0, 0}});
        AddPolygon(model, 2, {{2, 0, 0}});
        model.polygons.push_back(nullptr);
        KaPolygon* third = AddPolygon(model, 1, {{3, 0, 0}});
        AddPolygon(model, 3, {{4, 0, 0}})->bodyId = 1;
        PushLoosePolygon(model, 7, 7);
        PushLoosePolygon(model, -1, -1);
        model.bodies[1]->setPolygons({third, first});
        AddTexturedPolygon(model, 2, {{20, 0, 0}});
        AddTexturedPolygon(model, 1, {{10, 0, 0}});
        AddMesh(model, 1, {{100, 0, 0}, {101, 0, 0}});
        KaTexturedTriangleMesh textured;
        textured.bodyId = 1;
        textured.vertices = Vertices({{200, 0, 0}});
        textured.swapFlags.setSize(1, 0);
        ASSERT_TRUE(model.addTexturedTriangleMesh(1, textured));
    }

    KaGraphicModel model;
};

TEST_F(KaVertexVisitorTest, ABodysVerticesInTheModelsListOrder) {
    struct Case {
        const char* name;
        int id;
        const char* visited;
    };
    const Case cases[] = {
        {"polygons, textured polygons, meshes, textured meshes; each list in its order", 1,
         "1 3 4 10 100 101 200"},
        {"a body between the other's elements", 2, "2 20"},
        {"an element listed under the body but carrying another id", 3, ""},
        {"the root, without elements", 0, ""},
        {"an id beyond the table", 7, "7"},
        {"a negative id", -1, "-1"},
        {"an id no element carries", 5, ""},
    };
    const KaBodyElementIndex index(model);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaBodyObj body;
        body.setId(c.id);
        RecordX scanned, indexed;
        KaVisitBodyVertices(model, body, scanned);
        index.visit(model, body, indexed);
        EXPECT_EQ(scanned.text, c.visited);
        EXPECT_EQ(indexed.text, c.visited);
    }
}

// The index visits the elements themselves: what a visitor writes stays in
// the model.
TEST_F(KaVertexVisitorTest, TheIndexedVisitWritesTheVertices) {
    const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1};
    LocalizeVisitor localize(shift);
    KaBodyElementIndex(model).visit(model, *model.bodies[2], localize);
    EXPECT_FLOAT_EQ(model.polygons[1]->vertices[0].y, 5);
    EXPECT_FLOAT_EQ(model.texturedPolygons[0]->vertices[0].y, 5);
    EXPECT_FLOAT_EQ(model.polygons[0]->vertices[0].y, 0);
}

}  // namespace
