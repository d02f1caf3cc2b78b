// Editing a graphic model's bodies: the per-kind take, remove, add and set,
// single polygon removal with element indexers, clearing, removing and
// renumbering bodies, triangulation and meshes from geometry objects. Every
// operation that keeps the model's ties is followed by the invariant check.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/KaBone.h"
#include "model/KaElementIndexer.h"
#include "model/KaFlexiblePolygon.h"
#include "model/KaGraphicModel.h"
#include "model/KaLine.h"
#include "model/KaMuscle.h"
#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "model/KaVertex.h"
#include "model/KaVertexEffect.h"
#include "tests/model/GraphicModelTestSupport.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/geometry/KtGeoObj.h"

namespace {

using kttest::BodyChildren;
using kttest::BodyTable;
using kttest::Bone;
using kttest::DanglingBodyReferences;
using kttest::InvariantFaults;
using kttest::Messages;
using kttest::Show;
using kttest::VertexOf;
using Texts = std::vector<std::string>;

// The tests' matrices keep the translation in elements 12 to 14, so the zeros there mean no shift.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class KaGraphicModelEditingTest : public kttest::StatusTest {};

// The root, 1 "torso" below it, 2 "arm" and 3 "leg" below torso.
void AddBodies(KaGraphicModel& m) {
    // Parents are added before their children. A body whose parent id has no body is still
    // accepted but stays without a parent, as the body "lost" in a later test shows. A failed
    // ASSERT in this helper leaves the helper alone; the calling test goes on.
    ASSERT_TRUE(m.addRootBody());
    ASSERT_TRUE(m.addNewBody(1, 0, "torso", kIdentity));
    ASSERT_TRUE(m.addNewBody(2, 1, "arm", kIdentity));
    ASSERT_TRUE(m.addNewBody(3, 1, "leg", kIdentity));
}

// A vertex labelled by a flex effect whose weight is the label, so that
// triangles show which corners they took.
template <class V = KaVertex>
V Labelled(float x, float y, float z, int label) {
    V v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.addEffect(new KaVertexFlexEffect(static_cast<float>(label)));
    return v;
}

// The body of the vertex's first flex2 effect, -1 without one.
int Flex2Body(const KaVertex& v) {
    // The search stops at the first flex2 effect, so a test that puts two on one vertex would see
    // just one of them. After an operation that deletes effects, -1 is the sign that the effect is
    // gone.
    for (int i = 0; i < v.effects.count(); ++i) {
        if (v.effects[i]->type == Ka_VertexEffect::kFlex2)
            return static_cast<const KaVertexFlex2Effect*>(v.effects[i])->bodyId;
    }
    return -1;
}

// Reads back the label that Labelled stored as a weight. Labels are small whole numbers, which a
// float holds exactly, so the cast gives the same number; -1 means the vertex has no flex effect.
int Label(const KaVertex& v) {
    for (int i = 0; i < v.effects.count(); ++i) {
        if (v.effects[i]->type == Ka_VertexEffect::kFlex)
            return static_cast<int>(static_cast<const KaVertexFlexEffect*>(v.effects[i])->weight);
    }
    return -1;
}

// The vertices lie on the x axis at 0, 1, 2 and carry those numbers as labels. They enclose no
// area, which does not matter for moving and removing elements; the triangulation tests build
// theirs with Shape from chosen corners.
template <class T>
T Element(int bodyId, int materialId, int numVertices = 3) {
    T e;
    e.bodyId = bodyId;
    e.materialId = materialId;
    for (int i = 0; i < numVertices; ++i)
        e.vertices.append(Labelled<VertexOf<T>>(static_cast<float>(i), 0, 0, i));
    return e;
}

// A polygon stores its vertex count apart from the vertex array, and the two have to agree, so the
// count is set after the vertices are appended.
KaPolygon Polygon(int bodyId, int materialId) {
    KaPolygon p = Element<KaPolygon>(bodyId, materialId);
    p.numVertices = p.vertices.count();
    return p;
}

// The material ids of a list, in order: the tests give each element its own.
template <class T>
std::string Ids(const std::vector<T*>& list) {
    std::string text;
    for (const T* e : list) text += (text.empty() ? "" : " ") + std::to_string(e->materialId);
    return text;
}

// The same text for a body's own list, so that the model's list and a body's list can be compared
// in one notation.
template <class T>
std::string Ids(const KaBodyElementList<T>& list) {
    std::string text;
    for (int i = 0; i < list.count(); ++i)
        text += (text.empty() ? "" : " ") + std::to_string(list[i]->materialId);
    return text;
}

// ---------------------------------------------------------------------------
// Per-kind take, remove, add and set

// Polygons of bodies 1, 2, 1, 3, 1 with materials 10 .. 14.
void AddPolygons(KaGraphicModel& m) {
    // Body 1 gets 10, 12 and 14, body 2 gets 11 and body 3 gets 13. Body 1's polygons are spread
    // through the model's list, first, middle and last, and the expected strings of many tests
    // below depend on this layout.
    const int owners[] = {1, 2, 1, 3, 1};
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(m.addPolygon(owners[i], Polygon(owners[i], 10 + i)));
}

TEST_F(KaGraphicModelEditingTest, TakeMovesTheBodysElementsInOrderAndLeavesTheBodyList) {
    KaGraphicModel m;
    AddBodies(m);
    AddPolygons(m);
    // The material id is worked out from the list size before the bone is added, which numbers the
    // bones 20, 21 and 22; 20 and 22 belong to body 1.
    for (int i : {1, 2, 1}) m.addBone(Bone(i, 20 + static_cast<int>(m.bones.size())));

    std::vector<KaPolygon*> out;
    // An entry already in the output vector shows that taken elements are appended and nothing is
    // cleared. It is a polygon of another body and lives on the stack.
    KaPolygon before(Polygon(3, 99));
    out.push_back(&before);
    m.takeBodyPolygons(out, 1);
    // The model's list closes up around 11 and 13 in their old order, while body 1 still lists its
    // three. Until the body's list is cleared, the two lists disagree and the invariants do not
    // hold.
    EXPECT_EQ(Ids(out), "99 10 12 14");
    EXPECT_EQ(Ids(m.polygons), "11 13");
    EXPECT_EQ(Ids(m.bodies[1]->polygons()), "10 12 14");

    std::vector<KaBone*> bones;
    m.takeBodyBones(bones, 1);
    EXPECT_EQ(Ids(bones), "20 22");
    EXPECT_EQ(Ids(m.bones), "21");

    // The taken elements are the caller's now; the body still points at
    // them, so it lets go of them before they are deleted.
    m.bodies[1]->clearPolygons();
    m.bodies[1]->clearBones();
    // Starts at 1 because out[0] points to the local polygon, which must not be deleted.
    for (size_t i = 1; i < out.size(); ++i) delete out[i];
    for (KaBone* b : bones) delete b;
    EXPECT_EQ(InvariantFaults(m), "");
}

TEST_F(KaGraphicModelEditingTest, RemoveDeletesTheBodysElementsOfOneKind) {
    KaGraphicModel m;
    AddBodies(m);
    AddPolygons(m);
    for (int i : {1, 2, 1}) m.addBone(Bone(i, 20 + static_cast<int>(m.bones.size())));
    ASSERT_TRUE(m.addTriangleMesh(1, Element<KaTriangleMesh>(1, 30)));
    ASSERT_TRUE(m.addTexturedTriangleMesh(1, Element<KaTexturedTriangleMesh>(1, 31)));
    ASSERT_TRUE(m.addTexturedPolygon(1, Element<KaTexturedPolygon>(1, 32)));
    KaFlexiblePolygon flexible = Element<KaFlexiblePolygon>(1, 33);
    // Set serves to give the body its first flexible polygon here; there was no earlier one to
    // remove.
    ASSERT_TRUE(m.setBodyFlexiblePolygons(1, {&flexible}));

    m.removeBodyPolygons(1);
    EXPECT_EQ(Ids(m.polygons), "11 13");
    EXPECT_EQ(m.bodies[1]->polygons().count(), 0);
    m.removeBodyBones(1);
    // Bone 21 of body 2 stays: the removal picks elements by their body and does not empty the
    // whole list.
    EXPECT_EQ(Ids(m.bones), "21");
    m.removeBodyTriangleMeshes(1);
    m.removeBodyTexturedTriangleMeshes(1);
    m.removeBodyTexturedPolygons(1);
    m.removeBodyFlexiblePolygons(1);
    EXPECT_TRUE(m.triangleMeshes.empty());
    EXPECT_TRUE(m.texturedTriangleMeshes.empty());
    EXPECT_TRUE(m.texturedPolygons.empty());
    EXPECT_TRUE(m.flexiblePolygons.empty());
    // The body's own lists must be emptied along with the model's, or the body would still report
    // geometry through pointers to deleted elements.
    EXPECT_FALSE(m.bodies[1]->hasGeometry());
    EXPECT_EQ(InvariantFaults(m), "");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KaGraphicModelEditingTest, RemoveForAnIdWithoutABodyChangesNothingSilently) {
    KaGraphicModel m;
    AddBodies(m);
    AddPolygons(m);
    // Elements of id 7, which has no body, listed model-wide only.
    m.polygons.push_back(new KaPolygon(Polygon(7, 15)));
    // The table ends at 3, so these ids lie beyond it, just past its end, below it and far above
    // it. Polygon 15 carries body id 7 and still stays for id 7: without a body in the table
    // nothing is removed, even where an element names that id.
    for (int id : {7, 4, -1, 1000}) {
        SCOPED_TRACE(id);
        m.removeBodyPolygons(id);
        m.removeBodyBones(id);
        EXPECT_EQ(Ids(m.polygons), "10 11 12 13 14 15");
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KaGraphicModelEditingTest, AddCopiesWithTheBodyIdAndMovesMeshEffectsAlong) {
    KaGraphicModel m;
    AddBodies(m);
    AddPolygons(m);

    KaPolygon p = Polygon(3, 40);
    // All the elements start on body 3 and flex toward it, so that the add to body 2 shows which
    // kinds carry such effects to the new body.
    p.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 3));
    KaTriangleMesh mesh = Element<KaTriangleMesh>(3, 41);
    mesh.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 3));
    // This effect names body 1, not the mesh's old body, and must come through the move unchanged.
    mesh.vertices[1].addEffect(new KaVertexFlex2Effect(0.5f, 1));
    KaTexturedTriangleMesh textured = Element<KaTexturedTriangleMesh>(3, 42);
    textured.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 3));

    // A null entry is skipped, and the same pointer given twice yields two separate copies, hence
    // 40 40 at the end of both lists.
    ASSERT_TRUE(m.addBodyPolygons(2, {&p, nullptr, &p}));
    ASSERT_TRUE(m.addBodyTriangleMeshes(2, {&mesh}));
    ASSERT_TRUE(m.addBodyTexturedTriangleMeshes(2, {&textured}));
    KaTexturedPolygon texturedPolygon = Element<KaTexturedPolygon>(3, 43);
    ASSERT_TRUE(m.addBodyTexturedPolygons(2, {&texturedPolygon}));
    ASSERT_EQ(m.texturedPolygons.size(), 1u);
    EXPECT_EQ(m.texturedPolygons[0]->bodyId, 2);

    EXPECT_EQ(Ids(m.polygons), "10 11 12 13 14 40 40");
    EXPECT_EQ(Ids(m.bodies[2]->polygons()), "11 40 40");
    EXPECT_EQ(m.bodies[2]->polygons().length(), 3);  // trimmed after the bulk append
    // The model held five polygons before, so index 5 is the first of the two copies.
    const KaPolygon* copy = m.polygons[5];
    EXPECT_NE(copy, &p);
    EXPECT_EQ(copy->bodyId, 2);
    // A polygon keeps its flex2 effects where they were; a mesh moves the
    // ones on its old body along.
    EXPECT_EQ(Flex2Body(copy->vertices[0]), 3);
    const KaTriangleMesh* meshCopy = m.triangleMeshes[0];
    EXPECT_EQ(meshCopy->bodyId, 2);
    EXPECT_EQ(Flex2Body(meshCopy->vertices[0]), 2);
    EXPECT_EQ(Flex2Body(meshCopy->vertices[1]), 1);
    EXPECT_EQ(Flex2Body(m.texturedTriangleMeshes[0]->vertices[0]), 2);
    // The caller's elements are as they were.
    EXPECT_EQ(p.bodyId, 3);
    EXPECT_EQ(mesh.bodyId, 3);
    EXPECT_EQ(Flex2Body(mesh.vertices[0]), 3);
    EXPECT_EQ(InvariantFaults(m), "");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KaGraphicModelEditingTest, AddAndSetRefuseABodyIdWithoutABody) {
    KaGraphicModel m;
    AddBodies(m);
    AddPolygons(m);
    KaPolygon p = Polygon(5, 40);
    KaTexturedPolygon t = Element<KaTexturedPolygon>(5, 41);
    KaTriangleMesh mesh = Element<KaTriangleMesh>(5, 42);
    KaTexturedTriangleMesh tmesh = Element<KaTexturedTriangleMesh>(5, 43);
    KaFlexiblePolygon f = Element<KaFlexiblePolygon>(5, 44);
    struct Case {
        const char* name;
        std::function<bool()> call;
    };
    // The lambdas refer to the locals above and run in the loop, after the status has been
    // cleared. Each element carries body id 5 too, so the refusal is seen with element and
    // argument in agreement.
    const Case cases[] = {
        {"addBodyPolygons", [&] { return m.addBodyPolygons(5, {&p}); }},
        {"addBodyTexturedPolygons", [&] { return m.addBodyTexturedPolygons(5, {&t}); }},
        {"addBodyTriangleMeshes", [&] { return m.addBodyTriangleMeshes(5, {&mesh}); }},
        {"addBodyTexturedTriangleMeshes", [&] { return m.addBodyTexturedTriangleMeshes(5, {&tmesh}); }},
        {"setBodyPolygons", [&] { return m.setBodyPolygons(5, {&p}); }},
        {"setBodyTexturedPolygons", [&] { return m.setBodyTexturedPolygons(5, {&t}); }},
        {"setBodyFlexiblePolygons", [&] { return m.setBodyFlexiblePolygons(5, {&f}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        EXPECT_FALSE(c.call());
        EXPECT_EQ(Messages(), Texts{"No body with id 5."});
        // The id is checked before anything is copied or listed, so a refused call leaves every
        // list of the model as it was.
        EXPECT_EQ(Ids(m.polygons), "10 11 12 13 14");
        EXPECT_TRUE(m.texturedPolygons.empty() && m.triangleMeshes.empty() &&
                    m.texturedTriangleMeshes.empty() && m.flexiblePolygons.empty());
    }
    // A status of the caller's own takes the message instead.
    KtGlobalStatus.clear();
    KtStatus own;
    EXPECT_FALSE(m.addBodyPolygons(-2, {&p}, &own));
    EXPECT_EQ(Messages(own), Texts{"No body with id -2."});
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KaGraphicModelEditingTest, SetReplacesTheBodyListAfterTheCallerRemovedTheOldOnes) {
    KaGraphicModel m;
    AddBodies(m);
    AddPolygons(m);
    KaPolygon a = Polygon(1, 50);
    KaPolygon b = Polygon(1, 51);

    // The removal has to come first: set replaces the body's list but does not take the former
    // elements out of the model's list.
    m.removeBodyPolygons(1);
    ASSERT_TRUE(m.setBodyPolygons(1, {&a, &b}));
    EXPECT_EQ(Ids(m.polygons), "11 13 50 51");
    EXPECT_EQ(Ids(m.bodies[1]->polygons()), "50 51");
    EXPECT_NE(m.polygons[2], &a);
    EXPECT_EQ(InvariantFaults(m), "");

    // Without the removal the former elements stay listed model-wide, as
    // the operation leaves that to its caller.
    ASSERT_TRUE(m.setBodyPolygons(1, {&a}));
    // The last 50 is a fresh copy and the one polygon that body 1 lists. The earlier 50 and 51
    // still name body 1 but are missing from its list, which is the disagreement the invariant
    // check is expected to report below.
    EXPECT_EQ(Ids(m.polygons), "11 13 50 51 50");
    EXPECT_EQ(Ids(m.bodies[1]->polygons()), "50");
    EXPECT_NE(InvariantFaults(m), "");
}

// ---------------------------------------------------------------------------
// Removing single polygons

// A map indexer that records what it is told, by material id.
template <class T>
class RecordingIndexer : public KaElementMapIndexer<T> {
public:
    explicit RecordingIndexer(const std::vector<T*>& list) : KaElementMapIndexer<T>(list) {}
    void remove(const T* element) override {
        // The material id is read from the element itself, so removePolygon has to tell the
        // indexer before it deletes the polygon; the other way round this line would read freed
        // memory.
        calls.push_back("remove " + std::to_string(element->materialId));
        KaElementMapIndexer<T>::remove(element);
    }
    void setIndex(const T* element, int position) override {
        calls.push_back("setIndex " + std::to_string(element->materialId) + " " + std::to_string(position));
        // Passing the call on keeps the map's positions right, so the recording does not alter
        // what removePolygon finds.
        KaElementMapIndexer<T>::setIndex(element, position);
    }
    Texts calls;
};

TEST_F(KaGraphicModelEditingTest, RemovePolygonClosesTheGapsAndTellsTheIndexer) {
    // A removed polygon's place is filled by the last one of the same list, in the model's list
    // and in the body's. Removing 10 from 10 11 12 13 14 moves 14 to the front, giving 14 11 12
    // 13, and body 1's 10 12 14 becomes 14 12. The indexer hears of the removal and then of the
    // new place of 14. When the last polygon itself goes, nothing moves and no setIndex follows.
    struct Case {
        const char* name;
        int body;
        // A position in the body's list, not the model's: index 1 of body 1 is polygon 12, which
        // stands at 2 in the model.
        int index;
        bool forget;  // the indexer does not know the polygon
        const char* modelList;
        const char* bodyList;
        Texts calls;
    };
    // Model list 10(1) 11(2) 12(1) 13(3) 14(1); body 1 lists 10 12 14.
    const Case cases[] = {
        {"the model's last polygon", 1, 2, false, "10 11 12 13", "10 12", {"remove 14"}},
        {"an earlier one", 1, 0, false, "14 11 12 13", "14 12", {"remove 10", "setIndex 14 0"}},
        {"the middle one", 1, 1, false, "10 11 14 13", "10 14", {"remove 12", "setIndex 14 2"}},
        {"one the indexer misses",
         1,
         0,
         true,
         "14 11 12 13",
         "14 12",
         {"remove 10", "remove 10", "setIndex 14 0"}},
        {"the last, missed", 1, 2, true, "10 11 12 13", "10 12", {"remove 14", "remove 14"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel m;
        AddBodies(m);
        AddPolygons(m);
        RecordingIndexer<KaPolygon> indexer(m.polygons);
        // This call is recorded as well, which is why the expected calls of those rows begin with
        // the same removal twice. The indexer then answers -1 and the polygon has to be found by
        // other means.
        if (c.forget) indexer.remove(m.bodies[c.body]->polygons()[c.index]);
        ASSERT_TRUE(m.removePolygon(c.body, c.index, &indexer));
        EXPECT_EQ(Ids(m.polygons), c.modelList);
        EXPECT_EQ(Ids(m.bodies[c.body]->polygons()), c.bodyList);
        EXPECT_EQ(indexer.calls, c.calls);
        // The indexer still places every polygon that is left.
        for (size_t i = 0; i < m.polygons.size(); ++i) EXPECT_EQ(indexer.indexOf(m.polygons[i]), int(i)) << i;
        EXPECT_EQ(InvariantFaults(m), "");
        // Clearing frees each polygon once; the sanitizer build sees any
        // that was deleted already.
        m.clear();
    }
}

TEST_F(KaGraphicModelEditingTest, RemovePolygonFindsAPolygonTheIndexerPlacesWrongly) {
    KaGraphicModel m;
    AddBodies(m);
    AddPolygons(m);
    KaElementMapIndexer<KaPolygon> indexer(m.polygons);
    // The indexer claims polygon 12 stands where polygon 11 does.
    indexer.setIndex(m.polygons[2], 1);
    // Index 1 of body 1 is polygon 12, truly at 2. The position from the indexer has to be
    // compared with the polygon that stands there; taking it on faith would drop 11 from the list
    // and leave the deleted 12 in it.
    ASSERT_TRUE(m.removePolygon(1, 1, &indexer));
    EXPECT_EQ(Ids(m.polygons), "10 11 14 13");
    EXPECT_EQ(InvariantFaults(m), "");
}

TEST_F(KaGraphicModelEditingTest, RemovePolygonWithoutIndexerSearchesTheList) {
    KaGraphicModel m;
    AddBodies(m);
    AddPolygons(m);
    ASSERT_TRUE(m.removePolygon(1, 0));
    EXPECT_EQ(Ids(m.polygons), "14 11 12 13");
    ASSERT_TRUE(m.removePolygon(2, 0, nullptr));
    // Polygon 11 was at 1, and the last one, 13, takes its place: 14 11 12 13 becomes 14 13 12. A
    // null indexer behaves like leaving the argument out.
    EXPECT_EQ(Ids(m.polygons), "14 13 12");
    EXPECT_EQ(InvariantFaults(m), "");
}

TEST_F(KaGraphicModelEditingTest, RemoveTexturedPolygonIsTheSameForTexturedPolygons) {
    KaGraphicModel m;
    AddBodies(m);
    const int owners[] = {1, 2, 1};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(m.addTexturedPolygon(owners[i], Element<KaTexturedPolygon>(owners[i], 10 + i)));
    // The list is 10 11 12, with 10 and 12 on body 1. Removing 10 moves 12 to the front; 11 is
    // then the last entry, so its removal moves nothing.
    RecordingIndexer<KaTexturedPolygon> indexer(m.texturedPolygons);
    ASSERT_TRUE(m.removeTexturedPolygon(1, 0, &indexer));
    EXPECT_EQ(Ids(m.texturedPolygons), "12 11");
    EXPECT_EQ(indexer.calls, (Texts{"remove 10", "setIndex 12 0"}));
    ASSERT_TRUE(m.removeTexturedPolygon(2, 0));
    EXPECT_EQ(Ids(m.texturedPolygons), "12");
    EXPECT_EQ(InvariantFaults(m), "");
}

TEST_F(KaGraphicModelEditingTest, RemovePolygonRefusesWhatNamesNothing) {
    struct Case {
        const char* name;
        bool textured;
        int body;
        int index;
        const char* message;
    };
    // Body 1 has three polygons, so 3 is the first index past its list. It has no textured
    // polygons, which makes even index 0 invalid there. A missing body and a bad index are told
    // apart by their messages.
    const Case cases[] = {
        {"no body", false, 4, 0, "No body with id 4."},
        {"negative body id", false, -1, 0, "No body with id -1."},
        {"index past the list", false, 1, 3, "Body 1 has no polygon 3."},
        {"negative index", false, 1, -1, "Body 1 has no polygon -1."},
        {"textured: no body", true, 9, 0, "No body with id 9."},
        {"textured: empty list", true, 1, 0, "Body 1 has no textured polygon 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaGraphicModel m;
        AddBodies(m);
        AddPolygons(m);
        EXPECT_FALSE(c.textured ? m.removeTexturedPolygon(c.body, c.index)
                                : m.removePolygon(c.body, c.index));
        EXPECT_EQ(Messages(), Texts{c.message});
        EXPECT_EQ(Ids(m.polygons), "10 11 12 13 14");
        EXPECT_EQ(Ids(m.bodies[1]->polygons()), "10 12 14");
    }
}

// ---------------------------------------------------------------------------
// Clearing

TEST_F(KaGraphicModelEditingTest, ClearGeometryKeepsLinesBonesAndMuscles) {
    KaGraphicModel m;
    AddBodies(m);
    AddPolygons(m);
    ASSERT_TRUE(m.addTexturedPolygon(2, Element<KaTexturedPolygon>(2, 20)));
    ASSERT_TRUE(m.addTriangleMesh(2, Element<KaTriangleMesh>(2, 21)));
    ASSERT_TRUE(m.addTexturedTriangleMesh(3, Element<KaTexturedTriangleMesh>(3, 22)));
    KaFlexiblePolygon f = Element<KaFlexiblePolygon>(3, 23);
    ASSERT_TRUE(m.setBodyFlexiblePolygons(3, {&f}));
    ASSERT_TRUE(m.addLine(2, Element<KaLine>(2, 24)));
    m.addBone(Bone(3, 25));
    // The muscle is put straight into the model's list, and the test does not delete it.
    m.muscles.push_back(new KaMuscle);

    m.clearGeometry();
    EXPECT_TRUE(m.polygons.empty() && m.texturedPolygons.empty() && m.triangleMeshes.empty() &&
                m.texturedTriangleMeshes.empty() && m.flexiblePolygons.empty());
    EXPECT_EQ(Ids(m.lines), "24");
    EXPECT_EQ(Ids(m.bones), "25");
    EXPECT_EQ(m.muscles.size(), 1u);
    // Had the bodies kept pointers to the cleared geometry, this check would see the lists
    // disagree.
    EXPECT_EQ(InvariantFaults(m), "");

    m.clearBones();
    EXPECT_TRUE(m.bones.empty());
    // Clearing bones has to empty each body's bone list along with the model's, as clearing
    // geometry does for its kinds.
    EXPECT_EQ(m.bodies[3]->bones().count(), 0);
    EXPECT_EQ(Ids(m.lines), "24");
    EXPECT_EQ(InvariantFaults(m), "");
}

// ---------------------------------------------------------------------------
// Removing and renumbering bodies

TEST_F(KaGraphicModelEditingTest, RemoveBodyHandsItsChildrenToItsParent) {
    KaGraphicModel m;
    AddBodies(m);
    // Id 6 leaves 4 and 5 without bodies, so the table has empty slots, shown as a dash.
    ASSERT_TRUE(m.addNewBody(6, 0, "hat", kIdentity));
    m.addBone(Bone(1, 30));
    m.addBone(Bone(2, 31));
    m.addBone(Bone(1, 32));
    ASSERT_TRUE(m.addPolygon(1, Polygon(1, 33)));

    // The caller removes the polygons beforehand, because removeBody leaves a body's geometry in
    // the model. The bones it takes away itself: 30 and 32 go below and 31 of body 2 stays.
    m.removeBodyPolygons(1);
    ASSERT_TRUE(m.removeBody(m.bodies[1]));
    // Each entry reads id, name and parent id, with -1 for the root's parent. Slot 1 stays as a
    // gap; the other bodies keep their ids, since elements refer to them by number.
    EXPECT_EQ(BodyTable(m), "0:ReferenceSystemZero<-1 - 2:arm<0 3:leg<0 - - 6:hat<0");
    // The children that move up are appended behind those the parent already had, in their own
    // order.
    EXPECT_EQ(BodyChildren(m.bodies[0]), "ReferenceSystemZero(hat arm leg)");
    EXPECT_EQ(m.bodies[2]->parent(), m.bodies[0]);
    EXPECT_EQ(m.bodies[3]->parent(), m.bodies[0]);
    EXPECT_EQ(Ids(m.bones), "31");
    EXPECT_EQ(InvariantFaults(m), "");

    // Removing the body of the highest id shortens the table to its last
    // body.
    ASSERT_TRUE(m.removeBody(m.bodies[6]));
    EXPECT_EQ(BodyTable(m), "0:ReferenceSystemZero<-1 - 2:arm<0 3:leg<0");
    EXPECT_EQ(InvariantFaults(m), "");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KaGraphicModelEditingTest, RemoveBodyUnderANonRootParentGivesItsParentId) {
    KaGraphicModel m;
    AddBodies(m);
    ASSERT_TRUE(m.addNewBody(4, 2, "hand", kIdentity));
    ASSERT_TRUE(m.addNewBody(5, 2, "glove", kIdentity));
    ASSERT_TRUE(m.removeBody(m.bodies[2]));
    // Hand and glove must get the new parent's id, 1, as well as the new link; a stored 2 would
    // name an empty slot.
    EXPECT_EQ(BodyTable(m), "0:ReferenceSystemZero<-1 1:torso<0 - 3:leg<1 4:hand<1 5:glove<1");
    EXPECT_EQ(BodyChildren(m.bodies[1]), "torso(leg hand glove)");
    EXPECT_EQ(InvariantFaults(m), "");
}

TEST_F(KaGraphicModelEditingTest, RemoveBodyRefusesTheRootAndBodiesOutsideTheModel) {
    KaGraphicModel other;
    AddBodies(other);
    struct Case {
        const char* name;
        // A function instead of a pointer, because every row builds its own model and the body can
        // be looked up just after that.
        std::function<KaBody*(KaGraphicModel&)> body;
        const char* message;
    };
    // The other model's body has id 2, an id that is also in use in the model under test, so
    // membership has to be decided by the pointer and not by the id.
    const Case cases[] = {
        {"null", [](KaGraphicModel&) { return nullptr; }, "Unable to remove body: it is not in the model."},
        {"another model's", [&](KaGraphicModel&) { return other.bodies[2]; },
         "Unable to remove body: it is not in the model."},
        {"the root", [](KaGraphicModel& m) { return m.bodies[0]; },
         "Unable to remove body 0: it has no parent."},
        {"unlinked", [](KaGraphicModel& m) { return m.bodies[7]; },
         "Unable to remove body 7: it has no parent."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaGraphicModel m;
        AddBodies(m);
        ASSERT_TRUE(m.addNewBody(7, 9, "lost", kIdentity));  // parent 9 is not there
        const std::string before = BodyTable(m);
        EXPECT_FALSE(m.removeBody(c.body(m)));
        EXPECT_EQ(Messages(), Texts{c.message});
        EXPECT_EQ(BodyTable(m), before);
    }
    // The refused call must not have touched the model that the foreign body belongs to.
    EXPECT_EQ(BodyTable(other), "0:ReferenceSystemZero<-1 1:torso<0 2:arm<1 3:leg<1");
}

// Body 6 "hand" below arm and 5 "finger" below it; the hand has an element
// of every kind, and elements of other bodies name it.
void AddHand(KaGraphicModel& m) {
    ASSERT_TRUE(m.addNewBody(6, 2, "hand", kIdentity));
    ASSERT_TRUE(m.addNewBody(5, 6, "finger", kIdentity));
    ASSERT_TRUE(m.addPolygon(6, Polygon(6, 1)));
    KaPolygon armPolygon = Polygon(2, 2);
    armPolygon.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 6));
    ASSERT_TRUE(m.addPolygon(2, armPolygon));
    KaTriangleMesh mesh = Element<KaTriangleMesh>(2, 3);
    mesh.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 6));
    ASSERT_TRUE(m.addTriangleMesh(2, mesh));
    ASSERT_TRUE(m.addTexturedPolygon(6, Element<KaTexturedPolygon>(6, 4)));
    m.addBone(Bone(6, 5));
    KaFlexiblePolygon f = Element<KaFlexiblePolygon>(6, 6);
    ASSERT_TRUE(m.setBodyFlexiblePolygons(6, {&f}));
    ASSERT_TRUE(m.addLine(6, Element<KaLine>(6, 7)));
    KaLine armLine = Element<KaLine>(2, 8);
    armLine.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 6));
    ASSERT_TRUE(m.addLine(2, armLine));
    KaMuscle* muscle = new KaMuscle;
    // The hand is named twice, so an operation that updated just the first match would show up.
    for (int id : {2, 6, 1, 6}) muscle->bodyIds.append(id);
    m.muscles.push_back(muscle);
}

std::string MuscleBodies(const KaMuscle& muscle) {
    std::string text;
    for (KtListIterator<int> it(muscle.bodyIds); !it.atEnd(); it.next())
        text += (text.empty() ? "" : " ") + std::to_string(*it.data());
    return text;
}

TEST_F(KaGraphicModelEditingTest, ChangeBodyIdOfTheHighestToALowerFreeIdShortensTheTable) {
    KaGraphicModel m;
    AddBodies(m);
    AddHand(m);
    // The pointer is kept because the body object stays the same and merely changes its slot.
    KaBody* hand = m.bodies[6];

    ASSERT_TRUE(m.changeBodyId(hand, 4));
    // The table ended at 6; with the hand moved to 4 the last body is 5, so the table now ends
    // there. The finger keeps its own id, but its parent id follows the hand from 6 to 4.
    EXPECT_EQ(BodyTable(m), "0:ReferenceSystemZero<-1 1:torso<0 2:arm<1 3:leg<1 4:hand<2 5:finger<4");
    EXPECT_EQ(m.bodies[4], hand);
    EXPECT_EQ(m.bodies[5]->parent(), hand);
    EXPECT_EQ(hand->parent(), m.bodies[2]);
    // Everything that named 6 names 4 now, the arm's line too.
    EXPECT_EQ(m.polygons[0]->bodyId, 4);
    EXPECT_EQ(Flex2Body(m.polygons[1]->vertices[0]), 4);
    EXPECT_EQ(Flex2Body(m.triangleMeshes[0]->vertices[0]), 4);
    EXPECT_EQ(m.texturedPolygons[0]->bodyId, 4);
    EXPECT_EQ(m.bones[0]->bodyId, 4);
    EXPECT_EQ(m.flexiblePolygons[0]->bodyId, 4);
    EXPECT_EQ(m.lines[0]->bodyId, 4);
    EXPECT_EQ(Flex2Body(m.lines[1]->vertices[0]), 4);
    EXPECT_EQ(MuscleBodies(*m.muscles[0]), "2 4 1 4");
    EXPECT_EQ(InvariantFaults(m), "");
    EXPECT_EQ(DanglingBodyReferences(m), "");

    // By id, and upwards: the table grows to the new id.
    ASSERT_TRUE(m.changeBodyId(5, 9));
    // Moving 5 to 9 leaves the slots 5 to 8 empty, hence the four dashes.
    EXPECT_EQ(BodyTable(m), "0:ReferenceSystemZero<-1 1:torso<0 2:arm<1 3:leg<1 4:hand<2 - - - - 9:finger<4");
    EXPECT_EQ(InvariantFaults(m), "");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KaGraphicModelEditingTest, ChangeBodyIdRefusesTakenInvalidAndMissingIds) {
    struct Case {
        const char* name;
        int from;
        int to;
        const char* message;
    };
    // The root's id 0 counts as taken like any other, and a target outside the permitted range is
    // refused as invalid. In the last row the target is free, and it is the source that is
    // missing.
    const Case cases[] = {
        {"taken", 6, 2, "Unable to change body id 6 to 2: the id is taken."},
        {"taken by the root", 1, 0, "Unable to change body id 1 to 0: the id is taken."},
        {"negative", 6, -1, "Invalid body id -1."},
        {"too large", 6, 1000001, "Invalid body id 1000001."},
        {"no body", 4, 8, "No body with id 4."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaGraphicModel m;
        AddBodies(m);
        AddHand(m);
        const std::string before = BodyTable(m);
        EXPECT_FALSE(m.changeBodyId(c.from, c.to));
        EXPECT_EQ(Messages(), Texts{c.message});
        // A refusal must come before the first change: no body has moved, and no element or muscle
        // has been renumbered.
        EXPECT_EQ(BodyTable(m), before);
        EXPECT_EQ(m.polygons[0]->bodyId, 6);
        EXPECT_EQ(MuscleBodies(*m.muscles[0]), "2 6 1 6");
        EXPECT_EQ(InvariantFaults(m), "");
    }
    KtGlobalStatus.clear();
    KaGraphicModel m;
    AddBodies(m);
    // A null pointer selects the overload that takes a body, which answers with a message of its
    // own, as there is no id to name.
    EXPECT_FALSE(m.changeBodyId(nullptr, 3));
    EXPECT_EQ(Messages(), Texts{"Unable to change body id: the body is not in the model."});
    KtGlobalStatus.clear();
    // A body's own id is occupied by the body itself, yet asking for it is a success that changes
    // nothing, not a clash.
    EXPECT_TRUE(m.changeBodyId(2, 2));
    EXPECT_EQ(BodyTable(m), "0:ReferenceSystemZero<-1 1:torso<0 2:arm<1 3:leg<1");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KaGraphicModelEditingTest, SwapBodyIdsExchangesSlotsAndKeepsTheTree) {
    KaGraphicModel m;
    AddBodies(m);
    AddHand(m);
    KaBody* arm = m.bodies[2];
    KaBody* hand = m.bodies[6];

    ASSERT_TRUE(m.swapBodyIds(2, 6));
    EXPECT_EQ(m.bodies[6], arm);
    EXPECT_EQ(m.bodies[2], hand);
    // Names change places while the tree stays: the hand, now 2, still hangs below the arm, now 6,
    // so its parent id reads 6. The finger's parent id turns from 6 to 2, and the arm stays below
    // the torso.
    EXPECT_EQ(BodyTable(m), "0:ReferenceSystemZero<-1 1:torso<0 2:hand<6 3:leg<1 - 5:finger<2 6:arm<1");
    EXPECT_EQ(hand->parent(), arm);
    EXPECT_EQ(BodyChildren(m.bodies[1]), "torso(arm leg)");
    EXPECT_EQ(m.polygons[0]->bodyId, 2);  // the hand's
    EXPECT_EQ(m.polygons[1]->bodyId, 6);  // the arm's
    // Muscles and the arm's flex2 effects toward the hand are not updated.
    EXPECT_EQ(MuscleBodies(*m.muscles[0]), "2 6 1 6");
    EXPECT_EQ(Flex2Body(m.polygons[1]->vertices[0]), 6);
    EXPECT_EQ(InvariantFaults(m), "");

    // Id 4 is an empty slot inside the table and 40 lies beyond its end; either argument may be
    // the missing one, and the message names it.
    EXPECT_FALSE(m.swapBodyIds(2, 4));
    EXPECT_EQ(Messages(), Texts{"No body with id 4."});
    KtGlobalStatus.clear();
    EXPECT_FALSE(m.swapBodyIds(40, 2));
    EXPECT_EQ(Messages(), Texts{"No body with id 40."});
    EXPECT_EQ(BodyTable(m), "0:ReferenceSystemZero<-1 1:torso<0 2:hand<6 3:leg<1 - 5:finger<2 6:arm<1");
}

// A flexible polygon of the arm joined to the hand, its first vertex
// flexing toward the hand and its second toward the leg; a mesh of the leg
// flexing toward the hand.
void AddFlexibleTowardHand(KaGraphicModel& m) {
    // This expects AddHand to have run before: the hand's flexible polygon is then at index 0 and
    // this one at 1, and the leg's mesh follows the arm's mesh at 1. The arm has no flexible
    // polygon yet, so set replaces nothing.
    KaFlexiblePolygon f = Element<KaFlexiblePolygon>(2, 9);
    f.otherBodyId = 6;
    f.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 6));
    f.vertices[1].addEffect(new KaVertexFlex2Effect(0.5f, 3));
    ASSERT_TRUE(m.setBodyFlexiblePolygons(2, {&f}));
    KaTriangleMesh mesh = Element<KaTriangleMesh>(3, 10);
    mesh.vertices[2].addEffect(new KaVertexFlex2Effect(0.25f, 6));
    ASSERT_TRUE(m.addTriangleMesh(3, mesh));
}

TEST_F(KaGraphicModelEditingTest, ChangeBodyIdCarriesFlexiblePolygonsAlong) {
    KaGraphicModel m;
    AddBodies(m);
    AddHand(m);
    AddFlexibleTowardHand(m);
    ASSERT_TRUE(m.changeBodyId(6, 4));
    const KaFlexiblePolygon* f = m.flexiblePolygons[1];
    EXPECT_EQ(f->bodyId, 2);
    EXPECT_EQ(f->otherBodyId, 4);
    EXPECT_EQ(Flex2Body(f->vertices[0]), 4);
    // The leg's id is not part of the change and stays 3.
    EXPECT_EQ(Flex2Body(f->vertices[1]), 3);
    EXPECT_EQ(Flex2Body(m.triangleMeshes[1]->vertices[2]), 4);
    EXPECT_EQ(DanglingBodyReferences(m), "");
    EXPECT_EQ(InvariantFaults(m), "");
}

TEST_F(KaGraphicModelEditingTest, ChangeBodyIdLeavesWhatNamedTheFreeIdNamingNothing) {
    KaGraphicModel m;
    AddBodies(m);
    AddHand(m);
    AddFlexibleTowardHand(m);
    // Toward 4, where there is no body: the hand taking 4 must not make
    // these name it.
    m.polygons[1]->vertices[2].addEffect(new KaVertexFlex2Effect(0.5f, 4));
    // Index 0 is the hand's own flexible polygon, so a stale reference is tried on an element of
    // the moving body too.
    m.flexiblePolygons[0]->otherBodyId = 4;
    m.muscles[0]->bodyIds.append(4);
    // A mesh of the hand flexing toward the hand itself follows it.
    KaTriangleMesh own = Element<KaTriangleMesh>(6, 11);
    own.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 6));
    ASSERT_TRUE(m.addTriangleMesh(6, own));
    // Two rules have to work in a single pass: 6 becomes 4, and what was 4 before becomes nothing.
    // With the muscle's 2 6 1 6 4 this gives 2 4 1 4. Renumbering first and clearing 4 afterwards
    // would delete the references just moved, and doing neither to the old 4 would make it name
    // the hand.
    ASSERT_TRUE(m.changeBodyId(6, 4));
    EXPECT_EQ(Flex2Body(m.triangleMeshes[2]->vertices[0]), 4);
    EXPECT_EQ(Flex2Body(m.polygons[1]->vertices[0]), 4);
    EXPECT_EQ(Flex2Body(m.polygons[1]->vertices[2]), -1);
    EXPECT_EQ(m.flexiblePolygons[0]->otherBodyId, -1);
    EXPECT_EQ(m.flexiblePolygons[1]->otherBodyId, 4);
    EXPECT_EQ(MuscleBodies(*m.muscles[0]), "2 4 1 4");
    EXPECT_EQ(DanglingBodyReferences(m), "");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KaGraphicModelEditingTest, RemoveBodyLeavesWhatNamedItNamingNothing) {
    KaGraphicModel m;
    AddBodies(m);
    AddHand(m);
    AddFlexibleTowardHand(m);
    // The arm's polygon also flexes toward the torso; that effect stays.
    m.polygons[1]->vertices[1].addEffect(new KaVertexFlex2Effect(0.5f, 1));
    ASSERT_TRUE(m.removeBody(m.bodies[6]));
    // The finger goes up to the arm and its parent id becomes 2; slot 6 is a gap that is not at
    // the table's end or cut off, because 5 is the last body left.
    EXPECT_EQ(BodyTable(m), "0:ReferenceSystemZero<-1 1:torso<0 2:arm<1 3:leg<1 - 5:finger<2");
    // The hand's own elements stay for the caller to remove; what other
    // bodies' elements named of it is gone.
    EXPECT_EQ(Flex2Body(m.polygons[1]->vertices[0]), -1);
    EXPECT_EQ(Flex2Body(m.polygons[1]->vertices[1]), 1);
    EXPECT_EQ(Flex2Body(m.triangleMeshes[0]->vertices[0]), -1);
    EXPECT_EQ(Flex2Body(m.triangleMeshes[1]->vertices[2]), -1);
    EXPECT_EQ(Flex2Body(m.lines[1]->vertices[0]), -1);
    const KaFlexiblePolygon* f = m.flexiblePolygons[1];
    EXPECT_EQ(f->otherBodyId, -1);
    EXPECT_EQ(Flex2Body(f->vertices[0]), -1);
    EXPECT_EQ(Flex2Body(f->vertices[1]), 3);
    // Both entries for the hand leave the muscle's list 2 6 1 6, and the others keep their order.
    EXPECT_EQ(MuscleBodies(*m.muscles[0]), "2 1");
    EXPECT_EQ(DanglingBodyReferences(m), "");
    // Five effects flexed toward the hand: the arm's polygon, mesh, line and
    // flexible polygon and the leg's mesh; one warning tells them all. The
    // muscle's entries and the flexible polygon's other body are no effects.
    EXPECT_EQ(Messages(), Texts{"Removed 5 vertex effects that were flexing to the removed body 6."});
    // The removal returned true and still left a message, so a caller cannot take a non-empty
    // status for a failure.
    EXPECT_TRUE(KtGlobalStatus.newest()->isWarning());

    // A status of the caller's own takes the warning; a body nothing flexes
    // toward is removed without one.
    KtGlobalStatus.clear();
    KtStatus own;
    ASSERT_TRUE(m.addNewBody(7, 3, "foot", kIdentity));
    // Polygon 0 is the one the removed hand left behind. It is still in the model's list, and its
    // effects are searched like those of other elements.
    m.polygons[0]->vertices[1].addEffect(new KaVertexFlex2Effect(0.5f, 7));
    ASSERT_TRUE(m.removeBody(m.bodies[7], &own));
    EXPECT_EQ(Messages(own), Texts{"Removed 1 vertex effects that were flexing to the removed body 7."});
    ASSERT_TRUE(m.removeBody(m.bodies[5], &own));
    // The text is the one from the removal before: messages stay in the status, and removing the
    // finger, toward which nothing flexes, has added none.
    EXPECT_EQ(Messages(own), Texts{"Removed 1 vertex effects that were flexing to the removed body 7."});
    EXPECT_TRUE(Messages().empty());
}

// ---------------------------------------------------------------------------
// Triangulation

struct Corner {
    float x, y, z;
};

// "a b c" of each triangle's vertex labels, triangles separated by " | ".
template <class T>
std::string Triangles(const std::vector<T*>& list) {
    std::string text;
    for (const T* e : list) {
        // The separator depends on text collected so far, so the first triangle has none in front
        // and an empty list gives an empty string.
        if (!text.empty()) text += " | ";
        for (int i = 0; i < e->vertices.count(); ++i)
            text += (i ? " " : "") + std::to_string(Label(e->vertices[i]));
    }
    return text;
}

template <class T>
T Shape(int bodyId, const std::vector<Corner>& corners) {
    T e;
    e.bodyId = bodyId;
    // One material id for all shapes lets the tests check that it is handed down to every
    // triangle.
    e.materialId = 8;
    for (size_t i = 0; i < corners.size(); ++i)
        e.vertices.append(
            Labelled<VertexOf<T>>(corners[i].x, corners[i].y, corners[i].z, static_cast<int>(i)));
    return e;
}

// The label of a corner is its index here. A fan joins corner 0 with each following pair, so the
// square gives 0 1 2 and 0 2 3, and a pentagon gives three triangles.
const std::vector<Corner> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const std::vector<Corner> kPentagon = {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 3, 0}, {-1, 1, 0}};
// Four distinct points on one line: each fan triangle has no area, yet no two of its corners
// coincide. This separates a test on the area from a test on equal corners.
const std::vector<Corner> kCollinear = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
// Corners 0 and 1 are equal, so the first fan triangle, 0 1 2, is degenerate while 0 2 3 is sound.
const std::vector<Corner> kFirstPairEqual = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
const std::vector<Corner> kMiddlePairEqual = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}};
// The cross products of this square underflow to 0 in single precision.
const std::vector<Corner> kTinySquare = {{0, 0, 0}, {1e-25f, 0, 0}, {1e-25f, 1e-25f, 0}, {0, 1e-25f, 0}};
// Three corners without area. There is nothing to cut, so the area rule does not apply and the
// element has to come through whole.
const std::vector<Corner> kFlatTriangle = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};

TEST_F(KaGraphicModelEditingTest, TriangulationFansEachKindByItsOwnRule) {
    // The last three texts are what each kind leaves. Plain polygons drop a triangle whose cross
    // product is zero, textured ones drop it when corners coincide, and flexible ones keep every
    // triangle. In the tiny square the products are about 1e-50, below what a float can hold, so
    // the plain polygon loses both triangles and the textured one keeps them.
    struct Case {
        const char* name;
        std::vector<Corner> corners;
        const char* polygon;
        const char* textured;
        const char* flexible;
    };
    const Case cases[] = {
        {"quadrilateral", kSquare, "0 1 2 | 0 2 3", "0 1 2 | 0 2 3", "0 1 2 | 0 2 3"},
        {"pentagon", kPentagon, "0 1 2 | 0 2 3 | 0 3 4", "0 1 2 | 0 2 3 | 0 3 4", "0 1 2 | 0 2 3 | 0 3 4"},
        {"four collinear points", kCollinear, "", "0 1 2 | 0 2 3", "0 1 2 | 0 2 3"},
        {"first pair coincides", kFirstPairEqual, "0 2 3", "0 2 3", "0 1 2 | 0 2 3"},
        {"p1 = p2", kMiddlePairEqual, "0 2 3", "0 2 3", "0 1 2 | 0 2 3"},
        {"area below single precision", kTinySquare, "", "0 1 2 | 0 2 3", "0 1 2 | 0 2 3"},
        {"a flat triangle is copied whole", kFlatTriangle, "0 1 2", "0 1 2", "0 1 2"},
        {"two vertices are copied whole", {{0, 0, 0}, {1, 0, 0}}, "0 1", "0 1", "0 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel m;
        AddBodies(m);
        ASSERT_TRUE(m.addPolygon(2, Shape<KaPolygon>(2, c.corners)));
        KaTexturedPolygon textured = Shape<KaTexturedPolygon>(2, c.corners);
        // The u coordinate is the corner's index and therefore equals its label, so a coordinate
        // that went to the wrong corner can be told.
        for (size_t i = 0; i < c.corners.size(); ++i)
            textured.textureCoords.append(KaTextureCoords(float(i), 0));
        ASSERT_TRUE(m.addTexturedPolygon(2, textured));
        KaFlexiblePolygon flexible = Shape<KaFlexiblePolygon>(2, c.corners);
        ASSERT_TRUE(m.setBodyFlexiblePolygons(2, {&flexible}));

        ASSERT_TRUE(m.triangulateBody(m.bodies[2]));
        EXPECT_EQ(Triangles(m.polygons), c.polygon);
        EXPECT_EQ(Triangles(m.texturedPolygons), c.textured);
        EXPECT_EQ(Triangles(m.flexiblePolygons), c.flexible);
        // Each textured triangle has the coordinates of its own corners.
        for (const KaTexturedPolygon* t : m.texturedPolygons) {
            // The counts must match before the loop below may index both arrays together.
            ASSERT_EQ(t->textureCoords.count(), t->vertices.count());
            for (int i = 0; i < t->vertices.count(); ++i)
                EXPECT_EQ(t->textureCoords[i].u, float(Label(t->vertices[i])));
        }
        EXPECT_EQ(InvariantFaults(m), "");
    }
}

TEST_F(KaGraphicModelEditingTest, TriangulatedElementsKeepIdsModesAndEffects) {
    KaGraphicModel m;
    AddBodies(m);
    KaPolygon square = Shape<KaPolygon>(2, kSquare);
    square.sFlag = 1;
    // Corner 2 belongs to both triangles of the square, so its effect has to be copied into each
    // of them. It turns up as vertex 2 of the first and as vertex 1 of the second.
    square.vertices[2].addEffect(new KaVertexFlex2Effect(0.75f, 3));
    ASSERT_TRUE(m.addPolygon(2, square));
    KaPolygon triangle = Shape<KaPolygon>(2, kFlatTriangle);
    triangle.sFlag = 1;
    ASSERT_TRUE(m.addPolygon(2, triangle));
    ASSERT_TRUE(m.addPolygon(3, Shape<KaPolygon>(3, kSquare)));
    KaFlexiblePolygon flexible = Shape<KaFlexiblePolygon>(2, kSquare);
    flexible.otherBodyId = 3;
    for (int i = 0; i < 4; ++i) flexible.vertices[i].mode = 10 + i;
    // Corner 3 is used by the second triangle alone, where it is vertex 2.
    flexible.vertices[3].addEffect(new KaVertexFlex2Effect(0.25f, 1));
    ASSERT_TRUE(m.setBodyFlexiblePolygons(2, {&flexible}));

    ASSERT_TRUE(m.triangulateBody(m.bodies[2]));
    // Body 3's polygon stays first; body 2's new ones follow in order.
    EXPECT_EQ(Triangles(m.polygons), "0 1 2 3 | 0 1 2 | 0 2 3 | 0 1 2");
    // Each text is body, material and sFlag. The square had the flag set, but its two triangles
    // carry 0; the polygon that was already a triangle is copied whole and keeps its 1. Body 3's
    // square was not part of the call.
    const Texts expected = {"3 8 0", "2 8 0", "2 8 0", "2 8 1"};
    for (size_t i = 0; i < m.polygons.size(); ++i) {
        const KaPolygon& p = *m.polygons[i];
        EXPECT_EQ(
            std::to_string(p.bodyId) + " " + std::to_string(p.materialId) + " " + std::to_string(p.sFlag),
            expected[i])
            << i;
        EXPECT_EQ(p.numVertices, p.vertices.count()) << i;
    }
    EXPECT_EQ(Flex2Body(m.polygons[1]->vertices[2]), 3);
    EXPECT_EQ(Flex2Body(m.polygons[2]->vertices[1]), 3);

    ASSERT_EQ(m.flexiblePolygons.size(), 2u);
    for (const KaFlexiblePolygon* f : m.flexiblePolygons) {
        EXPECT_EQ(f->bodyId, 2);
        EXPECT_EQ(f->materialId, 8);
        EXPECT_EQ(f->otherBodyId, 3);
        // The modes were set to 10 plus the corner's index, so each triangle vertex must show the
        // mode of the corner it was taken from.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(f->vertices[i].mode, 10 + Label(f->vertices[i]));
    }
    EXPECT_EQ(Flex2Body(m.flexiblePolygons[1]->vertices[2]), 1);
    EXPECT_EQ(InvariantFaults(m), "");
}

TEST_F(KaGraphicModelEditingTest, TriangulateVisitsEveryBody) {
    KaGraphicModel m;
    AddBodies(m);
    for (int id : {0, 1, 2, 3}) ASSERT_TRUE(m.addPolygon(id, Shape<KaPolygon>(id, kPentagon)));
    ASSERT_TRUE(m.triangulate());
    // Four bodies, the root among them, each with a pentagon that gives three triangles: 4 times 3
    // is 12.
    EXPECT_EQ(m.polygons.size(), 12u);
    for (int id : {0, 1, 2, 3}) EXPECT_EQ(m.bodies[id]->polygons().count(), 3) << id;
    EXPECT_EQ(InvariantFaults(m), "");

    KaGraphicModel other;
    AddBodies(other);
    // Both models have a body 1, so it is again the pointer that decides, and the call is refused.
    EXPECT_FALSE(m.triangulateBody(other.bodies[1]));
    EXPECT_EQ(Messages(), Texts{"Unable to triangulate body: it is not in the model."});
}

// ---------------------------------------------------------------------------
// Meshes from geometry objects

class TestGeoObj : public Kt_GeoObj {
public:
    // Hands out the member itself, so a test can fill data directly and look at it afterwards to
    // see whether it was altered.
    const KtArray<KtTMeshData>& meshData() const override { return data; }
    KtArray<KtTMeshData> data;
};

// Two meshes, one with fewer integers than points and one with more,
// placed by a scaling by 2 and a translation (10, 20, 30).
void FillObject(TestGeoObj& object) {
    object.data.setSize(2);
    object.data[0].points.append(KtPoint(1, 0, 0));
    object.data[0].points.append(KtPoint(0, 1, 0));
    object.data[0].points.append(KtPoint(0, 0, 1));
    // One integer for three points: the two missing flags have to be made up.
    object.data[0].indices.append(1);
    object.data[1].points.append(KtPoint(1, 1, 1));
    object.data[1].points.append(KtPoint(2, 2, 2));
    // Four integers for two points: the last two have to be left out.
    for (int i : {0, 1, 1, 1}) object.data[1].indices.append(i);
    const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 20, 30, 1};
    for (int i = 0; i < 16; ++i) object.matrix[i] = m[i];
}

std::string Describe(const KaTriangleMesh& mesh) {
    // Gives body and material, then each vertex with its number of effects behind the bracket,
    // then the swap flags. Coordinates are cut to whole numbers, which loses nothing here because
    // the placed points are whole.
    std::string text = std::to_string(mesh.bodyId) + "/" + std::to_string(mesh.materialId) + ":";
    for (int i = 0; i < mesh.vertices.count(); ++i) {
        const KaVertex& v = mesh.vertices[i];
        text += " (" + std::to_string(int(v.x)) + " " + std::to_string(int(v.y)) + " " +
                std::to_string(int(v.z)) + ")" + std::to_string(v.effects.count());
    }
    text += " flags";
    for (int i = 0; i < mesh.swapFlags.count(); ++i) text += " " + std::to_string(mesh.swapFlags[i]);
    return text;
}

TEST_F(KaGraphicModelEditingTest, GeoObjMeshesArePlacedWithOneSwapFlagPerPoint) {
    TestGeoObj object;
    FillObject(object);
    KaGraphicModel m;
    AddBodies(m);
    ASSERT_TRUE(m.addGeoObjMeshes(3, 7, &object));
    ASSERT_EQ(m.triangleMeshes.size(), 2u);
    // Each point is doubled and then shifted: (1, 0, 0) becomes (2 + 10, 0 + 20, 0 + 30), which is
    // 12 20 30. The single integer 1 is filled up with zeros to 1 0 0, and in the second mesh 0 1
    // 1 1 is cut to 0 1.
    EXPECT_EQ(Describe(*m.triangleMeshes[0]), "3/7: (12 20 30)0 (10 22 30)0 (10 20 32)0 flags 1 0 0");
    EXPECT_EQ(Describe(*m.triangleMeshes[1]), "3/7: (12 22 32)0 (14 24 34)0 flags 0 1");
    EXPECT_EQ(Ids(m.bodies[3]->triangleMeshes()), "7 7");
    // The object's own points are not moved.
    EXPECT_EQ(object.data[0].points[0].x, 1.0f);
    EXPECT_EQ(InvariantFaults(m), "");

    EXPECT_FALSE(m.addGeoObjMeshes(4, 7, &object));
    EXPECT_EQ(Messages(), Texts{"No body with id 4."});
    KtGlobalStatus.clear();
    EXPECT_FALSE(m.addGeoObjMeshes(3, 7, nullptr));
    EXPECT_EQ(Messages(), Texts{"No geometry object given."});
    // Neither refused call has left a mesh behind.
    EXPECT_EQ(m.triangleMeshes.size(), 2u);
}

TEST_F(KaGraphicModelEditingTest, GeoObjBodyIsAddedWithItsMeshesOrNotAtAll) {
    TestGeoObj object;
    FillObject(object);
    KaGraphicModel m;
    AddBodies(m);
    // A shift by 5 along x that belongs to the body. Were it applied to the meshes too, the first
    // point below would read 17 instead of 12.
    const float place[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    KaBody* ball = m.addGeoObjBody(4, 2, "ball", place, 9, &object);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(m.bodies[4], ball);
    EXPECT_EQ(ball->matrix()[12], 5.0f);
    // The new body must be linked into the tree under its parent as well as entered in the table.
    EXPECT_EQ(BodyChildren(m.bodies[2]), "arm(ball)");
    ASSERT_EQ(ball->triangleMeshes().count(), 2);
    // The meshes are placed by the object's matrix, not the body's.
    EXPECT_EQ(Describe(*ball->triangleMeshes()[0]), "4/9: (12 20 30)0 (10 22 30)0 (10 20 32)0 flags 1 0 0");
    EXPECT_EQ(InvariantFaults(m), "");
    EXPECT_TRUE(Messages().empty());

    // Without an object the new body is taken out again.
    EXPECT_EQ(m.addGeoObjBody(6, 2, "none", place, 9, nullptr), nullptr);
    EXPECT_EQ(Messages(), Texts{"No geometry object given."});
    // Both the table and the arm's children have to be free of the failed body, since either could
    // keep a pointer to it.
    EXPECT_EQ(m.findBody("none"), nullptr);
    EXPECT_EQ(BodyChildren(m.bodies[2]), "arm(ball)");
    EXPECT_EQ(InvariantFaults(m), "");

    // A body that cannot be added leaves the one holding the id alone.
    KtGlobalStatus.clear();
    EXPECT_EQ(m.addGeoObjBody(4, 1, "again", place, 9, &object), nullptr);
    EXPECT_EQ(Messages(), Texts{"Duplicate body id 4."});
    EXPECT_EQ(m.bodies[4], ball);
    // The count is that of the first call: the refused body brought no meshes, and those of the
    // ball were not removed in the clean-up.
    EXPECT_EQ(m.triangleMeshes.size(), 2u);
    EXPECT_EQ(InvariantFaults(m), "");
}

}  // namespace
