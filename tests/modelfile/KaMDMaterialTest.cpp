/*
 * Compares materials through the one-line text of Show: a new material has each colour and number
 * unset, and copy construction and assignment both give materials independent of their source.
 */
#include "modelfile/KaMDMaterial.h"

#include <gtest/gtest.h>

#include "tests/modelfile/ModelDataTestSupport.h"

namespace {

using kttest::Show;

TEST(KaMDMaterial, DefaultsAndCopies) {
    KaMDMaterial fresh;
    EXPECT_EQ(
        Show(fresh),
        "material <null> emission unset 0 0 0 ambient unset 0 0 0 diffuse unset 0 0 0 specular unset 0 0 0 "
        "shininess unset 0 alpha unset 0");
    KaMDTexture texture;
    EXPECT_EQ(texture.type, 0);
    EXPECT_EQ(texture.unit, -1);

    KaMDMaterial skin = kttest::Material("skin", {{"skin.jpeg", 2}});
    skin.diffuse.value.r = 0.25f;
    skin.diffuse.unset = false;
    skin.specular.value.g = 0.75f;  // stale value behind the flag
    skin.alpha.value = 0.5f;
    skin.alpha.unset = false;
    skin.textures[0].alphaOverrideImageName = "mask.jpeg";
    skin.textures[0].unit = 1;
    // The 0.75 left in specular does not appear here, because an unset colour is shown as zeros.
    const char* expected =
        "material skin emission unset 0 0 0 ambient unset 0 0 0 diffuse 0.25 0 0 specular unset 0 0 0 "
        "shininess unset 0 alpha 0.5 texture skin.jpeg mask.jpeg type 2 unit 1";
    KaMDMaterial constructed(skin);
    KaMDMaterial assigned;
    assigned = skin;
    // The source changes only after both copies exist, so a copy that shared its textures would
    // now show other.jpeg.
    skin.textures[0].imageName = "other.jpeg";
    EXPECT_EQ(Show(constructed), expected);
    EXPECT_EQ(Show(assigned), expected);
}

}  // namespace
