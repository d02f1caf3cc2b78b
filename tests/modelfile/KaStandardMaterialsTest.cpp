/*
 * Checks the two standard materials in both of their forms: as runtime materials, whose attributes
 * form an ordered list, and as model-data records with named fields. The runtime tests turn the
 * attribute list into text with Attributes and compare it with expected text made by Exact, so
 * both sides round in the same way. The record tests compare the text form from the shared test
 * support and add exact float checks where that text is too coarse. One test per form also covers
 * what happens to content that is already there.
 */
#include "modelfile/KaStandardMaterials.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/KaGraphicModel.h"
#include "model/KaMaterial.h"
#include "modelfile/KaModelData.h"
#include "tests/modelfile/ModelDataTestSupport.h"
#include "tests/support/StatusTest.h"

namespace {

using Texts = std::vector<std::string>;

// "type:v v v" per attribute, in list order; values printed exactly (%.9g
// shows every float digit).
Texts Attributes(const KaMaterial& m) {
    Texts out;
    for (KtListIterator<Ka_MatAttr*> it(m.attributes); !it.atEnd(); it.next()) {
        const Ka_MatAttr* a = *it.data();
        char text[128];
        // Colour attributes are recognised by their class; anything else in the list is taken to
        // be a single-float attribute, which holds for the attributes these tests put in.
        if (const auto* rgb = dynamic_cast<const Ka_MatRGBAttr*>(a))
            std::snprintf(text, sizeof text, "%d:%.9g %.9g %.9g", a->type, rgb->r, rgb->g, rgb->b);
        else
            std::snprintf(text, sizeof text, "%d:%.9g", a->type, static_cast<const Ka_MatFAttr*>(a)->value);
        out.push_back(text);
    }
    return out;
}

// Uses the same format as Attributes, so an expected float such as 0.1402f prints to the same
// digits as the stored one.
std::string Exact(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

class KaStandardMaterials : public kttest::StatusTest {};

TEST_F(KaStandardMaterials, NamesAreNewStrings) {
    EXPECT_EQ(kttest::Show(KaDefaultMaterialName()), "default_material");
    EXPECT_EQ(kttest::Show(KaBoneMaterialName()), "bone_material");
}

TEST_F(KaStandardMaterials, RuntimeMaterialsHoldSixAttributesInOrder) {
    // The ambient red 0.1402 differs from green and blue: not grey.
    const std::string a1 = Exact(0.1402f), a2 = Exact(0.1429f), d = Exact(0.5f), s = Exact(0.1959f);
    const std::string b = Exact(0.7f);
    struct Case {
        const char* name;
        void (*add)(KaGraphicModel&, int);
        Texts attributes;
    };
    // The number before the colon is the attribute's type. The types run from 0 to 5 in list
    // order, so a missing or swapped attribute fails the comparison.
    const Case cases[] = {
        {"default_material",
         KaAddDefaultMaterial,
         {"0:0 0 0", "1:" + a1 + " " + a2 + " " + a2, "2:" + d + " " + d + " " + d,
          "3:" + s + " " + s + " " + s, "4:60", "5:1"}},
        {"bone_material",
         KaAddBoneMaterial,
         {"0:0 0 0", "1:" + b + " " + b + " " + b, "2:" + b + " " + b + " " + b, "3:0 0 0", "4:30", "5:1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel model;
        c.add(model, 7);
        ASSERT_EQ(model.materials.count(), 1);
        // The iterator yields a pointer to the list's own element, itself a pointer, hence the two
        // dereferences.
        const KaMaterial& m = **KtListIterator<KaMaterial*>(model.materials).data();
        EXPECT_EQ(m.id, 7);
        EXPECT_EQ(kttest::Show(m.name), c.name);
        EXPECT_EQ(Attributes(m), c.attributes);
        EXPECT_FALSE(m.transparent);
        EXPECT_EQ(m.textures.count(), 0);
    }
    EXPECT_FALSE(KtGlobalStatus.isSet());
}

// The setter does not look for an attribute of the same type: the earlier alpha 0.25 stays first
// and the six new ones follow, giving seven with two of type 5.
TEST_F(KaStandardMaterials, RuntimeSetterAppendsAfterWhatIsThere) {
    KaMaterial m;
    m.addAttribute(KaMatAlphaAttr(0.25f));
    KaSetBoneMaterial(m, 3);
    const Texts attributes = Attributes(m);
    ASSERT_EQ(attributes.size(), 7u);
    EXPECT_EQ(attributes[0], "5:0.25");
    EXPECT_EQ(attributes[6], "5:1");
}

TEST_F(KaStandardMaterials, ModelDataRecordHasEverythingSetAndKeepsTextures) {
    KaMDMaterial record = kttest::Material("old", {{"skin.jpeg", 1}});
    KaSetDefaultMaterial(record);
    // The text would say "unset" before any field not marked as set, so this also proves that all
    // fields are set. The name is replaced, while the texture stays.
    EXPECT_EQ(kttest::Show(record),
              "material default_material emission 0 0 0 ambient 0.1402 0.1429 0.1429 diffuse 0.5 0.5 0.5 "
              "specular 0.1959 0.1959 0.1959 shininess 60 alpha 1 texture skin.jpeg <null> type 1 unit -1");

    KaModelData data;
    data.addMaterial(kttest::Material("skin"));
    KaAddDefaultMaterial(data);
    // The new record goes behind the existing one, at index 1.
    ASSERT_EQ(data.materials.count(), 2);
    const KaMDMaterial& added = *data.materials[1];
    EXPECT_EQ(kttest::Show(added),
              "material default_material emission 0 0 0 ambient 0.1402 0.1429 0.1429 diffuse 0.5 0.5 0.5 "
              "specular 0.1959 0.1959 0.1959 shininess 60 alpha 1");
    // The text form prints six significant digits; these comparisons check the exact floats.
    EXPECT_EQ(added.ambient.value.r, 0.1402f);
    EXPECT_EQ(added.ambient.value.g, 0.1429f);
}

}  // namespace
