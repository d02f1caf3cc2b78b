// Covers modelfile/KaMDMaterialGroup and modelfile/KaMDGeometry.
#include "modelfile/KaMDMaterialGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modelfile/KaMDGeometry.h"
#include "tests/modelfile/ModelDataTestSupport.h"

namespace {

using kttest::AddPrimitive;
using kttest::Lines;
using kttest::Show;
using Texts = std::vector<std::string>;

KaMDMaterialGroup FullGroup() {
    KaMDMaterialGroup g = kttest::Group("skin", {1, 2, 3});
    g.lineWidth = 3;
    g.bones.setSize(1);
    AddPrimitive(g.triangleStrips, {1, 2, 3, 4});
    AddPrimitive(g.lines, {5, 6});
    KaMDTVertexIndex pair[3];
    for (int i = 0; i < 3; ++i) {
        pair[i].vertex = i + 1;
        pair[i].textureCoordinate = i + 1;
    }
    g.texturedPolygons.append(pair, 3);
    g.texturedTriangleStrips.append(pair, 3);
    return g;
}

const char kFull[] =
    "group skin width 3 bones 1 poly [1 2 3] strip [1 2 3 4] tpoly [1/1 2/2 3/3] tstrip [1/1 2/2 3/3] line "
    "[5 6]";
const char kCleared[] = "group <null> width 1 bones 0 poly - strip - tpoly - tstrip - line -";

TEST(KaMDMaterialGroup, CopiesKeepTheLineWidthAndClearResetsIt) {
    EXPECT_EQ(Show(KaMDMaterialGroup()), kCleared);
    KaMDMaterialGroup source = FullGroup();
    KaMDMaterialGroup constructed(source);
    KaMDMaterialGroup assigned;
    assigned = source;
    KaMDMaterialGroup& same = source;
    source = same;
    EXPECT_EQ(Show(constructed), kFull);
    EXPECT_EQ(Show(assigned), kFull);
    EXPECT_EQ(Show(source), kFull);
    source.clear();
    EXPECT_EQ(Show(source), kCleared);
}

TEST(KaMDGeometry, CopiesAreDeepAndKeepNullGroups) {
    KaMDGeometry g = kttest::Geometry("arm", "arm_vertices", {"skin"});
    g.materialGroups.append(nullptr);
    g.textureCoordinates.setSize(2);
    const Texts expected{"geometry arm set arm_vertices tc 2",
                         "  group skin width 1 bones 0 poly [1 2 3] strip - "
                         "tpoly - tstrip - line -",
                         "  null"};
    KaMDGeometry constructed(g);
    KaMDGeometry assigned = kttest::Geometry("old", "old_vertices", {"a", "b"});
    assigned = g;
    KaMDGeometry& same = g;
    g = same;
    (**static_cast<KaMDMaterialGroup**>(g.materialGroups[0])).materialName = "changed";
    EXPECT_EQ(Lines(constructed), expected);
    EXPECT_EQ(Lines(assigned), expected);
    EXPECT_EQ(g.textureCoordinateCount(), 2);
    EXPECT_EQ(g.textureCoordinates[1].objectTag, KaTextureCoords::kObjectTag);

    g.clear();
    EXPECT_EQ(Lines(g), (Texts{"geometry <null> set <null> tc 0"}));
}

TEST(KaMDGeometry, AddAndRenameMaterialGroups) {
    KaMDGeometry g;
    KaMDMaterialGroup* added = g.addMaterialGroup(kttest::Group("skin"));
    added->lineWidth = 2;
    g.addMaterialGroup(kttest::Group("bone"));
    g.addMaterialGroup(kttest::Group("skin", {}));
    g.materialGroups.append(nullptr);
    // The old name is the text of the first group renamed.
    g.renameMaterial(added->materialName.c_str(), "hide");
    EXPECT_EQ(Lines(g),
              (Texts{"geometry <null> set <null> tc 0",
                     "  group hide width 2 bones 0 poly [1 2 3] strip - tpoly - tstrip - line -",
                     "  group bone width 1 bones 0 poly [1 2 3] strip - tpoly - tstrip - line -",
                     "  group hide width 1 bones 0 poly - strip - tpoly - tstrip - line -", "  null"}));
    g.renameMaterial("bone", nullptr);
    EXPECT_EQ(Lines(g)[2], "  group <null> width 1 bones 0 poly [1 2 3] strip - tpoly - tstrip - line -");
}

}  // namespace
