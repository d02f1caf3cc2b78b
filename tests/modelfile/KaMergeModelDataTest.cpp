// Merging one model data into another: materials reused, renamed and
// followed by their groups, bodies renamed with every reference and their
// ids offset, and the clashes that stop a merge.
#include "modelfile/KaMergeModelData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modelfile/KaModelData.h"
#include "tests/modelfile/ModelDataTestSupport.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"

namespace {

using kttest::Body;
using kttest::Geometry;
using kttest::Lines;
using kttest::Material;
using kttest::MessagesOldestFirst;
using kttest::Show;
using Texts = std::vector<std::string>;

// Merges small models built in memory and compares the target, as text, with what should be there.
// Each table row builds its own target and source, merges, then looks at the messages, the
// materials and the bodies; the merger test keeps one target across its steps instead. Messages
// gather in the global KtGlobalStatus, so it has to be cleared before a merge whose messages are
// compared, or those of an earlier row would count too.
class KaMergeModelDataTest : public kttest::StatusTest {};

// Clearing the unset flag matters as much as the value: Shiny("skin", 5) shows as skin/5, while a
// plain Material shows as skin/unset 0.
KaMDMaterial Shiny(const char* name, float shininess) {
    KaMDMaterial m = Material(name);
    m.shininess.value = shininess;
    m.shininess.unset = false;
    return m;
}

// Lists name/shininess in array order, so a comparison also checks that merged materials come
// after those the target had.
std::string MaterialNames(const KaModelData& d) {
    std::string text;
    for (int i = 0; i < d.materials.count(); ++i)
        text +=
            (text.empty() ? "" : " ") + Show(d.materials[i]->name) + "/" + Show(d.materials[i]->shininess);
    return text;
}

// Gives body:material for each material group, which shows in one string that a body and the
// material its group draws in were renamed together.
std::string GroupMaterials(const KaModelData& d) {
    std::string text;
    for (int g = 0; g < d.geometry.count(); ++g)
        for (KtListIterator<KaMDMaterialGroup*> it(d.geometry[g]->materialGroups); !it.atEnd(); it.next())
            text += (text.empty() ? "" : " ") + Show(d.geometry[g]->bodyName) + ":" +
                    Show((*it.data())->materialName);
    return text;
}

TEST_F(KaMergeModelDataTest, MaterialsReusedOrRenamed) {
    struct Case {
        const char* name;
        std::vector<KaMDMaterial> target;
        const char* suffix;
        std::string materials;
        std::string groups;
    };
    // The source brings skin/5 each time. It is reused where the target has an equal material of
    // the same name; paint/5 does not stand in for it. A different skin makes the merge try name
    // plus suffix, then _2, _3 and so on: with "_L" and skin_L taken, the result is skin_L_2. The
    // body takes the suffix even where its material is reused.
    const Case cases[] = {
        {"equal and same name: reused", {Shiny("skin", 5)}, "_L", "skin/5", "arm_L:skin"},
        {"equal under another name: added", {Shiny("paint", 5)}, "", "paint/5 skin/5", "arm:skin"},
        {"differs, suffix", {Shiny("skin", 1)}, "_L", "skin/1 skin_L/5", "arm_L:skin_L"},
        {"differs, no suffix", {Shiny("skin", 1)}, "", "skin/1 skin_2/5", "arm:skin_2"},
        {"differs, skin_2 taken",
         {Shiny("skin", 1), Shiny("skin_2", 2)},
         "",
         "skin/1 skin_2/2 skin_3/5",
         "arm:skin_3"},
        {"suffixed name taken too",
         {Shiny("skin", 1), Shiny("skin_L", 2)},
         "_L",
         "skin/1 skin_L/2 skin_L_2/5",
         "arm_L:skin_L_2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaModelData target;
        for (const KaMDMaterial& m : c.target) target.addMaterial(m);
        KaModelData source;
        source.addMaterial(Shiny("skin", 5));
        source.addBody(Body("arm", "GLOBAL"));
        source.addGeometry(Geometry("arm", "arm_vertices", {"skin"}));
        KaMergeModelData(target, source, 0, c.suffix);
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
        EXPECT_EQ(MaterialNames(target), c.materials);
        EXPECT_EQ(GroupMaterials(target), c.groups);
        // The new names go to the copies in the target; the source keeps its own.
        EXPECT_EQ(MaterialNames(source), "skin/5");
    }
}

// A new name that is the old name of a material still to come: each group
// must keep drawing in its own material.
TEST_F(KaMergeModelDataTest, RenamedMaterialsKeepTheirOwnGroups) {
    KaModelData target;
    target.addMaterial(Shiny("skin", 1));
    target.addMaterial(Shiny("skin_2", 2));
    KaModelData source;
    source.addMaterial(Shiny("skin", 5));
    source.addMaterial(Shiny("skin_2", 6));
    source.addBody(Body("a", "GLOBAL"));
    source.addBody(Body("b", "GLOBAL"));
    source.addGeometry(Geometry("a", "a_vertices", {"skin"}));
    source.addGeometry(Geometry("b", "b_vertices", {"skin_2"}));
    // skin/5 meets skin/1 and finds skin_2 taken, so it becomes skin_3; skin_2/6 then meets
    // skin_2/2 and becomes skin_2_2, counted from its own full name.
    KaMergeModelData(target, source, 0, "");
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    EXPECT_EQ(MaterialNames(target), "skin/1 skin_2/2 skin_3/5 skin_2_2/6");
    EXPECT_EQ(GroupMaterials(target), "a:skin_3 b:skin_2_2");
}

TEST_F(KaMergeModelDataTest, BodiesRenamedWithTheirReferences) {
    KaModelData target;
    target.addBody(Body("torso", "GLOBAL", 1));
    KaModelData source;
    source.addBody(Body("arm", "torso", 3));
    source.addBody(Body("hand", "arm"));
    // The set named after arm becomes arm_b_vertices, while shared keeps its name though hand is
    // renamed. The flex names hand, not the set's own body, so its reference has to follow
    // separately.
    KaMDVertices set = kttest::Vertices("arm_vertices", 2);
    set.effects.addFlex(kttest::Flex("hand", {{0.5f, 1}}));
    source.addVertices(set);
    source.addVertices(kttest::Vertices("shared", 1));
    source.addGeometry(Geometry("arm", "arm_vertices"));
    source.addGeometry(Geometry("hand", "shared"));
    KaMDSliderGroup group;
    group.name = "face";
    source.addSliderGroup(group);
    // Neither the include nor the FEET setting reaches the target: the expected lines hold no
    // include and still say INCHES.
    KaMDInclude include;
    include.fileName = "more.mdl";
    source.addInclude(include);
    source.lengthUnits = "FEET";

    KaMergeModelData(target, source, 100, "_b");
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    const Texts expected = {
        "settings bodies 0 materials 0 combine 1 length INCHES 1 angle RADIANS 1",
        "body torso id 1 parent GLOBAL at 0 0 0 turn 0 0 0 order 3 2 1",
        // A parent outside the source stays; the one inside follows.
        "body arm_b id 103 parent torso at 0 0 0 turn 0 0 0 order 3 2 1",
        "body hand_b id unset 0 parent arm_b at 0 0 0 turn 0 0 0 order 3 2 1",
        "sliders face index",
        "vertices arm_b_vertices (0 0 0) (1 0 0)",
        "  flex hand_b 0.5@1",
        "vertices shared (0 0 0)",
        "geometry arm_b set arm_b_vertices tc 0",
        "geometry hand_b set shared tc 0",
    };
    EXPECT_EQ(Lines(target), expected);
}

TEST_F(KaMergeModelDataTest, ClashesStopBeforeAnyBody) {
    struct Case {
        const char* name;
        int offset;
        const char* suffix;
        Texts messages;
    };
    // Ids are checked after the offset is added: 1 - 3 gives -2, and 999999 lets torso through at
    // 1000000 but takes arm to 1000001. In the last row 1 + 2147483647 no longer fits an int, so
    // the message can be right only if the sum is made in a wider type.
    const Case cases[] = {
        {"id taken", 0, "_b", {"Duplicate body id 1."}},
        {"name taken", 10, "", {"Duplicate body name torso."}},
        {"id and name taken: the id is told", 0, "", {"Duplicate body id 1."}},
        {"id below 1", -3, "_b", {"Invalid body id -2."}},
        {"id above the largest", 999999, "_b", {"Invalid body id 1000001."}},
        {"id past int", 2147483647, "_b", {"Invalid body id 2147483648."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaModelData target;
        target.addBody(Body("torso", "GLOBAL", 1));
        KaModelData source;
        source.addMaterial(Material("skin"));
        // This body comes first and clashes with nothing, so the count of 1 below proves that the
        // bodies are checked before the first is added.
        source.addBody(Body("nameless", "GLOBAL"));
        source.addBody(Body("torso", "GLOBAL", 1));
        source.addBody(Body("arm", "torso", 2));
        source.addGeometry(Geometry("arm", "arm_vertices"));
        KaMergeModelData(target, source, c.offset, c.suffix);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_EQ(target.bodies.count(), 1);
        EXPECT_EQ(target.geometry.count(), 0);
        // The material came before the bodies were checked, and stays.
        EXPECT_EQ(MaterialNames(target), "skin/unset 0");
    }
}

TEST_F(KaMergeModelDataTest, BodiesWithoutIdNeverClashByIdAndACopyOfItselfClashesById) {
    KaModelData target;
    target.addBody(Body("a", "GLOBAL"));
    KaModelData source;
    source.addBody(Body("b", "GLOBAL"));
    KaMergeModelData(target, source, 7, "");
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    ASSERT_EQ(target.bodies.count(), 2);
    // The offset of 7 does not turn a missing id into a number.
    EXPECT_TRUE(target.bodies[1]->id.unset);

    KaModelData model;
    model.addBody(Body("x", "GLOBAL", 4));
    model.addBody(Body("y", "x", 5));
    const KaModelData copy(model);
    KtGlobalStatus.clear();
    KaMergeModelData(model, copy, 0, "");
    EXPECT_EQ(MessagesOldestFirst(), Texts{"Duplicate body id 4."});
    // Merged into itself, the data meets only the records it had.
    KtGlobalStatus.clear();
    // Source and target are one object here, so the merge must not reach the bodies it appends. x
    // and y become x_c with id 14 and y_c with id 15, four bodies in all.
    KaMergeModelData(model, model, 10, "_c");
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    EXPECT_EQ(model.bodies.count(), 4);
    EXPECT_EQ(Show(model.bodies[3]->name) + " " + Show(model.bodies[3]->parentName), "y_c x_c");
}

TEST_F(KaMergeModelDataTest, AMergerTestsEachMergeAgainstWhatCameBefore) {
    KaModelData source;
    source.addMaterial(Shiny("skin", 5));
    source.addMaterial(Shiny("cloth", 1));
    source.addBody(Body("arm", "GLOBAL", 1));
    KaModelData target;
    target.addMaterial(Shiny("cloth", 2));
    KaModelDataMerger merger(target);
    struct Step {
        int offset;
        const char* suffix;
        Texts messages;
        std::string materials;
    };
    // A failed step keeps its materials but reserves no body: arm at 11 fails by name in step
    // three, and arm_b gets id 11 in step four. cloth/1 is compared with cloth/2 by name each
    // time, so each step adds it under a fresh name, even though cloth_2/1 is equal to it.
    const Step steps[] = {
        {0, "", {}, "cloth/2 skin/5 cloth_2/1"},
        {0, "_b", {"Duplicate body id 1."}, "cloth/2 skin/5 cloth_2/1 cloth_b/1"},
        {10, "", {"Duplicate body name arm."}, "cloth/2 skin/5 cloth_2/1 cloth_b/1 cloth_3/1"},
        {10, "_b", {}, "cloth/2 skin/5 cloth_2/1 cloth_b/1 cloth_3/1 cloth_b_2/1"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.offset) + step.suffix);
        KtGlobalStatus.clear();
        merger.merge(source, step.offset, step.suffix);
        EXPECT_EQ(MessagesOldestFirst(), step.messages);
        EXPECT_EQ(MaterialNames(target), step.materials);
    }
    std::string bodies;
    for (int i = 0; i < target.bodies.count(); ++i)
        bodies += Show(target.bodies[i]->name) + ":" + std::to_string(target.bodies[i]->id.value) + " ";
    EXPECT_EQ(bodies, "arm:1 arm_b:11 ");
}

}  // namespace
