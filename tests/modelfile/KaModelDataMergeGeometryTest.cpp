// KaModelData::mergeGeometry: vertex sets appended with their effects,
// geometry appended with vertex and texture numbers raised by what the
// target held, and the records that are not merged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modelfile/KaModelData.h"
#include "tests/modelfile/ModelDataTestSupport.h"
#include "tests/support/StatusTest.h"

namespace {

using kttest::AddPrimitive;
using kttest::Flex;
using kttest::Geometry;
using kttest::Group;
using kttest::Lines;
using kttest::Vertices;
using Texts = std::vector<std::string>;

// The fixture adds no members, so each test builds its own target and source and no test depends
// on what another one merged.
class KaModelDataMergeGeometryTest : public kttest::StatusTest {};

// Builds one geometry record that uses every list of primitives the merge has to renumber:
// polygon, strip, line, textured polygon and textured strip. The numbers start at 1, and the
// caller picks how many texture coordinates there are, because that count is what raises the
// texture numbers of a later merge.
KaMDGeometry TexturedGeometry(const char* body, const char* set, int coordinates) {
    KaMDGeometry g = Geometry(body, set);
    for (int i = 0; i < coordinates; ++i) g.textureCoordinates.append(KaTextureCoords());
    KaMDMaterialGroup group = Group("skin", {1, 2, 3});
    AddPrimitive(group.triangleStrips, {2, 3, 4});
    AddPrimitive(group.lines, {1, 4});
    // Vertex and texture numbers are equal here, so the two offsets can be told apart afterwards:
    // with 4 vertices and 3 coordinates in the target, 1/1 becomes 5/4.
    KaMDTVertexIndex t[2];
    t[0].vertex = 1;
    t[0].textureCoordinate = 1;
    t[1].vertex = 2;
    t[1].textureCoordinate = 2;
    group.texturedPolygons.append(t, 2);
    group.texturedTriangleStrips.append(t, 2);
    KaMDBone bone;
    group.bones.append(bone);
    g.addMaterialGroup(group);
    return g;
}

// A source of a set of 10 on body arm, a flex weight on vertex 2.
KaModelData Source() {
    KaModelData source;
    KaMDVertices set = Vertices("arm_vertices", 10);
    // Effects number vertices as the primitives do, so this weight on vertex 2 has to move along
    // when the set is appended behind others.
    set.effects.addFlex(Flex("hand", {{0.5f, 2}}));
    source.addVertices(set);
    source.addGeometry(TexturedGeometry("arm", "arm_vertices", 2));
    return source;
}

// The target holds 4 vertices and 3 coordinates. Vertex numbers rise by 4, so polygon 1 2 3
// becomes 5 6 7 and the flex weight moves from 2 to 6. Texture numbers rise by 3, so 2/2 becomes
// 6/5. Body, set and group names match, so the primitives join the existing group skin and its
// bones add up to 2.
TEST_F(KaModelDataMergeGeometryTest, NumbersGrowByWhatTheTargetHeld) {
    KaModelData target;
    target.addVertices(Vertices("arm_vertices", 4));
    target.addGeometry(TexturedGeometry("arm", "arm_vertices", 3));
    target.mergeGeometry(Source());
    const Texts expected = {
        "settings bodies 0 materials 0 combine 1 length INCHES 1 angle RADIANS 1",
        "vertices arm_vertices (0 0 0) (1 0 0) (2 0 0) (3 0 0) (0 0 0) (1 0 0) (2 0 0) (3 0 0) (4 0 0) (5 0 "
        "0) "
        "(6 0 0) (7 0 0) (8 0 0) (9 0 0)",
        "  flex hand 0.5@6",
        "geometry arm set arm_vertices tc 5",
        "  group skin width 1 bones 2 poly [1 2 3][5 6 7] strip [2 3 4][6 7 8] tpoly [1/1 2/2][5/4 6/5] "
        "tstrip "
        "[1/1 2/2][5/4 6/5] line [1 4][5 8]",
    };
    EXPECT_EQ(Lines(target), expected);
}

// With nothing in the target both offsets are 0, and the set and geometry are created there. The
// whole text can be compared because the source holds only merged kinds of record and default
// settings.
TEST_F(KaModelDataMergeGeometryTest, IntoEmptyDataNumbersStay) {
    KaModelData target;
    const KaModelData source = Source();
    target.mergeGeometry(source);
    EXPECT_EQ(Lines(target), Lines(source));
}

TEST_F(KaModelDataMergeGeometryTest, GeometryOnAnotherSetGetsARecordOfItsOwn) {
    KaModelData target;
    target.addVertices(Vertices("arm_vertices", 4));
    target.addVertices(Vertices("other", 3));
    // Same body name but another set. Joining the two records would make numbers meant for
    // arm_vertices point into other, so a match needs both names to agree.
    target.addGeometry(Geometry("arm", "other", {"skin"}));
    KaModelData source;
    source.addVertices(Vertices("arm_vertices", 2));
    // The offset comes from the 4 vertices the target has in arm_vertices, not the 3 in other, so
    // both groups go from 1 2 3 to 5 6 7.
    source.addGeometry(Geometry("arm", "arm_vertices", {"skin", "cloth"}));
    target.mergeGeometry(source);
    const Texts expected = {
        "settings bodies 0 materials 0 combine 1 length INCHES 1 angle RADIANS 1",
        "vertices arm_vertices (0 0 0) (1 0 0) (2 0 0) (3 0 0) (0 0 0) (1 0 0)",
        "vertices other (0 0 0) (1 0 0) (2 0 0)",
        "geometry arm set other tc 0",
        "  group skin width 1 bones 0 poly [1 2 3] strip - tpoly - tstrip - line -",
        "geometry arm set arm_vertices tc 0",
        "  group skin width 1 bones 0 poly [5 6 7] strip - tpoly - tstrip - line -",
        "  group cloth width 1 bones 0 poly [5 6 7] strip - tpoly - tstrip - line -",
    };
    EXPECT_EQ(Lines(target), expected);
}

TEST_F(KaModelDataMergeGeometryTest, RecordsThatAreNotMerged) {
    KaModelData target;
    target.addVertices(Vertices("arm_vertices", 4));
    KaModelData source;
    source.addBody(kttest::Body("arm", "GLOBAL", 1));
    source.addMaterial(kttest::Material("skin"));
    // No geometry in the source names this set, so its 2 vertices stay behind and the target keeps
    // 4. Sets travel only through the geometry that uses them.
    source.addVertices(Vertices("arm_vertices", 2));
    // No set name: not merged, bones and all.
    KaMDGeometry unnamed = TexturedGeometry("arm", nullptr, 1);
    source.addGeometry(unnamed);
    // A set the source lacks: no coordinates come, and the primitives count
    // from 0.
    source.addGeometry(Geometry("leg", "leg_vertices", {"skin"}));
    target.mergeGeometry(source);
    const Texts expected = {
        "settings bodies 0 materials 0 combine 1 length INCHES 1 angle RADIANS 1",
        "vertices arm_vertices (0 0 0) (1 0 0) (2 0 0) (3 0 0)",
        "geometry leg set leg_vertices tc 0",
        "  group skin width 1 bones 0 poly [1 2 3] strip - tpoly - tstrip - line -",
    };
    EXPECT_EQ(Lines(target), expected);
}

// Each source geometry that names the set brings its vertices again: 1 held plus 2 plus 2 makes 5.
// The polygons of both records rise by 1, the count before the first appending, giving 2 3 4.
TEST_F(KaModelDataMergeGeometryTest, ASetNamedTwiceIsAppendedTwice) {
    KaModelData target;
    target.addVertices(Vertices("s", 1));
    KaModelData source;
    source.addVertices(Vertices("s", 2));
    source.addGeometry(Geometry("a", "s", {"m"}));
    source.addGeometry(Geometry("b", "s", {"m"}));
    target.mergeGeometry(source);
    const Texts expected = {
        "settings bodies 0 materials 0 combine 1 length INCHES 1 angle RADIANS 1",
        "vertices s (0 0 0) (0 0 0) (1 0 0) (0 0 0) (1 0 0)",
        // Both use the offset of the first appending.
        "geometry a set s tc 0",
        "  group m width 1 bones 0 poly [2 3 4] strip - tpoly - tstrip - line -",
        "geometry b set s tc 0",
        "  group m width 1 bones 0 poly [2 3 4] strip - tpoly - tstrip - line -",
    };
    EXPECT_EQ(Lines(target), expected);

    // Merged from itself, the data merges what it held.
    KaModelData self;
    self.addVertices(Vertices("s", 2));
    self.addGeometry(Geometry("a", "s", {"m"}));
    // Source and target are one object, so the merge must not go on to read what it has just
    // appended. Two vertices become four, and one polygon 1 2 3 gains one copy raised by 2, which
    // is 3 4 5.
    self.mergeGeometry(self);
    EXPECT_EQ(Lines(self)[1], "vertices s (0 0 0) (1 0 0) (0 0 0) (1 0 0)");
    EXPECT_EQ(Lines(self)[3],
              "  group m width 1 bones 0 poly [1 2 3][3 4 5] strip - tpoly - tstrip - line -");
}

}  // namespace
