// Covers modelfile/KaMDSectionTable: every section kind read and written
// through whole sectioned model files, with the chains of messages up to
// the file's, and the round trip of a model that uses every key.
#include "modelfile/KaMDSectionTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "modelfile/KaModelDataFile.h"
#include "tests/modelfile/ModelDataTestSupport.h"
#include "tests/support/StatusTest.h"
#include "tests/support/TestFiles.h"

namespace {

using kttest::Lines;
using Texts = std::vector<std::string>;

// The two lines that come before the sections in each text parsed here.
const char kHead[] = "Kel Graphic Model File\nv2.00\n";

std::string DataPath(const char* name) { return std::string(KT_TEST_DATA_DIR) + "/model/" + name; }

// Binary mode keeps the line ends as they are in the file, which the exact comparisons need. A
// file that cannot be opened gives an empty text, so the test fails at its next check and not
// here.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads a whole model from memory. With no file path to take a folder from, baseDir stands in for
// it and completes relative texture names.
bool Parse(KaModelData& data, const std::string& text, const char* baseDir = "/models") {
    std::istringstream in(text);
    return KaReadModelDataWithHeader(data, in, KtStr(baseDir), false);
}

// A failed write is recorded as a test failure, but the text written so far is still returned.
std::string Written(const KaModelData& data) {
    std::ostringstream out;
    EXPECT_TRUE(KaWriteModelText(data, out));
    return out.str();
}

// The body that the geometries and FLEX effects below refer to by name.
const char kArm[] =
    "BODY {\n  NAME: arm\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n  }\n"
    "  PARENT_NAME: GLOBAL\n}\n";
const char kSkin[] = "MATERIAL {\n  NAME: skin\n}\n";
// Eight vertices. Indices in the file count from 1, so 8 is the last valid one, 9 is the first out
// of range and 0 is refused.
const char kEight[] =
    "VERTICES {\n  NAME: arm_vertices\n  COORDINATES {\n    0 0 0 1 0 0 1 1 0 0 1 0\n    0 0 1 1 0 1 1 1 1 0 "
    "1 1\n"
    "  }\n}\n";

// A GEOMETRY of body arm on arm_vertices with four texture coordinates and
// one group of material skin holding `entry`.
std::string ArmGeometry(const std::string& entry) {
    // The eight numbers are four coordinate pairs, so texture indices run from 1 to 4. The entry
    // lands inside the material group and must bring its own indentation and line break; an empty
    // entry gives a group without primitives.
    return "GEOMETRY {\n  BODY: arm\n  VERTICES: arm_vertices\n  TEXTURE_COORDINATES {\n    0 0 1 0 1 1 0 "
           "1\n  }\n"
           "  MATERIAL_GROUP {\n    MATERIAL: skin\n" +
           entry + "  }\n}\n";
}

// The order matters: a group's material is looked up while the geometry is read, so skin has to
// stand before it.
std::string ArmModel(const std::string& entry) {
    return kHead + std::string(kArm) + kSkin + kEight + ArmGeometry(entry);
}

// The same eight vertices as kEight, with the given effects inside the section, so the range cases
// for effects also count to 8.
std::string ArmVertices(const std::string& effects) {
    return std::string(
               "VERTICES {\n  NAME: arm_vertices\n  COORDINATES {\n    0 0 0 1 0 0 1 1 0 0 1 0\n"
               "    0 0 1 1 0 1 1 1 1 0 1 1\n  }\n  EFFECTS {\n") +
           effects + "  }\n}\n";
}

using SectionFiles = kttest::StatusTest;

// Each broken text must fail to parse and leave its exact chain of messages, from the cause
// outward through the sections that enclose it.
TEST_F(SectionFiles, BadSectionsGiveTheirWholeChain) {
    // The outer links that many cases share. A chain lists its own causes first and then these,
    // innermost section first.
    const char* group = "Unable to read MATERIAL_GROUP section \"skin\".";
    const char* arm = "Unable to read GEOMETRY section \"arm\".";
    const char* material = "Unable to read MATERIAL section.";
    const char* vertices = "Unable to read \"arm_vertices\" VERTICES section.";
    const char* effects = "Unable to read EFFECTS section.";
    struct Case {
        const char* name;
        std::string text;
        // Which links appear depends on where the check is made. Polygon index 0 is refused while
        // the group is read, so the group and geometry lines follow. Texture coordinate 5 of 4 is
        // reported with the geometry line but no group line. Polygon vertex 9 of 8 has neither,
        // only a line naming the body.
        Texts chain;
    } cases[] = {
        {"polygon index 0",
         ArmModel("    POLYGONS {\n      0 1 2\n    }\n"),
         {"Indices must be greater than zero.", "Unable to read vertex indices for POLYGON section.", group,
          arm}},
        {"polygon letter",
         ArmModel("    POLYGONS {\n      1 2 x\n    }\n"),
         {"Unable to read vertex index.", "Unable to read vertex indices for POLYGON section.", group, arm}},
        {"textured without delimiter",
         ArmModel("    TEXTURED_POLYGONS {\n      1/1 2\n    }\n"),
         {"Unable to read delimiter.", "Unable to read vertex indices for TEXTURED_POLYGONS section.", group,
          arm}},
        {"textured index 0",
         ArmModel("    TEXTURED_POLYGONS {\n      0/1 2/2 3/3\n    }\n"),
         {"Indices must be greater than zero.",
          "Unable to read vertex indices for TEXTURED_POLYGONS section.", group, arm}},
        {"texture coordinate 5 of 4",
         ArmModel("    TEXTURED_POLYGONS {\n      1/1 2/2 3/5\n    }\n"),
         {"Invalid texture coordinate index.", arm}},
        {"material defined later",
         kHead + std::string(kArm) + kEight + ArmGeometry("") + kSkin,
         {"Non-existant material 'skin' specified in MATERIAL_GROUP section.", group, arm}},
        {"MATERIALS: EXTERNAL after the geometry",
         kHead + std::string(kArm) + kEight + ArmGeometry("") + "MATERIALS: EXTERNAL\n",
         {"Non-existant material 'skin' specified in MATERIAL_GROUP section.", group, arm}},
        {"two materials of one name",
         kHead + std::string(kSkin) + kSkin,
         {"Multiple materials have name \"skin\"."}},
        {"type sphere",
         kHead + std::string(
                     "MATERIAL {\n  NAME: skin\n  TEXTURE {\n    NAME: a.jpg\n    TYPE: SPHERE\n  }\n}\n"),
         {"Invalid value for TYPE in TEXTURE section.", "Unable to read TEXTURE section.", material}},
        {"emission of two numbers",
         kHead + std::string("MATERIAL {\n  NAME: skin\n  EMISSION: 1 2\n}\n"),
         {"No value given.", "Invalid Z component", "Unable to read value for EMISSION.", material}},
        {"five coordinates",
         kHead + std::string("VERTICES {\n  NAME: arm_vertices\n  COORDINATES {\n    1 2 3 4 5\n  }\n}\n"),
         {"Error reading Z coordinate.", "Unable to read values for COORDINATES.", vertices}},
        {"a lone weight",
         kHead + ArmVertices(
                     "    FLEX {\n      BODY: arm\n      WEIGHTS {\n        0.5 1 0.25\n      }\n    }\n"),
         {"Unable to read vertex index in WEIGHTS section.", "Unable to read FLEX effect.", effects,
          vertices}},
        {"weight on vertex 0",
         kHead + ArmVertices("    FLEX {\n      BODY: arm\n      WEIGHTS {\n        1.0 0\n      }\n    }\n"),
         {"Invalid vertex index (0) in WEIGHTS section.", "Unable to read FLEX effect.", effects, vertices}},
        {"blend with only a slider name",
         kHead + ArmVertices("    BLEND {\n      SLIDER_NAME: smile\n    }\n"),
         {"No SLIDER_GROUP specified in BLEND section.", "Unable to read BLEND effect.", effects, vertices}},
        {"seven bone numbers",
         ArmModel("    BONES {\n      0 0 0 1 1 1 2\n    }\n"),
         {"Error reading Y coordinate.", "Unable to read BONE coordinates.", group, arm}},
        {"line_width",
         ArmModel("    line_width: 2\n"),
         {"Unrecognized key word \"line_width\".", group, arm}},
        {"flex on vertex 100 of 8",
         kHead +
             ArmVertices("    FLEX {\n      BODY: arm\n      WEIGHTS {\n        1.0 100\n      }\n    }\n"),
         {"A FLEX effect references a vertex (100) that does not exist.", vertices}},
        {"blend on vertex 9 of 8",
         kHead + std::string("SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n    smile\n  }\n}\n") +
             ArmVertices("    BLEND {\n      SLIDER_GROUP: face\n      SLIDER_NAME: smile\n      VECTORS {\n"
                         "        0 0 1 9\n      }\n    }\n"),
         {"A BLEND effect references a vertex (9) that does not exist.", vertices}},
        {"polygon on vertex 9 of 8",
         ArmModel("    POLYGONS {\n      1 2 9\n    }\n"),
         {"A POLYGON references a vertex (9) that does not exist.",
          "Invlalid vertex in GEOMETRY for body arm."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The messages gather in one global status, so without this a case would also see those of
        // the cases before it.
        KtGlobalStatus.clear();
        KaModelData data;
        EXPECT_FALSE(Parse(data, c.text));
        // The full list is compared, so an extra, lost or reordered message fails the case as
        // well.
        EXPECT_EQ(kttest::MessagesOldestFirst(), c.chain);
    }
}

// Repeats the polygon index 0 error of the chain test, this time from a file on disk. The inner
// four messages stay the same, and reading by path adds one more that quotes the path.
TEST_F(SectionFiles, ReadByPathTheChainEndsWithThePath) {
    kttest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.path() + "/arm.mdl";
    ASSERT_TRUE(kttest::WriteFile(path, ArmModel("    POLYGONS {\n      0 1 2\n    }\n")));
    KaModelData data;
    EXPECT_FALSE(KaReadModelDataFile(data, path.c_str(), false));
    EXPECT_EQ(
        kttest::MessagesOldestFirst(),
        (Texts{"Indices must be greater than zero.", "Unable to read vertex indices for POLYGON section.",
               "Unable to read MATERIAL_GROUP section \"skin\".", "Unable to read GEOMETRY section \"arm\".",
               "Unable to read '" + path + "'."}));
}

TEST_F(SectionFiles, MaterialsExternalBeforeTheGeometryCoverIt) {
    KaModelData data;
    // No MATERIAL section defines skin here, yet the group may name it because the EXTERNAL line
    // was read first. The same line placed after the geometry fails, as the chain test shows.
    ASSERT_TRUE(Parse(data, kHead + std::string("MATERIALS: EXTERNAL\n") + kArm + kEight + ArmGeometry("")));
    EXPECT_EQ(data.geometry.count(), 1);
}

TEST_F(SectionFiles, ALastBraceWithoutLineBreakKeepsItsSection) {
    std::string text = ArmModel("    POLYGONS {\n      1 2 3\n    }\n");
    // Drops the final line break, so the text ends right at the brace that closes GEOMETRY. The
    // section must still be stored, together with its group.
    text.pop_back();
    KaModelData data;
    ASSERT_TRUE(Parse(data, text));
    ASSERT_EQ(data.geometry.count(), 1);
    EXPECT_EQ(data.geometry[0]->materialGroups.count(), 1);
}

// The fixture read with "/models" as its folder, then written: the
// relative texture name is written completed.
TEST_F(SectionFiles, EverySectionAndKeyRoundTripsExactly) {
    KaModelData first;
    ASSERT_TRUE(Parse(first, FileText(DataPath("sectioned_full.mdl"))));
    const std::string text = Written(first);
    // The first comparison is with a stored text and not with the input, since writing completes
    // the texture name and leaves out LINE_WIDTH.
    EXPECT_EQ(text, FileText(DataPath("sectioned_full_written.mdl")));
    KaModelData second;
    // A different folder on the second read would show up in the text if a name had been written
    // relative. Equal output proves that the written names no longer depend on the folder.
    ASSERT_TRUE(Parse(second, text, "/elsewhere"));
    EXPECT_EQ(Written(second), text);
    // LINE_WIDTH is never written; every other value reads back exactly.
    Texts expected = Lines(first);
    // Guards the edit below: in "  group skin width 2" the digit is character 19. If the fixture
    // changes and this line moves, the test stops here instead of altering some other line.
    ASSERT_EQ(expected[11].substr(0, 20), "  group skin width 2");
    // Since the width is not in the written text, the second model comes back with 1 where the
    // first had read 2.
    expected[11].replace(19, 1, "1");
    EXPECT_EQ(Lines(second), expected);
    EXPECT_EQ(kttest::MessagesOldestFirst(), Texts{});
}

// Marks bodies and materials as external on a model that holds both, then checks what the writer
// leaves out: their sections, the BONES and the geometry of torso. The geometry of arm stays.
TEST_F(SectionFiles, WithBodiesExternalNoBonesAndNoGeometryWithoutPrimitives) {
    KaModelData data;
    ASSERT_TRUE(Parse(data, FileText(DataPath("sectioned_full.mdl"))));
    // The flags are set after reading, so the model still holds its bodies and materials and their
    // absence from the text is the writer's doing.
    data.bodiesExternal = true;
    data.materialsExternal = true;
    const std::string text = Written(data);
    // The brace is part of the search because "BODY:" keys still occur inside geometries, just as
    // "MATERIAL {" must not match MATERIAL_GROUP.
    EXPECT_EQ(text.find("BODY {"), std::string::npos);
    EXPECT_EQ(text.find("MATERIAL {"), std::string::npos);
    EXPECT_EQ(text.find("BONES"), std::string::npos);
    EXPECT_EQ(text.find("GEOMETRY {\n  BODY: torso"), std::string::npos);
    EXPECT_NE(text.find("GEOMETRY {\n  BODY: arm"), std::string::npos);
    KaModelData again;
    // The shortened text must be readable by itself, although its geometry names bodies and
    // materials it does not define. Writing it again must give the same text, so the external
    // marks have to survive the trip too.
    ASSERT_TRUE(Parse(again, text));
    EXPECT_EQ(Written(again), text);
}

}  // namespace
