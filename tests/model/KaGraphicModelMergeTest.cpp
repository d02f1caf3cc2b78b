// Material usage of a graphic model (partition, pruning with renumbering,
// a body's materials) and moving a body tree from one model into another.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/KaBone.h"
#include "model/KaFlexiblePolygon.h"
#include "model/KaGraphicModel.h"
#include "model/KaLine.h"
#include "model/KaMaterial.h"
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

namespace {

using kttest::BodyTable;
using kttest::Bone;
using kttest::DanglingBodyReferences;
using kttest::InvariantFaults;
using kttest::Messages;
using kttest::Show;
using kttest::VertexOf;
using Texts = std::vector<std::string>;

// The layout used throughout has the translation in elements 12 to 14, the last row, as the
// torso's 10 in y at index 13 in BuildSource shows.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class KaGraphicModelMergeTest : public kttest::StatusTest {};

KaMaterial Material(int id, const char* name) {
    KaMaterial m;
    m.id = id;
    m.name = name;
    return m;
}

// The materials enter the list in the order given, which the expected strings of MaterialList
// depend on. A failing ASSERT leaves only this helper; the calling test runs on, as with the other
// void helpers here that assert.
void AddMaterials(KaGraphicModel& m, const std::vector<std::pair<int, const char*>>& materials) {
    for (const auto& entry : materials) ASSERT_TRUE(m.addMaterial(Material(entry.first, entry.second)));
}

// "id:name" of every material in list order, "null" for a null entry.
std::string MaterialList(const KtList<KaMaterial*>& list) {
    std::string text;
    for (KtListIterator<KaMaterial*> it(list); !it.atEnd(); it.next()) {
        const KaMaterial* m = *it.data();
        // A null entry is printed as "null" rather than skipped, so a test can see whether one
        // stayed in the list and at which place.
        text += (text.empty() ? "" : " ") + (m ? std::to_string(m->id) + ":" + Show(m->name) : "null");
    }
    return text;
}

// Builds the element by value with three vertices at x = 0, 1 and 2, so a test can still attach
// effects to it before it goes to the model. T has to have bodyId, materialId and a vertices list.
template <class T>
T Element(int bodyId, int materialId) {
    T e;
    e.bodyId = bodyId;
    e.materialId = materialId;
    for (int i = 0; i < 3; ++i) {
        VertexOf<T> v;
        v.x = static_cast<float>(i);
        e.vertices.append(v);
    }
    return e;
}

// The caller gets a raw pointer and pushes it into a model's muscles list; nothing in the tests
// deletes it. The order of the body ids is kept and shows up in MuscleBodies.
KaMuscle* Muscle(int materialId, std::vector<int> bodyIds) {
    KaMuscle* muscle = new KaMuscle;
    muscle->materialId = materialId;
    for (int id : bodyIds) muscle->bodyIds.append(id);
    return muscle;
}

// One element of every kind on body `bodyId` in material `materialId`.
void AddEveryKind(KaGraphicModel& m, int bodyId, int materialId) {
    // Body `bodyId` has to exist already, because m.bodies is indexed by id and dereferenced
    // below. Muscles are left out, as they belong to no single body; a test that needs one pushes
    // it itself.
    ASSERT_TRUE(m.addPolygon(bodyId, Element<KaPolygon>(bodyId, materialId)));
    m.addBone(Bone(bodyId, materialId));
    ASSERT_TRUE(m.addTexturedPolygon(bodyId, Element<KaTexturedPolygon>(bodyId, materialId)));
    // Flexible polygons have no add of their own at the model.
    KaFlexiblePolygon* f = new KaFlexiblePolygon(Element<KaFlexiblePolygon>(bodyId, materialId));
    // The same pointer goes into the model-wide list and into the body's own list. With only the
    // first, the per-body lists would miss the element; with only the second, ElementMaterials
    // would.
    m.flexiblePolygons.push_back(f);
    m.bodies[bodyId]->addFlexiblePolygon(f);
    ASSERT_TRUE(m.addTriangleMesh(bodyId, Element<KaTriangleMesh>(bodyId, materialId)));
    ASSERT_TRUE(m.addTexturedTriangleMesh(bodyId, Element<KaTexturedTriangleMesh>(bodyId, materialId)));
    ASSERT_TRUE(m.addLine(bodyId, Element<KaLine>(bodyId, materialId)));
}

// An empty list gives just the kind's name, such as "bones". Entries are dereferenced unchecked,
// so the list must hold no null pointers.
template <class T>
std::string MaterialIds(const char* kind, const std::vector<T*>& list) {
    std::string text = kind;
    for (const T* e : list) text += " " + std::to_string(e->materialId);
    return text;
}

// The material ids of every kind's model-wide list.
std::string ElementMaterials(const KaGraphicModel& m) {
    // The kinds come in a fixed order and each keeps its list order, so one string comparison
    // catches a wrong id, a lost element and a changed order alike. The expected texts have to
    // follow this layout exactly.
    return MaterialIds("polygons", m.polygons) + " | " + MaterialIds("bones", m.bones) + " | " +
           MaterialIds("textured", m.texturedPolygons) + " | " + MaterialIds("flexible", m.flexiblePolygons) +
           " | " + MaterialIds("meshes", m.triangleMeshes) + " | " +
           MaterialIds("textured meshes", m.texturedTriangleMeshes) + " | " + MaterialIds("lines", m.lines) +
           " | " + MaterialIds("muscles", m.muscles);
}

// ---------------------------------------------------------------------------
// Material usage

TEST_F(KaGraphicModelMergeTest, MaterialsArePartitionedByTheIdsTheElementsCarry) {
    KaGraphicModel m;
    ASSERT_TRUE(m.addRootBody());
    ASSERT_TRUE(m.addNewBody(1, 0, "torso", kIdentity));
    ASSERT_TRUE(m.addNewBody(2, 1, "arm", kIdentity));
    AddMaterials(m, {{1, "skin"}, {2, "cloth"}, {3, "metal"}, {4, "wood"}, {5, "glass"}});
    // The null entry is expected in neither half: both expected strings lack "null".
    m.materials.append(nullptr);
    ASSERT_TRUE(m.addPolygon(2, Element<KaPolygon>(2, 3)));
    ASSERT_TRUE(m.addLine(2, Element<KaLine>(2, 1)));
    ASSERT_TRUE(m.addLine(1, Element<KaLine>(1, 1)));
    m.addBone(Bone(1, 4));
    // The muscle is the only user of material 5, so glass counts as used only if muscles are
    // looked at too. Neither body lists it further down.
    m.muscles.push_back(Muscle(5, {1, 2}));
    // An element naming no material keeps none alive.
    ASSERT_TRUE(m.addPolygon(1, Element<KaPolygon>(1, 9)));

    KtList<KaMaterial*> used, unused;
    m.partitionMaterials(used, unused);
    // The order is that of the material list, not that in which elements were added (3, 1, 1, 4,
    // 5), and skin appears once although two lines use it.
    EXPECT_EQ(MaterialList(used), "1:skin 3:metal 4:wood 5:glass");
    EXPECT_EQ(MaterialList(unused), "2:cloth");
    KtList<KaMaterial*> usedOnly, unusedOnly;
    // The two separate collectors have to agree with the halves that partitionMaterials gives in
    // one call.
    m.collectUsedMaterials(usedOnly);
    m.collectUnusedMaterials(unusedOnly);
    EXPECT_EQ(MaterialList(usedOnly), "1:skin 3:metal 4:wood 5:glass");
    EXPECT_EQ(MaterialList(unusedOnly), "2:cloth");

    // A body's materials come from its own lists, in material order;
    // muscles are not per body.
    KtList<KaMaterial*> arm, torso, none;
    m.collectBodyMaterials(arm, 2);
    m.collectBodyMaterials(torso, 1);
    // There is no body 7; the call is expected to leave the list empty.
    m.collectBodyMaterials(none, 7);
    EXPECT_EQ(MaterialList(arm), "1:skin 3:metal");
    EXPECT_EQ(MaterialList(torso), "1:skin 4:wood");
    EXPECT_EQ(MaterialList(none), "");
}

TEST_F(KaGraphicModelMergeTest, RemoveUnusedMaterialsRenumbersInAscendingIdOrder) {
    // One row sets up a model, prunes it and gives both outcomes: the material list and the ids
    // that the elements carry afterwards. Both are needed, since a renumbered material whose
    // elements kept the old id would look right in the list alone.
    struct Case {
        const char* name;
        std::vector<std::pair<int, const char*>> materials;
        std::vector<int> used;  // one element of every kind per id
        bool renumber;
        const char* materialsAfter;
        const char* elementsAfter;
    };
    const char* kTwoAndOne =
        "polygons 1 3 | bones 1 3 | textured 1 3 | flexible 1 3 | meshes 1 3 | textured meshes 1 3 | lines 1 "
        "3 | "
        "muscles 1 3";
    // After a removal, the remaining materials are taken by ascending id and the n-th gets id n if
    // its own is higher. In the last row 4 goes and 0, 5, 7 remain: 0 stays, 5 becomes 2 and 7
    // becomes 3. List positions do not change, so 5, 1, 3 without 3 reads "2:five 1:one". When
    // nothing is removed, as with 2, 5, 9, no id changes even though renumbering is asked for.
    const Case cases[] = {
        {"all used, gaps kept",
         {{2, "a"}, {5, "b"}, {9, "c"}},
         {9, 2, 5},
         true,
         "2:a 5:b 9:c",
         "polygons 9 2 5 | bones 9 2 5 | textured 9 2 5 | flexible 9 2 5 | meshes 9 2 5 | textured meshes 9 "
         "2 5 | "
         "lines 9 2 5 | muscles 9 2 5"},
        {"1, 2, 3 with 2 unused",
         {{1, "a"}, {2, "b"}, {3, "c"}},
         {1, 3},
         true,
         "1:a 2:c",
         "polygons 1 2 | bones 1 2 | textured 1 2 | flexible 1 2 | meshes 1 2 | textured meshes 1 2 | lines "
         "1 2 | "
         "muscles 1 2"},
        {"file order 5, 1, 3 with 3 unused",
         {{5, "five"}, {1, "one"}, {3, "three"}},
         {1, 5},
         true,
         "2:five 1:one",
         "polygons 1 2 | bones 1 2 | textured 1 2 | flexible 1 2 | meshes 1 2 | textured meshes 1 2 | lines "
         "1 2 | "
         "muscles 1 2"},
        {"without renumbering", {{1, "a"}, {2, "b"}, {3, "c"}}, {1, 3}, false, "1:a 3:c", kTwoAndOne},
        {"ids at or below their count stay",
         {{0, "zero"}, {7, "seven"}, {4, "four"}, {5, "five"}},
         {0, 7, 5},
         true,
         "0:zero 3:seven 2:five",
         "polygons 0 3 2 | bones 0 3 2 | textured 0 3 2 | flexible 0 3 2 | meshes 0 3 2 | textured meshes 0 "
         "3 2 | "
         "lines 0 3 2 | muscles 0 3 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel m;
        ASSERT_TRUE(m.addRootBody());
        ASSERT_TRUE(m.addNewBody(1, 0, "torso", kIdentity));
        AddMaterials(m, c.materials);
        for (int id : c.used) {
            // Elements are added in the order of c.used, so {9, 2, 5} reads "9 2 5" in every kind.
            // The muscle comes separately because AddEveryKind makes none.
            AddEveryKind(m, 1, id);
            m.muscles.push_back(Muscle(id, {1}));
        }
        m.removeUnusedMaterials(c.renumber);
        EXPECT_EQ(MaterialList(m.materials), c.materialsAfter);
        EXPECT_EQ(ElementMaterials(m), c.elementsAfter);
        EXPECT_EQ(InvariantFaults(m), "");
    }
}

TEST_F(KaGraphicModelMergeTest, RemoveUnusedMaterialsGivesNoMaterialAnIdThatNamedNothing) {
    KaGraphicModel m;
    ASSERT_TRUE(m.addRootBody());
    AddMaterials(m, {{1, "a"}, {3, "b"}, {6, "c"}});
    AddEveryKind(m, 0, 1);
    AddEveryKind(m, 0, 6);
    // 2 names no material; 3 names one that nothing uses.
    ASSERT_TRUE(m.addPolygon(0, Element<KaPolygon>(0, 2)));
    m.muscles.push_back(Muscle(2, {0}));
    m.removeUnusedMaterials(true);
    // c would take 2 and so become the material of both; it takes 3.
    EXPECT_EQ(MaterialList(m.materials), "1:a 3:c");
    // The polygon and the muscle that name 2 keep it, while the elements of c go from 6 to 3. Had
    // c become 2, the polygons would read "1 2 2" and the stray ones would suddenly have a
    // material.
    EXPECT_EQ(ElementMaterials(m),
              "polygons 1 3 2 | bones 1 3 | textured 1 3 | flexible 1 3 | meshes 1 3 | textured meshes 1 3 | "
              "lines 1 3 | muscles 2");
}

TEST_F(KaGraphicModelMergeTest, RemoveUnusedMaterialsLeavesDanglingIdsAndNullEntries) {
    KaGraphicModel m;
    ASSERT_TRUE(m.addRootBody());
    AddMaterials(m, {{1, "a"}, {4, "b"}});
    m.materials.append(nullptr);
    AddEveryKind(m, 0, 4);
    ASSERT_TRUE(m.addPolygon(0, Element<KaPolygon>(0, 8)));
    m.removeUnusedMaterials(true);
    // Only b is in use, so a is removed and b moves from 4 to the freed id 1. The null entry keeps
    // its place, and the polygon naming 8 is left as it is.
    EXPECT_EQ(MaterialList(m.materials), "1:b null");
    EXPECT_EQ(MaterialIds("polygons", m.polygons), "polygons 1 8");
}

// ---------------------------------------------------------------------------
// Moving body trees

// Source: root; 1 torso < 0; 2 arm < 1; 3 hand < 2; 4 leg < 1. Materials
// 1 skin, 2 cloth, 3 metal. The arm's polygon (skin) flexes toward the
// torso (outside the tree) and the hand (inside); the hand has one element
// of every kind in cloth, a bone in metal and a line whose vertex flexes
// toward the torso.
void BuildSource(KaGraphicModel& m) {
    // Tests reach elements by index, so the order of the calls here matters: polygons are torso,
    // arm, hand, leg; lines[0] is the hand's plain line and lines[1] the one with an effect;
    // flexiblePolygons[0] is the hand's; the hand's bones are cloth, then metal.
    ASSERT_TRUE(m.addRootBody());
    const float torso[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 10, 0, 1};
    const float arm[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    ASSERT_TRUE(m.addNewBody(1, 0, "torso", torso));
    ASSERT_TRUE(m.addNewBody(2, 1, "arm", arm));
    ASSERT_TRUE(m.addNewBody(3, 2, "hand", arm));
    ASSERT_TRUE(m.addNewBody(4, 1, "leg", kIdentity));
    AddMaterials(m, {{1, "skin"}, {2, "cloth"}, {3, "metal"}});
    ASSERT_TRUE(m.addPolygon(1, Element<KaPolygon>(1, 3)));
    KaPolygon armPolygon = Element<KaPolygon>(2, 1);
    // The effects read "3/1 2 3/3" before a move: one to drop, one naming no body and one to keep.
    // The second vertex has only an effect toward the leg, so it ends up with none.
    armPolygon.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 1));
    armPolygon.vertices[0].addEffect(new KaVertexFlexEffect(0.25f));
    armPolygon.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 3));
    armPolygon.vertices[1].addEffect(new KaVertexFlex2Effect(0.5f, 4));
    ASSERT_TRUE(m.addPolygon(2, armPolygon));
    AddEveryKind(m, 3, 2);
    // Inside the arm's tree this bone is the only user of metal, so metal reaches a target only if
    // the bones are looked at when materials are gathered.
    m.addBone(Bone(3, 3));
    KaLine line = Element<KaLine>(3, 2);
    line.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 1));
    ASSERT_TRUE(m.addLine(3, line));
    ASSERT_TRUE(m.addPolygon(4, Element<KaPolygon>(4, 1)));
    // The muscle spans the torso, which stays, and the arm, which moves, so moving the arm has to
    // take one of its two ids away.
    m.muscles.push_back(Muscle(1, {1, 2}));
}

std::string MuscleBodies(const KaMuscle& muscle) {
    std::string text;
    for (KtListIterator<int> it(muscle.bodyIds); !it.atEnd(); it.next())
        text += (text.empty() ? "" : " ") + std::to_string(*it.data());
    return text;
}

// Target: root; 1 chest < 0. Material 1 paint.
void BuildChestTarget(KaGraphicModel& m) {
    ASSERT_TRUE(m.addRootBody());
    ASSERT_TRUE(m.addNewBody(1, 0, "chest", kIdentity));
    AddMaterials(m, {{1, "paint"}});
}

// "type/body" of each effect of a vertex.
std::string Effects(const KaVertex& v) {
    std::string text;
    for (int i = 0; i < v.effects.count(); ++i) {
        // In the texts the tests compare, "2" is a plain flex effect and "3/1" a flex2 effect
        // toward body 1. The type is checked before the cast because only KaVertexFlex2Effect is
        // read for a body id.
        const Ka_VertexEffect* e = v.effects[i];
        text += (text.empty() ? "" : " ") + std::to_string(e->type);
        if (e->type == Ka_VertexEffect::kFlex2)
            text += "/" + std::to_string(static_cast<const KaVertexFlex2Effect*>(e)->bodyId);
    }
    return text;
}

TEST_F(KaGraphicModelMergeTest, MoveBodyTreeMovesBodiesElementsAndMaterials) {
    KaGraphicModel source;
    BuildSource(source);
    KaGraphicModel target;
    BuildChestTarget(target);
    ASSERT_TRUE(target.addPolygon(1, Element<KaPolygon>(1, 1)));
    // The pointer is taken before the move so that the test can tell afterwards that the body
    // object itself changed models and was not copied.
    KaBody* arm = source.bodies[2];

    ASSERT_TRUE(source.moveBodyTree(target, 2, false));
    // Effects are dropped from two elements, the arm's polygon and the hand's line, yet one
    // message is expected for the whole move. It is a warning, and the move still returns true.
    EXPECT_EQ(Messages(),
              Texts{"Removed invalid vertex effects that were flexing to bodies that do not exist."});
    EXPECT_TRUE(KtGlobalStatus.newest()->isWarning());

    // Bodies keep their ids. The source shows "-" at 2 and 3 instead of closing the gap, so the
    // leg stays 4; in the target the arm hangs under the root, and the hand still under the arm.
    EXPECT_EQ(BodyTable(source), "0:ReferenceSystemZero<-1 1:torso<0 - - 4:leg<1");
    EXPECT_EQ(BodyTable(target), "0:ReferenceSystemZero<-1 1:chest<0 2:arm<0 3:hand<2");
    EXPECT_EQ(target.bodies[2], arm);
    EXPECT_EQ(arm->parent(), target.bodies[0]);
    EXPECT_EQ(source.bodies[1]->numChildren(), 1);
    // Paint holds 1, so each copy in turn takes the next free id.
    EXPECT_EQ(MaterialList(target.materials), "1:paint 2:skin 3:cloth 4:metal");
    // The source keeps all three materials, even cloth, which none of its elements use any more.
    // Moving copies materials and does not prune the source.
    EXPECT_EQ(MaterialList(source.materials), "1:skin 2:cloth 3:metal");
    EXPECT_EQ(
        ElementMaterials(target),
        "polygons 1 2 3 | bones 3 4 | textured 3 | flexible 3 | meshes 3 | textured meshes 3 | lines 3 3 | "
        "muscles");
    EXPECT_EQ(ElementMaterials(source),
              "polygons 3 1 | bones | textured | flexible | meshes | textured meshes | lines | muscles 1");
    // Flex2 effects toward the torso and the leg are gone, the one toward
    // the hand and the plain flex effect stay; the line's toward the torso
    // is gone too.
    EXPECT_EQ(Effects(target.polygons[1]->vertices[0]), "3/3 2");
    EXPECT_EQ(Effects(target.polygons[1]->vertices[1]), "");
    EXPECT_EQ(Effects(target.lines[1]->vertices[0]), "");
    // The muscle stays in the source, without the arm.
    EXPECT_EQ(MuscleBodies(*source.muscles[0]), "1");
    EXPECT_EQ(DanglingBodyReferences(source), "");
    EXPECT_EQ(DanglingBodyReferences(target), "");
    // The arm keeps its local matrix, now under the target's root.
    EXPECT_EQ(arm->matrix()[12], 1.0f);
    EXPECT_EQ(arm->matrix()[13], 0.0f);
    EXPECT_EQ(InvariantFaults(source), "");
    EXPECT_EQ(InvariantFaults(target), "");
}

TEST_F(KaGraphicModelMergeTest, MoveBodyTreeMapsMaterialsToNamesakesOrCopies) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, const char*>> target;
        const char* materialsAfter;
        const char* armMaterials;  // the arm's polygon (skin), the hand's (cloth) and bone (metal)
    };
    // A namesake is used only if its id is not 0; otherwise a copy is made, with a suffix if the
    // name is taken. A copy keeps its own id if that is free. With 2, 3 and 1 taken, skin goes
    // from 1 to 4, cloth from 2 to 5 because skin now holds 4, and metal maps to the namesake with
    // id 1.
    const Case cases[] = {
        {"a namesake with id 4 is used", {{4, "skin"}}, "4:skin 2:cloth 3:metal", "4 2 3"},
        {"a namesake with id 0 gives a copy _2", {{0, "skin"}}, "0:skin 1:skin_2 2:cloth 3:metal", "1 2 3"},
        {"_2 taken as well gives _3",
         {{0, "skin"}, {7, "skin_2"}},
         "0:skin 7:skin_2 1:skin_3 2:cloth 3:metal",
         "1 2 3"},
        {"taken ids give the next free ones",
         {{2, "paint"}, {3, "wood"}, {1, "metal"}},
         "2:paint 3:wood 1:metal 4:skin 5:cloth",
         "4 5 1"},
        {"an empty list takes every copy as it is", {}, "1:skin 2:cloth 3:metal", "1 2 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaGraphicModel source;
        BuildSource(source);
        KaGraphicModel target;
        ASSERT_TRUE(target.addRootBody());
        AddMaterials(target, c.target);
        ASSERT_TRUE(source.moveBodyTree(target, 2, false));
        EXPECT_EQ(MaterialList(target.materials), c.materialsAfter);
        const KaBody* arm = target.bodies[2];
        const KaBody* hand = target.bodies[3];
        // The hand's bones()[0] is the cloth one from AddEveryKind; the metal one was added after
        // it and so has index 1.
        EXPECT_EQ(std::to_string(arm->polygons()[0]->materialId) + " " +
                      std::to_string(hand->polygons()[0]->materialId) + " " +
                      std::to_string(hand->bones()[1]->materialId),
                  c.armMaterials);
        EXPECT_EQ(InvariantFaults(target), "");
    }
}

TEST_F(KaGraphicModelMergeTest, MoveBodyTreeLeavesNoReferenceAcrossTheModels) {
    KaGraphicModel source;
    BuildSource(source);
    // The torso's polygon flexes toward the hand (moving) and the leg
    // (staying); a flexible polygon of the torso is joined to the arm; the
    // leg's line flexes toward the hand.
    source.polygons[0]->vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 3));
    source.polygons[0]->vertices[1].addEffect(new KaVertexFlex2Effect(0.5f, 4));
    KaFlexiblePolygon* torsoFlexible = new KaFlexiblePolygon(Element<KaFlexiblePolygon>(1, 3));
    torsoFlexible->otherBodyId = 2;
    torsoFlexible->vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 2));
    source.flexiblePolygons.push_back(torsoFlexible);
    source.bodies[1]->addFlexiblePolygon(torsoFlexible);
    KaLine legLine = Element<KaLine>(4, 1);
    legLine.vertices[2].addEffect(new KaVertexFlex2Effect(0.5f, 3));
    ASSERT_TRUE(source.addLine(4, legLine));
    // The hand's flexible polygon is joined to the arm (moving along) and
    // flexes toward the torso and the arm.
    KaFlexiblePolygon* handFlexible = source.flexiblePolygons[0];
    handFlexible->otherBodyId = 2;
    handFlexible->vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 1));
    handFlexible->vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 2));
    // A second one of the hand is joined to the leg.
    KaFlexiblePolygon* toLeg = new KaFlexiblePolygon(Element<KaFlexiblePolygon>(3, 2));
    toLeg->otherBodyId = 4;
    source.flexiblePolygons.push_back(toLeg);
    source.bodies[3]->addFlexiblePolygon(toLeg);
    KaGraphicModel target;

    ASSERT_TRUE(source.moveBodyTree(target, 2, false));
    EXPECT_EQ(Messages(),
              Texts{"Removed invalid vertex effects that were flexing to bodies that do not exist."});
    EXPECT_EQ(Effects(source.polygons[0]->vertices[0]), "");
    EXPECT_EQ(Effects(source.polygons[0]->vertices[1]), "3/4");
    // Three flexible polygons existed: the hand's two went along and the torso's stayed. A join
    // across the models becomes -1 on either side, while the hand's join to the arm keeps id 2
    // because both moved.
    EXPECT_EQ(source.flexiblePolygons.size(), 1u);
    EXPECT_EQ(torsoFlexible->otherBodyId, -1);
    EXPECT_EQ(Effects(torsoFlexible->vertices[0]), "");
    // The hand's two lines have left the source, so index 0 is now the leg's line, which was last
    // before.
    EXPECT_EQ(Effects(source.lines[0]->vertices[2]), "");
    EXPECT_EQ(MuscleBodies(*source.muscles[0]), "1");
    EXPECT_EQ(handFlexible->otherBodyId, 2);
    EXPECT_EQ(Effects(handFlexible->vertices[0]), "3/2");
    EXPECT_EQ(toLeg->otherBodyId, -1);
    EXPECT_EQ(DanglingBodyReferences(source), "");
    EXPECT_EQ(DanglingBodyReferences(target), "");
    EXPECT_EQ(InvariantFaults(source), "");
    EXPECT_EQ(InvariantFaults(target), "");
}

TEST_F(KaGraphicModelMergeTest, MoveBodyTreeLeavesWhatNamedItsIdsInTheTargetNamingNothing) {
    KaGraphicModel source;
    BuildSource(source);
    KaGraphicModel target;
    BuildChestTarget(target);
    // Toward 3 and 2, where the target has no body yet; toward the chest.
    KaPolygon chest = Element<KaPolygon>(1, 1);
    // The hand and the arm arrive with ids 3 and 2. If this effect and the muscle's id 2 were
    // kept, they would silently attach to the newcomers, so they have to be dropped, while the
    // references to the chest (1) stay.
    chest.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 3));
    chest.vertices[1].addEffect(new KaVertexFlex2Effect(0.5f, 1));
    ASSERT_TRUE(target.addPolygon(1, chest));
    target.muscles.push_back(Muscle(1, {2, 1}));
    ASSERT_TRUE(source.moveBodyTree(target, 2, false));
    EXPECT_EQ(Messages(),
              Texts{"Removed invalid vertex effects that were flexing to bodies that do not exist."});
    EXPECT_EQ(Effects(target.polygons[0]->vertices[0]), "");
    EXPECT_EQ(Effects(target.polygons[0]->vertices[1]), "3/1");
    EXPECT_EQ(MuscleBodies(*target.muscles[0]), "1");
    // The moved tree's own references stay.
    EXPECT_EQ(Effects(target.polygons[1]->vertices[0]), "3/3 2");
    EXPECT_EQ(DanglingBodyReferences(target), "");
}

TEST_F(KaGraphicModelMergeTest, MoveBodyTreeGivesNoCopyAnIdThatNamedNothingInTheTarget) {
    KaGraphicModel source;
    BuildSource(source);
    KaGraphicModel target;
    BuildChestTarget(target);
    // The chest's polygon names material 2, which the target does not have.
    ASSERT_TRUE(target.addPolygon(1, Element<KaPolygon>(1, 2)));
    ASSERT_TRUE(source.moveBodyTree(target, 2, false));
    // Skin finds 1 taken by paint and passes over 2, which the chest's polygon names, so it gets
    // 3. Cloth and metal follow with 4 and 5. With skin at 2, that polygon would have turned into
    // skin.
    EXPECT_EQ(MaterialList(target.materials), "1:paint 3:skin 4:cloth 5:metal");
    EXPECT_EQ(target.polygons[0]->materialId, 2);
    EXPECT_EQ(target.findMaterial(2), nullptr);
    EXPECT_EQ(target.bodies[2]->polygons()[0]->materialId, 3);
}

TEST_F(KaGraphicModelMergeTest, MoveBodyTreeIntoAnEmptyModelCreatesItsRoot) {
    KaGraphicModel source;
    BuildSource(source);
    KaGraphicModel target;
    // The target has no bodies at all here, not even a root. The hand has no children, so it moves
    // alone and leaves the arm and the leg in the source.
    ASSERT_TRUE(source.moveBodyTree(target, 3, false));
    EXPECT_EQ(BodyTable(target), "0:ReferenceSystemZero<-1 - - 3:hand<0");
    EXPECT_EQ(Show(target.bodies[0]->name()), "ReferenceSystemZero");
    EXPECT_EQ(target.bodies[0]->parentId(), -1);
    EXPECT_EQ(BodyTable(source), "0:ReferenceSystemZero<-1 1:torso<0 2:arm<1 - 4:leg<1");
    EXPECT_EQ(InvariantFaults(source), "");
    EXPECT_EQ(InvariantFaults(target), "");
}

TEST_F(KaGraphicModelMergeTest, BakedWorldMatrixKeepsThePlacement) {
    // The torso turns by 90 degrees about z and lifts by 10 in y; the arm
    // sits 1 along the torso's x: in the world it is at (0, 11, 0), turned.
    const float world[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 11, 0, 1};
    const float local[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    for (bool bake : {true, false}) {
        SCOPED_TRACE(bake ? "baked" : "local");
        // The source is built anew in each round, since a move takes the arm out of it.
        KaGraphicModel source;
        BuildSource(source);
        KaGraphicModel target;
        ASSERT_TRUE(source.moveBodyTree(target, 2, bake));
        const float* m = target.bodies[2]->matrix();
        for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], bake ? world[i] : local[i]) << i;
        // The hand stays relative to the arm.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(target.bodies[3]->matrix()[i], local[i]) << i;
    }
}

TEST_F(KaGraphicModelMergeTest, AccumulatedBodyMatricesStopAtTheRoot) {
    KaGraphicModel m;
    BuildSource(m);
    float out[16];
    for (int i = 0; i < 16; ++i) out[i] = kIdentity[i];
    KaAccumulateBodyMatrices(out, m.bodies[3]);
    // hand·arm·torso: (1, 0, 0) + (1, 0, 0) along the torso's turned x.
    const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 12, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], expected[i]) << i;
    // The array still holds the hand's product, so it is set back to identity before the root is
    // tried; the root is expected to leave it unchanged.
    for (int i = 0; i < 16; ++i) out[i] = kIdentity[i];
    KaAccumulateBodyMatrices(out, m.bodies[0]);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], kIdentity[i]) << i;
}

TEST_F(KaGraphicModelMergeTest, MoveBodyTreeRefusesAndChangesNothing) {
    struct Case {
        const char* name;
        int bodyId;
        bool ownModel;
        std::function<void(KaGraphicModel& source, KaGraphicModel& target)> prepare;
        const char* message;
    };
    // The taken id and the missing material both belong to the hand, not to the arm that is moved,
    // so the checks have to cover the whole subtree; the messages still name body 2. Body 6 gets
    // parent id 9, which does not exist: adding it succeeds, but it has no parent.
    const Case cases[] = {
        {"into its own model", 2, true, nullptr, "Unable to move body tree into its own model."},
        {"no body", 5, false, nullptr, "No body with id 5."},
        {"the root", 0, false, nullptr, "Unable to move body tree of body 0: it has no parent."},
        {"a body without parent", 6, false,
         [](KaGraphicModel& s, KaGraphicModel&) { ASSERT_TRUE(s.addNewBody(6, 9, "lost", kIdentity)); },
         "Unable to move body tree of body 6: it has no parent."},
        {"an id taken in the target", 2, false,
         [](KaGraphicModel&, KaGraphicModel& t) { ASSERT_TRUE(t.addNewBody(3, 0, "taken", kIdentity)); },
         "Unable to move body tree of body 2: the target has a body with id 3."},
        {"a material id naming nothing", 2, false,
         [](KaGraphicModel& s, KaGraphicModel&) { ASSERT_TRUE(s.addLine(3, Element<KaLine>(3, 8))); },
         "Unable to move body tree of body 2: no material with id 8."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaGraphicModel source;
        BuildSource(source);
        KaGraphicModel target;
        ASSERT_TRUE(target.addRootBody());
        AddMaterials(target, {{1, "paint"}});
        // A nullptr in the table makes an empty std::function, which tests as false, so rows
        // without preparation skip the call.
        if (c.prepare) c.prepare(source, target);
        const std::string sourceTable = BodyTable(source);
        const std::string targetTable = BodyTable(target);
        // The snapshots are taken after the preparation, so they include what it added and differ
        // only if the refused move changes something.
        const std::string sourceElements = ElementMaterials(source);
        KtStatus own;
        // The message is expected in the status passed in and not in the global one. Baking is on
        // so that a move that got partly done would show: the baked arm has 0 at index 12, its
        // local matrix has 1.
        EXPECT_FALSE(source.moveBodyTree(c.ownModel ? source : target, c.bodyId, true, &own));
        EXPECT_EQ(Messages(own), Texts{c.message});
        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(BodyTable(source), sourceTable);
        EXPECT_EQ(BodyTable(target), targetTable);
        EXPECT_EQ(ElementMaterials(source), sourceElements);
        EXPECT_EQ(MaterialList(target.materials), "1:paint");
        EXPECT_EQ(source.bodies[2]->matrix()[12], 1.0f);
        // The effects are still complete and in their first order, so the refusal comes before any
        // of them is removed.
        EXPECT_EQ(Effects(source.polygons[1]->vertices[0]), "3/1 2 3/3");
    }
}

TEST_F(KaGraphicModelMergeTest, ForeignFlexEffectsOnlyInTheFourVertexKinds) {
    KaGraphicModel m;
    BuildSource(m);
    // The result tells whether anything was removed. Every body id is listed here, so no effect
    // counts as foreign. With only 2 and 3 listed, the arm's effects toward 1 and 4 go, and the
    // second such call finds nothing left and returns false.
    EXPECT_FALSE(KaRemoveForeignFlexEffects(m.bodies[1], {0, 1, 2, 3, 4}));
    EXPECT_TRUE(KaRemoveForeignFlexEffects(m.bodies[2], {2, 3}));
    EXPECT_EQ(Effects(m.polygons[1]->vertices[0]), "3/3 2");
    EXPECT_FALSE(KaRemoveForeignFlexEffects(m.bodies[2], {2, 3}));
}

}  // namespace
