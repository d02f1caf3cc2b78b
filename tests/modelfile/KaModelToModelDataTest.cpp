// Tests of modelfile/KaModelToModelData: body coordinate systems, material
// records, and saving model data by path (with the model-data cache).
#include "modelfile/KaModelToModelData.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/KaMatAttr.h"
#include "model/KaMaterial.h"
#include "model/KaTexture.h"
#include "modelfile/KaModelDataCache.h"
#include "modelfile/KaModelDataFile.h"
#include "tests/modelfile/ModelDataTestSupport.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/geometry/KtEuler.h"
#include "toolkit/geometry/KtMatrix.h"

namespace {

using kttest::MessagesOldestFirst;
using kttest::TempDir;
using Texts = std::vector<std::string>;

KaModelData DataWithBody(const char* name) {
    KaModelData data;
    KaMDBody body;
    body.name = name;
    body.id.value = 1;
    body.id.unset = false;
    KaMDDefaultRotationOrder(body.coordinateSystem.rotationOrder);
    body.parentName = "GLOBAL";
    data.addBody(body);
    return data;
}

TEST(KaMatrixToMDCoordinateSystem, RebuildsTheMatrix) {
    struct Case {
        const char* name;
        float angles[3];  // x, y, z
        float translation[3];
    };
    const Case cases[] = {
        {"identity", {0, 0, 0}, {0, 0, 0}},
        {"all axes", {0.3f, -0.7f, 1.2f}, {1.5f, -2.0f, 30.25f}},
        {"near gimbal lock", {0.1f, 1.5f, -0.4f}, {0, 1, 0}},
    };
    const int order[3] = {3, 2, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float rotation[9];
        KtEulerToMat3(rotation, c.angles, order);
        float m[16];
        KtMat4FromRotationTranslation(m, rotation, c.translation);
        const KaMDCoordinateSystem system = KaMatrixToMDCoordinateSystem(m);
        ASSERT_EQ(system.rotationOrder.count(), 3);
        EXPECT_EQ(system.rotationOrder[0], 3);
        EXPECT_EQ(system.rotationOrder[1], 2);
        EXPECT_EQ(system.rotationOrder[2], 1);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(system.translation[i], c.translation[i]);
        // The angles are judged by the matrix they give back: float Euler
        // extraction is good to a few ulps of the entries.
        float back[9];
        KtEulerToMat3(back, system.rotation, order);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(back[i], rotation[i], 1e-5) << i;
    }
}

TEST(KaMaterialToMDMaterial, AttributesAndTextures) {
    KaMaterial material;
    material.name = "skin";
    material.id = 4;
    material.addDiffuseAttribute()->set(0.1f, 0.2f, 0.3f);
    material.addAlphaAttribute()->value = 0.5f;
    material.addAlphaAttribute()->value = 0.25f;
    material.addShininessAttribute()->value = 12.0f;
    KaTexture texture;
    texture.imageName = "skin.rgb";
    texture.type = 1;
    texture.unit = 3;
    material.textures.append(texture);
    texture.imageName = "alpha.rgb";
    texture.alphaOverrideImageName = "mask.rgb";
    texture.type = 0;
    material.textures.append(texture);

    KaModelData data;
    KaAddMDMaterial(data, material);
    KaMaterial bare;
    bare.name = "bare";
    KaAddMDMaterial(data, bare);
    ASSERT_EQ(data.materials.count(), 2);

    const KaMDMaterial& m = *data.materials[0];
    EXPECT_STREQ(m.name.c_str(), "skin");
    EXPECT_EQ(kttest::Show(m.diffuse), "0.1 0.2 0.3");
    EXPECT_EQ(kttest::Show(m.alpha), "0.25");
    EXPECT_EQ(kttest::Show(m.shininess), "12");
    EXPECT_EQ(kttest::Show(m.emission), "unset 0 0 0");
    EXPECT_EQ(kttest::Show(m.ambient), "unset 0 0 0");
    EXPECT_EQ(kttest::Show(m.specular), "unset 0 0 0");
    ASSERT_EQ(m.textures.count(), 2);
    EXPECT_STREQ(m.textures[0].imageName.c_str(), "skin.rgb");
    EXPECT_TRUE(m.textures[0].alphaOverrideImageName.isNull());
    EXPECT_EQ(m.textures[0].type, 1);
    EXPECT_EQ(m.textures[0].unit, -1);
    EXPECT_STREQ(m.textures[1].alphaOverrideImageName.c_str(), "mask.rgb");

    const KaMDMaterial& b = *data.materials[1];
    EXPECT_STREQ(b.name.c_str(), "bare");
    for (const KaMDOptional<KaMDColor>* c : {&b.emission, &b.ambient, &b.diffuse, &b.specular})
        EXPECT_TRUE(c->unset);
    EXPECT_TRUE(b.shininess.unset);
    EXPECT_TRUE(b.alpha.unset);
}

TEST(KaSaveModelDataFile, WritesWholeAndReadsBack) {
    TempDir dir;
    const std::string path = dir / "saved.kel";
    KtGlobalStatus.clear();
    const KaModelData data = DataWithBody("torso");
    ASSERT_TRUE(KaSaveModelDataFile(data, path.c_str()));
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    const std::string first = kttest::ReadFile(path);

    KaModelData back;
    ASSERT_TRUE(KaReadModelDataFile(back, path.c_str(), false));
    ASSERT_EQ(back.bodies.count(), 1);
    EXPECT_STREQ(back.bodies[0]->name.c_str(), "torso");
    // Saved, read and saved again: the same bytes.
    ASSERT_TRUE(KaSaveModelDataFile(back, path.c_str()));
    EXPECT_EQ(kttest::ReadFile(path), first);
}

TEST(KaSaveModelDataFile, FailuresAddTheirMessageAndCacheNothing) {
    TempDir dir;
    const std::string locked = dir / "locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
    const std::string inLocked = locked + "/m.kel";
    const bool root = geteuid() == 0;

    KaDefaultModelDataCache cache;
    KaSetModelDataCache(&cache);
    struct Case {
        std::string path;
        std::string message;
    };
    std::vector<Case> cases = {{"/dev/full", "Unable to write '/dev/full'."}};
    if (!root) cases.push_back({inLocked, "Unable to open '" + inLocked + "'."});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        KtGlobalStatus.clear();
        EXPECT_FALSE(KaSaveModelDataFile(DataWithBody("torso"), c.path.c_str()));
        const Texts messages = MessagesOldestFirst();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), c.message);
        EXPECT_TRUE(cache.entries.empty());
    }
    EXPECT_FALSE(kttest::FileExists(inLocked));

    // A successful save is cached under its path.
    KtGlobalStatus.clear();
    const std::string path = dir / "ok.kel";
    ASSERT_TRUE(KaSaveModelDataFile(DataWithBody("torso"), path.c_str()));
    const KaModelData* hit = cache.find(path.c_str());
    ASSERT_NE(hit, nullptr);
    EXPECT_STREQ(hit->bodies[0]->name.c_str(), "torso");
    KaSetModelDataCache(nullptr);
    KtGlobalStatus.clear();
}

}  // namespace
