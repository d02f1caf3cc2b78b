// The graphic model container: the body table and tree, element adds and
// vertex lists, materials and lights, slider groups, the deep copy and
// clearing, the body records and the record letters.
#include "model/KaGraphicModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bodymap/KaMapping.h"
#include "bodymap/KaUnlockedBodyMap.h"
#include "model/KaBone.h"
#include "model/KaFlexiblePolygon.h"
#include "model/KaLight.h"
#include "model/KaLightingModel.h"
#include "model/KaLine.h"
#include "model/KaMDSliderGroup.h"
#include "model/KaMaterial.h"
#include "model/KaMuscle.h"
#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "model/KaVertex.h"
#include "model/KaVertexEffect.h"
#include "tests/model/GraphicModelTestSupport.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/BodyCycles.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"

namespace {

using kttest::BodyChildren;
using kttest::BodyTable;
using kttest::Messages;
using kttest::Show;
using Texts = std::vector<std::string>;

// Sixteen values in a row, symmetric, so the tests read the same whether the model stores a matrix
// by rows or by columns. Bodies whose matrix does not matter get this one, and the root is
// expected to have it by itself.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Messages() without an argument reads the global status, where the model reports when it is given
// no status of its own. A test that expects messages in several steps clears KtGlobalStatus
// between them, since the whole list is compared.
class KaGraphicModelTest : public kttest::StatusTest {};

std::string ParentName(const KaBody* b) { return b->parent() ? Show(b->parent()->name()) : "<none>"; }

// A model with the root, body 1 "arm" below it and body 2 "hand" below arm.
void AddArm(KaGraphicModel& m) {
    // The order matters: a parent is looked up only among the bodies already present, so each must
    // be added before its child. The model must have no root yet, or id 0 is refused as a
    // duplicate. An ASSERT leaves only this function, which has to return void for it; the calling
    // test goes on.
    ASSERT_TRUE(m.addRootBody());
    ASSERT_TRUE(m.addNewBody(1, 0, "arm", kIdentity));
    ASSERT_TRUE(m.addNewBody(2, 1, "hand", kIdentity));
}

// The two effects, of types 2 and 3 in Describe, make the depth of a copy visible: a copied vertex
// must have effect objects of its own, while an element that is handed over keeps the very same
// ones.
KaVertex Vertex(float x, float y, float z) {
    KaVertex v(x, y, z);
    v.addEffect(new KaVertexFlexEffect(0.25f));
    v.addEffect(new KaVertexFlex2Effect(0.5f, 2));
    return v;
}

// The x values count up from base, so a vertex can be told by its x alone: Vertices(3, 1) gives x
// = 1, 2, 3, all with y 0 and z 1.
KtDArray<KaVertex> Vertices(int n, float base) {
    KtDArray<KaVertex> vs;
    for (int i = 0; i < n; ++i) vs.append(Vertex(base + i, 0, 1));
    return vs;
}

// The material id also serves as the x of the first vertex, so each element carries a mark that
// shows up wherever its vertices are listed. Element<KaPolygon>(2, 1, 3) belongs to body 2 and has
// x = 1, 2, 3. Texture coordinates and swap flags are left for the caller.
template <class T>
T Element(int bodyId, int materialId, int numVertices) {
    T e;
    e.bodyId = bodyId;
    e.materialId = materialId;
    e.vertices = Vertices(numVertices, static_cast<float>(materialId));
    return e;
}

// The same element on the heap, for the adds that take it.
template <class T>
std::unique_ptr<T> Taken(int bodyId, int materialId, int numVertices) {
    // Filled just as Element fills its result, so the adds that copy and the adds that take can be
    // tried on equal input and told apart by addresses only.
    std::unique_ptr<T> e(new T);
    e->bodyId = bodyId;
    e->materialId = materialId;
    e->vertices = Vertices(numVertices, static_cast<float>(materialId));
    return e;
}

// ---------------------------------------------------------------------------
// Bodies

TEST_F(KaGraphicModelTest, NewModelHasNoBodiesUntilTheRootIsAdded) {
    KaGraphicModel m;
    EXPECT_TRUE(m.isEmpty());
    EXPECT_EQ(m.numBodies(), 0);
    // The lookup has to cope with a table that has no slots at all.
    EXPECT_EQ(m.findBody("ReferenceSystemZero"), nullptr);
    EXPECT_EQ(m.objectTag, 0x985E1Bu);
    EXPECT_EQ(m.fileVersion, 0.0f);
    EXPECT_TRUE(m.combineVertexNormals);
    EXPECT_EQ(Show(m.lengthUnit), "INCHES");
    EXPECT_EQ(Show(m.angleUnit), "RADIANS");
    EXPECT_EQ(m.lengthFactor, 1.0f);
    EXPECT_EQ(m.angleFactor, 1.0f);

    // The root takes slot 0 with parent id -1 and needs no id, name or matrix from the caller.
    KaBody* root = m.addRootBody();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(m.bodies.count(), 1);
    EXPECT_EQ(m.bodies[0], root);
    EXPECT_EQ(BodyTable(m), "0:ReferenceSystemZero<-1");
    EXPECT_EQ(root->parent(), nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(root->matrix()[i], kIdentity[i]) << i;
    // The root is not counted, so numBodies() is 0 while the table has one entry. isEmpty() does
    // take the root into account, so the two must not be used for one another.
    EXPECT_EQ(m.numBodies(), 0);
    EXPECT_FALSE(m.isEmpty());
    EXPECT_EQ(m.findBody("ReferenceSystemZero"), root);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KaGraphicModelTest, BodiesAreStoredAtTheirIdsAndLinkedToTheirParents) {
    KaGraphicModel m;
    m.addRootBody();
    // The slot is the id, so adding id 5 right after the root stretches the table to six slots.
    // Those between stay null, shown as "-", and numBodies() passes over them and gives 1.
    KaBody* five = m.addNewBody(5, 0, "five", kIdentity);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(BodyTable(m), "0:ReferenceSystemZero<-1 - - - - 5:five<0");
    EXPECT_EQ(m.numBodies(), 1);
    EXPECT_EQ(five->parent(), m.bodies[0]);
    EXPECT_EQ(BodyChildren(m.bodies[0]), "ReferenceSystemZero(five)");

    // The cases build on one another in a single model, so their order is part of the test. Body 3
    // names parent 4 while that slot is still empty, and adding body 4 in the next case does not
    // link the two afterwards.
    struct Case {
        const char* name;
        int id;
        int parentId;
        const char* parent;
    };
    // Parents are found only among the bodies already added.
    const Case cases[] = {
        {"below five", 2, 5, "five"},         {"below an empty slot", 3, 4, "<none>"},
        {"beyond the table", 4, 9, "<none>"}, {"negative parent id", 6, -1, "<none>"},
        {"below itself", 7, 7, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An unknown parent is no error: the body is stored with the parent id it was given and
        // just gets no link. Body 7 naming itself falls under the same rule, as it is not yet in
        // the table when its parent is looked up.
        KaBody* b = m.addNewBody(c.id, c.parentId, c.name, kIdentity);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(m.bodies[c.id], b);
        EXPECT_EQ(b->parentId(), c.parentId);
        EXPECT_EQ(ParentName(b), c.parent);
        EXPECT_EQ(m.findBody(c.name), b);
    }
    // Of the five cases only "below five" had its parent present. The count that follows is body 5
    // and the five new ones, six in all.
    EXPECT_EQ(BodyChildren(five), "five(below five)");
    EXPECT_EQ(m.numBodies(), 6);
    EXPECT_EQ(m.findBody("nobody"), nullptr);
}

TEST_F(KaGraphicModelTest, BodyCopyKeepsTheFieldsButNotTheLinks) {
    KaGraphicModel m;
    m.addRootBody();
    KaBodyObj source;
    source.setId(3);
    source.setParentId(0);
    source.setName("leg");
    // Sixteen different values, so that an entry left out or moved to another place in the copy is
    // noticed, which an identity matrix could hide.
    float matrix[16];
    for (int i = 0; i < 16; ++i) matrix[i] = static_cast<float>(i);
    source.setMatrix(matrix);
    KaBody* b = m.addBody(source);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, &source);
    EXPECT_EQ(Show(b->name()), "leg");
    for (int i = 0; i < 16; ++i) EXPECT_EQ(b->matrix()[i], matrix[i]) << i;
    // The new body starts without children, and its parent link is the one the model makes from
    // parent id 0, as addNewBody does.
    EXPECT_EQ(b->numChildren(), 0);
    EXPECT_EQ(b->parent(), m.bodies[0]);
}

TEST_F(KaGraphicModelTest, RefusedBodiesLeaveTheModelAsItWas) {
    struct Case {
        const char* name;
        int id;
        const char* message;
    };
    // The accepted ids run from 0 to KaMaxBodyId, which the message puts at 1000000. Both ends are
    // tried one step outside and at the limits of int, where the id + 1 slots that a table needs
    // could no longer be counted in an int.
    const Case cases[] = {
        {"taken id", 1, "Duplicate body id 1."},
        {"taken root", 0, "Duplicate body id 0."},
        {"negative", -1, "Invalid body id -1."},
        {"most negative", INT_MIN, "Invalid body id -2147483648."},
        {"one too large", KaMaxBodyId + 1, "Invalid body id 1000001."},
        {"huge", INT_MAX, "Invalid body id 2147483647."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison below takes the full list of messages, so one left over from the case
        // before would fail it.
        KtGlobalStatus.clear();
        KaGraphicModel m;
        AddArm(m);
        KaBody* arm = m.bodies[1];
        // The parent, body 0, exists in every case, so the id alone is the reason for the refusal.
        // The checks after it look at the table, the address of body 1 and the child lists, to
        // catch a body that was replaced or linked before it was refused.
        EXPECT_EQ(m.addNewBody(c.id, 0, "intruder", kIdentity), nullptr);
        EXPECT_EQ(Messages(), Texts{c.message});
        EXPECT_EQ(BodyTable(m), "0:ReferenceSystemZero<-1 1:arm<0 2:hand<1");
        EXPECT_EQ(m.bodies[1], arm);
        EXPECT_EQ(BodyChildren(m.bodies[0]), "ReferenceSystemZero(arm)");
        EXPECT_EQ(BodyChildren(arm), "arm(hand)");
    }
}

TEST_F(KaGraphicModelTest, TheLargestBodyIdIsAccepted) {
    KaGraphicModel m;
    m.addRootBody();
    ASSERT_NE(m.addNewBody(KaMaxBodyId, 0, "last", kIdentity), nullptr);
    // The table is dense, so this one body costs a slot for every id below it: 1000001 slots, of
    // which two are filled.
    EXPECT_EQ(m.bodies.count(), KaMaxBodyId + 1);
    EXPECT_EQ(m.numBodies(), 1);
    EXPECT_EQ(Show(m.bodyName(KaMaxBodyId)), "last");
}

TEST_F(KaGraphicModelTest, BodyNamesByIdForTheMappingMessages) {
    KaGraphicModel m;
    AddArm(m);
    m.addNewBody(4, 0, "leg", kIdentity);
    struct Case {
        int id;
        const char* name;
    };
    // Ids without a body give a name that shows as "<null>" and put nothing in the status. Id 3 is
    // a gap inside the table, as "leg" sits at 4 and makes five slots; 5 is the first id past the
    // end.
    const Case cases[] = {
        {0, "ReferenceSystemZero"}, {2, "hand"}, {4, "leg"}, {3, "<null>"}, {5, "<null>"}, {-1, "<null>"},
        {INT_MAX, "<null>"}};
    for (const Case& c : cases) EXPECT_EQ(Show(m.bodyName(c.id)), c.name) << c.id;

    // The mapping words its message with the model's body name.
    auto bodyMap = [](int id, int sysVarId) {
        // A map with a single entry for one body. Two maps made for the same body with different
        // sysVarId values are enough to count as different transformations.
        KaUnlockedBodyMap b;
        b.bodyId = id;
        b.append(1, sysVarId);
        return b;
    };
    KaMapping mine, source;
    mine.addBodyMap(bodyMap(2, 1));
    source.addBodyMap(bodyMap(2, 2));
    // Both mappings have body 2 but with sysVarId 1 against 2, so it is the body they share that
    // is reported.
    EXPECT_FALSE(mine.sameTransformations(source, &m));
    EXPECT_EQ(Messages(), Texts{"The transformations do not match for body \"hand\"."});
    KtGlobalStatus.clear();
    KaMapping extra;
    // Body 2 now agrees with mine, so the comparison gets past it and finds body 4, which only the
    // source has. That leads to the other message.
    extra.addBodyMap(bodyMap(2, 1));
    extra.addBodyMap(bodyMap(4, 3));
    EXPECT_FALSE(mine.sameTransformations(extra, &m));
    EXPECT_EQ(Messages(), Texts{"The source model has extra transformations for body \"leg\"."});
}

// Bodies stored by id without links, as the record reader leaves them:
// 1 and 6 below the root, 2 below 1, 3 below a body that does not exist,
// 4 and 5 each other's parent.
void StoreUnlinked(KaGraphicModel& m) {
    const int parents[] = {-1, 0, 1, 9, 5, 4, 0};
    // The slots are made first and then filled straight through the public table, going round
    // addBody. So no parent is looked up and every body starts without links.
    m.bodies.setSize(7, nullptr);
    for (int id = 0; id < 7; ++id) {
        KaBody* b = new KaBody;
        b->setId(id);
        b->setParentId(parents[id]);
        // The root gets the name that addRootBody would give it, so that this table can be
        // compared as text with that of a model built in the usual way.
        b->setName(id == 0 ? KtStr("ReferenceSystemZero") : KtStr(("b" + std::to_string(id)).c_str()));
        m.bodies[id] = b;
    }
}

TEST_F(KaGraphicModelTest, BuildBodyTreeLinksByParentIdInIdOrder) {
    KaGraphicModel m;
    StoreUnlinked(m);
    // The list entry is null because only the length of the list matters here. Building the tree
    // also trims the element lists, which is checked below by length() being equal to count().
    m.bodies[2]->addPolygon(nullptr);  // a list with room to spare
    m.buildBodyTree();
    const char* const children[] = {
        "ReferenceSystemZero(b1 b6)", "b1(b2)", "b2()", "b3()", "b4(b5)", "b5(b4)", "b6()"};
    const char* const parents[] = {"<none>", "ReferenceSystemZero", "b1", "<none>", "b5",
                                   "b4",     "ReferenceSystemZero"};
    // Body 3 names parent 9, which is not there, and stays alone. Bodies 4 and 5 name each other
    // and become both parent and child of each other, without any link to the root.
    for (int id = 0; id < 7; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(BodyChildren(m.bodies[id]), children[id]);
        EXPECT_EQ(ParentName(m.bodies[id]), parents[id]);
    }
    EXPECT_EQ(m.bodies[2]->polygons().length(), m.bodies[2]->polygons().count());
    EXPECT_EQ(m.numBodies(), 6);

    KtList<KaBody*> leaves;
    // The walk starts at the root. So b3 is not listed although it has no children, and the ring
    // of b4 and b5 is not found either.
    m.collectLeafBodies(leaves);
    std::string names;
    // data() points at the list entry, which is itself a pointer, so it is followed twice to get
    // to the body.
    for (KtListIterator<KaBody*> it(leaves); !it.atEnd(); it.next())
        names += Show((*it.data())->name()) + " ";
    EXPECT_EQ(names, "b2 b6 ");

    std::set<KtStr> bodyNames;
    // A name already in the set stays, and finding it again in the tree adds no second one. The
    // name of the root is not collected.
    bodyNames.insert(KtStr("b2"));
    m.collectBodyNames(bodyNames);
    std::string sorted;
    for (const KtStr& s : bodyNames) sorted += Show(s) + " ";
    EXPECT_EQ(sorted, "b1 b2 b6 ");
}

// A tree that addNewBody linked already, built again once or three times,
// lists each child once: the children are rebuilt from the parent ids.
// Parent ids that come round link the bodies of the ring to each other,
// out of reach of the root.
TEST_F(KaGraphicModelTest, BuildBodyTreeRebuildsTheChildrenFromTheParentIds) {
    // Zero builds gives the links as addNewBody made them, for comparison. One and three builds
    // must leave exactly the same lists; appending to the old children would give "b1(b2 b3 b2
    // b3)" after the first.
    for (int builds : {0, 1, 3}) {
        SCOPED_TRACE(builds);
        KaGraphicModel m;
        m.addRootBody();
        m.addNewBody(1, 0, "b1", kIdentity);
        m.addNewBody(2, 1, "b2", kIdentity);
        m.addNewBody(3, 1, "b3", kIdentity);
        m.addNewBody(4, 0, "b4", kIdentity);
        for (int i = 0; i < builds; ++i) m.buildBodyTree();
        const char* const children[] = {"ReferenceSystemZero(b1 b4)", "b1(b2 b3)", "b2()", "b3()", "b4()"};
        for (int id = 0; id < 5; ++id) EXPECT_EQ(BodyChildren(m.bodies[id]), children[id]) << id;
        KtList<KaBody*> leaves;
        m.collectLeafBodies(leaves);
        // The leaves are b2, b3 and b4. A child listed twice would be walked twice and raise this
        // number.
        EXPECT_EQ(leaves.count(), 3);
    }
    for (int size : {2, 3}) {
        SCOPED_TRACE(size);
        KaGraphicModel m;
        kttest::AddParentCycle(m, size);
        // With three bodies the parent of a is c, that of b is a and that of c is b, so each gets
        // exactly one child. The root gets none, as no body in the ring names it.
        m.buildBodyTree();
        const std::vector<std::string> two = {"ReferenceSystemZero()", "a(b)", "b(a)"};
        const std::vector<std::string> three = {"ReferenceSystemZero()", "a(b)", "b(c)", "c(a)"};
        const std::vector<std::string>& children = size == 2 ? two : three;
        for (int id = 0; id <= size; ++id) EXPECT_EQ(BodyChildren(m.bodies[id]), children[id]) << id;
        EXPECT_EQ(ParentName(m.bodies[1]), size == 2 ? "b" : "c");
    }
}

// The names of the "X" records of a text, in order.
std::vector<std::string> RecordNames(const std::string& text) {
    // A record starts with a line of three blanks and X, and the line after it has the name behind
    // one blank, which substr(1) drops. A record that breaks off after its name is still listed,
    // which the test of a failed write relies on.
    std::vector<std::string> names;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line != "   X") continue;
        std::getline(in, line);
        names.push_back(line.substr(1));
    }
    return names;
}

// The walks of the model over its tree on two- and three-body cycles. Child
// links that come round below the root: each body is listed once and none
// is a leaf. Parent ids that come round: no walk from the root reaches the
// bodies, so the root is the one leaf and the ring is written after the
// tree, in slot order, for the file to read back whole. Either way each
// body is written once, the first naming the last as its parent.
TEST_F(KaGraphicModelTest, TreeWalksTakeTheBodiesOfACycleOnce) {
    // The field childLinks chooses how the cycle is made, by links below the root or by parent ids
    // only. The other fields hold what the three walks should give: the number of leaves, the
    // sorted names and the order of the written records.
    struct Case {
        const char* name;
        bool childLinks;
        int size;
        int leaves;
        const char* names;
        Texts records;
    };
    const Case cases[] = {
        {"child links, two", true, 2, 0, "a b ", {"a", "b"}},
        {"child links, three", true, 3, 0, "a b c ", {"a", "b", "c"}},
        {"parent ids, two", false, 2, 1, "", {"a", "b"}},
        {"parent ids, three", false, 3, 1, "", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel m;
        kttest::AddBodyCycle(m, c.size, c.childLinks);
        KtList<KaBody*> leaves;
        m.collectLeafBodies(leaves);
        // On child links every body of the ring has a child, so there is no leaf at all. On parent
        // ids the root has no children and is counted itself.
        EXPECT_EQ(leaves.count(), c.leaves);
        std::set<KtStr> bodyNames;
        m.collectBodyNames(bodyNames);
        std::string sorted;
        for (const KtStr& n : bodyNames) sorted += Show(n) + " ";
        EXPECT_EQ(sorted, c.names);
        std::ostringstream out;
        ASSERT_TRUE(m.writeBodies(out));
        EXPECT_EQ(RecordNames(out.str()), c.records);
        // Cuts the text at the first matrix row, which leaves the head of the record: name, id,
        // parent name and parent id. For two bodies that is a with id 1, then the name of the last
        // body and the id 2.
        const std::string first = out.str().substr(0, out.str().find("  1.000000"));
        EXPECT_EQ(first,
                  "   X\n a\n 1\n " + kttest::CycleBodyName(c.size) + "\n " + std::to_string(c.size) + "\n");
        EXPECT_TRUE(Messages().empty());
    }
}

TEST_F(KaGraphicModelTest, WriteBodiesWritesEveryBodyOnceTreeFirst) {
    KaGraphicModel m;
    StoreUnlinked(m);
    m.buildBodyTree();
    std::ostringstream out;
    ASSERT_TRUE(m.writeBodies(out));
    // The tree is written depth first, so b2 follows its parent b1 and comes before b6. The bodies
    // that the root does not reach are added in slot order: b3, b4, b5.
    EXPECT_EQ(RecordNames(out.str()), (Texts{"b1", "b2", "b6", "b3", "b4", "b5"}));

    // What was written reads back whole: every body with its parent id.
    std::istringstream in(out.str());
    KaGraphicModel back;
    // The root is not among the written records, so it has to be made here before the others can
    // be linked to it.
    back.addRootBody();
    while (KaGraphicModel::readRecordChar(in) == 'X') {
        // readRecordChar has taken just the X. The rest of that line must go before read(), which
        // begins with the line that holds the name. At the end of the text the letter is 0 and the
        // loop ends.
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        KaBodyObj record;
        ASSERT_TRUE(record.read(in));
        ASSERT_NE(back.addBody(record), nullptr);
    }
    // The record of b4 comes before that of its parent b5, so addBody could not link it. Building
    // the tree once all records are in does this regardless of their order.
    back.buildBodyTree();
    EXPECT_EQ(BodyTable(back), BodyTable(m));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KaGraphicModelTest, WriteBodiesRecordsLiterally) {
    KaGraphicModel m;
    m.addRootBody();
    m.addNewBody(1, 0, "arm", kIdentity);
    // No body 7 exists, so the written parent name is a placeholder, but the id 7 is kept and can
    // be linked on reading if such a body turns up. The empty slot 2 writes nothing.
    m.addNewBody(3, 7, "lost", kIdentity);
    std::ostringstream out;
    ASSERT_TRUE(m.writeBodies(out));
    // Only three numbers of each of the four matrix rows are written. The last number of a row is
    // left out, so the closing 1 of the identity matrix does not appear.
    const std::string rows =
        "  1.000000  0.000000  0.000000\n  0.000000  1.000000  0.000000\n"
        "  0.000000  0.000000  1.000000\n  0.000000  0.000000  0.000000\n";
    EXPECT_EQ(out.str(), "   X\n arm\n 1\n ReferenceSystemZero\n 0\n" + rows +
                             "   X\n lost\n 3\n <NOT_YET_ASSIGNED>\n 7\n" + rows);
}

TEST_F(KaGraphicModelTest, OnlyARootWritesNothingAndIsItsOwnLeaf) {
    KaGraphicModel m;
    // A model without even a root is no failure: nothing is written, the result is true and there
    // are no leaves.
    std::ostringstream empty;
    EXPECT_TRUE(m.writeBodies(empty));
    KtList<KaBody*> none;
    m.collectLeafBodies(none);
    EXPECT_EQ(none.count(), 0);

    m.addRootBody();
    std::ostringstream out;
    EXPECT_TRUE(m.writeBodies(out));
    EXPECT_EQ(out.str(), "");
    KtList<KaBody*> leaves;
    m.collectLeafBodies(leaves);
    // With no child to go on to, the root itself ends the walk and is the leaf. It still writes no
    // record and gives no name, so leaves and names do not have to match in number.
    ASSERT_EQ(leaves.count(), 1);
    // Indexing the list gives the address of the entry. The entry is a pointer too, so the address
    // is cast and then read once more.
    EXPECT_EQ(*static_cast<KaBody**>(leaves[0]), m.bodies[0]);
    std::set<KtStr> names;
    m.collectBodyNames(names);
    EXPECT_TRUE(names.empty());
}

TEST_F(KaGraphicModelTest, WriteBodiesStopsAtTheFirstFailedRecord) {
    KaGraphicModel m;
    AddArm(m);
    // The limit falls inside the second matrix row of "arm": the X line, name, id, parent name and
    // parent id take 37 characters and the first row 31, which makes 68 of the 70.
    kttest::LimitedBuf buf(70);
    std::ostream out(&buf);
    KtStatus status;
    EXPECT_FALSE(m.writeBodies(out, &status));
    // The general message comes first and the cause after it, with matrix rows counted from one.
    // They go to the status that was passed in, so the global one stays empty.
    EXPECT_EQ(Messages(status), (Texts{"Unable to write body.", "Unable to write transformation row 2."}));
    EXPECT_TRUE(Messages().empty());
    // The write stops with "arm", and the record of "hand" is not begun.
    EXPECT_EQ(RecordNames(buf.text()), Texts{"arm"});
}

// Each body is the only child of the one before it, 200000 levels down. Any walk, copy or removal
// that called itself once per level could run out of stack here. All the bodies share one name,
// which the model accepts, as it refuses only repeated ids.
TEST_F(KaGraphicModelTest, DeepBodyChainsNeedNoDeepStack) {
    KaGraphicModel m;
    m.addRootBody();
    const int depth = 200000;
    for (int id = 1; id <= depth; ++id) ASSERT_NE(m.addNewBody(id, id - 1, "link", kIdentity), nullptr);
    KtList<KaBody*> leaves;
    m.collectLeafBodies(leaves);
    ASSERT_EQ(leaves.count(), 1);
    EXPECT_EQ((*static_cast<KaBody**>(leaves[0]))->id(), depth);
    // The copy and the end of the scope belong to the test as well: both models are taken down
    // with their full depth.
    KaGraphicModel copy(m);
    EXPECT_EQ(copy.numBodies(), depth);
}

// ---------------------------------------------------------------------------
// Elements

TEST_F(KaGraphicModelTest, ElementAddsCopyIntoTheModelAndTheBody) {
    KaGraphicModel m;
    AddArm(m);
    KaBody* hand = m.bodies[2];

    const KaPolygon polygon = Element<KaPolygon>(2, 1, 3);
    KaPolygon* p = m.addPolygon(2, polygon);
    KaTexturedPolygon textured = Element<KaTexturedPolygon>(2, 2, 3);
    // Element sets no texture coordinates, so they are sized here to match the three vertices. The
    // last one is given a value, to see that it arrives in the copy.
    textured.textureCoords.setSize(3);
    textured.textureCoords[2] = KaTextureCoords(0.5f, 0.75f);
    KaTexturedPolygon* tp = m.addTexturedPolygon(2, textured);
    KaTriangleMesh mesh = Element<KaTriangleMesh>(2, 3, 4);
    mesh.swapFlags.append(1);
    KaTriangleMesh* tm = m.addTriangleMesh(2, mesh);
    KaTexturedTriangleMesh* ttm = m.addTexturedTriangleMesh(2, Element<KaTexturedTriangleMesh>(2, 4, 3));
    KaLine* l = m.addLine(2, Element<KaLine>(2, 5, 2));
    KaBone bone;
    bone.bodyId = 2;
    bone.materialId = 6;
    bone.second[2] = 4;
    // No result is looked at here. That the bone was added is seen from the bones list of the
    // model and from that of the body.
    m.addBone(bone);
    EXPECT_TRUE(Messages().empty());

    ASSERT_TRUE(p && tp && tm && ttm && l);
    EXPECT_NE(p, &polygon);
    EXPECT_EQ(m.polygons, std::vector<KaPolygon*>{p});
    EXPECT_EQ(m.texturedPolygons, std::vector<KaTexturedPolygon*>{tp});
    EXPECT_EQ(m.triangleMeshes, std::vector<KaTriangleMesh*>{tm});
    EXPECT_EQ(m.texturedTriangleMeshes, std::vector<KaTexturedTriangleMesh*>{ttm});
    EXPECT_EQ(m.lines, std::vector<KaLine*>{l});
    ASSERT_EQ(m.bones.size(), 1u);
    EXPECT_EQ(m.bones[0]->second[2], 4.0f);
    EXPECT_EQ(m.bones[0]->materialId, 6);

    // Both lists hold the same object: the body points at the model's copy and has none of its
    // own.
    EXPECT_EQ(hand->polygons()[0], p);
    EXPECT_EQ(hand->texturedPolygons()[0], tp);
    EXPECT_EQ(hand->triangleMeshes()[0], tm);
    EXPECT_EQ(hand->texturedTriangleMeshes()[0], ttm);
    EXPECT_EQ(hand->lines()[0], l);
    EXPECT_EQ(hand->bones()[0], m.bones[0]);
    // The adds that copy leave no spare room in the list of the body either.
    EXPECT_EQ(hand->polygons().length(), 1);
    EXPECT_EQ(hand->lines().length(), 1);

    EXPECT_EQ(p->vertices.count(), 3);
    // Material id 1 gives x = 1, 2, 3, so the second vertex has 2. Its effects are two in number
    // but new objects, as the source polygon stays with its own.
    EXPECT_EQ(p->vertices[1].x, 2.0f);
    EXPECT_EQ(p->vertices[1].effects.count(), 2);
    EXPECT_NE(p->vertices[1].effects[0], polygon.vertices[1].effects[0]);
    EXPECT_EQ(tp->textureCoords[2].v, 0.75f);
    EXPECT_EQ(tm->swapFlags.count(), 1);
    // Makes 15. The bone has no vertices and does not count.
    EXPECT_EQ(m.numVertices(), 3 + 3 + 4 + 3 + 2);
}

TEST_F(KaGraphicModelTest, ElementAddsRefuseAMissingOrOtherBody) {
    struct Case {
        const char* name;
        int bodyId;
        int elementBodyId;
        const char* message;
    };
    // In the first three cases the element agrees with the id it is added under, so only the
    // missing body can be the reason. In the last one body 1 exists and the disagreement with the
    // element, which names body 2, is what is refused.
    const Case cases[] = {
        {"no such body", 3, 3, "Unable to add element: no body with id 3."},
        {"beyond the table", 40, 40, "Unable to add element: no body with id 40."},
        {"negative", -1, -1, "Unable to add element: no body with id -1."},
        {"the element names another body", 1, 2, "Unable to add element of body 2 to body 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel m;
        AddArm(m);
        // Pairs a kind with an add, so that all ten ways are run by one loop. The adds return
        // pointers, which std::function<bool> turns into false for null. The lambdas hold
        // references to id and own and are used only while those live.
        struct Add {
            const char* kind;
            std::function<bool(KaGraphicModel&)> add;
        };
        const int id = c.bodyId;
        const int own = c.elementBodyId;
        const Add adds[] = {
            {"polygon", [&](KaGraphicModel& g) { return g.addPolygon(id, Element<KaPolygon>(own, 1, 3)); }},
            {"textured polygon",
             [&](KaGraphicModel& g) {
                 return g.addTexturedPolygon(id, Element<KaTexturedPolygon>(own, 1, 3));
             }},
            {"triangle mesh",
             [&](KaGraphicModel& g) { return g.addTriangleMesh(id, Element<KaTriangleMesh>(own, 1, 3)); }},
            {"textured triangle mesh",
             [&](KaGraphicModel& g) {
                 return g.addTexturedTriangleMesh(id, Element<KaTexturedTriangleMesh>(own, 1, 3));
             }},
            {"line", [&](KaGraphicModel& g) { return g.addLine(id, Element<KaLine>(own, 1, 3)); }},
            // The taking adds delete what they refuse (the leak check
            // of the sanitizer build would tell).
            {"polygon taken",
             [&](KaGraphicModel& g) { return g.addPolygon(id, Taken<KaPolygon>(own, 1, 3)); }},
            {"textured polygon taken",
             [&](KaGraphicModel& g) {
                 return g.addTexturedPolygon(id, Taken<KaTexturedPolygon>(own, 1, 3));
             }},
            {"triangle mesh taken",
             [&](KaGraphicModel& g) { return g.addTriangleMesh(id, Taken<KaTriangleMesh>(own, 1, 3)); }},
            {"textured triangle mesh taken",
             [&](KaGraphicModel& g) {
                 return g.addTexturedTriangleMesh(id, Taken<KaTexturedTriangleMesh>(own, 1, 3));
             }},
            {"line taken", [&](KaGraphicModel& g) { return g.addLine(id, Taken<KaLine>(own, 1, 3)); }},
        };
        for (const Add& a : adds) {
            SCOPED_TRACE(a.kind);
            KtGlobalStatus.clear();
            EXPECT_FALSE(a.add(m));
            EXPECT_EQ(Messages(), Texts{c.message});
        }
        // Checked after all ten refused adds on the same model, so an element left in a model list
        // or in the list of some body shows here.
        EXPECT_EQ(m.numVertices(), 0);
        for (int i = 0; i < m.bodies.count(); ++i) EXPECT_FALSE(m.bodies[i]->hasGeometry()) << i;
    }
    KaGraphicModel m;
    AddArm(m);
    // The loop above left the message of its last refused add in the global status, which would
    // spoil the comparison for the bone.
    KtGlobalStatus.clear();
    KaBone bone;
    bone.bodyId = 5;
    m.addBone(bone);
    EXPECT_EQ(Messages(), Texts{"Unable to add element: no body with id 5."});
    EXPECT_TRUE(m.bones.empty());
}

TEST_F(KaGraphicModelTest, TakingAddsKeepTheElementItselfAndTrimTheBodyList) {
    KaGraphicModel m;
    AddArm(m);
    KaBody* hand = m.bodies[2];
    std::unique_ptr<KaPolygon> polygon = Taken<KaPolygon>(2, 1, 3);
    // The addresses are noted now because the unique_ptr is empty after the move. Equal addresses
    // afterwards mean that neither the polygon nor its effects were copied.
    const KaPolygon* given = polygon.get();
    const Ka_VertexEffect* effect = polygon->vertices[1].effects[0];
    KaPolygon* p = m.addPolygon(2, std::move(polygon));
    EXPECT_EQ(p, given);
    EXPECT_EQ(p->vertices[1].effects[0], effect);
    // More than a growth step of each kind, mixed with copying adds: every
    // list stays exactly as long as it is full, in the order of the adds.
    std::vector<KaLine*> lines;
    for (int i = 0; i < 250; ++i) {
        ASSERT_NE(m.addPolygon(2, Taken<KaPolygon>(2, 1, 3)), nullptr);
        // Odd turns hand over the line and even turns have it copied, so both ways of adding grow
        // the same list in alternation. The returned pointers are kept to compare the order below.
        lines.push_back(i % 2 ? m.addLine(2, Taken<KaLine>(2, 5, 2))
                              : m.addLine(2, Element<KaLine>(2, 5, 2)));
        ASSERT_NE(lines.back(), nullptr);
    }
    ASSERT_NE(m.addTexturedPolygon(2, Taken<KaTexturedPolygon>(2, 2, 3)), nullptr);
    ASSERT_NE(m.addTriangleMesh(2, Taken<KaTriangleMesh>(2, 3, 4)), nullptr);
    ASSERT_NE(m.addTexturedTriangleMesh(2, Taken<KaTexturedTriangleMesh>(2, 4, 3)), nullptr);
    EXPECT_TRUE(Messages().empty());
    // The first polygon and the 250 of the loop. length() being the same number means that no add
    // left spare slots behind.
    EXPECT_EQ(hand->polygons().count(), 251);
    EXPECT_EQ(hand->polygons().length(), 251);
    EXPECT_EQ(hand->lines().length(), 250);
    EXPECT_EQ(hand->texturedPolygons().length(), 1);
    EXPECT_EQ(hand->triangleMeshes().length(), 1);
    EXPECT_EQ(hand->texturedTriangleMeshes().length(), 1);
    EXPECT_EQ(hand->polygons()[0], p);
    for (int i = 0; i < 250; ++i) {
        EXPECT_EQ(hand->lines()[i], lines[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(m.lines[static_cast<size_t>(i)], lines[static_cast<size_t>(i)]) << i;
    }
}

TEST_F(KaGraphicModelTest, TakingAddsRefuseAMissingElementAsMemoryError) {
    KaGraphicModel m;
    AddArm(m);
    // Body 2 exists, so the empty pointer is the only thing wrong. It is reported like an
    // allocation that failed, which lets a caller pass on the result of a failed new without a
    // test of its own.
    EXPECT_EQ(m.addPolygon(2, std::unique_ptr<KaPolygon>()), nullptr);
    EXPECT_EQ(m.addTexturedPolygon(2, std::unique_ptr<KaTexturedPolygon>()), nullptr);
    EXPECT_EQ(m.addTriangleMesh(2, std::unique_ptr<KaTriangleMesh>()), nullptr);
    EXPECT_EQ(m.addTexturedTriangleMesh(2, std::unique_ptr<KaTexturedTriangleMesh>()), nullptr);
    EXPECT_EQ(m.addLine(2, std::unique_ptr<KaLine>()), nullptr);
    // One message for each of the five calls. Round brackets are needed to get the text five times
    // over.
    EXPECT_EQ(Messages(), Texts(5, "Memory allocation error."));
    EXPECT_EQ(m.numVertices(), 0);
    EXPECT_FALSE(m.bodies[2]->hasGeometry());
}

TEST_F(KaGraphicModelTest, VerticesInListOrderNullEntriesSkipped) {
    KaGraphicModel m;
    AddArm(m);
    // The elements are added in a mixed order and to two bodies, while their material ids, which
    // are also their first x, rise in the expected order. So the result shows that vertices are
    // listed by kind of element and not by time of adding or by body.
    m.addLine(1, Element<KaLine>(1, 50, 1));
    m.addPolygon(1, Element<KaPolygon>(1, 10, 2));
    m.addTexturedTriangleMesh(2, Element<KaTexturedTriangleMesh>(2, 40, 1));
    m.addTriangleMesh(2, Element<KaTriangleMesh>(2, 30, 1));
    m.addTexturedPolygon(1, Element<KaTexturedPolygon>(1, 20, 1));
    // A null entry must be passed over by the count as well as by the collecting.
    m.polygons.push_back(nullptr);
    // Flexible polygons and muscles carry no counted vertices.
    m.flexiblePolygons.push_back(new KaFlexiblePolygon);
    m.flexiblePolygons.back()->vertices.setSize(3);
    EXPECT_EQ(m.numVertices(), 6);
    KtArray<KaVertex*> vertices;
    // The array starts with one null entry to see that it is replaced and not appended to. Had it
    // stayed, the loop below would read through a null pointer.
    vertices.setSize(1, nullptr);
    m.collectVertices(vertices);
    std::vector<float> xs;
    for (int i = 0; i < vertices.count(); ++i) xs.push_back(vertices[i]->x);
    // Polygons give 10 and 11, then come textured polygons with 20, meshes with 30, textured
    // meshes with 40 and lines with 50: six, as counted above.
    EXPECT_EQ(xs, (std::vector<float>{10, 11, 20, 30, 40, 50}));
    // The array points at the vertices inside the elements. It is good only as long as the model
    // keeps those elements and their vertex lists unchanged.
    EXPECT_EQ(vertices[1], &m.polygons[0]->vertices[1]);

    KaGraphicModel empty;
    // The six pointers of the other model are dropped, and the storage of the array goes with
    // them.
    empty.collectVertices(vertices);
    EXPECT_EQ(vertices.count(), 0);
    EXPECT_EQ(vertices.data(), nullptr);
}

// ---------------------------------------------------------------------------
// Materials and lights

KaMaterial Material(int id, const char* name, float red) {
    // A material with exactly one attribute, the diffuse one. Its red value is what tells
    // materials apart when they are compared by content rather than by id or name.
    KaMaterial mat;
    mat.id = id;
    mat.name = name;
    mat.addDiffuseAttribute()->r = red;
    return mat;
}

TEST_F(KaGraphicModelTest, NextFreeMaterialIdIsTheFirstGapFromOne) {
    struct Case {
        const char* name;
        std::vector<int> ids;
        int maxId;
        int next;
    };
    // The largest id never goes below 0, which {-4} shows. The next free id is the lowest unused
    // one from 1 up and not the largest plus one: {1, 3} gives 2, and {1, 2000000000} gives 2 as
    // well. Order and repeats make no difference, so {3, 1, 2, 1} gives 4.
    const Case cases[] = {
        {"none", {}, 0, 1},
        {"{0}", {0}, 0, 1},
        {"{2}", {2}, 2, 1},
        {"{1, 3}", {1, 3}, 3, 2},
        {"{1, 2}", {1, 2}, 2, 3},
        {"{-4}", {-4}, 0, 1},
        {"{3, 1, 2, 1}", {3, 1, 2, 1}, 3, 4},
        {"{1, 2000000000}", {1, 2000000000}, 2000000000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel m;
        for (int id : c.ids) m.addMaterial(Material(id, "m", 0));
        EXPECT_EQ(m.maxMaterialId(), c.maxId);
        EXPECT_EQ(m.nextFreeMaterialId(), c.next);
    }
}

TEST_F(KaGraphicModelTest, MaterialLookups) {
    KaGraphicModel m;
    const KaMaterial red = Material(3, "red", 1);
    KaMaterial* added = m.addMaterial(red);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, &red);
    EXPECT_EQ(added->id, 3);
    EXPECT_EQ(added->attributes.count(), 1);
    m.addMaterial(Material(5, "blue", 0));
    // Id 3 is used a second time without being refused. A lookup by id gives the first one added,
    // so this material can be had by its name only.
    m.addMaterial(Material(3, "again", 0.5f));
    // None of the lookups below may stop or fail at an empty entry in the list.
    m.materials.append(nullptr);
    KaMaterial* blue = m.findMaterial(5);
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(Show(blue->name), "blue");
    EXPECT_EQ(m.findMaterial(3), added);
    EXPECT_EQ(m.findMaterial(4), nullptr);
    EXPECT_EQ(m.findMaterial("again")->id, 3);
    EXPECT_EQ(m.findMaterial("green"), nullptr);
    // Here the content is compared, and neither the id 0 nor the name "x" gets in the way: red 0.5
    // is that of "again", with id 3, and red 0 that of "blue", with id 5. For 0.25 there is no
    // match, and the result is 0.
    EXPECT_EQ(m.findMaterialId(Material(0, "x", 0.5f), false), 3);
    EXPECT_EQ(m.findMaterialId(Material(9, "x", 0), false), 5);
    EXPECT_EQ(m.findMaterialId(Material(9, "x", 0.25f), false), 0);
    EXPECT_EQ(m.nextFreeMaterialId(), 1);
}

TEST_F(KaGraphicModelTest, TextureNamesOfEveryMaterialInOrder) {
    KaGraphicModel m;
    KaMaterial a = Material(1, "a", 0);
    a.textures.setSize(2);
    a.textures[0].imageName = "skin.rgb";
    a.textures[1].imageName = "hair.rgb";
    KaMaterial b = Material(2, "b", 0);
    b.textures.setSize(1);
    b.textures[0].imageName = "skin.rgb";
    m.addMaterial(a);
    m.addMaterial(Material(3, "plain", 0));
    m.addMaterial(b);
    KtList<KtStr> names;
    // The names are appended, so what the caller already had in the list stays in front. The image
    // used by two materials is listed twice, and the material without textures adds nothing.
    names.append(KtStr("first"));
    m.collectTextureNames(names);
    std::string text;
    for (KtListIterator<KtStr> it(names); !it.atEnd(); it.next()) text += Show(*it.data()) + " ";
    EXPECT_EQ(text, "first skin.rgb hair.rgb skin.rgb ");
}

TEST_F(KaGraphicModelTest, LightsAndLightingModelsAreCopiedIn) {
    KaGraphicModel m;
    KaLight light;
    light.id = 4;
    light.setPointDefaults();
    m.addLight(light);
    // The same light with the same id goes in twice: light ids are not checked for duplicates, and
    // every add makes a new copy.
    m.addLight(light);
    KaLightingModel lighting;
    lighting.id = 2;
    lighting.addAttribute(KaLightAmbientAttr(0.1f, 0.2f, 0.3f));
    m.addLightingModel(lighting);
    ASSERT_EQ(m.lights.count(), 2);
    ASSERT_EQ(m.lightingModels.count(), 1);
    const KaLight* copy = *static_cast<KaLight**>(m.lights[0]);
    EXPECT_NE(copy, &light);
    EXPECT_EQ(copy->id, 4);
    EXPECT_EQ(copy->attributes.count(), light.attributes.count());
    const KaLightingModel* lm = *static_cast<KaLightingModel**>(m.lightingModels[0]);
    ASSERT_NE(lm->ambientAttribute(), nullptr);
    EXPECT_EQ(lm->ambientAttribute()->g, 0.2f);
    // Takes away the lights only. Lighting models are kept in a list of their own and stay.
    m.deleteLights();
    EXPECT_EQ(m.lights.count(), 0);
    EXPECT_EQ(m.lightingModels.count(), 1);
    EXPECT_TRUE(Messages().empty());
}

// ---------------------------------------------------------------------------
// Slider groups

KaMDSliderGroup Group(const char* name, std::vector<const char*> sliders) {
    // The tests pass addresses of such local groups to the model, which copies them, so the groups
    // need not outlive the call.
    KaMDSliderGroup g;
    g.name = name;
    KtDArray<KtStr> names;
    for (const char* s : sliders) names.append(KtStr(s));
    g.setSliders(names);
    return g;
}

// "name:slider,slider" per group, "<null>" for a null entry.
std::string Groups(const KaGraphicModel& m) {
    std::string text;
    for (KtListIterator<KaMDSliderGroup*> it(m.sliderGroups); !it.atEnd(); it.next()) {
        const KaMDSliderGroup* g = *it.data();
        if (!text.empty()) text += " ";
        if (!g) {
            text += "<null>";
            continue;
        }
        text += Show(g->name) + ":";
        for (int i = 0; i < g->sliderNames.count(); ++i) text += (i ? "," : "") + Show(g->sliderNames[i]);
    }
    return text;
}

TEST_F(KaGraphicModelTest, SliderGroupsAreSetAppendedFoundAndRemoved) {
    KaMDSliderGroup face = Group("face", {"smile", "blink"});
    KaMDSliderGroup hand = Group("hand", {"fist"});
    // Has the name of the first group but another slider, so that the slider tells which of two
    // groups called "face" a lookup or a removal has met.
    KaMDSliderGroup face2 = Group("face", {"jaw"});

    KaGraphicModel m;
    // Setting an empty array on a model without groups is allowed and leaves the list empty.
    m.setSliderGroups(KtDArray<KaMDSliderGroup*>());
    EXPECT_EQ(Groups(m), "");
    KtDArray<KaMDSliderGroup*> array;
    array.append(&face);
    array.append(nullptr);
    array.append(&hand);
    m.setSliderGroups(array);
    EXPECT_EQ(Groups(m), "face:smile,blink <null> hand:fist");
    // The array held three entries. The second becomes "hand" and the third is cut off, and
    // setting it again replaces the earlier groups instead of adding to them.
    array[1] = &hand;
    array.setSize(2);
    m.setSliderGroups(array);
    EXPECT_EQ(Groups(m), "face:smile,blink hand:fist");
    KaMDSliderGroup* found = m.findSliderGroup("face");
    ASSERT_NE(found, nullptr);
    EXPECT_NE(found, &face);
    EXPECT_EQ(found->findSlider("blink"), 1);

    KtList<KaMDSliderGroup*> list;
    // Null entries are kept as null by the list form too, so positions in the model match those in
    // the source.
    list.append(nullptr);
    list.append(&face2);
    m.setSliderGroups(list);
    EXPECT_EQ(Groups(m), "<null> face:jaw");
    EXPECT_EQ(m.findSliderGroup("face")->findSlider("jaw"), 0);
    // The argument is the model's own list. Emptying that list before copying from it would lose
    // every group.
    m.setSliderGroups(m.sliderGroups);
    EXPECT_EQ(Groups(m), "<null> face:jaw");

    KtList<KaMDSliderGroup*> more;
    more.append(&face);
    more.append(&hand);
    m.appendSliderGroups(more);
    EXPECT_EQ(Groups(m), "<null> face:jaw face:smile,blink hand:fist");
    // Two groups are called "face" by now. The first is found, with its single slider "jaw", where
    // the other one has two.
    EXPECT_EQ(m.findSliderGroup("face")->sliderNames.count(), 1);
    EXPECT_EQ(m.findSliderGroup("nose"), nullptr);

    m.removeSliderGroup("nose");
    EXPECT_EQ(Groups(m), "<null> face:jaw face:smile,blink hand:fist");
    // Only the first group of that name goes, and the second becomes the one that is found. It
    // takes another call to remove it.
    m.removeSliderGroup("face");
    EXPECT_EQ(Groups(m), "<null> face:smile,blink hand:fist");
    m.removeSliderGroup("hand");
    m.removeSliderGroup("face");
    EXPECT_EQ(Groups(m), "<null>");
    // A KtStr without a name matches no group, and the null entry is not taken for one.
    m.removeSliderGroup(KtStr());
    EXPECT_EQ(Groups(m), "<null>");
}

// ---------------------------------------------------------------------------
// Copies and clearing

// A model with three bodies, every element kind with vertex
// effects, materials, lighting, lights, slider groups and other units.
std::unique_ptr<KaGraphicModel> FullModel() {
    std::unique_ptr<KaGraphicModel> m(new KaGraphicModel);
    AddArm(*m);
    // The settings here differ from those of a new model, which has version 0, the flag set,
    // INCHES and RADIANS with factors of 1. A field that a copy forgets therefore shows up.
    m->fileVersion = 1.3f;
    m->combineVertexNormals = false;
    m->lengthUnit = "METERS";
    m->lengthFactor = 0.0254f;
    m->angleUnit = "DEGREES";
    m->angleFactor = 57.3f;
    m->addPolygon(1, Element<KaPolygon>(1, 1, 3));
    m->addPolygon(2, Element<KaPolygon>(2, 1, 4));
    m->addTexturedPolygon(2, Element<KaTexturedPolygon>(2, 2, 3));
    m->addTriangleMesh(1, Element<KaTriangleMesh>(1, 3, 3));
    m->addTexturedTriangleMesh(2, Element<KaTexturedTriangleMesh>(2, 4, 3));
    m->addLine(1, Element<KaLine>(1, 5, 2));
    KaBone bone;
    bone.bodyId = 2;
    bone.materialId = 6;
    m->addBone(bone);
    KaFlexiblePolygon* flexible = new KaFlexiblePolygon;
    flexible->bodyId = 2;
    flexible->otherBodyId = 1;
    // The two vertices stay at x = 0, and only the second has an effect, so a vertex with none is
    // copied along with the others.
    flexible->vertices.setSize(2);
    flexible->vertices[1].addEffect(new KaVertexFlexEffect(0.5f));
    // There is no add call for flexible polygons in use here, so the model list and the list of
    // the body are filled one by one. The muscle goes into the model list only and names its
    // bodies by id.
    m->flexiblePolygons.push_back(flexible);
    m->bodies[2]->addFlexiblePolygon(flexible);
    KaMuscle* muscle = new KaMuscle;
    muscle->name = "biceps";
    muscle->bodyIds.append(1);
    muscle->bodyIds.append(2);
    m->muscles.push_back(muscle);
    m->addMaterial(Material(1, "skin", 1));
    m->addMaterial(Material(2, "bone", 0));
    KaLightingModel lighting;
    lighting.id = 1;
    lighting.addAttribute(KaLightAmbientAttr(0.1f, 0.2f, 0.3f));
    m->addLightingModel(lighting);
    KaLight light;
    light.id = 7;
    light.setSpotDefaults();
    m->addLight(light);
    KaMDSliderGroup face = Group("face", {"smile", "blink"});
    KtDArray<KaMDSliderGroup*> groups;
    groups.append(&face);
    m->setSliderGroups(groups);
    return m;
}

// Everything a model holds, as text; element pointers are checked
// separately.
std::string Describe(const KaGraphicModel& m) {
    // Units are left out on purpose of comparison: the copy constructor takes them over and
    // assignment does not, so the tests look at them separately. Empty body slots are passed over,
    // but element, material and light entries are followed without a check, so a model with null
    // entries there cannot be described.
    std::ostringstream out;
    out << "v" << m.fileVersion << " n" << m.combineVertexNormals << " [" << BodyTable(m) << "]";
    for (int i = 0; i < m.bodies.count(); ++i) {
        const KaBody* b = m.bodies[i];
        if (!b) continue;
        out << " " << BodyChildren(b) << "/" << ParentName(b) << " s" << b->scale() << " p"
            << b->polygons().count() << " t" << b->texturedPolygons().count() << " f"
            << b->flexiblePolygons().count() << " m" << b->triangleMeshes().count() << " M"
            << b->texturedTriangleMeshes().count() << " l" << b->lines().count() << " b" << b->bones().count()
            << ";";
    }
    // Takes the vertex list of any element kind and writes the x, the number of effects and the
    // type of each effect per vertex, such as "(1 e2 t2 t3)".
    auto vertices = [&out](const auto& vs) {
        for (int i = 0; i < vs.count(); ++i) {
            out << " (" << vs[i].x << " e" << vs[i].effects.count();
            for (int k = 0; k < vs[i].effects.count(); ++k) out << " t" << vs[i].effects[k]->type;
            out << ")";
        }
    };
    // The comma operator joins the head of the element and its vertices into the one statement of
    // the loop. The output operators bind tighter, so the head is written first.
    for (const KaPolygon* p : m.polygons)
        out << " P" << p->bodyId << "/" << p->materialId, vertices(p->vertices);
    for (const KaTexturedPolygon* p : m.texturedPolygons)
        out << " TP" << p->bodyId << "/" << p->textureCoords.count(), vertices(p->vertices);
    for (const KaFlexiblePolygon* p : m.flexiblePolygons)
        out << " FP" << p->bodyId << ">" << p->otherBodyId, vertices(p->vertices);
    for (const KaTriangleMesh* t : m.triangleMeshes) out << " TM" << t->bodyId, vertices(t->vertices);
    for (const KaTexturedTriangleMesh* t : m.texturedTriangleMeshes)
        out << " TTM" << t->bodyId, vertices(t->vertices);
    for (const KaLine* l : m.lines) out << " L" << l->bodyId, vertices(l->vertices);
    for (const KaBone* b : m.bones) out << " B" << b->bodyId << "/" << b->materialId;
    for (const KaMuscle* mu : m.muscles) out << " MU" << Show(mu->name) << mu->bodyIds.count();
    for (KtListIterator<KaMaterial*> it(m.materials); !it.atEnd(); it.next())
        out << " MAT" << (*it.data())->id << Show((*it.data())->name) << (*it.data())->attributes.count();
    for (KtListIterator<KaLightingModel*> it(m.lightingModels); !it.atEnd(); it.next())
        out << " G" << (*it.data())->id << "/" << (*it.data())->attributes.count();
    for (KtListIterator<KaLight*> it(m.lights); !it.atEnd(); it.next())
        out << " I" << (*it.data())->id << "/" << (*it.data())->attributes.count();
    out << " {" << Groups(m) << "}";
    return out.str();
}

// Every element a body lists is one of the model's own.
template <class T>
void ExpectOwn(const KaBodyElementList<T>& list, const std::vector<T*>& own) {
    // Compares addresses without following them. After a copy, a pointer left over from the source
    // would be found missing here even when the source is already gone.
    for (int i = 0; i < list.count(); ++i)
        EXPECT_NE(std::find(own.begin(), own.end(), list[i]), own.end()) << "entry " << i;
}

void ExpectBodiesListTheirOwnElements(const KaGraphicModel& m) {
    for (int i = 0; i < m.bodies.count(); ++i) {
        const KaBody* b = m.bodies[i];
        if (!b) continue;
        SCOPED_TRACE(i);
        ExpectOwn(b->polygons(), m.polygons);
        ExpectOwn(b->texturedPolygons(), m.texturedPolygons);
        ExpectOwn(b->flexiblePolygons(), m.flexiblePolygons);
        ExpectOwn(b->triangleMeshes(), m.triangleMeshes);
        ExpectOwn(b->texturedTriangleMeshes(), m.texturedTriangleMeshes);
        ExpectOwn(b->lines(), m.lines);
        ExpectOwn(b->bones(), m.bones);
        // Copying must leave the lists of the bodies without spare room, as adding does.
        EXPECT_EQ(b->polygons().length(), b->polygons().count());
        EXPECT_EQ(b->flexiblePolygons().length(), b->flexiblePolygons().count());
    }
}

// The full model as Describe shows it.
const char kFullModel[] =
    "v1.3 n0 [0:ReferenceSystemZero<-1 1:arm<0 2:hand<1] ReferenceSystemZero(arm)/<none> s1 p0 t0 f0 m0 M0 "
    "l0 b0; "
    "arm(hand)/ReferenceSystemZero s1 p1 t0 f0 m1 M0 l1 b0; hand()/arm s1 p1 t1 f1 m0 M1 l0 b1; "
    "P1/1 (1 e2 t2 t3) (2 e2 t2 t3) (3 e2 t2 t3) P2/1 (1 e2 t2 t3) (2 e2 t2 t3) (3 e2 t2 t3) (4 e2 t2 t3) "
    "TP2/0 (2 e2 t2 t3) (3 e2 t2 t3) (4 e2 t2 t3) FP2>1 (0 e0) (0 e1 t2) "
    "TM1 (3 e2 t2 t3) (4 e2 t2 t3) (5 e2 t2 t3) TTM2 (4 e2 t2 t3) (5 e2 t2 t3) (6 e2 t2 t3) "
    "L1 (5 e2 t2 t3) (6 e2 t2 t3) B2/6 MUbiceps2 MAT1skin1 MAT2bone1 G1/1 I7/7 {face:smile,blink}";

// Checks the fixture by itself, so that a difference in the copy tests can be put down to the
// copying. In the text "P2/1" is a polygon of body 2 with material 1, and "I7/7" is the light with
// id 7 and its seven attributes.
TEST_F(KaGraphicModelTest, FullModelFixtureIsAsDescribed) { EXPECT_EQ(Describe(*FullModel()), kFullModel); }

TEST_F(KaGraphicModelTest, CopyIsWholeAfterTheSourceIsGone) {
    std::unique_ptr<KaGraphicModel> source = FullModel();
    std::unique_ptr<KaGraphicModel> copy(new KaGraphicModel(*source));
    // The source goes before anything is looked at, so a part that the copy still shared with it
    // would be read after its deletion.
    source.reset();
    // The copy constructor takes the units too.
    EXPECT_EQ(Describe(*copy), kFullModel);
    EXPECT_EQ(Show(copy->lengthUnit), "METERS");
    EXPECT_EQ(copy->lengthFactor, 0.0254f);
    EXPECT_EQ(Show(copy->angleUnit), "DEGREES");
    EXPECT_EQ(copy->angleFactor, 57.3f);
    EXPECT_EQ(copy->objectTag, KaGraphicModel::kObjectTag);
    ExpectBodiesListTheirOwnElements(*copy);
    EXPECT_EQ(copy->findSliderGroup("face")->findSlider("smile"), 0);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KaGraphicModelTest, AssignmentReplacesAllButTheUnits) {
    std::unique_ptr<KaGraphicModel> source = FullModel();
    KaGraphicModel target;
    target.addRootBody();
    // The target gets a body in slot 9 and a material of its own. Neither may be left after the
    // assignment, and the table must shrink to the three slots of the source.
    target.addNewBody(9, 0, "old", kIdentity);
    target.addMaterial(Material(8, "old", 0));
    target.lengthUnit = "FEET";
    target = *source;
    source.reset();
    EXPECT_EQ(Describe(target), kFullModel);
    // The units stay those of the target even though the source has others: FEET was set above,
    // while the factor 1 and RADIANS come from a new model.
    EXPECT_EQ(Show(target.lengthUnit), "FEET");
    EXPECT_EQ(target.lengthFactor, 1.0f);
    EXPECT_EQ(Show(target.angleUnit), "RADIANS");
    ExpectBodiesListTheirOwnElements(target);

    const std::string before = Describe(target);
    KaGraphicModel& self = target;
    // Assigning a model to itself must change nothing. Emptying the target first, as for another
    // source, would destroy what is to be copied.
    target = self;
    EXPECT_EQ(Describe(target), before);
}

TEST_F(KaGraphicModelTest, CopyKeepsElementsOfMissingBodiesInTheModelListOnly) {
    KaGraphicModel source;
    AddArm(source);
    // Put into the list directly, since addPolygon would refuse an element whose body does not
    // exist. The ids 7, -2 and 1000 lie beyond, below and far beyond the table, and copying must
    // not use them as slots.
    source.polygons.push_back(new KaPolygon(Element<KaPolygon>(7, 1, 3)));
    source.polygons.push_back(nullptr);
    source.lines.push_back(new KaLine(Element<KaLine>(-2, 1, 1)));
    source.bones.push_back(new KaBone);
    source.bones.back()->bodyId = 1000;
    source.texturedTriangleMeshes.push_back(nullptr);
    source.addPolygon(1, Element<KaPolygon>(1, 2, 3));
    source.bodies.setSize(5, nullptr);  // slots that hold no body
    source.lights.append(nullptr);
    source.materials.append(nullptr);
    KaGraphicModel copy(source);
    ASSERT_EQ(copy.polygons.size(), 3u);
    EXPECT_EQ(copy.polygons[0]->bodyId, 7);
    EXPECT_EQ(copy.polygons[1], nullptr);
    EXPECT_EQ(copy.lines.size(), 1u);
    EXPECT_EQ(copy.bones.size(), 1u);
    EXPECT_EQ(copy.texturedTriangleMeshes, std::vector<KaTexturedTriangleMesh*>{nullptr});
    EXPECT_EQ(copy.bodies.count(), 5);
    EXPECT_EQ(copy.bodies[1]->polygons().count(), 1);
    // Null entries are copied as null, so positions are kept and the polygon of body 1 is again
    // the third. The body of the copy lists that new polygon and not the one of the source.
    EXPECT_EQ(copy.bodies[1]->polygons()[0], copy.polygons[2]);
    EXPECT_EQ(copy.lights.count(), 1);
    // The only material entry is null, so the lookup finds nothing and the first free id is 1.
    EXPECT_EQ(copy.findMaterial(1), nullptr);
    EXPECT_EQ(copy.nextFreeMaterialId(), 1);
    ExpectBodiesListTheirOwnElements(copy);
}

TEST_F(KaGraphicModelTest, ClearKeepsVersionFlagAndUnits) {
    std::unique_ptr<KaGraphicModel> m = FullModel();
    m->clear();
    // The root goes too, so the table has no slots left and AddArm can add a root again without
    // meeting a duplicate id 0.
    EXPECT_TRUE(m->isEmpty());
    EXPECT_EQ(Describe(*m), "v1.3 n0 [] {}");
    EXPECT_EQ(Show(m->lengthUnit), "METERS");
    EXPECT_EQ(m->angleFactor, 57.3f);
    // A cleared model is filled again as a new one.
    AddArm(*m);
    EXPECT_EQ(m->numBodies(), 2);
}

// ---------------------------------------------------------------------------
// Record letters

TEST_F(KaGraphicModelTest, ReadRecordCharSkipsWhiteSpace) {
    // The fields first and second are the results of two calls in a row. A 0 stands for the end of
    // the text.
    struct Case {
        const char* name;
        std::string text;
        char first;
        char second;
    };
    // Any character that is not white space is handed back, so the 7 comes out like a letter, and
    // judging it is left to the caller. Tabs, carriage returns, vertical tabs and form feeds are
    // passed over like blanks and line ends.
    const Case cases[] = {
        {"letters", "XM", 'X', 'M'}, {"blanks and lines", "  \n\t X\n\n  S", 'X', 'S'},
        {"empty", "", 0, 0},         {"only blanks", " \n\r\t\v\f ", 0, 0},
        {"a digit", " 7", '7', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream is told not to skip white space by itself, so the result cannot depend on
        // that setting being on.
        std::istringstream in(c.text);
        in >> std::noskipws;
        EXPECT_EQ(KaGraphicModel::readRecordChar(in), c.first);
        EXPECT_EQ(KaGraphicModel::readRecordChar(in), c.second);
        // Asking again after the end goes on giving 0, so a reading loop may test for it at any
        // time.
        EXPECT_EQ(KaGraphicModel::readRecordChar(in), 0);
    }
    kttest::UnbufferedBuf buf(" \n G");
    std::istream in(&buf);
    EXPECT_EQ(KaGraphicModel::readRecordChar(in), 'G');
}

}  // namespace
