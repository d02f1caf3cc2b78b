/*
 * Checks how parsed model data is turned into a runtime graphic model: bodies first get ids,
 * parents and matrices, materials get names and ids, and geometry is then bound to both. Most
 * tests fill a KaModelData, run one conversion step or the whole of KaModelDataToModel, and
 * compare the resulting model with expected text tables. Conversion errors go to the shared
 * KtGlobalStatus, so message checks depend on its being empty before the step under test runs.
 */
#include "modelfile/KaModelDataToModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/KaGraphicModel.h"
#include "model/KaMaterial.h"
#include "modelfile/KaModelData.h"
#include "modelfile/KaStandardMaterials.h"
#include "tests/model/GraphicModelTestSupport.h"
#include "tests/modelfile/ModelDataTestSupport.h"
#include "tests/support/StatusTest.h"

namespace {

using kttest::Body;
using kttest::BodyTable;
using kttest::MessagesOldestFirst;
using kttest::Show;
using Texts = std::vector<std::string>;

// "id:name" of each material in list order.
Texts MaterialTable(const KaGraphicModel& model) {
    Texts out;
    for (KtListIterator<KaMaterial*> it(model.materials); !it.atEnd(); it.next())
        out.push_back(std::to_string((*it.data())->id) + ":" + Show((*it.data())->name));
    return out;
}

// "old->new" of each rename. The map is sorted by its key, so the order follows the old names and
// not the order in which the renames happened.
Texts RenameTable(const std::map<KtStr, KtStr>& renames) {
    Texts out;
    for (const auto& r : renames) out.push_back(Show(r.first) + "->" + Show(r.second));
    return out;
}

class KaModelDataToModelTest : public kttest::StatusTest {};

// Each case lists body records in file order and gives the body table expected after them. A
// record with a bad id or an unknown parent stops the conversion there: bodies already added stay,
// later ones are not added, and one message is left.
TEST_F(KaModelDataToModelTest, BodyIdsParentsAndStops) {
    struct Rec {
        const char* name;
        const char* parent;
        // Empty when the record gives no id, in which case the conversion picks one.
        std::optional<int> id;
    };
    struct Case {
        const char* name;
        std::vector<Rec> records;
        // One entry per id from 0 up, written "id:name<parentId", with "-" for an id that no body
        // has.
        std::string table;
        Texts messages;
    };
    const char kRoot[] = "0:ReferenceSystemZero<-1";
    // A record without an id gets one more than the id given last, or 1 at the start, as the root
    // has 0. So none, 10, none gives 1, 10, 11, and the gap from 2 to 9 stays empty. In the last
    // case the two bodies named x have ids 3 and 1; c gets parent 1, because the lookup goes by
    // ascending id and not by record order.
    const Case cases[] = {
        {"no bodies", {}, kRoot, {}},
        {"ids 5, none, none",
         {{"a", "GLOBAL", 5}, {"b", "a", {}}, {"c", "b", {}}},
         std::string(kRoot) + " - - - - 5:a<0 6:b<5 7:c<6",
         {}},
        {"ids none, 10, none",
         {{"a", "GLOBAL", {}}, {"b", "GLOBAL", 10}, {"c", "a", {}}},
         std::string(kRoot) + " 1:a<0 - - - - - - - - 10:b<0 11:c<1",
         {}},
        {"none, then 1",
         {{"a", "GLOBAL", {}}, {"b", "GLOBAL", 1}, {"c", "GLOBAL", {}}},
         std::string(kRoot) + " 1:a<0",
         {"Duplicate body id 1."}},
        {"explicit 0", {{"a", "GLOBAL", 0}, {"b", "GLOBAL", {}}}, kRoot, {"Duplicate body id 0."}},
        {"negative id", {{"a", "GLOBAL", -4}}, kRoot, {"Invalid body id -4."}},
        {"id past the largest", {{"a", "GLOBAL", 2147483647}}, kRoot, {"Invalid body id 2147483647."}},
        {"parent named later",
         {{"a", "GLOBAL", {}}, {"b", "c", {}}, {"c", "GLOBAL", {}}},
         std::string(kRoot) + " 1:a<0",
         {"Body \"b\" specifies a parent body, \"c\", that does not exist."}},
        {"GLOBAL is matched exactly",
         {{"a", "global", {}}},
         kRoot,
         {"Body \"a\" specifies a parent body, \"global\", that does not exist."}},
        {"the root by its name", {{"a", "ReferenceSystemZero", {}}}, std::string(kRoot) + " 1:a<0", {}},
        {"the first body of a name, by id",
         {{"x", "GLOBAL", 3}, {"x", "GLOBAL", 1}, {"c", "x", 7}},
         std::string(kRoot) + " 1:x<0 - 3:x<0 - - - 7:c<1",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages pile up in the global status, so without this a case would also see those of
        // the cases before it.
        KtGlobalStatus.clear();
        KaModelData data;
        for (const Rec& r : c.records) data.addBody(Body(r.name, r.parent, r.id));
        // A null entry in the list must be passed over without a message or an extra body.
        data.bodies.append(nullptr);
        KaGraphicModel model;
        KaAddModelDataBodies(data, model);
        EXPECT_EQ(BodyTable(model), c.table);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        // The model must be consistent even when the conversion stopped halfway.
        EXPECT_EQ(kttest::InvariantFaults(model), "");
    }
}

TEST_F(KaModelDataToModelTest, BodyMatrixFromTheCoordinateSystemWithoutUnits) {
    // A quarter turn about z in the order Z, Y, X moves x onto y; with
    // translation (1, 2, 3) in the fourth row. The angle 90 is taken as
    // radians whatever the units say.
    const float c90 = std::cos(90.0f), s90 = std::sin(90.0f);
    // Both unit pairs must give the same matrix, which shows that neither the angle nor the
    // translation is converted.
    for (const char* units : {"INCHES RADIANS", "METERS DEGREES"}) {
        SCOPED_TRACE(units);
        KaModelData data;
        const bool metric = std::string(units) == "METERS DEGREES";
        data.lengthUnits = metric ? "METERS" : "INCHES";
        data.angleUnits = metric ? "DEGREES" : "RADIANS";
        KaMDBody body = Body("a", "GLOBAL");
        body.coordinateSystem.rotation[2] = 90;
        body.coordinateSystem.translation[0] = 1;
        body.coordinateSystem.translation[1] = 2;
        body.coordinateSystem.translation[2] = 3;
        data.addBody(body);
        KaGraphicModel model;
        KaAddModelDataBodies(data, model);
        // Stops the test if the body is missing, since bodies[1] is read below. Slot 0 holds the
        // root.
        ASSERT_EQ(model.bodies.count(), 2);
        const float* m = model.bodies[1]->matrix();
        const float expected[16] = {c90, s90, 0, 0, -s90, c90, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6f) << "element " << i;
        EXPECT_EQ(model.bodies[1]->scale(), 1.0f);
        // The record's length unit is not carried over: the model still has the unit of a newly
        // made one.
        EXPECT_EQ(Show(model.lengthUnit), Show(KaGraphicModel().lengthUnit));
    }
}

// Converts single material records, without a model. Only attributes whose unset flag is false
// become entries in the attribute list, and an alpha below 1 makes the material transparent.
TEST_F(KaModelDataToModelTest, MaterialRecordToRuntime) {
    KaMDMaterial record = kttest::Material("glass", {{"a.jpeg", 1}});
    record.textures[0].alphaOverrideImageName = "alpha.jpeg";
    // Set to a value other than the expected -1, to show that the record's unit is not copied to
    // the texture.
    record.textures[0].unit = 3;
    record.diffuse.value.r = 0.5f;
    record.diffuse.unset = false;
    record.alpha.value = 0.5f;
    record.alpha.unset = false;
    KaMaterial m = KaMDMaterialToMaterial(record);
    EXPECT_EQ(Show(m.name), "glass");
    // The conversion gives no id; numbering is left to the step that adds materials to a model.
    EXPECT_EQ(m.id, 0);
    EXPECT_TRUE(m.transparent);
    // Two of the record's attributes were set, and they come out with diffuse before alpha.
    ASSERT_EQ(m.attributes.count(), 2);
    KtListIterator<Ka_MatAttr*> it(m.attributes);
    EXPECT_EQ((*it.data())->type, Ka_MatAttr::kDiffuse);
    // The cast to the RGB type relies on the first attribute being the diffuse one.
    EXPECT_EQ(static_cast<const Ka_MatRGBAttr*>(*it.data())->r, 0.5f);
    it.next();
    EXPECT_EQ((*it.data())->type, Ka_MatAttr::kAlpha);
    ASSERT_EQ(m.textures.count(), 1);
    EXPECT_EQ(m.textures[0].objectTag, KaTexture::kObjectTag);
    EXPECT_EQ(m.textures[0].imageSpec, KaTexture::kImageFile);
    EXPECT_EQ(m.textures[0].type, 1);
    EXPECT_EQ(m.textures[0].unit, -1);
    EXPECT_EQ(Show(m.textures[0].imageName), "a.jpeg");
    EXPECT_EQ(Show(m.textures[0].alphaOverrideImageName), "alpha.jpeg");

    struct Case {
        const char* name;
        std::optional<float> alpha;
        bool transparent;
        int attributes;
    };
    // An alpha of exactly 1 is still stored as an attribute but leaves the material opaque, so the
    // two results are checked separately.
    const Case cases[] = {
        {"alpha 0.5", 0.5f, true, 1}, {"alpha 1", 1.0f, false, 1}, {"nothing set", {}, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMDMaterial r = kttest::Material("m");
        if (c.alpha) {
            r.alpha.value = *c.alpha;
            r.alpha.unset = false;
        }
        KaMaterial converted = KaMDMaterialToMaterial(r);
        EXPECT_EQ(converted.transparent, c.transparent);
        EXPECT_EQ(converted.attributes.count(), c.attributes);
    }
}

// Adds records to a model that may already have materials. A name that is taken gets the first
// free suffix from _2 up, and the returned map tells which new name an old one received.
TEST_F(KaModelDataToModelTest, MaterialsRenamedSkippedAndNumbered) {
    struct Case {
        const char* name;
        std::vector<const char*> existing;  // "name" with ids 1, 2, ...
        std::vector<const char*> records;
        bool includeBone;
        // When true, a record whose name the model already has is dropped instead of being added
        // under a new name.
        bool keepExisting;
        Texts materials;
        // Holds one entry per old name, the first rename made. Three skins become skin, skin_2 and
        // skin_3, yet the map says only skin->skin_2.
        Texts renames;
    };
    // In the second case the third record finds skin and skin_2 taken and becomes skin_3, and the
    // fourth becomes skin_4. A bone_material record is instead dropped when the model already has
    // one, so that name never gets a suffix.
    const Case cases[] = {
        {"skin three times",
         {},
         {"skin", "skin", "skin"},
         true,
         false,
         {"1:skin", "2:skin_2", "3:skin_3"},
         {"skin->skin_2"}},
        {"a variant taken by another record",
         {},
         {"skin", "skin_2", "skin", "skin"},
         true,
         false,
         {"1:skin", "2:skin_2", "3:skin_3", "4:skin_4"},
         {"skin->skin_3"}},
        {"bone material kept, never renamed",
         {"bone_material"},
         {"bone_material", "skin"},
         true,
         false,
         {"1:bone_material", "2:skin"},
         {}},
        {"bone material left out", {}, {"bone_material", "skin"}, false, false, {"1:skin"}, {}},
        {"bone material taken when the model has none",
         {},
         {"bone_material", "bone_material"},
         true,
         false,
         {"1:bone_material"},
         {}},
        {"existing names kept", {"skin"}, {"skin", "hair"}, true, true, {"1:skin", "2:hair"}, {}},
        {"clash with the model",
         {"skin", "skin_2"},
         {"skin"},
         true,
         false,
         {"1:skin", "2:skin_2", "3:skin_3"},
         {"skin->skin_3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel model;
        int id = 0;
        for (const char* name : c.existing) {
            KaMaterial m;
            m.name = name;
            m.id = ++id;
            model.addMaterial(m);
        }
        KaModelData data;
        for (const char* name : c.records) data.addMaterial(kttest::Material(name));
        data.materials.append(nullptr);
        const std::map<KtStr, KtStr> renames =
            KaAddModelDataMaterials(data, model, c.includeBone, c.keepExisting);
        EXPECT_EQ(MaterialTable(model), c.materials);
        EXPECT_EQ(RenameTable(renames), c.renames);
    }
    // Checked once after the loop, as nothing clears the status between cases: renaming or
    // dropping a material is not an error.
    EXPECT_FALSE(KtGlobalStatus.isSet());
}

// New materials take the lowest free ids. With 1 and 3 in use, a gets 2, b gets 4 and c gets 5,
// while the list keeps the order of adding, so 2 comes after 3.
TEST_F(KaModelDataToModelTest, MaterialIdsFillTheGaps) {
    KaGraphicModel model;
    for (int id : {1, 3}) {
        KaMaterial m;
        m.name = ("m" + std::to_string(id)).c_str();
        m.id = id;
        model.addMaterial(m);
    }
    KaModelData data;
    for (const char* name : {"a", "b", "c"}) data.addMaterial(kttest::Material(name));
    (void)KaAddModelDataMaterials(data, model, true, false);
    EXPECT_EQ(MaterialTable(model), (Texts{"1:m1", "3:m3", "2:a", "4:b", "5:c"}));
}

// The search compares attributes, not names, and returns the first match in list order. The flag
// says whether textures must match too.
TEST_F(KaModelDataToModelTest, MatchingMaterialName) {
    KaModelData data;
    KaMDMaterial red = kttest::Material("red");
    red.diffuse.value.r = 1;
    red.diffuse.unset = false;
    KaMDMaterial textured = kttest::Material("textured", {{"a.jpeg", 0}});
    textured.diffuse = red.diffuse;
    data.addMaterial(kttest::Material("plain"));
    data.materials.append(nullptr);
    data.addMaterial(red);
    data.addMaterial(textured);

    KaMDMaterial probe = kttest::Material("probe", {{"a.jpeg", 0}});
    probe.diffuse = red.diffuse;
    // Both red and textured have the probe's diffuse colour. With textures ignored the earlier
    // one, red, wins; with textures compared only textured is left.
    EXPECT_EQ(Show(data.matchingMaterialName(probe, false)), "red");
    EXPECT_EQ(Show(data.matchingMaterialName(probe, true)), "textured");
    probe.diffuse.value.g = 0.5f;
    // One differing colour component is enough to rule out a match, and the result is then a null
    // string.
    const KtStr none = data.matchingMaterialName(probe, false);
    EXPECT_TRUE(none.isNull());
}

// Runs every step together and checks that the ids given to bodies and materials are the ones the
// polygon ends up with.
TEST_F(KaModelDataToModelTest, WholeConversion) {
    KaModelData data;
    data.combineVertexNormals = false;
    KaMDSliderGroup face;
    face.name = "face";
    data.addSliderGroup(face);
    data.addMaterial(kttest::Material("skin"));
    data.addMaterial(kttest::Material("skin"));
    data.addBody(Body("torso", "GLOBAL"));
    data.addBody(Body("arm", "torso"));
    data.addVertices(kttest::Vertices("arm_vertices", 3));
    // The group names skin: the rename map is dropped, so it binds to the
    // material that kept the name.
    data.addGeometry(kttest::Geometry("arm", "arm_vertices", {"skin"}));
    KaGraphicModel model;
    KaModelDataToModel(data, model);
    EXPECT_FALSE(KtGlobalStatus.isSet());
    EXPECT_FALSE(model.combineVertexNormals);
    ASSERT_EQ(model.sliderGroups.count(), 1);
    EXPECT_EQ(Show((*KtListIterator<KaMDSliderGroup*>(model.sliderGroups).data())->name), "face");
    EXPECT_EQ(MaterialTable(model), (Texts{"1:skin", "2:skin_2"}));
    EXPECT_EQ(BodyTable(model), "0:ReferenceSystemZero<-1 1:torso<0 2:arm<1");
    ASSERT_EQ(model.polygons.size(), 1u);
    // Geometry names its body by text; "arm" must resolve to id 2, the second body added after the
    // root.
    EXPECT_EQ(model.polygons[0]->bodyId, 2);
    EXPECT_EQ(model.polygons[0]->materialId, 1);
    EXPECT_EQ(kttest::InvariantFaults(model), "");
}

// A body error does not end the whole conversion. Since arm was never added, its geometry fails
// with a second message, while the torso geometry still gives its polygon.
TEST_F(KaModelDataToModelTest, GeometryIsStillBuiltAfterTheBodiesStopped) {
    KaModelData data;
    data.addMaterial(kttest::Material("skin"));
    data.addBody(Body("torso", "GLOBAL"));
    data.addBody(Body("arm", "nowhere"));
    data.addVertices(kttest::Vertices("torso_vertices", 3));
    data.addVertices(kttest::Vertices("arm_vertices", 3));
    data.addGeometry(kttest::Geometry("torso", "torso_vertices", {"skin"}));
    data.addGeometry(kttest::Geometry("arm", "arm_vertices", {"skin"}));
    KaGraphicModel model;
    KaModelDataToModel(data, model);
    EXPECT_EQ(MessagesOldestFirst(),
              (Texts{"Body \"arm\" specifies a parent body, \"nowhere\", that does not exist.",
                     "GEOMETRY section specifies a body, \"arm\", that does not exist."}));
    EXPECT_EQ(BodyTable(model), "0:ReferenceSystemZero<-1 1:torso<0");
    EXPECT_EQ(model.polygons.size(), 1u);
}

// The root is added only when the model lacks one. A second root would take another slot and shift
// the id of a.
TEST_F(KaModelDataToModelTest, ModelWithARootKeepsIt) {
    KaGraphicModel model;
    model.addRootBody();
    KaModelData data;
    data.addBody(Body("a", "GLOBAL"));
    KaAddModelDataBodies(data, model);
    EXPECT_FALSE(KtGlobalStatus.isSet());
    EXPECT_EQ(BodyTable(model), "0:ReferenceSystemZero<-1 1:a<0");
}

}  // namespace
