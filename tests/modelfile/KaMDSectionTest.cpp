// Covers modelfile/KaMDSection: the material lookup of the section rows.
#include "modelfile/KaMDSection.h"

#include <gtest/gtest.h>

#include "modelfile/KaModelData.h"
#include "tests/modelfile/ModelDataTestSupport.h"

namespace {

// The lookup answers as KaModelData::findMaterial does, whatever the name.
TEST(KaMDMaterialLookup, AnswersAsFindMaterial) {
    KaModelData data;
    data.addMaterial(kttest::Material("skin"));
    data.addMaterial(kttest::Material(""));
    KaMDMaterialLookup lookup(data.materials);
    const struct {
        const char* name;
        KtStr text;
    } cases[] = {
        {"held", KtStr("skin")},
        {"case matters", KtStr("Skin")},
        {"a prefix is another name", KtStr("ski")},
        {"the empty name is held", KtStr("")},
        {"null is not the empty name", KtStr()},
        {"never held", KtStr("bone")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lookup.hasName(c.text), data.findMaterial(c.text) != nullptr);
    }
    EXPECT_TRUE(lookup.hasName(KtStr("skin")));
    EXPECT_FALSE(lookup.hasName(KtStr("Skin")));
}

TEST(KaMDMaterialLookup, FollowsTheMaterialsAddedAndAListChangedElsewhere) {
    KaModelData data;
    KaMDMaterialLookup lookup(data.materials);
    EXPECT_FALSE(lookup.hasName(KtStr("skin")));
    lookup.add(*data.addMaterial(kttest::Material("skin")));
    EXPECT_TRUE(lookup.hasName(KtStr("skin")));
    // Appended without the lookup: the count tells, and the list is
    // indexed anew.
    data.addMaterial(kttest::Material("bone"));
    EXPECT_TRUE(lookup.hasName(KtStr("bone")));
    // Removed without the lookup.
    data.removeUnusedMaterials();
    EXPECT_EQ(data.materials.count(), 0);
    EXPECT_FALSE(lookup.hasName(KtStr("skin")));
    EXPECT_FALSE(lookup.hasName(KtStr("bone")));
}

}  // namespace
