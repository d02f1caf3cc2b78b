// Covers modelfile/KaMDMaterialGroup, modelfile/KaMDGeometry and
// modelfile/KaVertexSetName.
#include "modelfile/KaMDMaterialGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modelfile/KaMDGeometry.h"
#include "modelfile/KaVertexSetName.h"
#include "tests/modelfile/ModelDataTestSupport.h"

namespace {

using kttest::AddPrimitive;
using kttest::Lines;
using kttest::Show;
using Texts = std::vector<std::string>;

// Builds a group with one primitive of each kind, a line, a bone and a line width of 3, so that a
// field lost in copying, clearing or counting shows up in the text form. The tests below use it
// alone and inside a geometry, whose list of group pointers may hold nulls that each operation has
// to step over or keep. They cover deep copies, renaming, lookup, dropping texture coordinates and
// visiting primitives in order.
KaMDMaterialGroup FullGroup() {
    KaMDMaterialGroup g = kttest::Group("skin", {1, 2, 3});
    g.lineWidth = 3;
    g.bones.setSize(1);
    AddPrimitive(g.triangleStrips, {1, 2, 3, 4});
    AddPrimitive(g.lines, {5, 6});
    KaMDTVertexIndex pair[3];
    for (int i = 0; i < 3; ++i) {
        // Both indices run from 1 to 3, which gives the 1/1 2/2 3/3 of the expected text.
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
// A cleared group must equal a new one, and its line width goes back to 1, not 0.
const char kCleared[] = "group <null> width 1 bones 0 poly - strip - tpoly - tstrip - line -";

TEST(KaMDMaterialGroup, CopiesKeepTheLineWidthAndClearResetsIt) {
    EXPECT_EQ(Show(KaMDMaterialGroup()), kCleared);
    KaMDMaterialGroup source = FullGroup();
    KaMDMaterialGroup constructed(source);
    KaMDMaterialGroup assigned;
    assigned = source;
    KaMDMaterialGroup& same = source;
    // The source is assigned to itself and must still match the full text, so assignment may not
    // free its arrays before reading them.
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
    // The target has two groups and the source has one plus a null, so groups left over from the
    // target would show.
    KaMDGeometry assigned = kttest::Geometry("old", "old_vertices", {"a", "b"});
    assigned = g;
    KaMDGeometry& same = g;
    g = same;
    (**static_cast<KaMDMaterialGroup**>(g.materialGroups[0])).materialName = "changed";
    // The source's group was renamed just before this, so an unchanged "skin" proves that the
    // groups themselves were copied, not just their pointers.
    EXPECT_EQ(Lines(constructed), expected);
    EXPECT_EQ(Lines(assigned), expected);
    EXPECT_EQ(g.textureCoordinateCount(), 2);
    // This entry was made by setSize and never written by the test, so growing the array must
    // itself set the tag.
    EXPECT_EQ(g.textureCoordinates[1].objectTag, KaTextureCoords::kObjectTag);

    g.clear();
    EXPECT_EQ(Lines(g), (Texts{"geometry <null> set <null> tc 0"}));
}

TEST(KaMDGeometry, AddAndRenameMaterialGroups) {
    KaMDGeometry g;
    // The returned pointer refers to the group stored in the geometry, not to the temporary passed
    // in: the width set through it appears in the expected lines.
    KaMDMaterialGroup* added = g.addMaterialGroup(kttest::Group("skin"));
    added->lineWidth = 2;
    g.addMaterialGroup(kttest::Group("bone"));
    g.addMaterialGroup(kttest::Group("skin", {}));
    g.materialGroups.append(nullptr);
    // The old name is the text of the first group renamed.
    g.renameMaterial(added->materialName.c_str(), "hide");
    // The third group is also called "skin" and must be renamed too, although the text passed as
    // the old name belongs to the first group, whose name has been replaced by then. A rename that
    // compared against that text after changing it would miss the third group.
    EXPECT_EQ(Lines(g),
              (Texts{"geometry <null> set <null> tc 0",
                     "  group hide width 2 bones 0 poly [1 2 3] strip - tpoly - tstrip - line -",
                     "  group bone width 1 bones 0 poly [1 2 3] strip - tpoly - tstrip - line -",
                     "  group hide width 1 bones 0 poly - strip - tpoly - tstrip - line -", "  null"}));
    g.renameMaterial("bone", nullptr);
    EXPECT_EQ(Lines(g)[2], "  group <null> width 1 bones 0 poly [1 2 3] strip - tpoly - tstrip - line -");
}

TEST(KaMDMaterialGroup, PrimitivesAndElementCounts) {
    struct Case {
        const char* name;
        KaMDMaterialGroup group;
        bool primitives;
        int elements;
    };
    KaMDMaterialGroup bonesOnly = kttest::Group("bone", {});
    // Bones count as elements but not as primitives, so this group has two elements and nothing to
    // draw.
    bonesOnly.bones.setSize(2);
    KaMDMaterialGroup lineOnly = kttest::Group("wire", {});
    AddPrimitive(lineOnly.lines, {1, 2});
    // The full group has five primitives, one each of polygon, strip, textured polygon, textured
    // strip and line, and one bone, which makes six elements.
    const Case cases[] = {
        {"empty", kttest::Group("skin", {}), false, 0},
        {"bones only", bonesOnly, false, 2},
        {"a line", lineOnly, true, 1},
        {"every kind", FullGroup(), true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.group.hasPrimitives(), c.primitives);
        EXPECT_EQ(c.group.elementCount(), c.elements);
        KaMDGeometry g;
        // The null comes first, so hasPrimitives has to get past it to reach the group under test.
        g.materialGroups.append(nullptr);
        g.addMaterialGroup(c.group);
        EXPECT_EQ(g.hasPrimitives(), c.primitives);
    }
}

TEST(KaMDGeometry, DroppingTextureCoordinatesKeepsTheVertices) {
    KaMDGeometry g;
    g.textureCoordinates.setSize(3);
    g.addMaterialGroup(FullGroup());
    g.materialGroups.append(nullptr);
    g.dropTextureCoordinates();
    // Textured primitives are turned into plain ones, not deleted: 1/1 2/2 3/3 keeps its vertex
    // indices and follows the existing polygon as a second [1 2 3]. The strips do the same, and
    // the line, the bone and the width are untouched.
    EXPECT_EQ(Lines(g),
              (Texts{"geometry <null> set <null> tc 0",
                     "  group skin width 3 bones 1 poly [1 2 3][1 2 3] strip [1 2 3 4][1 2 3] tpoly - "
                     "tstrip - line [5 6]",
                     "  null"}));
}

TEST(KaMDGeometry, FindMaterialGroupTakesTheFirst) {
    KaMDGeometry g;
    // The leading null must be skipped by the search, and the two groups named "skin" differ in
    // their indices so that the text shows which one was found.
    g.materialGroups.append(nullptr);
    g.addMaterialGroup(kttest::Group("skin", {1, 2, 3}));
    g.addMaterialGroup(kttest::Group("skin", {4, 5, 6}));
    ASSERT_NE(g.findMaterialGroup("skin"), nullptr);
    EXPECT_EQ(Show(*g.findMaterialGroup("skin")),
              "group skin width 1 bones 0 poly [1 2 3] strip - tpoly - tstrip - line -");
    EXPECT_EQ(g.findMaterialGroup("hair"), nullptr);
}

// Records each visit as kind and indices.
class Recorder : public KaMDPrimitiveVisitor {
public:
    void visitPolygon(const KaMDIndexSpan<int>& p) override { add("poly", p); }
    void visitTexturedPolygon(const KaMDIndexSpan<KaMDTVertexIndex>& p) override { add("tpoly", p); }
    void visitTriangleStrip(const KaMDIndexSpan<int>& p) override { add("strip", p); }
    void visitTexturedTriangleStrip(const KaMDIndexSpan<KaMDTVertexIndex>& p) override { add("tstrip", p); }
    Texts seen;

private:
    // One template serves both index types; ShowIndex writes a plain index as "1" and a textured
    // one as "1/1".
    template <class T>
    void add(const char* kind, const KaMDIndexSpan<T>& span) {
        std::string text = kind;
        for (int64_t i = 0; i < span.count; ++i) text += " " + kttest::ShowIndex(span.first[i]);
        seen.push_back(text);
    }
};

TEST(KaMDGeometry, VisitPrimitivesGoesGroupByGroupAndKindByKind) {
    KaMDGeometry g;
    g.addMaterialGroup(FullGroup());
    g.materialGroups.append(nullptr);
    g.addMaterialGroup(kttest::Group("bone", {7, 8, 9}));
    Recorder recorder;
    g.visitPrimitives(recorder);
    EXPECT_EQ(recorder.seen, (Texts{"poly 1 2 3", "tpoly 1/1 2/2 3/3", "strip 1 2 3 4", "tstrip 1/1 2/2 3/3",
                                    "poly 7 8 9"}));
}

TEST(KaVertexSetName, IsTheBodyNameWithTheSuffix) {
    EXPECT_EQ(Show(KaVertexSetName("head")), "head_vertices");
}

}  // namespace
