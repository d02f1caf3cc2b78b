/*
 * Drives KaBody through its element lists and checks the length (slots reserved) and count (slots
 * in use) after appends, removals, trims and resets. An Elements object supplies the storage and
 * the body is given addresses into it, so Elements is declared first and the body is destroyed
 * before the things it points at. The later tests give elements vertices carrying flex2 effects,
 * which name a body by id, and check which ids move when the body is renumbered. The last test
 * covers copying and deleting a heap body.
 */
#include "model/KaBody.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "model/KaBone.h"
#include "model/KaFlexiblePolygon.h"
#include "model/KaLine.h"
#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "model/KaVertex.h"
#include "model/KaVertexEffect.h"

namespace {

// Storage for elements the body points at; the body owns none of them.
struct Elements {
    // The vectors are sized once and not resized afterwards, because a reallocation would leave
    // the body with dangling pointers. The sizes cover the highest index the tests use, such as
    // 201 for textured polygons in the bulk test.
    std::vector<KaPolygon> polygons = std::vector<KaPolygon>(250);
    std::vector<KaTexturedPolygon> texturedPolygons = std::vector<KaTexturedPolygon>(250);
    std::vector<KaFlexiblePolygon> flexiblePolygons = std::vector<KaFlexiblePolygon>(120);
    std::vector<KaTriangleMesh> triangleMeshes = std::vector<KaTriangleMesh>(250);
    std::vector<KaTexturedTriangleMesh> texturedTriangleMeshes = std::vector<KaTexturedTriangleMesh>(250);
    std::vector<KaLine> lines = std::vector<KaLine>(250);
    // Five bones are enough for the growth test, which uses only indexes 0 and 1. The count test
    // needs six entries and wraps its index with i % 5.
    std::vector<KaBone> bones = std::vector<KaBone>(5);
};

// Collects the addresses of the first n items in order. n must not exceed items.size(), since the
// index is unchecked, and the pointers stay valid only while the vector keeps its storage.
template <class T>
std::vector<T*> PointersTo(std::vector<T>& items, size_t n) {
    std::vector<T*> out;
    for (size_t i = 0; i < n; ++i) out.push_back(&items[i]);
    return out;
}

// A list's (length, count) after each of a run of single appends.
struct GrowthCase {
    const char* name;
    int step;
    // The integer is the index of the element to append. Wrapping append and query in functions
    // lets one loop test lists of different element types.
    std::function<void(KaBody&, Elements&, int)> add;
    std::function<std::pair<int, int>(const KaBody&)> shape;
};

// Packs both numbers into one pair so that a single EXPECT_EQ checks them together. Length
// includes spare slots and count does not, so (100, 1) means 99 free slots.
template <class T>
std::pair<int, int> Shape(const KaBodyElementList<T>& list) {
    return {list.length(), list.count()};
}

// An empty list reserves nothing, the first append reserves a whole step, and the next reservation
// comes only when the step is full. For polygons the pairs run (0, 0), (100, 1), (100, 100), (200,
// 101), and after trimming (101, 101).
TEST(KaBody, SingleAppendsGrowByTheStepOfTheirList) {
    const GrowthCase cases[] = {
        {"polygons", 100, [](KaBody& b, Elements& e, int i) { b.addPolygon(&e.polygons[i]); },
         [](const KaBody& b) { return Shape(b.polygons()); }},
        {"textured polygons", 50,
         [](KaBody& b, Elements& e, int i) { b.addTexturedPolygon(&e.texturedPolygons[i]); },
         [](const KaBody& b) { return Shape(b.texturedPolygons()); }},
        {"flexible polygons", 50,
         [](KaBody& b, Elements& e, int i) { b.addFlexiblePolygon(&e.flexiblePolygons[i]); },
         [](const KaBody& b) { return Shape(b.flexiblePolygons()); }},
        {"triangle meshes", 100,
         [](KaBody& b, Elements& e, int i) { b.addTriangleMesh(&e.triangleMeshes[i]); },
         [](const KaBody& b) { return Shape(b.triangleMeshes()); }},
        {"textured triangle meshes", 100,
         [](KaBody& b, Elements& e, int i) { b.addTexturedTriangleMesh(&e.texturedTriangleMeshes[i]); },
         [](const KaBody& b) { return Shape(b.texturedTriangleMeshes()); }},
        {"lines", 100, [](KaBody& b, Elements& e, int i) { b.addLine(&e.lines[i]); },
         [](const KaBody& b) { return Shape(b.lines()); }},
        {"bones", 1, [](KaBody& b, Elements& e, int i) { b.addBone(&e.bones[i]); },
         [](const KaBody& b) { return Shape(b.bones()); }},
    };
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh storage and a fresh body per case, so the expected numbers start from an empty
        // list.
        Elements e;
        KaBody body;
        EXPECT_EQ(c.shape(body), std::make_pair(0, 0));
        c.add(body, e, 0);
        EXPECT_EQ(c.shape(body), std::make_pair(c.step, 1));
        // Starts at 1 because element 0 is already in. With the bones' step of 1 the loop does not
        // run, and the list is full after its first append.
        for (int i = 1; i < c.step; ++i) c.add(body, e, i);
        EXPECT_EQ(c.shape(body), std::make_pair(c.step, c.step));
        c.add(body, e, c.step);  // one more than a step holds
        EXPECT_EQ(c.shape(body), std::make_pair(2 * c.step, c.step + 1));
        // Trimming drops the spare slots and keeps the entries: for a step of 50, (100, 51)
        // becomes (51, 51).
        body.trimLists();
        EXPECT_EQ(c.shape(body), std::make_pair(c.step + 1, c.step + 1));
    }
}

// Slots past the count but within the length are readable and null, here 101 up to 199. Growing
// must also keep the order, so the last polygon added sits at index 100.
TEST(KaBody, TheHundredAndFirstPolygonMakesTheList200Long) {
    Elements e;
    KaBody body;
    for (int i = 0; i < 101; ++i) body.addPolygon(&e.polygons[i]);
    EXPECT_EQ(body.polygons().length(), 200);
    EXPECT_EQ(body.polygons().count(), 101);
    EXPECT_EQ(body.polygons()[100], &e.polygons[100]);
    EXPECT_EQ(body.polygons()[101], nullptr);
    EXPECT_EQ(body.polygons()[199], nullptr);
}

// A bulk append grows the list only when the new entries do not fit, and then by as many whole
// steps as cover the shortfall. Textured polygons have a step of 50, so 120 entries reserve 150
// slots.
TEST(KaBody, BulkAppendsReserveWholeSteps) {
    Elements e;
    KaBody body;
    body.appendTexturedPolygons(PointersTo(e.texturedPolygons, 120));
    EXPECT_EQ(Shape(body.texturedPolygons()), std::make_pair(150, 120));
    // Thirty more entries fill the 150 slots exactly, so nothing is reserved. They are all the
    // same pointer, which shows that the list accepts duplicates.
    body.appendTexturedPolygons(std::vector<KaTexturedPolygon*>(30, &e.texturedPolygons[200]));
    EXPECT_EQ(Shape(body.texturedPolygons()), std::make_pair(150, 150));
    // An empty append on a full list must not reserve a step in advance.
    body.appendTexturedPolygons({});
    EXPECT_EQ(Shape(body.texturedPolygons()), std::make_pair(150, 150));
    body.appendTexturedPolygons({&e.texturedPolygons[201]});
    EXPECT_EQ(Shape(body.texturedPolygons()), std::make_pair(200, 151));
    EXPECT_EQ(body.texturedPolygons()[119], &e.texturedPolygons[119]);
    EXPECT_EQ(body.texturedPolygons()[150], &e.texturedPolygons[201]);

    body.appendPolygons(PointersTo(e.polygons, 120));
    EXPECT_EQ(Shape(body.polygons()), std::make_pair(200, 120));
    body.addPolygon(&e.polygons[120]);
    // Trimming makes the length 121, no longer a multiple of the step. The 201 entries that follow
    // find no spare slot and need three steps of 100, which are added to 121 rather than rounded
    // up to a multiple: 421.
    body.trimLists();
    body.appendPolygons(PointersTo(e.polygons, 201));
    EXPECT_EQ(Shape(body.polygons()), std::make_pair(421, 322)) << "121 + 300 reserves 3 steps";
    body.appendTriangleMeshes(PointersTo(e.triangleMeshes, 100));
    EXPECT_EQ(Shape(body.triangleMeshes()), std::make_pair(100, 100));
    body.appendTexturedTriangleMeshes(PointersTo(e.texturedTriangleMeshes, 101));
    EXPECT_EQ(Shape(body.texturedTriangleMeshes()), std::make_pair(200, 101));
}

// Removal fills the gap with the last entry instead of shifting the rest, so the order of the list
// is not kept. Both length and count drop by one, so an index taken before a removal may
// afterwards name another element or none.
TEST(KaBody, RemovalByIndexMovesTheLastEntryIn) {
    Elements e;
    KaPolygon* p = e.polygons.data();
    KaBody body;
    // Setting a list reserves exactly what it is given, without rounding up to a step: four
    // entries give (4, 4).
    body.setPolygons({&p[0], &p[1], &p[2], &p[3]});
    EXPECT_EQ(Shape(body.polygons()), std::make_pair(4, 4));
    // Entries 0, 1, 2, 3 become 0, 3, 2.
    body.removePolygon(1);
    EXPECT_EQ(Shape(body.polygons()), std::make_pair(3, 3));
    EXPECT_EQ(body.polygons()[0], &p[0]);
    EXPECT_EQ(body.polygons()[1], &p[3]);
    EXPECT_EQ(body.polygons()[2], &p[2]);
    body.removePolygon(2);  // the last only shortens
    EXPECT_EQ(Shape(body.polygons()), std::make_pair(2, 2));
    EXPECT_EQ(body.polygons()[1], &p[3]);
    body.removePolygon(2);
    body.removePolygon(-1);
    EXPECT_EQ(Shape(body.polygons()), std::make_pair(2, 2)) << "an index not in use changes nothing";
    // Polygon 2 was removed two steps earlier, so the search by pointer finds nothing.
    body.removePolygon(&p[2]);
    EXPECT_EQ(Shape(body.polygons()), std::make_pair(2, 2)) << "an absent pointer changes nothing";
    body.removePolygon(&p[0]);
    EXPECT_EQ(Shape(body.polygons()), std::make_pair(1, 1));
    EXPECT_EQ(body.polygons()[0], &p[3]);

    // With spare slots: the moved-out slot is cleared.
    KaTexturedPolygon* t = e.texturedPolygons.data();
    body.addTexturedPolygon(&t[0]);
    body.addTexturedPolygon(&t[1]);
    body.addTexturedPolygon(&t[2]);
    // Three appends gave (50, 3). The removal takes one slot off the length as well, giving (49,
    // 2), so spare slots shrink along with the list and do not stay at a multiple of the step.
    body.removeTexturedPolygon(0);
    EXPECT_EQ(Shape(body.texturedPolygons()), std::make_pair(49, 2));
    EXPECT_EQ(body.texturedPolygons()[0], &t[2]);
    EXPECT_EQ(body.texturedPolygons()[2], nullptr);
    body.removeTexturedPolygon(&t[1]);
    EXPECT_EQ(Shape(body.texturedPolygons()), std::make_pair(48, 1));
}

TEST(KaBody, SetClearAndReset) {
    Elements e;
    KaBody body;
    body.setTriangleMeshes(PointersTo(e.triangleMeshes, 3));
    body.setTexturedTriangleMeshes(PointersTo(e.texturedTriangleMeshes, 2));
    body.setFlexiblePolygons(PointersTo(e.flexiblePolygons, 1));
    body.setTexturedPolygons(PointersTo(e.texturedPolygons, 4));
    body.addBone(&e.bones[0]);
    EXPECT_EQ(Shape(body.triangleMeshes()), std::make_pair(3, 3));
    EXPECT_EQ(body.triangleMeshes()[2], &e.triangleMeshes[2]);
    // Clearing one list also gives up its reserved slots and leaves the others alone, as the
    // textured meshes still at (2, 2) show.
    body.clearTriangleMeshes();
    body.clearBones();
    EXPECT_EQ(Shape(body.triangleMeshes()), std::make_pair(0, 0));
    EXPECT_EQ(Shape(body.bones()), std::make_pair(0, 0));
    EXPECT_EQ(Shape(body.texturedTriangleMeshes()), std::make_pair(2, 2));

    KaBody child;
    body.addChild(&child);
    // Resetting empties the child list as well as the element lists. The child is a local
    // variable, so the body may only forget it and must not delete it.
    body.resetLists();
    EXPECT_EQ(body.numChildren(), 0);
    EXPECT_FALSE(body.hasGeometry());
    EXPECT_EQ(Shape(body.texturedPolygons()), std::make_pair(0, 0));
}

TEST(KaBody, CountsAreTheEntriesInUseOfEachList) {
    // Checked at compile time. The operand of decltype is not evaluated, so no body is built here.
    static_assert(std::is_same_v<decltype(KaBody().numPolygons()), std::uint64_t>);
    Elements e;
    KaBody body;
    // Different counts per list, so that each name shows its own list; the
    // single appends leave spare slots, which are not counted.
    for (int i = 0; i < 7; ++i) body.addPolygon(&e.polygons[i]);
    body.addFlexiblePolygon(&e.flexiblePolygons[0]);
    body.appendTexturedPolygons(PointersTo(e.texturedPolygons, 2));
    body.setTriangleMeshes(PointersTo(e.triangleMeshes, 3));
    body.appendTexturedTriangleMeshes(PointersTo(e.texturedTriangleMeshes, 4));
    for (int i = 0; i < 5; ++i) body.addLine(&e.lines[i]);
    // The sixth append adds bone 0 a second time. The expected 6 shows that entries are counted,
    // not distinct elements.
    for (int i = 0; i < 6; ++i) body.addBone(&e.bones[i % 5]);
    // Captures the body by reference, so every call reads the counts as they are at that moment.
    const auto counts = [&body] {
        return std::vector<std::uint64_t>{
            body.numPolygons(),       body.numFlexiblePolygons(),       body.numTexturedPolygons(),
            body.numTriangleMeshes(), body.numTexturedTriangleMeshes(), body.numLines(),
            body.numBones()};
    };
    EXPECT_EQ(counts(), (std::vector<std::uint64_t>{7, 1, 2, 3, 4, 5, 6}));
    body.removePolygon(0);
    body.removeTexturedPolygon(&e.texturedPolygons[1]);
    body.clearBones();
    EXPECT_EQ(counts(), (std::vector<std::uint64_t>{6, 1, 1, 3, 4, 5, 0}));
    // Trimming changes lengths only, so the counts must come out the same as before it.
    body.trimLists();
    EXPECT_EQ(counts(), (std::vector<std::uint64_t>{6, 1, 1, 3, 4, 5, 0}));
    body.resetLists();
    EXPECT_EQ(counts(), (std::vector<std::uint64_t>{0, 0, 0, 0, 0, 0, 0}));
}

TEST(KaBody, HasGeometryCountsEveryListButTheBones) {
    struct Case {
        const char* name;
        std::function<void(KaBody&, Elements&)> fill;
        bool expected;
    };
    // Apart from the empty case, every case fills just one list, so a list left out of
    // hasGeometry() fails under its own name. Bones alone must not count as geometry.
    const Case cases[] = {
        {"empty", [](KaBody&, Elements&) {}, false},
        {"bones only", [](KaBody& b, Elements& e) { b.addBone(&e.bones[0]), b.addBone(&e.bones[1]); }, false},
        {"a polygon", [](KaBody& b, Elements& e) { b.addPolygon(&e.polygons[0]); }, true},
        {"a flexible polygon", [](KaBody& b, Elements& e) { b.addFlexiblePolygon(&e.flexiblePolygons[0]); },
         true},
        {"a textured polygon", [](KaBody& b, Elements& e) { b.addTexturedPolygon(&e.texturedPolygons[0]); },
         true},
        {"a mesh", [](KaBody& b, Elements& e) { b.addTriangleMesh(&e.triangleMeshes[0]); }, true},
        {"a textured mesh",
         [](KaBody& b, Elements& e) { b.addTexturedTriangleMesh(&e.texturedTriangleMeshes[0]); }, true},
        {"a line", [](KaBody& b, Elements& e) { b.addLine(&e.lines[0]); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Elements e;
        KaBody body;
        c.fill(body, e);
        EXPECT_EQ(body.hasGeometry(), c.expected);
    }
}

// A vertex at (x, 0, 0) with a flex2 effect on `otherBody` when it is 0 or more.
KaVertex VertexAt(float x, int otherBody) {
    KaVertex v(x, 0, 0);
    // The effect is allocated here and handed to the vertex; no code in these tests deletes it.
    if (otherBody >= 0) v.addEffect(new KaVertexFlex2Effect(0.5f, otherBody));
    return v;
}

template <class Element>
void GiveVertices(Element& element, const std::vector<KaVertex>& vertices) {
    // Empties the element first, so that the vertex indexes used in the tests match the order of
    // the list given. That list is often a temporary, so the effects on the appended vertices must
    // stay usable after it is gone.
    element.vertices.setSize(0);
    for (const KaVertex& v : vertices) element.vertices.append(v);
}

// Returns the body id of the first flex2 effect on the vertex, skipping effects of other kinds.
// The result is -1 when there is none, which agrees with VertexAt adding no effect for a negative
// id.
int Flex2BodyOf(const KaVertex& v) {
    for (int i = 0; i < v.effects.count(); ++i) {
        if (const auto* flex2 = dynamic_cast<const KaVertexFlex2Effect*>(v.effects[i])) return flex2->bodyId;
    }
    return -1;
}

// Sets up body 3 with one element in each list. The x values 1 to 7 number the vertices across the
// elements, so a test can tell from x alone which vertex it got. The effects name body 3 itself or
// the outside bodies 8 and 9, and the vertex at x = 3 has none.
struct KaBodyRetarget : ::testing::Test {
    Elements e;
    KaBody body;
    void SetUp() override {
        body.setId(3);
        e.polygons[0].bodyId = 3;
        GiveVertices(e.polygons[0], {VertexAt(1, 3), VertexAt(2, 8)});
        e.texturedPolygons[0].bodyId = 3;
        GiveVertices(e.texturedPolygons[0], {VertexAt(3, -1)});
        e.triangleMeshes[0].bodyId = 3;
        GiveVertices(e.triangleMeshes[0], {VertexAt(4, 3), VertexAt(5, 9)});
        e.texturedTriangleMeshes[0].bodyId = 3;
        GiveVertices(e.texturedTriangleMeshes[0], {VertexAt(6, 3)});
        e.lines[0].bodyId = 3;
        GiveVertices(e.lines[0], {VertexAt(7, 3)});
        e.flexiblePolygons[0].bodyId = 3;
        e.bones[0].bodyId = 3;
        body.addPolygon(&e.polygons[0]);
        body.addTexturedPolygon(&e.texturedPolygons[0]);
        body.addTriangleMesh(&e.triangleMeshes[0]);
        body.addTexturedTriangleMesh(&e.texturedTriangleMeshes[0]);
        body.addLine(&e.lines[0]);
        body.addFlexiblePolygon(&e.flexiblePolygons[0]);
        body.addBone(&e.bones[0]);
    }
};

TEST_F(KaBodyRetarget, SetIdMovesEveryElementAndTheMeshEffectsOnly) {
    KaBody child;
    child.setId(11);
    // The parent id is set by hand to the body's present id, so the change to 5 below can only
    // come from setId().
    child.setParentId(3);
    body.addChild(&child);
    body.setId(5);
    EXPECT_EQ(body.id(), 5);
    EXPECT_EQ(child.parentId(), 5);
    EXPECT_EQ(child.id(), 11);
    EXPECT_EQ(e.polygons[0].bodyId, 5);
    EXPECT_EQ(e.texturedPolygons[0].bodyId, 5);
    EXPECT_EQ(e.flexiblePolygons[0].bodyId, 5);
    EXPECT_EQ(e.triangleMeshes[0].bodyId, 5);
    EXPECT_EQ(e.texturedTriangleMeshes[0].bodyId, 5);
    EXPECT_EQ(e.lines[0].bodyId, 5);
    EXPECT_EQ(e.bones[0].bodyId, 5);
    // Meshes move their flex2 effects along; polygons and lines keep theirs.
    EXPECT_EQ(Flex2BodyOf(e.triangleMeshes[0].vertices[0]), 5);
    // Only effects that named the old id 3 follow the body; this one names body 9 and must stay.
    EXPECT_EQ(Flex2BodyOf(e.triangleMeshes[0].vertices[1]), 9);
    EXPECT_EQ(Flex2BodyOf(e.texturedTriangleMeshes[0].vertices[0]), 5);
    EXPECT_EQ(Flex2BodyOf(e.polygons[0].vertices[0]), 3);
    EXPECT_EQ(Flex2BodyOf(e.lines[0].vertices[0]), 3);
}

TEST_F(KaBodyRetarget, VerticesOfTheFourSharedKindsInOrder) {
    std::vector<KaVertex*> vertices;
    body.collectVertices(vertices);
    // Comparing x values checks order and selection at once: polygon, textured polygon, mesh,
    // textured mesh. The line's vertex at x = 7 must be absent.
    std::vector<float> xs;
    for (const KaVertex* v : vertices) xs.push_back(v->x);
    EXPECT_EQ(xs, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // The collected pointers lead to the element's own vertices, not to copies, so a change made
    // through them reaches the element.
    EXPECT_EQ(vertices[0], &e.polygons[0].vertices[0]);

    KtList<int> ids;
    // The list already holds 9 to show that collecting adds to it and skips ids it has. The
    // effects are met as 3, 8, 3, 9, 3, and only the first 3 and the 8 are new.
    ids.append(9);
    body.collectEffectBodyIds(ids);
    std::vector<int> collected;
    for (KtListIterator<int> it(ids); !it.atEnd(); it.next()) collected.push_back(*it.data());
    EXPECT_EQ(collected, (std::vector<int>{9, 3, 8})) << "the line's effect is not visited";

    // Unlike setId(), this also changes effects on polygons, and it leaves the bodyId of the
    // elements alone.
    body.replaceEffectBodyId(3, 4);
    EXPECT_EQ(Flex2BodyOf(e.polygons[0].vertices[0]), 4);
    EXPECT_EQ(Flex2BodyOf(e.polygons[0].vertices[1]), 8);
    EXPECT_EQ(Flex2BodyOf(e.triangleMeshes[0].vertices[0]), 4);
    EXPECT_EQ(Flex2BodyOf(e.texturedTriangleMeshes[0].vertices[0]), 4);
    EXPECT_EQ(Flex2BodyOf(e.lines[0].vertices[0]), 3);
    EXPECT_EQ(e.polygons[0].bodyId, 3) << "the elements' own ids stay";
    EXPECT_EQ(e.triangleMeshes[0].bodyId, 3);
}

TEST(KaBody, ComesFromTheCLibraryAndCopiesNoLists) {
    Elements e;
    KaBody* body = new KaBody;
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->objectTag(), KaBodyObj::kObjectTag);
    body->setId(2);
    body->setName("thigh");
    body->matrix()[12] = 4.0f;
    e.polygons[0].bodyId = 2;
    GiveVertices(e.polygons[0], {VertexAt(1, 5)});
    body->addPolygon(&e.polygons[0]);

    // A copy takes over id, name and matrix but starts with empty lists, so the polygon is not
    // shared between the two bodies.
    KaBody* copy = new KaBody(*body);
    EXPECT_EQ(copy->id(), 2);
    EXPECT_EQ(copy->name(), "thigh");
    EXPECT_EQ(copy->matrix()[12], 4.0f);
    EXPECT_EQ(Shape(copy->polygons()), std::make_pair(0, 0));

    KaBodyObj plain;
    plain.setId(7);
    // A KaBody can also be built from a plain KaBodyObj, which has no element lists to offer.
    KaBody fromPlain(plain);
    EXPECT_EQ(fromPlain.id(), 7);
    fromPlain.setParent(body);
    EXPECT_EQ(fromPlain.parent(), body);

    delete copy;
    // Through the read interface, as a tree walker holds bodies: the C
    // library's free must get the storage back (the sanitizer build checks
    // the pairing).
    KaGenericBody* generic = body;
    delete generic;
    // The bodies pointed at the polygon without owning it: it is whole.
    EXPECT_EQ(e.polygons[0].bodyId, 2);
    // Stops the test if the vertex is gone, because the next line reads index 0.
    ASSERT_EQ(e.polygons[0].vertices.count(), 1);
    EXPECT_EQ(Flex2BodyOf(e.polygons[0].vertices[0]), 5);
}

}  // namespace
