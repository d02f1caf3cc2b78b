// Merging one runtime graphic model into another: materials, body subtrees
// under an id offset and a name suffix, their elements and flex2 effects,
// slider groups, and the clashes that stop a merge.
#include "model/KaMergeGraphicModels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/KaBone.h"
#include "model/KaGraphicModel.h"
#include "model/KaMDSliderGroup.h"
#include "model/KaMaterial.h"
#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "model/KaVertex.h"
#include "model/KaVertexEffect.h"
#include "tests/model/GraphicModelTestSupport.h"
#include "tests/support/BodyCycles.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "toolkit/core/KtStatus.h"

namespace {

using kttest::BodyTable;
using kttest::InvariantFaults;
using kttest::MessagesOldestFirst;
using kttest::Show;
using Texts = std::vector<std::string>;

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class KaMergeGraphicModelsTest : public kttest::StatusTest {};

// Shininess is the only attribute, so in these tests two materials have equal attributes exactly
// when their shininess compares equal.
KaMaterial Material(int id, const char* name, float shininess = 0) {
    KaMaterial m;
    m.id = id;
    m.name = name;
    m.addAttribute(KaMatShininessAttr(shininess));
    return m;
}

// Gives id:name pairs in list order, so the order in which the merge appends shows as well.
std::string Materials(const KaGraphicModel& m) {
    std::string text;
    for (KtListIterator<KaMaterial*> it(m.materials); !it.atEnd(); it.next())
        text += (text.empty() ? "" : " ") + std::to_string((*it.data())->id) + ":" + Show((*it.data())->name);
    return text;
}

// A model with the root, arm (3, below body 1 "torso") and hand (4, below
// arm); arm carries a polygon in material 1 whose first vertex flexes to
// bodies 3 and 103.
KaGraphicModel Source() {
    // Slot 2 stays empty, since a body's slot is its id; BodyTable prints the gap as a dash.
    KaGraphicModel m;
    m.addRootBody();
    m.addNewBody(1, 0, "torso", kIdentity);
    m.addNewBody(3, 1, "arm", kIdentity);
    m.addNewBody(4, 3, "hand", kIdentity);
    m.addMaterial(Material(1, "skin"));
    KaPolygon polygon;
    polygon.bodyId = 3;
    polygon.materialId = 1;
    polygon.vertices.setSize(3);
    // numVertices is a field of its own and has to match the size of the array.
    polygon.numVertices = 3;
    polygon.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 3));
    // No body 103 exists here. The id equals 3 plus the offset 100 used below, so an edit that
    // replaces ids one value at a time would move the first effect twice.
    polygon.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 103));
    m.addPolygon(3, polygon);
    return m;
}

// Goes by vertex and then by effect, leaving out other effect types; the type check also makes the
// cast valid.
std::vector<int> Flex2Ids(const KtDArray<KaVertex>& vertices) {
    std::vector<int> ids;
    for (int v = 0; v < vertices.count(); ++v)
        for (int e = 0; e < vertices[v].effects.count(); ++e)
            if (vertices[v].effects[e]->type == Ka_VertexEffect::kFlex2)
                ids.push_back(static_cast<KaVertexFlex2Effect*>(vertices[v].effects[e])->bodyId);
    return ids;
}

TEST_F(KaMergeGraphicModelsTest, BodiesTakeTheOffsetAndTheSuffix) {
    KaGraphicModel target;
    target.addRootBody();
    target.addNewBody(1, 0, "torso", kIdentity);
    const KaGraphicModel source = Source();
    // With the offset 100, bodies 1, 3 and 4 go to 101, 103 and 104. Parent ids move with them,
    // except parent 0, because the target's root takes the place of the source's.
    KaMergeGraphicModels(target, source, 100, "_2");
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    // torso, a child of the root, keeps parent 0; arm hangs below 101.
    EXPECT_EQ(BodyTable(target).substr(0, 30), "0:ReferenceSystemZero<-1 1:tor");
    // Bodies are indexed by id, so slot 104 has to exist before the lookups below.
    ASSERT_GT(target.bodies.count(), 104);
    EXPECT_EQ(Show(target.bodies[101]->name()) + "<" + std::to_string(target.bodies[101]->parentId()),
              "torso_2<0");
    EXPECT_EQ(Show(target.bodies[103]->name()) + "<" + std::to_string(target.bodies[103]->parentId()),
              "arm_2<101");
    EXPECT_EQ(Show(target.bodies[104]->name()) + "<" + std::to_string(target.bodies[104]->parentId()),
              "hand_2<103");
    EXPECT_EQ(InvariantFaults(target), "");
    // Each flex2 id moves by the offset once: 3 and 103 end at 103 and 203,
    // not both at 203.
    ASSERT_EQ(target.polygons.size(), 1u);
    EXPECT_EQ(target.polygons[0]->bodyId, 103);
    EXPECT_EQ(Flex2Ids(target.polygons[0]->vertices), (std::vector<int>{103, 203}));
    // The source is not changed.
    EXPECT_EQ(Flex2Ids(source.polygons[0]->vertices), (std::vector<int>{3, 103}));
    EXPECT_EQ(BodyTable(source), "0:ReferenceSystemZero<-1 1:torso<0 - 3:arm<1 4:hand<3");
}

TEST_F(KaMergeGraphicModelsTest, MeshFlexEffectsOnTheirOwnBodyMoveOnce) {
    KaGraphicModel source;
    source.addRootBody();
    source.addNewBody(3, 0, "arm", kIdentity);
    source.addMaterial(Material(1, "skin"));
    KaTriangleMesh mesh;
    mesh.bodyId = 3;
    mesh.materialId = 1;
    mesh.vertices.setSize(3);
    mesh.swapFlags.setSize(3, 0);
    mesh.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 3));
    // Body 7 is not in the source, but its id moves to 107 all the same.
    mesh.vertices[1].addEffect(new KaVertexFlex2Effect(0.5f, 7));
    source.addTriangleMesh(3, mesh);
    KaTexturedTriangleMesh textured;
    textured.bodyId = 3;
    textured.materialId = 1;
    textured.vertices.setSize(1);
    textured.swapFlags.setSize(1, 0);
    textured.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 3));
    source.addTexturedTriangleMesh(3, textured);

    KaGraphicModel target;
    target.addRootBody();
    KaMergeGraphicModels(target, source, 100, "");
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    ASSERT_EQ(target.triangleMeshes.size(), 1u);
    EXPECT_EQ(target.triangleMeshes[0]->bodyId, 103);
    // The effect on the mesh's own body 3 ends at 103; moved once with the mesh and once with the
    // vertices it would be 203.
    EXPECT_EQ(Flex2Ids(target.triangleMeshes[0]->vertices), (std::vector<int>{103, 107}));
    ASSERT_EQ(target.texturedTriangleMeshes.size(), 1u);
    EXPECT_EQ(Flex2Ids(target.texturedTriangleMeshes[0]->vertices), (std::vector<int>{103}));
    EXPECT_EQ(InvariantFaults(target), "");
}

TEST_F(KaMergeGraphicModelsTest, MaterialsAreReusedRenamedOrMapped) {
    KaGraphicModel source;
    source.addRootBody();
    source.addNewBody(3, 0, "arm", kIdentity);
    source.addMaterial(Material(1, "skin", 5));   // differs from the target's skin
    source.addMaterial(Material(2, "cloth", 1));  // equal to the target's cloth
    source.addMaterial(Material(4, "metal", 1));  // equal to cloth, another name
    source.addBone(kttest::Bone(3, 1));
    source.addBone(kttest::Bone(3, 2));
    source.addBone(kttest::Bone(3, 4));
    source.addBone(kttest::Bone(3, 9));  // past the map: unmapped
    struct Case {
        const char* name;
        const char* suffix;
        bool skin2;
        std::string materials;
        // Material ids of the merged bones, for the source ids 1, 2, 4 and 9; 9 has no material
        // and becomes 0.
        std::vector<int> boneMaterials;
    };
    // Skin differs from its namesake and is added under a new name. Cloth has equal attributes and
    // the same name, so id 2 is reused. Metal equals cloth but for its name and is copied. New ids
    // start above the largest present: 3 and 4 after 2, but 6 and 7 after 5, leaving the gap at 3.
    const Case cases[] = {
        {"suffix", "_L", false, "1:skin 2:cloth 3:skin_L 4:metal", {3, 2, 4, 0}},
        {"no suffix", "", false, "1:skin 2:cloth 3:skin_2 4:metal", {3, 2, 4, 0}},
        {"no suffix, skin_2 taken", "", true, "1:skin 2:cloth 5:skin_2 6:skin_3 7:metal", {6, 2, 7, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaGraphicModel target;
        target.addRootBody();
        target.addMaterial(Material(1, "skin", 0));
        target.addMaterial(Material(2, "cloth", 1));
        // Its shininess of 7 makes it no match for the source's skin, and its name makes the
        // numbering go on to skin_3.
        if (c.skin2) target.addMaterial(Material(5, "skin_2", 7));
        KaMergeGraphicModels(target, source, 10, c.suffix);
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
        EXPECT_EQ(Materials(target), c.materials);
        std::vector<int> used;
        for (const KaBone* bone : target.bones) used.push_back(bone->materialId);
        EXPECT_EQ(used, c.boneMaterials);
    }
}

// A material counts as the target's when the first equal one, by its id,
// is of the same name: here the first material of id 3 is "lead", so the
// equal "tin" is copied. Namesakes one after the other take the next free
// numbers, and a shininess of -0 equals one of 0.
TEST_F(KaMergeGraphicModelsTest, MaterialsMatchTheFirstOfTheirIdAndNumberTheirNamesakes) {
    KaGraphicModel source;
    source.addRootBody();
    source.addNewBody(3, 0, "arm", kIdentity);
    source.addMaterial(Material(1, "tin", 4));
    source.addMaterial(Material(2, "wool", 1));
    source.addMaterial(Material(3, "wool", 2));
    source.addMaterial(Material(4, "wool", 3));
    source.addMaterial(Material(5, "felt", -0.0f));
    // One bone for each material, so the bones of the target spell out the id map in source order.
    for (int id = 1; id <= 5; ++id) source.addBone(kttest::Bone(3, id));
    KaGraphicModel target;
    target.addRootBody();
    target.addMaterial(Material(3, "lead", 9));
    target.addMaterial(Material(3, "tin", 4));
    target.addMaterial(Material(1, "wool", 8));
    target.addMaterial(Material(2, "felt", 0));
    KaMergeGraphicModels(target, source, 10, "");
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    EXPECT_EQ(Materials(target), "3:lead 3:tin 1:wool 2:felt 4:tin_2 5:wool_2 6:wool_3 7:wool_4");
    std::vector<int> used;
    for (const KaBone* bone : target.bones) used.push_back(bone->materialId);
    // Tin goes to 4, the three wools to 5, 6 and 7, and felt to the target's own 2.
    EXPECT_EQ(used, (std::vector<int>{4, 5, 6, 7, 2}));
}

// Two- and three-body cycles in the source. Child links that come round
// below the root: each body is merged once, keeping the parent id it
// names. Parent ids that come round: the walk from the root does not reach
// the ring, which stays out of the merge.
TEST_F(KaMergeGraphicModelsTest, BodyCyclesMergeEachReachedBodyOnce) {
    struct Case {
        bool childLinks;
        int size;
        const char* bodies;
    };
    // Target ids are the source id plus 10. In the child-link ring of two, a is body 1 with parent
    // 2, so it lands at 11 with parent 12. Whichever of the two is merged first names a parent
    // whose slot is still empty.
    const Case cases[] = {
        {true, 2, "0:ReferenceSystemZero<-1 - - - - - - - - - - 11:a_m<12 12:b_m<11"},
        {true, 3, "0:ReferenceSystemZero<-1 - - - - - - - - - - 11:a_m<13 12:b_m<11 13:c_m<12"},
        {false, 2, "0:ReferenceSystemZero<-1"},
        {false, 3, "0:ReferenceSystemZero<-1"},
    };
    for (const Case& c : cases) {
        // Adds 10 for child links, so the four cases trace as 12, 13, 2 and 3.
        SCOPED_TRACE(c.size + (c.childLinks ? 10 : 0));
        KaGraphicModel source;
        kttest::AddBodyCycle(source, c.size, c.childLinks);
        KaGraphicModel target;
        target.addRootBody();
        KaMergeGraphicModels(target, source, 10, "_m");
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
        EXPECT_EQ(BodyTable(target), c.bodies);
    }
}

TEST_F(KaMergeGraphicModelsTest, ClashesStopTheMerge) {
    struct Case {
        const char* name;
        int offset;
        const char* suffix;
        int takenSlot;
        // Null means that no body is put in the target beforehand, and takenSlot goes unused.
        const char* takenName;
        Texts messages;
        std::string bodies;
    };
    // The walk goes torso, arm, hand, and bodies merged before the clash stay. Offset 100 puts arm
    // on the taken 103 with torso already at 101; a taken name hand_2 stops only the last step.
    // Offset 999999 takes torso to 1000000, which is accepted, but arm to 1000002, which is not.
    // With the largest int, 1 + 2147483647 is reported as 2147483648, so the sum has to be formed
    // in a type wider than int.
    const Case cases[] = {
        {"id taken",
         100,
         "_2",
         103,
         "other",
         {"Using the specified body id offset (100) would result in a duplicate body id for body 103 (arm)."},
         "0:ReferenceSystemZero<-1 101:torso_2<0 103:other<0"},
        {"name taken",
         100,
         "_2",
         50,
         "hand_2",
         {"Using the specified body suffix (_2)  would result in a duplicate body name (hand_2)."},
         "0:ReferenceSystemZero<-1 50:hand_2<0 101:torso_2<0 103:arm_2<101"},
        {"id below 1",
         -3,
         "_2",
         0,
         nullptr,
         {"Using the specified body id offset (-3) would result in an invalid body id for body -2 (torso)."},
         "0:ReferenceSystemZero<-1"},
        {"id above the largest",
         999999,
         "",
         0,
         nullptr,
         {"Using the specified body id offset (999999) would result in an invalid body id for body 1000002 "
          "(arm)."},
         "0:ReferenceSystemZero<-1 1000000:torso<0"},
        {"id past int",
         2147483647,
         "",
         0,
         nullptr,
         {"Using the specified body id offset (2147483647) would result in an invalid body id for body "
          "2147483648 (torso)."},
         "0:ReferenceSystemZero<-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaGraphicModel source = Source();
        KaMDSliderGroup group;
        group.name = "face";
        source.sliderGroups.append(new KaMDSliderGroup(group));
        KaGraphicModel target;
        target.addRootBody();
        if (c.takenName) target.addNewBody(c.takenSlot, 0, c.takenName, kIdentity);
        KaMergeGraphicModels(target, source, c.offset, c.suffix);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        std::string bodies;
        // Empty slots are skipped here; one case reaches slot 1000000, and a table with a dash for
        // each gap would be very long.
        for (int i = 0; i < target.bodies.count(); ++i)
            if (target.bodies[i])
                bodies += (bodies.empty() ? "" : " ") + std::to_string(i) + ":" +
                          Show(target.bodies[i]->name()) + "<" + std::to_string(target.bodies[i]->parentId());
        EXPECT_EQ(bodies, c.bodies);
        // The materials merged before the clash stay; the slider groups
        // are not appended.
        EXPECT_EQ(Materials(target), "1:skin");
        EXPECT_EQ(target.sliderGroups.count(), 0);
        EXPECT_EQ(InvariantFaults(target), "");
    }
}

TEST_F(KaMergeGraphicModelsTest, IntoACopyOfItselfTheIdClashComesFirst) {
    KaGraphicModel model = Source();
    KaGraphicModel copy(model);
    // Offset 0 and an empty suffix make both the id and the name of torso clash; one message
    // results, the one about the id.
    KaMergeGraphicModels(copy, model, 0, "");
    EXPECT_EQ(MessagesOldestFirst(), Texts{"Using the specified body id offset (0) would result in a "
                                           "duplicate body id for body 1 (torso)."});
    // Merged into itself, the model meets only the bodies it had.
    KtGlobalStatus.clear();
    KaMergeGraphicModels(model, model, 10, "_b");
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    // These are torso, arm and hand plus their copies at 11, 13 and 14; numBodies does not count
    // the root.
    EXPECT_EQ(model.numBodies(), 6);
    EXPECT_EQ(InvariantFaults(model), "");
}

TEST_F(KaMergeGraphicModelsTest, SourceWithoutRootGivesMaterialsAndSliderGroups) {
    KaGraphicModel source;
    source.addMaterial(Material(1, "skin"));
    KaMDSliderGroup group;
    group.name = "face";
    source.sliderGroups.append(new KaMDSliderGroup(group));
    KaGraphicModel target;
    KaMergeGraphicModels(target, source, 5, "_x");
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    EXPECT_EQ(Materials(target), "1:skin");
    EXPECT_EQ(target.sliderGroups.count(), 1);
    // Neither the material nor the slider group that was merged makes the model count as not
    // empty.
    EXPECT_TRUE(target.isEmpty());

    // A target without a root gets one when bodies come.
    KaGraphicModel fresh;
    // Offset 0 works here because the target has no bodies to clash with.
    KaMergeGraphicModels(fresh, Source(), 0, "");
    EXPECT_EQ(BodyTable(fresh), "0:ReferenceSystemZero<-1 1:torso<0 - 3:arm<1 4:hand<3");
    EXPECT_EQ(InvariantFaults(fresh), "");
}

TEST_F(KaMergeGraphicModelsTest, BodySubtreeAlone) {
    const KaGraphicModel source = Source();
    KaGraphicModel target;
    target.addRootBody();
    // Arm's parent 1 becomes 21 under the offset 20, so this body is the one the subtree hangs
    // from.
    target.addNewBody(21, 0, "base", kIdentity);
    KtArray<int> idMap;
    idMap.setSize(2, 0);
    // The map is indexed by the source's material id and gives the target's. No material 7 exists
    // in the target: the id is only carried over.
    idMap[1] = 7;
    // Starting at arm leaves torso out. Materials are not merged on this path, so the caller
    // supplies the map.
    KaMergeBodySubtree(target, *source.bodies[3], 20, "", idMap);
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    ASSERT_GT(target.bodies.count(), 24);
    EXPECT_EQ(Show(target.bodies[23]->name()) + "<" + std::to_string(target.bodies[23]->parentId()),
              "arm<21");
    EXPECT_EQ(Show(target.bodies[24]->name()) + "<" + std::to_string(target.bodies[24]->parentId()),
              "hand<23");
    ASSERT_EQ(target.polygons.size(), 1u);
    EXPECT_EQ(target.polygons[0]->materialId, 7);
}

}  // namespace
