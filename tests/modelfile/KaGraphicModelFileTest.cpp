// The graphic model file: header, record loop with its error report, the
// version 1.30 writer, the saving and reading by name, and version 2.0
// files through the same entry points.
#include "modelfile/KaGraphicModelFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "model/KaBody.h"
#include "model/KaBone.h"
#include "model/KaFlexiblePolygon.h"
#include "model/KaGraphicModel.h"
#include "model/KaLight.h"
#include "model/KaMDSliderGroup.h"
#include "model/KaMaterial.h"
#include "model/KaMuscle.h"
#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "model/KaVertexEffect.h"
#include "modelfile/KaModelDataCache.h"
#include "tests/modelfile/ModelDataTestSupport.h"
#include "tests/support/KtTestHelpers.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "toolkit/core/KtStatus.h"

using kttest::MessagesOldestFirst;
using kttest::ReadFile;
using Texts = std::vector<std::string>;
using kttest::WriteFile;

namespace {

class GraphicModelFile : public kttest::DirTest {};

const std::string kHeader = "Kel Graphic Model File\nv1.30\n";
const std::string kIdentity =
    "1.000000   0.000000   0.000000\n0.000000   1.000000   0.000000\n0.000000   0.000000   1.000000\n";

// The line "parent" stands where a parent's name belongs but matches no body, so the tests using
// it also show that the parent is found by the id on the next line. The rotation's three rows and
// the translation follow.
std::string Body(int id, const char* name, int parent) {
    return "   X\n " + std::string(name) + "\n " + std::to_string(id) + "\n parent\n " +
           std::to_string(parent) + "\n" + kIdentity + "0.000000   0.000000   0.000000\n";
}

// Spelled in the writer's own spacing and with six decimals, because the error report prints the
// last good record through that form and is compared with this same text. The 0 ends the
// attributes.
const std::string kMaterial1 = "M   1  skin\n2   0.200000   0.200000   0.200000\n0\n";
// Body, material and vertex count, then one line per vertex: the point, and -1 to end its list of
// effects.
const std::string kTriangle = "F   1   1   3\n0 0 0 -1\n1 0 0 -1\n0 1 0 -1\n";

std::string Repeated(const std::string& text, int n) {
    std::string all;
    for (int i = 0; i < n; ++i) all += text;
    return all;
}

std::string FromFixture() { return ReadFile(std::string(KT_TEST_DATA_DIR) + "/modelfile/roundtrip.mdl"); }

// Reading from a stream gives the reader's own messages. The closing "Unable to read '<path>'." is
// added when reading by name.
bool Read(KaGraphicModel& model, const std::string& text) {
    std::istringstream in(text);
    return KaReadGraphicModel(model, in, ".");
}

std::string Written(const KaGraphicModel& model) {
    std::ostringstream out;
    EXPECT_TRUE(KaWriteGraphicModel(model, out));
    return out.str();
}

// A read that fails must also take away the root body, so even bodies.count() has to be 0. The
// file version is not looked at, as it stays set after a failed read.
bool IsEmpty(const KaGraphicModel& m) {
    return m.bodies.count() == 0 && m.materials.count() == 0 && m.lightingModels.count() == 0 &&
           m.lights.count() == 0 && m.bones.empty() && m.polygons.empty() && m.texturedPolygons.empty() &&
           m.flexiblePolygons.empty() && m.triangleMeshes.empty() && m.texturedTriangleMeshes.empty() &&
           m.muscles.empty();
}

// A 1.30 save the writer refuses: the record's messages, then the save's
// own, and the file that stood at `path` left as it was, with nothing
// beside it in `folder`.
void ExpectSaveRefused(const KaGraphicModel& m, const std::string& path, const std::string& folder,
                       Texts messages) {
    // The old content lets the check below tell an untouched file from one that was truncated or
    // replaced.
    ASSERT_TRUE(WriteFile(path, "old text\n"));
    // Drops what preparing the model may have left, so the comparison sees the save's messages
    // alone.
    KtGlobalStatus.clear();
    EXPECT_FALSE(KaSaveGraphicModelFile(m, path.c_str()));
    messages.push_back("Unable to write '" + path + "'.");
    EXPECT_EQ(MessagesOldestFirst(), messages);
    EXPECT_EQ(ReadFile(path), "old text\n");
    // The entry expected here is model.mdl, so `path` has to be that file in `folder`.
    EXPECT_EQ(kttest::FolderEntries(folder), Texts{"model.mdl"});
    KtGlobalStatus.clear();
}

}  // namespace

TEST_F(GraphicModelFile, TheHeaderAloneIsTheRootBody) {
    // The magic may be followed by more text on its line, blanks may precede the "v", and what
    // follows the number is not looked at. The second text also lacks a final line end.
    for (const char* text : {"Kel Graphic Model File\nv1.30\n", "Kel Graphic Model File and more\n  v1.0",
                             "Kel Graphic Model File\nv2.0 is not read past its number\n"}) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        float version = 0;
        EXPECT_EQ(KaReadGraphicModelHeader(in, &version), 1);
        EXPECT_GE(version, 1.0f);
    }
    KaGraphicModel m;
    EXPECT_TRUE(Read(m, kHeader));
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    // No record named a body, so the reader itself makes the root with id 0 and parent -1.
    ASSERT_EQ(m.bodies.count(), 1);
    EXPECT_EQ(kttest::Show(m.bodies[0]->name()), "ReferenceSystemZero");
    EXPECT_EQ(m.bodies[0]->id(), 0);
    EXPECT_EQ(m.bodies[0]->parentId(), -1);
    EXPECT_FLOAT_EQ(m.fileVersion, 1.3f);
}

TEST_F(GraphicModelFile, BadFilesGiveTheirWholeChainAndAnEmptyModel) {
    const std::string notValid = "File is not a valid Kel Graphic Model File.";
    // The report is appended after a line end of its own.
    const std::string last = "\n\nThe last successfully read object was:\n";
    // The material comes last, so a record failing right after this text is reported with
    // kMaterial1 as the last good object.
    const std::string withBody = kHeader + Body(1, "arm", 0) + kMaterial1;
    // Bodies are shown before the tree is built, without their parent's name.
    const std::string armText = "   X\n arm\n 1\n <NOT_YET_ASSIGNED>\n 0\n(subsequent lines omitted)\n";
    // Twelve vertices make thirteen lines, more than the report prints.
    std::string longPolygon = "F   1   1   12\n";
    for (int i = 0; i < 12; ++i) longPolygon += std::to_string(i) + " 0 0 -1\n";
    // An object is shown up to its fifth line: here the head and four vertices, then the note
    // about the omitted rest. kMaterial1 has three lines and is therefore shown whole.
    const std::string longPolygonShown =
        "F   1   1   12\n0.000000   0.000000   0.000000   -1\n1.000000   0.000000   0.000000   -1\n"
        "2.000000   0.000000   0.000000   -1\n3.000000   0.000000   0.000000   -1\n"
        "(subsequent lines omitted)\n";
    struct Case {
        const char* name;
        std::string text;
        Texts messages;
    };
    // Some rows sit on a limit. The magic has 22 characters, so 58 blanks make a line of 80, which
    // is too long to read. Body id 1000001 is the first above the limit. In the long polygon row a
    // body, a material, eight triangles and the polygon make eleven good records, so "Z" starts
    // the twelfth.
    const Case cases[] = {
        {"empty input", "", {"Unable to read from file.", notValid}},
        {"three words of the magic", "Kel Graphic Mod\nv1.30\n", {"Invalid datafile type.", notValid}},
        {"empty first line", "\nv1.30\n", {"Invalid datafile type.", notValid}},
        {"first line of 80 characters",
         std::string(80, 'K') + "\nv1.30\n",
         {"Unable to read from file.", notValid}},
        {"magic of 80 characters",
         "Kel Graphic Model File" + std::string(58, ' ') + "\nv1.30\n",
         {"Unable to read from file.", notValid}},
        {"no version", "Kel Graphic Model File\n  \n", {"Unable to read version identifier.", notValid}},
        {"no v", "Kel Graphic Model File\n1.30\n", {"Version identifier not found.", notValid}},
        {"no number", "Kel Graphic Model File\nvx\n", {"Unable to read datafile version number.", notValid}},
        {"v2.50",
         "Kel Graphic Model File\nv2.50\n",
         {"Unsupported datafile version 2.50. Application supports versions 1.00 through 2f.", notValid}},
        {"v0.99",
         "Kel Graphic Model File\nv0.99\n",
         {"Unsupported datafile version 0.99. Application supports versions 1.00 through 2f.", notValid}},
        {"textured polygon in v1.05",
         "Kel Graphic Model File\nv1.05\nP   0   0   0\n",
         {"The datafile version (1.05) does not supporttextured polygons.  Support for textured polygons "
          "beganwith version 1.10.",
          "Unable to read first object from file."}},
        {"mesh in v1.10",
         "Kel Graphic Model File\nv1.10\nT  0  0  0\n",
         {"The datafile version (1.10) does not supporttriangle meshes.  Support for triangle meshes "
          "beganwith version 1.20.",
          "Unable to read first object from file."}},
        {"textured mesh in v1.19",
         "Kel Graphic Model File\nv1.19\nt  0  0  0\n",
         {"The datafile version (1.19) does not supporttextured triangle meshes.  Support for triangle "
          "meshes beganwith version 1.20.",
          "Unable to read first object from file."}},
        {"body id 0",
         kHeader + Body(0, "zero", -1),
         {"Duplicate body id 0.", "Unable to read first object from file."}},
        {"body id -5",
         kHeader + Body(-5, "minus", 0),
         {"Invalid body id -5.", "Unable to read first object from file."}},
        {"body id 2000000000",
         kHeader + Body(2000000000, "far", 0),
         {"Invalid body id 2000000000.", "Unable to read first object from file."}},
        {"body id one above the limit",
         kHeader + Body(1000001, "far", 0),
         {"Invalid body id 1000001.", "Unable to read first object from file."}},
        {"two bodies of one id",
         kHeader + Body(1, "arm", 0) + Body(1, "leg", 0),
         {"Duplicate body id 1." + last + armText}},
        {"the largest body is shown",
         kHeader + Body(7, "seven", 0) + Body(3, "three", 0) + "Q",
         {"Unknown object type 'Q'." + last +
          "   X\n seven\n 7\n <NOT_YET_ASSIGNED>\n 0\n(subsequent lines omitted)\n"}},
        {"undefined material",
         kHeader + Body(1, "arm", 0) + "F   1   9   3\n0 0 0 -1\n1 0 0 -1\n0 1 0 -1\n",
         {"Polygon has an undefined material id (9)." + last + armText}},
        {"polygon on a missing body",
         withBody + "F   4   1   3\n0 0 0 -1\n1 0 0 -1\n0 1 0 -1\n",
         {"Polygon has an undefined body id (4)." + last + kMaterial1}},
        {"polygon on a negative body",
         withBody + "F   -3   1   3\n0 0 0 -1\n1 0 0 -1\n0 1 0 -1\n",
         {"Polygon has an undefined body id (-3)." + last + kMaterial1}},
        {"bone on a missing body",
         withBody + "B  5  1\n0 0 0 0 1 0\n",
         {"Bone has an unspecified body id (5)." + last + kMaterial1}},
        {"bone of a missing material",
         withBody + "B  1  4\n0 0 0 0 1 0\n",
         {"Bone of body id (1) uses an unspecified material id (4)." + last + kMaterial1}},
        {"duplicate material", withBody + kMaterial1, {"Duplicate material id 1." + last + kMaterial1}},
        {"letter Q", kHeader + "Q\n", {"Unknown object type 'Q'.", "Unable to read first object from file."}},
        {"after a comment", kHeader + "# a comment\nQ\n", {"Unknown object type 'Q'." + last}},
        {"twelfth record after a long polygon",
         withBody + Repeated(kTriangle, 8) + longPolygon + "Z",
         {"Unknown object type 'Z'." + last + longPolygonShown}},
        {"flex2 on a missing body",
         withBody + "F   1   1   3\n0 0 0 3 0.5 8 -1\n1 0 0 -1\n0 1 0 -1\n",
         {"Polygon has a flex2 vertex effect that references an undefined body. (8)" + last + kMaterial1}},
        // A number beyond the float range would read as an infinity that
        // the model could not save again.
        {"matrix value in digits beyond the float range",
         kHeader + "   X\n arm\n 1\n parent\n 0\n" + kIdentity +
             "1000000000000000000000000000000000000000.000000   0.000000   0.000000\n",
         {"Unable to read matrix.", "Unable to read body data.", "Unable to read first object from file."}},
        {"matrix value with an exponent beyond the float range",
         withBody + "   X\n leg\n 2\n parent\n 0\n1 0 0\n0 -1e39 0\n",
         {"Unable to read matrix.", "Unable to read body data." + last + kMaterial1}},
        {"record cut off",
         withBody + "F   1   1   3\n0 0 0 -1\n1 0",
         {"Unable to read x,y and z.", "Unable to read vertex.",
          "Unable to read polygon data." + last + kMaterial1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The status is global and would carry the messages of the row before into this
        // comparison.
        KtGlobalStatus.clear();
        KaGraphicModel m;
        EXPECT_FALSE(Read(m, c.text));
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        // Many rows fail after good bodies and materials were read, and those must be gone too.
        EXPECT_TRUE(IsEmpty(m));
    }
}

TEST_F(GraphicModelFile, EachElementReadsFromTheFirstVersionThatHasIt) {
    const std::string arm = Body(1, "arm", 0) + kMaterial1;
    // A vertex line is u and v, then the point, then the end of the effects. The second line is
    // thus u = 1, v = 0 at the point 1 0 0.
    const std::string textured = "P   1   1   3\n0.5 0.25 0 0 0 -1\n1 0 1 0 0 -1\n0 1 0 1 0 -1\n";
    // A mesh vertex has one flag in front of its point, so the second line is flag 0 and the point
    // 1 0 0.
    const std::string mesh = "T  1  1  3\n1 0 0 0 -1\n0 1 0 0 -1\n0 0 1 0 -1\n";
    // Texture coordinates come first, then the flag, then the point.
    const std::string texturedMesh = "t  1  1  3\n0.5 0.25 1 0 0 0 -1\n1 0 0 1 0 0 -1\n0 1 0 0 1 0 -1\n";
    struct Case {
        const char* name;
        std::string text;
        // Per kind read onto body 1: textured polygons (their "S" flags),
        // triangle meshes, textured triangle meshes.
        std::string read;
    };
    // The rows use the lowest version that takes the element. "v1.1" and "v1.10" are the same
    // number, so both spellings must let a textured polygon through.
    const Case cases[] = {
        {"textured polygon in v1.10", "Kel Graphic Model File\nv1.10\n" + arm + textured, "P0 T- t-"},
        {"prefixed textured polygon in v1.10", "Kel Graphic Model File\nv1.1\n" + arm + "S" + textured,
         "P1 T- t-"},
        {"mesh in v1.20", "Kel Graphic Model File\nv1.20\n" + arm + mesh, "P- T1 t-"},
        {"textured mesh in v1.20", "Kel Graphic Model File\nv1.20\n" + arm + texturedMesh, "P- T- t1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaGraphicModel m;
        ASSERT_TRUE(Read(m, c.text));
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
        ASSERT_EQ(m.bodies.count(), 2);
        const KaBody& body = *m.bodies[1];
        // Zero becomes "-", so that an absent kind looks the same for meshes as for polygons.
        const auto count = [](std::size_t n) { return n == 0 ? std::string("-") : std::to_string(n); };
        std::string read = m.texturedPolygons.empty() ? "P-" : "P";
        // The digit is the flag and not a count: "P0" is one polygon without the "S" prefix and
        // "P1" one with it, while "T1" means one mesh.
        for (const KaTexturedPolygon* p : m.texturedPolygons) read += std::to_string(p->sFlag);
        read += " T" + count(m.triangleMeshes.size()) + " t" + count(m.texturedTriangleMeshes.size());
        // An element is listed in the model and again on its body, and the two lists must agree as
        // all elements here are on body 1.
        EXPECT_EQ(body.triangleMeshes().count(), static_cast<int>(m.triangleMeshes.size()));
        EXPECT_EQ(body.texturedTriangleMeshes().count(), static_cast<int>(m.texturedTriangleMeshes.size()));
        EXPECT_EQ(read, c.read);
        // The mesh rows are done here, as the checks below need a textured polygon.
        if (m.texturedPolygons.empty()) continue;
        // The texture coordinates and the points of the record.
        const KaTexturedPolygon& p = *m.texturedPolygons[0];
        // The body refers to the very object in the model's list and not to a copy.
        EXPECT_EQ(body.texturedPolygons()[0], &p);
        EXPECT_EQ(p.bodyId, 1);
        EXPECT_EQ(p.materialId, 1);
        ASSERT_EQ(p.textureCoords.count(), 3);
        ASSERT_EQ(p.vertices.count(), 3);
        EXPECT_FLOAT_EQ(p.textureCoords[0].u, 0.5f);
        EXPECT_FLOAT_EQ(p.textureCoords[0].v, 0.25f);
        EXPECT_FLOAT_EQ(p.textureCoords[2].v, 1);
        // The values picked here are the ones that differ from their neighbours, so reading a
        // vertex line with its numbers shifted would fail.
        EXPECT_FLOAT_EQ(p.vertices[1].x, 1);
        EXPECT_FLOAT_EQ(p.vertices[2].y, 1);
    }
}

TEST_F(GraphicModelFile, RecordsMayComeInAnyOrderOnceTheirBodiesStand) {
    // A comment longer than 80 characters goes on as records; "V" is no
    // error; prefixes may repeat and stand apart from their letter.
    const std::string text = kHeader + "#" + std::string(80, '-') + "M   1  m\n0\n" + Body(3, "first", 0) +
                             "V\n" + Body(1, "a b c", 3) +
                             "S S\nF   1   1   3\n0 0 0 -1\n1 0 0 -1\n0 1 0 -1\n";
    KaGraphicModel m;
    ASSERT_TRUE(Read(m, text));
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    // Bodies are stored at the index of their id, so the largest id, 3, gives four places and the
    // unused id 2 leaves a null one.
    ASSERT_EQ(m.bodies.count(), 4);
    EXPECT_EQ(m.bodies[2], nullptr);
    // Blanks inside a body name are read as underscores.
    EXPECT_EQ(kttest::Show(m.bodies[1]->name()), "a_b_c");
    // Body 3 was read before body 1 and parents are tied by id afterwards, so the order of the
    // records does not matter.
    EXPECT_EQ(m.bodies[1]->parent(), m.bodies[3]);
    EXPECT_EQ(m.bodies[3]->parent(), m.bodies[0]);
    ASSERT_EQ(m.polygons.size(), 1u);
    // The prefix was given twice and on a line of its own. It sets the flag and does not count.
    EXPECT_EQ(m.polygons[0]->sFlag, 1);
    ASSERT_EQ(m.bodies[1]->polygons().count(), 1);
    EXPECT_EQ(m.bodies[1]->polygons()[0], m.polygons[0]);
    // The material record began on the line of the over-long comment, so finding it shows where
    // the comment ended.
    EXPECT_EQ(m.materials.count(), 1);
}

TEST_F(GraphicModelFile, RoundTripIsByteIdentical) {
    // The counts below describe this fixture, so a change to the file has to be followed here.
    const std::string fixture = FromFixture();
    ASSERT_FALSE(fixture.empty());
    KaGraphicModel m;
    ASSERT_TRUE(Read(m, fixture));
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    ASSERT_EQ(m.bodies.count(), 3);
    EXPECT_EQ(kttest::Show(m.bodies[1]->name()), "left_arm");
    EXPECT_EQ(m.bodies[2]->parent(), m.bodies[1]);
    EXPECT_EQ(m.materials.count(), 2);
    EXPECT_EQ(m.lightingModels.count(), 1);
    EXPECT_EQ(m.lights.count(), 1);
    EXPECT_EQ(m.bones.size(), 1u);
    EXPECT_EQ(m.triangleMeshes.size(), 1u);
    EXPECT_EQ(m.texturedTriangleMeshes.size(), 1u);
    ASSERT_EQ(m.polygons.size(), 2u);
    // The second polygon carries the "S" prefix in the fixture and the first does not, so both
    // values of the flag go through the round trip.
    EXPECT_EQ(m.polygons[0]->sFlag, 0);
    EXPECT_EQ(m.polygons[1]->sFlag, 1);
    ASSERT_EQ(m.texturedPolygons.size(), 1u);
    EXPECT_EQ(m.texturedPolygons[0]->sFlag, 1);
    EXPECT_EQ(m.flexiblePolygons.size(), 1u);
    EXPECT_EQ(m.muscles.size(), 1u);
    // The two polygons are on different bodies, so each list shows one.
    EXPECT_EQ(m.bodies[1]->polygons().count(), 1);
    EXPECT_EQ(m.bodies[2]->polygons().count(), 1);
    EXPECT_EQ(m.bodies[1]->bones().count(), 1);
    EXPECT_EQ(m.bodies[1]->flexiblePolygons().count(), 1);
    EXPECT_EQ(m.bodies[1]->texturedPolygons().count(), 1);

    const std::string first = Written(m);
    // The fixture is in the writer's form but for the blank of a name.
    std::string expected = fixture;
    // Both spellings have eight characters and the first occurrence alone is changed, so the
    // fixture must hold the name with a blank once. Were it gone, find would give npos and replace
    // would throw.
    expected.replace(expected.find("left arm"), 8, "left_arm");
    EXPECT_EQ(first, expected);
    KaGraphicModel again;
    ASSERT_TRUE(Read(again, first));
    // A second pass must change nothing more, since the name was already evened out in the first.
    EXPECT_EQ(Written(again), first);

    // The suffix .gz alone decides that the save compresses, and the same read and check calls
    // take both files.
    for (const char* name : {"model.mdl", "model.mdl.gz"}) {
        SCOPED_TRACE(name);
        const std::string path = dir / name;
        ASSERT_TRUE(KaSaveGraphicModelFile(m, path.c_str()));
        KaGraphicModel fromFile;
        ASSERT_TRUE(KaReadGraphicModelFile(fromFile, path.c_str()));
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
        EXPECT_EQ(Written(fromFile), first);
        float version = 0;
        EXPECT_EQ(KaCheckGraphicModelFile(path.c_str(), &version), 1);
        EXPECT_FLOAT_EQ(version, 1.3f);
        // The member function reads the header on its own and must agree with the free function.
        EXPECT_EQ(fromFile.readFileHeader(path.c_str(), &version), 1);
    }
    // Unpacking with the real program proves that the file is proper gzip data and not just
    // something the reader accepts.
    EXPECT_EQ(kttest::RunProgram({"gzip", "-dc", dir / "model.mdl.gz"}).out, first);
}

TEST_F(GraphicModelFile, FailedSavesAreReportedAndKeepTheOldFile) {
    KaGraphicModel m;
    ASSERT_TRUE(Read(m, FromFixture()));
    // Writing to this device fails with "no space left", which stands for a full disk without
    // filling one.
    EXPECT_FALSE(KaSaveGraphicModelFile(m, "/dev/full"));
    // The oldest message is the system's reason, then the part that failed, then the file.
    EXPECT_EQ(MessagesOldestFirst(), (Texts{"No space left on device", "Unable to write graphic model data.",
                                            "Unable to write '/dev/full'."}));

    kttest::TempDir bin;
    // The script reads all of its input before it fails, so the writer meets the exit status and
    // not a broken pipe.
    ASSERT_TRUE(kttest::WriteScript(bin / "gzip", "cat > /dev/null\nexit 3\n"));
    // From here on the script is the gzip that gets found, until the guard goes out of scope.
    kttest::PathGuard path(bin.path(), false);
    KtGlobalStatus.clear();
    const std::string p = dir / "old.mdl.gz";
    ASSERT_TRUE(WriteFile(p, "old bytes"));
    EXPECT_FALSE(KaSaveGraphicModelFile(m, p.c_str()));
    EXPECT_EQ(MessagesOldestFirst(),
              (Texts{"Command 'gzip' failed with exit status 3 while compressing\n'" + p + "'.",
                     "Unable to compress file.", "Unable to write '" + p + "'."}));
    // Compression failed after data had been produced, and the old file must still not be touched.
    EXPECT_EQ(ReadFile(p), "old bytes");
}

TEST_F(GraphicModelFile, ReadingByName) {
    const std::string missing = dir / "missing.mdl";
    KaGraphicModel m;
    EXPECT_FALSE(KaReadGraphicModelFile(m, missing.c_str()));
    EXPECT_FALSE(MessagesOldestFirst().empty());
    // A missing file gives 0, and the version pointer may be null when the caller does not want
    // the number.
    EXPECT_EQ(KaCheckGraphicModelFile(missing.c_str(), nullptr), 0);

    KtGlobalStatus.clear();
    const std::string bad = dir / "bad.mdl";
    ASSERT_TRUE(WriteFile(bad, kHeader + "Q\n"));
    // By name the reader adds one message with the path to the two that a stream would give.
    EXPECT_FALSE(KaReadGraphicModelFile(m, bad.c_str()));
    EXPECT_EQ(MessagesOldestFirst(),
              (Texts{"Unknown object type 'Q'.", "Unable to read first object from file.",
                     "Unable to read '" + bad + "'."}));
    EXPECT_TRUE(IsEmpty(m));
}

TEST_F(GraphicModelFile, ACancelAfterTheFortiethRecordEmptiesTheModel) {
    // Forty-two records follow the header, so the reader gets past the fortieth and asks the hook.
    const std::string text = kHeader + Body(1, "arm", 0) + kMaterial1 + Repeated(kTriangle, 40);
    struct Hook {
        static bool cancel(void* polls) {
            ++*static_cast<int*>(polls);
            // Asks to stop at the first poll, so a count above one would mean that the reader went
            // on after being told to cancel.
            return true;
        }
    };
    int polls = 0;
    KtCancelHook = &Hook::cancel;
    KtCancelContext = &polls;
    KaGraphicModel m;
    const bool read = Read(m, text);
    // Hook and context are global and point into this function. They are taken back before the
    // checks, so no way out of the test leaves them set.
    KtCancelHook = nullptr;
    KtCancelContext = nullptr;
    EXPECT_FALSE(read);
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(MessagesOldestFirst(), Texts{"Canceled."});
    // Canceling is treated like an error: the bodies and polygons read so far are dropped.
    EXPECT_TRUE(IsEmpty(m));
}

// ---------------------------------------------------------------- version 2.0

namespace {

const std::string kHeaderV2 = "Kel Graphic Model File\nv2.00\n";
const std::string kArmSection =
    "BODY {\n  NAME: arm\n  ID: 1\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 2 0\n"
    "    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: GLOBAL\n}\n";

// A BODY section at the origin; a null id is left out.
std::string Section(const char* name, const char* id, const char* parent) {
    // The id is a text and not a number so that null can leave out the line. The reader then
    // chooses the id itself.
    return std::string("BODY {\n  NAME: ") + name + "\n" + (id ? std::string("  ID: ") + id + "\n" : "") +
           "  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: " +
           parent + "\n}\n";
}

// Gives the path and not the content, because the test reads this file by name.
std::string SectionedFixture() { return std::string(KT_TEST_DATA_DIR) + "/modelfile/sectioned.mdl"; }

// Line ends are dropped, and a last line without one still counts.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The numbers of a line after its key ("ROTATION: 1 2 3 Z Y X").
std::vector<double> Numbers(const std::string& line) {
    // Takes what follows the first colon. Without a colon, npos + 1 wraps to 0 and the whole line
    // is read.
    std::istringstream in(line.substr(line.find(':') + 1));
    std::vector<double> numbers;
    // The loop ends at the first word that is no number, so "Z Y X" after the three angles is left
    // out.
    for (double d; in >> d;) numbers.push_back(d);
    return numbers;
}

// Counts the stores of the cache: a store follows each parse of a file
// read by name, and none follows a hit.
class CountingCache : public KaDefaultModelDataCache {
public:
    // The cache calls this when it has stored an entry. The name is not needed, so the count alone
    // is kept.
    void entryStored(const char*) override { ++stores; }
    int stores = 0;
};

}  // namespace

TEST_F(GraphicModelFile, EachVersionReachesOnlyItsOwnReader) {
    const std::string records = Body(1, "arm", 0);
    // Starts with a UNITS section, so the record reader meets the letter "U" first, which is no
    // record type.
    const std::string sections = "UNITS {\n  LENGTH: 1 INCHES\n}\n" + kArmSection;
    struct Case {
        const char* name;
        std::string text;
        Texts messages;  // empty: reads, with the body "arm" at 1
    };
    // The boundary lies at 2.0: "v2" and "v2.00" go to the sectioned reader and v1.99 still goes
    // to the record reader. Given the other form, the first takes the record letter "X" for a tag,
    // and the second takes "U" for an object type.
    const Case cases[] = {
        {"sections in v2.00", kHeaderV2 + sections, {}},
        {"sections in v2", "Kel Graphic Model File\nv2\n" + sections, {}},
        {"records in v2.0", "Kel Graphic Model File\nv2.0\n" + records, {"No ':' or '{' following tag 'X'."}},
        {"records in v1.99", "Kel Graphic Model File\nv1.99\n" + records, {}},
        {"sections in v1.99",
         "Kel Graphic Model File\nv1.99\n" + sections,
         {"Unknown object type 'U'.", "Unable to read first object from file."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaGraphicModel m;
        // Success and an empty message list must go together, so this one line covers good and bad
        // rows.
        EXPECT_EQ(Read(m, c.text), c.messages.empty());
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        if (!c.messages.empty()) {
            EXPECT_TRUE(IsEmpty(m));
            continue;
        }
        ASSERT_EQ(m.bodies.count(), 2);
        EXPECT_EQ(kttest::Show(m.bodies[1]->name()), "arm");
        EXPECT_EQ(m.bodies[1]->parent(), m.bodies[0]);
    }
}

TEST_F(GraphicModelFile, AVersion2FileKeepsBodiesMaterialsAndPolygons) {
    // Rotations of 30 degrees about x and of 90 about z; on the hand a flex
    // effect toward its parent and a flex2 effect toward the leg. (A flex
    // toward the root has no body to name in the sectioned form.)
    const std::string text = kHeader +
                             "   X\n left arm\n 1\n parent\n 0\n"
                             "1.000000 0.000000 0.000000\n0.000000 0.866025 0.500000\n"
                             "0.000000 -0.500000 0.866025\n1.500000 2.000000 -3.250000\n"
                             "   X\n hand\n 3\n parent\n 1\n"
                             "0.000000 1.000000 0.000000\n-1.000000 0.000000 0.000000\n"
                             "0.000000 0.000000 1.000000\n0.500000 0.000000 0.000000\n"
                             "M   1  skin\n2   0.200000   0.400000   0.600000\n5   0.750000\n0\n"
                             "M   2  glass\n1   1.000000   0.000000   0.500000\n0\n"
                             "   X\n leg\n 2\n parent\n 0\n" +
                             kIdentity + "0 -1 0\n" +
                             "F   1   2   4\n0 0 0 -1\n1 0 0 -1\n1 1 0 -1\n0 1 0 -1\n"
                             "F   3   1   3\n0 0 0 -1\n1 0.5 0 2 0.25 -1\n1 1 -2 3 0.75 2 -1\n"
                             "F   3   2   3\n0 0 0 -1\n2 0 0 -1\n0 2 0 -1\n";
    // The effects in the text read as type, then weight, then a body id for type 3 alone: "2 0.25"
    // flexes to the parent and "3 0.75 2" to body 2, the leg.
    KaGraphicModel original;
    ASSERT_TRUE(Read(original, text)) << kttest::Joined(KtGlobalStatus);
    const std::string path = dir / "model.mdl";
    ASSERT_TRUE(KaWriteGraphicModelV2(original, path.c_str()));
    // Shows that the file really is in the sectioned form, as the read below would accept either.
    EXPECT_EQ(ReadFile(path).substr(0, kHeaderV2.size()), kHeaderV2);
    KaGraphicModel m;
    ASSERT_TRUE(KaReadGraphicModelFile(m, path.c_str()));
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    EXPECT_FLOAT_EQ(m.fileVersion, 2.0f);

    ASSERT_EQ(m.bodies.count(), original.bodies.count());
    // Goes over places and not bodies. The records came in the order 1, 3, 2, and the ids must
    // still be the same afterwards.
    for (int id = 0; id < m.bodies.count(); ++id) {
        SCOPED_TRACE(id);
        // Both sides must agree on which places are empty before either is followed.
        ASSERT_EQ(m.bodies[id] == nullptr, original.bodies[id] == nullptr);
        if (!m.bodies[id]) continue;
        EXPECT_EQ(m.bodies[id]->id(), id);
        EXPECT_EQ(m.bodies[id]->parentId(), original.bodies[id]->parentId());
        EXPECT_EQ(kttest::Show(m.bodies[id]->name()), kttest::Show(original.bodies[id]->name()));
        // The rotation travels as Euler angles in floats.
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(m.bodies[id]->matrix()[k], original.bodies[id]->matrix()[k], 1e-5) << k;
    }
    EXPECT_EQ(m.bodies[3]->parent(), m.bodies[1]);

    ASSERT_EQ(m.materials.count(), 2);
    // The two lists are walked in step, so the materials must also keep their order.
    KtListIterator<KaMaterial*> a(original.materials), b(m.materials);
    for (; !a.atEnd() && !b.atEnd(); a.next(), b.next()) {
        const KaMaterial& x = **a.data();
        const KaMaterial& y = **b.data();
        SCOPED_TRACE(kttest::Show(x.name));
        EXPECT_EQ(kttest::Show(y.name), kttest::Show(x.name));
        EXPECT_EQ(y.id, x.id);
        // Writing both as records compares all that a material holds, attributes and colours
        // included, without naming the fields here.
        std::ostringstream wx, wy;
        ASSERT_TRUE(x.write(wx));
        ASSERT_TRUE(y.write(wy));
        EXPECT_EQ(wy.str(), wx.str());
    }

    // Polygons come back body by body, in the order of their material.
    ASSERT_EQ(m.polygons.size(), original.polygons.size());
    // The text above already lists its polygons by body and then by material, so the same index
    // means the same polygon on both sides.
    for (size_t i = 0; i < m.polygons.size(); ++i) {
        SCOPED_TRACE(i);
        std::ostringstream wx, wy;
        ASSERT_TRUE(original.polygons[i]->write(wx));
        ASSERT_TRUE(m.polygons[i]->write(wy));
        EXPECT_EQ(wy.str(), wx.str());
    }
    EXPECT_EQ(m.bodies[1]->polygons().count(), 1);
    EXPECT_EQ(m.bodies[3]->polygons().count(), 2);
}

TEST_F(GraphicModelFile, ASectionedFileWritesBackAlike) {
    KaGraphicModel m;
    ASSERT_TRUE(KaReadGraphicModelFile(m, SectionedFixture().c_str()));
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    // The highest id is 4. Id 3 is unused, so one of the five places is null.
    ASSERT_EQ(m.bodies.count(), 5);
    EXPECT_EQ(m.bodies[3], nullptr);
    EXPECT_EQ(m.bodies[4]->parent(), m.bodies[2]);
    EXPECT_EQ(m.polygons.size(), 3u);
    EXPECT_EQ(m.texturedPolygons.size(), 1u);
    EXPECT_EQ(m.triangleMeshes.size(), 1u);
    EXPECT_EQ(m.lines.size(), 1u);
    EXPECT_EQ(m.bones.size(), 1u);

    const std::string first = dir / "first.mdl";
    // The second file is compressed, so the sectioned writer and reader are tried with both kinds
    // of name.
    const std::string second = dir / "second.mdl.gz";
    ASSERT_TRUE(KaWriteGraphicModelV2(m, first.c_str()));
    KaGraphicModel again;
    ASSERT_TRUE(KaReadGraphicModelFile(again, first.c_str()));
    ASSERT_TRUE(KaWriteGraphicModelV2(again, second.c_str()));
    EXPECT_EQ(MessagesOldestFirst(), Texts{});

    const std::vector<std::string> a = Lines(ReadFile(first));
    // Unpacked by the program, so that the second file can be compared line by line with the plain
    // first one.
    const std::vector<std::string> b = Lines(kttest::RunProgram({"gzip", "-dc", second}).out);
    ASSERT_EQ(a.size(), b.size());
    // The comparison would pass on two empty files, so a minimum length is asked for.
    ASSERT_GT(a.size(), 100u);
    int rotations = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i]);
        // Rotations are turned into a matrix and back into angles, which may change the last
        // digits. All other lines must be identical.
        if (a[i].find("ROTATION:") == std::string::npos) {
            EXPECT_EQ(b[i], a[i]);
            continue;
        }
        ++rotations;
        const std::vector<double> x = Numbers(a[i]), y = Numbers(b[i]);
        ASSERT_EQ(x.size(), 3u);
        ASSERT_EQ(y.size(), 3u);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(y[k], x[k], 1e-5);
        // The order of the axes belongs to the angles and has to be written as it was.
        EXPECT_EQ(b[i].substr(b[i].size() - 5), "Z Y X");
    }
    // One for each body but the root: five places, less the root and the null one, leave three.
    EXPECT_EQ(rotations, 3);
}

TEST_F(GraphicModelFile, AnyErrorOfAVersion2FileEmptiesTheModel) {
    // Names a body "leg" that the text in front of it does not define. Names and syntax are
    // otherwise good, so the failure comes when the geometry is built.
    const std::string geometry =
        "VERTICES {\n  NAME: v\n  COORDINATES {\n    0 0 0\n    1 0 0\n    0 1 0\n  }\n}\n"
        "GEOMETRY {\n  BODY: leg\n  VERTICES: v\n  MATERIAL_GROUP {\n    POLYGONS {\n      1 2 3\n"
        "    }\n  }\n}\n";
    struct Case {
        const char* name;
        std::string text;
        Texts messages;  // before "Unable to read '<path>'."
    };
    // In the second row arm has id 1, hand takes 2 as the next free number, and leg then claims 2
    // outright, so the clash arises from an id that is nowhere in the text.
    const Case cases[] = {
        {"a parent defined later",
         kHeaderV2 +
             "BODY {\n  NAME: hand\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n"
             "    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: arm\n}\n" +
             kArmSection,
         {"Body \"hand\" specifies an undefined parent body \"arm\"."}},
        // The sectioned reader lets these through; the conversion refuses
        // them after it has built the bodies before.
        // A body without ID takes the id after the one before, 2 here.
        {"a repeated body id",
         kHeaderV2 + kArmSection + Section("hand", nullptr, "arm") + Section("leg", "2", "GLOBAL"),
         {"Duplicate body id 2."}},
        {"geometry on a missing body",
         kHeaderV2 + "BODIES: EXTERNAL\n" + kArmSection + geometry,
         {"GEOMETRY section specifies a body, \"leg\", that does not exist."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        const std::string path = dir / "bad.mdl";
        // The cases go through a file and not a stream, so the message with the path is covered as
        // well.
        ASSERT_TRUE(WriteFile(path, c.text));
        KaGraphicModel m;
        EXPECT_FALSE(KaReadGraphicModelFile(m, path.c_str()));
        Texts expected = c.messages;
        expected.push_back("Unable to read '" + path + "'.");
        EXPECT_EQ(MessagesOldestFirst(), expected);
        EXPECT_TRUE(IsEmpty(m));
        // The header was good, and the version it gave is kept although the model is emptied.
        EXPECT_FLOAT_EQ(m.fileVersion, 2.0f);
    }
}

TEST_F(GraphicModelFile, ACachedFileIsParsedOnceUntilItChanges) {
    CountingCache cache;
    // The pointer is global and the cache lives in this function, so it has to be unset again
    // before the end.
    KaSetModelDataCache(&cache);
    const std::string path = dir / "cached.mdl";
    const std::string other = dir / "records.mdl";
    ASSERT_TRUE(WriteFile(path, kHeaderV2 + kArmSection));
    ASSERT_TRUE(WriteFile(other, kHeader + Body(1, "arm", 0)));
    // Fixed times, far apart, make the later change certain however coarse the file system's clock
    // is.
    ASSERT_TRUE(kttest::SetModTime(path, 1000000));
    struct Step {
        const char* name;
        std::string path;
        time_t touch;  // 0: unchanged
        int stores;
    };
    // Stores add up over the steps: the first read gives 1, the new time gives 2, and unchanged
    // reads add none. The last step reads a version 1.30 file, which leaves the count at 2.
    const Step steps[] = {
        {"first read", path, 0, 1},
        {"unchanged", path, 0, 1},
        {"touched", path, 2000000, 2},
        {"unchanged again", path, 0, 2},
        {"a record file is never cached", other, 0, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.touch) {
            ASSERT_TRUE(kttest::SetModTime(s.path, s.touch));
        }
        // A new model for each step, so a hit has to fill it from the cached data just as a parse
        // would.
        KaGraphicModel m;
        EXPECT_TRUE(KaReadGraphicModelFile(m, s.path.c_str()));
        EXPECT_EQ(cache.stores, s.stores);
        ASSERT_EQ(m.bodies.count(), 2);
        EXPECT_EQ(kttest::Show(m.bodies[1]->name()), "arm");
    }
    // A stream has no cache key.
    KaGraphicModel m;
    // The text is the same as the cached file's, but without a name it is parsed again and not
    // stored.
    EXPECT_TRUE(Read(m, kHeaderV2 + kArmSection));
    EXPECT_EQ(cache.stores, 2);
    KaSetModelDataCache(nullptr);
    // Two stores left a single entry, so the changed file replaced its old data and did not add to
    // it.
    EXPECT_EQ(cache.entries.size(), 1u);
}

TEST_F(GraphicModelFile, AVersion2WriteThatCannotConvertWritesNothing) {
    KaGraphicModel m;
    ASSERT_TRUE(Read(m, FromFixture()));
    KaMaterial* last = nullptr;
    // The list is walked to its end to get the last material, which is the one with a texture in
    // the fixture.
    for (KtListIterator<KaMaterial*> it(m.materials); !it.atEnd(); it.next()) last = *it.data();
    ASSERT_NE(last, nullptr);
    KaMaterial& glass = *last;
    ASSERT_EQ(glass.textures.count(), 1);
    // The sectioned form separates words by blanks, so this name could not be told from two words
    // on reading.
    glass.textures[0].imageName = "skin texture.rgb";
    const std::string path = dir / "model.mdl";
    EXPECT_FALSE(KaWriteGraphicModelV2(m, path.c_str()));
    // The warning about dropped flex effects that this fixture gives elsewhere is absent, so the
    // conversion stops at the materials before it comes to the vertices.
    EXPECT_EQ(MessagesOldestFirst(),
              (Texts{"TEXTURE names cannot contain spaces.", "Unable to convert to kel format v2.0."}));
    EXPECT_FALSE(kttest::FileExists(path));

    KtGlobalStatus.clear();
    // With the name mended the conversion succeeds, and what fails below is the writing itself.
    glass.textures[0].imageName = "skin.rgb";
    EXPECT_FALSE(KaWriteGraphicModelV2(m, "/dev/full"));
    // Other messages come before it, so the last one alone is compared.
    EXPECT_EQ(MessagesOldestFirst().back(), "Unable to write '/dev/full'.");
}

TEST_F(GraphicModelFile, SliderNamesEndingInABackslashComeBackFromAVersion2File) {
    // A slider read from the line "\ " is named "\"; written as it stands,
    // its "\" would join the group's closing lines to it.
    KaGraphicModel m;
    ASSERT_TRUE(Read(m, kHeader + Body(1, "arm", 0) + kMaterial1 + kTriangle));
    KaMDSliderGroup group;
    // In the source a doubled backslash is one character, so the group is named "face" with a
    // single backslash at its end.
    group.name = "face\\";
    // A name that is nothing but a backslash is the hardest case, as no other character is left to
    // keep it apart from the line end.
    group.sliderNames.append(KtStr("\\"));
    group.sliderNames.append(KtStr("smile\\"));
    KtList<KaMDSliderGroup*> groups;  // the model takes copies
    groups.append(&group);
    m.appendSliderGroups(groups);
    const std::string path = dir / "sliders.mdl";
    ASSERT_TRUE(KaWriteGraphicModelV2(m, path.c_str())) << kttest::Joined(KtGlobalStatus);
    KaGraphicModel back;
    ASSERT_TRUE(KaReadGraphicModelFile(back, path.c_str())) << kttest::Joined(KtGlobalStatus);
    // Had a backslash joined the closing lines to a name, the group would be broken or hold a
    // different number of sliders, so the counts are checked before the names.
    ASSERT_EQ(back.sliderGroups.count(), 1);
    const KaMDSliderGroup& read = **KtListIterator<KaMDSliderGroup*>(back.sliderGroups).data();
    EXPECT_EQ(kttest::Show(read.name), "face\\");
    ASSERT_EQ(read.sliderNames.count(), 2);
    EXPECT_EQ(kttest::Show(read.sliderNames[0]), "\\");
    EXPECT_EQ(kttest::Show(read.sliderNames[1]), "smile\\");
}

TEST_F(GraphicModelFile, AVersion2SaveWritesWhatTheWholeConversionWrites) {
    // Without a cache the save converts body by body as it writes; with one
    // it makes the whole model data, which the cache keeps. Both give the
    // same file and the same messages.
    KaGraphicModel m;
    ASSERT_TRUE(Read(m, FromFixture()));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // No body has the id 40, so this one is not connected to the root and has to be warned about.
    m.addNewBody(7, 40, "lost", identity);
    const std::string streamed = dir / "streamed.mdl";
    // Drops whatever the setup reported, so that `messages` holds those of the save.
    KtGlobalStatus.clear();
    ASSERT_TRUE(KaWriteGraphicModelV2(m, streamed.c_str()));
    const Texts messages = MessagesOldestFirst();
    EXPECT_EQ(messages, (Texts{"Body \"lost\" is not below the root; it is written below GLOBAL.",
                               "Body \"left_arm\": 1 flex effects toward the root body are not written, as a "
                               "FLEX section cannot name the root."}));
    CountingCache cache;
    KaSetModelDataCache(&cache);
    const std::string whole = dir / "whole.mdl";
    KtGlobalStatus.clear();
    const bool saved = KaWriteGraphicModelV2(m, whole.c_str());
    // Unset before the ASSERT, so that a failed save cannot leave a global pointer to a cache that
    // is gone.
    KaSetModelDataCache(nullptr);
    ASSERT_TRUE(saved);
    // One store proves that this save really took the other way. Without it the comparison could
    // be of two equal runs.
    EXPECT_EQ(cache.stores, 1);
    EXPECT_EQ(MessagesOldestFirst(), messages);
    EXPECT_EQ(ReadFile(streamed), ReadFile(whole));
    KtGlobalStatus.clear();
}

// The image names of every texture of the model: NAME, then
// ALPHA_OVERRIDE_IMAGE where set.
Texts ImageNames(const KaGraphicModel& model) {
    Texts names;
    for (KtListIterator<KaMaterial*> it(model.materials); !it.atEnd(); it.next()) {
        const KaMaterial& material = **it.data();
        for (int t = 0; t < material.textures.count(); ++t) {
            names.push_back(material.textures[t].imageName.c_str());
            // The override is optional and null when the texture has none, so a texture gives one
            // or two names.
            if (!material.textures[t].alphaOverrideImageName.isNull())
                names.push_back(material.textures[t].alphaOverrideImageName.c_str());
        }
    }
    return names;
}

TEST_F(GraphicModelFile, AVersion2SaveKeepsImageNamesPointingAtTheSameImages) {
    // Read, saved beside and read again, with the whole conversion for a
    // cache and body by body without one: the names read, and each save of
    // what was read writes the same file. A relative name is completed
    // against the file's folder when read, so it is written without it.
    kttest::CwdGuard cwd(dir.path());
    // The relative folder of the first row and the empty one of the second are meant against the
    // test's own folder.
    ASSERT_TRUE(cwd.ok());
    const std::string dataDir = dir / "data";
    // Both variables are fixed for the length of the test, so the caller's environment cannot
    // change which names come out.
    const kttest::EnvSetting data("ORVIK_DATA_DIR", dataDir.c_str());
    const kttest::EnvSetting unset("KT_TEXTURE_UNSET", nullptr);
    const std::string text = kttest::TexturedModelText();
    struct Case {
        const char* name;
        std::string folder;  // "" for the current one
    };
    const Case cases[] = {
        {"a relative folder", "models"},
        {"the current folder", ""},
        {"an absolute folder", dir / "abs"},
    };
    for (const Case& c : cases) {
        // The prefix is empty for the current folder, which makes the file name plain "a.mdl" with
        // no folder in it at all.
        const std::string in = c.folder.empty() ? "" : c.folder + "/";
        if (!c.folder.empty()) {
            ASSERT_EQ(mkdir(c.folder.c_str(), 0755), 0);
        }
        const std::string first = in + "a.mdl";
        ASSERT_TRUE(WriteFile(first, text));
        // For the current folder the names are completed with ".", although the file name itself
        // had no folder.
        const Texts names = kttest::TexturedModelImageNames(c.folder.empty() ? "." : c.folder, dataDir);
        for (const bool cached : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (cached ? ", with a cache" : ", without a cache"));
            KtGlobalStatus.clear();
            KaGraphicModel read;
            ASSERT_TRUE(KaReadGraphicModelFile(read, first.c_str()));
            EXPECT_EQ(ImageNames(read), names);

            // The two passes use different names, so the second cannot pass by finding files of
            // the first.
            const std::string second = in + (cached ? "cached-b.mdl" : "b.mdl");
            const std::string third = in + (cached ? "cached-c.mdl" : "c.mdl");
            CountingCache cache;
            if (cached) KaSetModelDataCache(&cache);
            const bool saved = KaWriteGraphicModelV2(read, second.c_str());
            // Done in both passes, as unsetting a cache that was not set changes nothing.
            KaSetModelDataCache(nullptr);
            ASSERT_TRUE(saved);
            // Confirms which of the two conversions ran.
            EXPECT_EQ(cache.stores, cached ? 1 : 0);
            EXPECT_EQ(MessagesOldestFirst(), Texts{});
            const std::string written = ReadFile(second);
            // The names in memory include the folder. In the file they must be relative again, or
            // the folder would be put in front twice on the next read.
            EXPECT_NE(written.find("    NAME: skin.jpg\n    ALPHA_OVERRIDE_IMAGE: masks/alpha.png\n"),
                      std::string::npos)
                << written;
            KaGraphicModel back;
            ASSERT_TRUE(KaReadGraphicModelFile(back, second.c_str()));
            EXPECT_EQ(ImageNames(back), names);
            // The cache is unset by now, so in the cached pass this compares the body by body
            // conversion with the whole one.
            ASSERT_TRUE(KaWriteGraphicModelV2(back, third.c_str()));
            EXPECT_EQ(ReadFile(third), written);
            // The saves stand beside the first file and must not write to it.
            EXPECT_EQ(ReadFile(first), text);
        }
    }
}

TEST_F(GraphicModelFile, ATexturedPolygonWithoutVerticesWritesAsVersion2) {
    // A record may claim no vertices; the conversion must neither number
    // texture coordinates it does not have nor fail on the empty element.
    KaGraphicModel m;
    // The record gives a vertex count of 0 and has no vertex lines after it.
    ASSERT_TRUE(Read(m, kHeader + Body(1, "arm", 0) + kMaterial1 + "P   1   1   0\n"));
    ASSERT_EQ(m.texturedPolygons.size(), 1u);
    const std::string path = dir / "empty-textured.mdl";
    EXPECT_TRUE(KaWriteGraphicModelV2(m, path.c_str()));
    KaGraphicModel back;
    // Success alone is asked for. Whether the empty polygon comes back is left open.
    EXPECT_TRUE(KaReadGraphicModelFile(back, path.c_str()));
}

// What is no regular file is refused before it is opened, so a named pipe
// cannot block the read.
TEST_F(GraphicModelFile, APathThatIsNoRegularFileIsRefused) {
    const std::vector<std::string> names = kttest::NoRegularFiles(dir.path(), "main");
    // Guards the loop: with an empty list the test would check nothing.
    ASSERT_EQ(names.size(), 3u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        KtGlobalStatus.clear();
        KaGraphicModel model;
        EXPECT_FALSE(KaReadGraphicModelFile(model, name.c_str()));
        // This is the sole message, without the usual "Unable to read" after it, so the refusal
        // comes ahead of the normal read.
        EXPECT_EQ(MessagesOldestFirst(), (Texts{"'" + name + "' is not a regular file."}));
    }
}

TEST_F(GraphicModelFile, ABodyWhoseMatrixIsNotFiniteIsRefusedAndTheFileLeftAsItWas) {
    // The body record reads its matrix as plain numbers, so "inf" would not
    // read back; a product beyond the float range is such an infinity.
    const float inf = std::numeric_limits<float>::infinity();
    // Volatile makes the product below happen at run time, where it gives an infinity, and not
    // while compiling, where an overflowing constant may be warned about.
    const volatile float greatest = std::numeric_limits<float>::max();
    struct Case {
        const char* name;
        std::string text;
        // The sixteen values lie row after row, so element e is in row e / 4 + 1: 5 and 6 in row
        // 2, 0 in row 1, and 12, the x of the translation, in row 4.
        int element;  // of the matrix to set, or -1
        float value;
        int row;
    };
    const Case cases[] = {
        {"product beyond the float range", kHeader + Body(1, "arm", 0) + kMaterial1 + kTriangle, 5,
         greatest * 2.0f, 2},
        {"infinite translation", kHeader + Body(1, "arm", 0) + kMaterial1 + kTriangle, 12, inf, 4},
        {"negative infinity", kHeader + Body(1, "arm", 0) + kMaterial1 + kTriangle, 0, -inf, 1},
        {"not a number", kHeader + Body(1, "arm", 0) + kMaterial1 + kTriangle, 6,
         std::numeric_limits<float>::quiet_NaN(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel m;
        ASSERT_TRUE(Read(m, c.text)) << kttest::Joined(KtGlobalStatus);
        if (c.element >= 0) {
            float matrix[16];
            // The matrix is fetched and set back whole, so that one element changes and the rest
            // stay as read.
            m.bodies[1]->getMatrix(matrix);
            matrix[c.element] = c.value;
            m.bodies[1]->setMatrix(matrix);
        }
        // The whole save runs again for each row, with the old file put back first.
        ExpectSaveRefused(m, dir / "model.mdl", dir.path(),
                          {"Body \"arm\" (id 1) cannot be written: row " + std::to_string(c.row) +
                               " of its matrix holds a value that is not a finite number.",
                           "Unable to write body."});
    }
}

TEST_F(GraphicModelFile, ARecordNameThatWouldNotReadBackIsRefusedAndTheFileLeftAsItWas) {
    // Names stand on their records' lines and are cut at a zero byte on
    // reading: a line break would shift the lines after it ("Unable to read
    // id." on reading back), a zero byte would cut the name short.
    struct Case {
        const char* name;
        // Not a plain function pointer, because some rows capture the helper lambdas below.
        std::function<void(KaGraphicModel&)> spoil;
        Texts messages;  // before "Unable to write '<path>'."
    };
    // Gives the pointer in the list, so changing the name through it changes the model.
    const auto firstMaterial = [](KaGraphicModel& m) {
        return *KtListIterator<KaMaterial*>(m.materials).data();
    };
    // The muscle refers to material 1 and body 1, which the models here have, so its name is the
    // one thing that can be refused.
    const auto addMuscle = [](KaGraphicModel& m, const KtStr& name) {
        KaMuscle* muscle = new KaMuscle;
        muscle->materialId = 1;
        muscle->name = name;
        muscle->bodyIds.append(1);
        m.muscles.push_back(muscle);
    };
    // A name with a zero byte needs its length, as the literal would end at the zero: "arm", the
    // zero and "s" make 5. Messages show such a name up to the zero. In the third row the root is
    // spoiled but arm is blamed, since a record repeats its parent's name and the root has no
    // record of its own.
    const Case cases[] = {
        {"body name with a line break",
         [](KaGraphicModel& m) { m.bodies[1]->setName("left\narm"); },
         {"Body \"left\narm\" (id 1) cannot be written: its name would not read back as it is.",
          "Unable to write body."}},
        {"body name with a zero byte",
         [](KaGraphicModel& m) { m.bodies[1]->setName(KtStr("arm\0s", 5)); },
         {"Body \"arm\" (id 1) cannot be written: its name would not read back as it is.",
          "Unable to write body."}},
        {"root name with a line break, written as the parent's",
         [](KaGraphicModel& m) { m.bodies[0]->setName("Reference\nSystemZero"); },
         {"Body \"arm\" (id 1) cannot be written: its parent's name would not read back as it is.",
          "Unable to write body."}},
        {"material name with a line break",
         [&](KaGraphicModel& m) { firstMaterial(m)->name = "sk\nin"; },
         {"Material \"sk\nin\" (id 1) cannot be written: its name would not read back as it is.",
          "Unable to write material."}},
        {"muscle name with a zero byte",
         [&](KaGraphicModel& m) { addMuscle(m, KtStr("calf\0x", 6)); },
         {"Muscle \"calf\" cannot be written: its name would not read back as it is.",
          "Unable to write muscle."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel m;
        ASSERT_TRUE(Read(m, kHeader + Body(1, "arm", 0) + kMaterial1 + kTriangle))
            << kttest::Joined(KtGlobalStatus);
        c.spoil(m);
        ExpectSaveRefused(m, dir / "model.mdl", dir.path(), c.messages);
    }

    // What the reader only evens out is saved as it stands: a blank inside a
    // body name comes back as "_", blanks around names are trimmed, and a
    // carriage return inside a line is kept.
    KaGraphicModel m;
    ASSERT_TRUE(Read(m, kHeader + Body(1, "arm", 0) + kMaterial1 + kTriangle));
    // Blanks at both ends, one inside and a carriage return, which together cover what the reader
    // changes and what it keeps.
    m.bodies[1]->setName(" left arm\r1 ");
    firstMaterial(m)->name = "  sk in ";
    addMuscle(m, KtStr(" calf\rleft "));
    const std::string path = dir / "evened.mdl";
    KtGlobalStatus.clear();
    ASSERT_TRUE(KaSaveGraphicModelFile(m, path.c_str())) << kttest::Joined(KtGlobalStatus);
    const std::string text = ReadFile(path);
    // The writer puts one blank before a body name and the name brings its own, hence two. The
    // trailing blank is written as well.
    EXPECT_NE(text.find("   X\n  left arm\r1 \n 1\n"), std::string::npos);
    // Two blanks from the writer and two from the name make four after the number.
    EXPECT_NE(text.find("M   1    sk in \n"), std::string::npos);
    EXPECT_NE(text.find("m 1  calf\rleft \n"), std::string::npos);
    KaGraphicModel back;
    ASSERT_TRUE(KaReadGraphicModelFile(back, path.c_str())) << kttest::Joined(KtGlobalStatus);
    // The outer blanks are gone, the inner one is an underscore, and the carriage return is kept.
    EXPECT_EQ(kttest::Show(back.bodies[1]->name()), "left_arm\r1");
    // A material name loses its inner blank altogether, unlike a body name, so "sk in" comes back
    // as "skin".
    EXPECT_EQ(kttest::Show(firstMaterial(back)->name), "skin");
    ASSERT_EQ(back.muscles.size(), 1u);
    EXPECT_EQ(kttest::Show(back.muscles[0]->name), "calf\rleft");
    KtGlobalStatus.clear();
}

TEST_F(GraphicModelFile, ARecordValueThatIsNotFiniteIsRefusedAndTheFileLeftAsItWas) {
    // No record reader takes "inf" or "nan" for a number, and a value beyond
    // the float range reads as an infinity: each record holding one is
    // refused before the save replaces the file, and says which value.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        // A pattern that the fixture no longer holds is reported and the text returned unchanged,
        // rather than letting replace throw on npos.
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // The cast is unchecked, so the vertex it is used on must have a flex2 effect as its first.
    const auto flex2 = [](KaVertex& v) { return static_cast<KaVertexFlex2Effect*>(v.effects[0]); };
    // Walks from the front, so the index must be smaller than the number of materials.
    const auto material = [](KaGraphicModel& m, int index) {
        KtListIterator<KaMaterial*> it(m.materials);
        for (int i = 0; i < index; ++i) it.next();
        return *it.data();
    };
    const std::string fixture = FromFixture();
    struct Case {
        const char* name;
        std::string text;
        // Null for the rows whose text already carries the bad number.
        std::function<void(KaGraphicModel&)> spoil;  // or null
        Texts messages;                              // before "Unable to write '<path>'."
    };
    // A row spoils the model in one of two ways. Either its text holds a number such as 1e39,
    // above the largest float of about 3.4e38, which these records read as an infinity, or `spoil`
    // sets the value in memory. Messages count vertices from one, so vertices[1] is reported as
    // vertex 2.
    const Case cases[] = {
        {"polygon vertex beyond the float range",
         replaced(fixture, "1.000000   1.000000   -2.000000   2", "1.000000   1e39   -2.000000   2"),
         nullptr,
         {"Polygon of body 1 (material 1) cannot be written: vertex 3 holds a value that is not a finite "
          "number.",
          "Unable to write polygon."}},
        {"flex2 weight of a polygon vertex",
         fixture,
         [&](KaGraphicModel& m) { flex2(m.polygons[0]->vertices[1])->weight = nan; },
         {"Polygon of body 1 (material 1) cannot be written: an effect of vertex 2 holds a value that is not "
          "a "
          "finite number.",
          "Unable to write polygon."}},
        {"morph effect of a vertex",
         fixture,
         [&](KaGraphicModel& m) {
             KaVertexMorphL1V2Effect* morph = new KaVertexMorphL1V2Effect;
             // The other fields keep what the constructor gives them, so this value alone makes
             // the effect unwritable.
             morph->uv = -inf;
             m.polygons[1]->vertices[0].effects.append(morph);
         },
         {"Polygon of body 2 (material 2) cannot be written: an effect of vertex 1 holds a value that is not "
          "a "
          "finite number.",
          "Unable to write polygon."}},
        {"bulge effect of a vertex",
         fixture,
         [&](KaGraphicModel& m) {
             KaVertexBulgeEffect* bulge = new KaVertexBulgeEffect;
             // The third element is set, so a check that stops after the first would miss it.
             bulge->bc[2] = inf;
             m.polygons[1]->vertices[2].effects.append(bulge);
         },
         {"Polygon of body 2 (material 2) cannot be written: an effect of vertex 3 holds a value that is not "
          "a "
          "finite number.",
          "Unable to write polygon."}},
        {"texture coordinates of a textured polygon",
         fixture,
         [&](KaGraphicModel& m) { m.texturedPolygons[0]->textureCoords[1].v = inf; },
         {"Textured polygon of body 1 (material 2) cannot be written: the texture coordinate pair of vertex "
          "2 "
          "holds a value that is not a finite number.",
          "Unable to write textured polygon."}},
        {"textured polygon vertex",
         fixture,
         [&](KaGraphicModel& m) { m.texturedPolygons[0]->vertices[2].z = nan; },
         {"Textured polygon of body 1 (material 2) cannot be written: vertex 3 holds a value that is not a "
          "finite "
          "number.",
          "Unable to write textured polygon."}},
        {"triangle mesh vertex beyond the float range",
         replaced(fixture, "0  1.000000   0.000000   0.000000   3", "0  1.000000   -1e39   0.000000   3"),
         nullptr,
         {"Triangle mesh of body 1 (material 1) cannot be written: vertex 2 holds a value that is not a "
          "finite "
          "number.",
          "Unable to write triangle mesh."}},
        {"texture coordinates of a textured triangle mesh",
         replaced(fixture, "0.500000  0.250000  1", "1e39  0.250000  1"),
         nullptr,
         {"Textured triangle mesh of body 2 (material 2) cannot be written: the texture coordinate pair of "
          "vertex "
          "1 holds a value that is not a finite number.",
          "Unable to write textured triangle mesh."}},
        {"flexible polygon effect",
         fixture,
         [&](KaGraphicModel& m) {
             // The fixture's effect on this vertex is a flex, and the unchecked cast depends on
             // that.
             static_cast<KaVertexFlexEffect*>(m.flexiblePolygons[0]->vertices[1].effects[0])->weight = inf;
         },
         {"Flexible polygon of body 1 (material 2) cannot be written: an effect of vertex 2 holds a value "
          "that is "
          "not a finite number.",
          "Unable to write flexible polygon."}},
        {"bone end",
         fixture,
         [&](KaGraphicModel& m) { m.bones[0]->second[1] = nan; },
         {"Bone of body 1 (material 1) cannot be written: its second point holds a value that is not a "
          "finite "
          "number.",
          "Unable to write bone data."}},
        {"material attribute beyond the float range",
         replaced(fixture, "5   0.750000", "5   1e40"),
         nullptr,
         {"Material \"skin\" (id 1) cannot be written: its shininess attribute holds a value that is not a "
          "finite number.",
          "Unable to write material."}},
        {"material colour",
         fixture,
         [&](KaGraphicModel& m) {
             // Index 1 is the second material, "glass". All of its attributes are treated as
             // colours, so the cast holds only while the fixture gives it no attribute of another
             // kind.
             for (KtListIterator<Ka_MatAttr*> it(material(m, 1)->attributes); !it.atEnd(); it.next())
                 static_cast<Ka_MatRGBAttr*>(*it.data())->g = -inf;
         },
         {"Material \"glass\" (id 2) cannot be written: its emission attribute holds a value that is not a "
          "finite number.",
          "Unable to write material."}},
        {"lighting model attribute beyond the float range",
         replaced(fixture, "201   1.000000", "201   1e39"),
         nullptr,
         {"Lighting model (id 3) cannot be written: its local viewer attribute holds a value that is not a "
          "finite number.",
          "Unable to write lighting model."}},
        {"light attribute",
         replaced(fixture, "102   0.000000   0.000000   1.000000   1.000000",
                  "102   0.000000   0.000000   1.000000   -1e39"),
         nullptr,
         {"Light (id 0) cannot be written: its position attribute holds a value that is not a finite number.",
          "Unable to write light."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel m;
        // Reading has to succeed even where the text holds the bad number, since it is the save
        // that must refuse it.
        ASSERT_TRUE(Read(m, c.text)) << kttest::Joined(KtGlobalStatus);
        if (c.spoil) c.spoil(m);
        ExpectSaveRefused(m, dir / "model.mdl", dir.path(), c.messages);
    }

    // What a record does not write cannot spoil it: a light's specular
    // colour, a blend effect. The save goes on with its warnings.
    KaGraphicModel m;
    ASSERT_TRUE(Read(m, fixture));
    // Taken before anything is spoiled, as the saved file is compared with it.
    const std::string asRead = Written(m);
    (*KtListIterator<KaLight*>(m.lights).data())->setAttribute(KaLightSpecularAttr(inf, 0, 0));
    // Record files have no form for a blend effect, so the value in it does not reach the file.
    KaVertexBlendEffect* blend = new KaVertexBlendEffect;
    blend->vector[0] = nan;
    m.polygons[0]->vertices[0].effects.append(blend);
    const std::string path = dir / "unspoilt.mdl";
    KtGlobalStatus.clear();
    // Must succeed, since the check for finite numbers covers what a record writes and not all
    // that the model holds.
    ASSERT_TRUE(KaSaveGraphicModelFile(m, path.c_str())) << kttest::Joined(KtGlobalStatus);
    // Byte for byte the text from before, so neither the light's colour nor the effect left a
    // trace.
    EXPECT_EQ(ReadFile(path), asRead);
    KtGlobalStatus.clear();
}

TEST_F(GraphicModelFile, AVersion2SaveWarnsOfTheFlexEffectsTowardTheRootItDrops) {
    // arm's vertices flex toward its parent, the root, twice; hand's once
    // toward the root (flex2) and once toward arm, which is kept.
    const std::string text = kHeader + Body(1, "arm", 0) + Body(2, "hand", 1) + kMaterial1 +
                             "F   1   1   3\n0 0 0 2 0.5 -1\n1 0 0 2 0.25 -1\n0 1 0 -1\n" +
                             "F   2   1   3\n0 0 1 3 0.75 0 -1\n1 0 1 3 0.5 1 -1\n0 1 1 -1\n";
    KaGraphicModel m;
    ASSERT_TRUE(Read(m, text)) << kttest::Joined(KtGlobalStatus);
    const std::string path = dir / "flex.mdl";
    KtGlobalStatus.clear();
    ASSERT_TRUE(KaWriteGraphicModelV2(m, path.c_str())) << kttest::Joined(KtGlobalStatus);
    // One warning for each body and not for each vertex, with the count in it. Arm lost two
    // effects and hand one, and hand's effect toward arm is not counted.
    EXPECT_EQ(MessagesOldestFirst(),
              (Texts{"Body \"arm\": 2 flex effects toward the root body are not written, as a FLEX section "
                     "cannot name the root.",
                     "Body \"hand\": 1 flex effects toward the root body are not written, as a FLEX section "
                     "cannot name the root."}));
    // Both ways of converting must drop the same effects and warn the same number of times.
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "whole conversion" : "body by body");
        CountingCache cache;
        if (cached) KaSetModelDataCache(&cache);
        KtGlobalStatus.clear();
        const std::string again = dir / (cached ? "whole.mdl" : "streamed.mdl");
        EXPECT_TRUE(KaWriteGraphicModelV2(m, again.c_str()));
        KaSetModelDataCache(nullptr);
        // The texts were checked above, so their number is enough here.
        EXPECT_EQ(MessagesOldestFirst().size(), 2u);
        EXPECT_EQ(ReadFile(again), ReadFile(path));
    }
    const std::string written = ReadFile(path);
    // The root's name must not appear as the target of an effect, as the reader would find no such
    // body.
    EXPECT_EQ(written.find("BODY: ReferenceSystemZero"), std::string::npos);
    // The effect that was kept: weight 0.5 on hand's second vertex, whose number 2 counts from
    // one.
    EXPECT_NE(written.find("    FLEX {\n      BODY: arm\n      WEIGHTS {\n        0.5 2\n      }\n    }\n"),
              std::string::npos);
    KtGlobalStatus.clear();
}

TEST_F(GraphicModelFile, AVersion2SaveRefusesATextureNameItCouldNotGiveBack) {
    KaGraphicModel m;
    ASSERT_TRUE(Read(m, FromFixture()));
    KaMaterial* last = nullptr;
    for (KtListIterator<KaMaterial*> it(m.materials); !it.atEnd(); it.next()) last = *it.data();
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->textures.count(), 1);
    // Nine characters with the zero byte in the middle, so the length has to be given. A reader
    // would see the name end at "skin".
    last->textures[0].imageName = KtStr("skin\0.rgb", 9);
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "whole conversion" : "body by body");
        CountingCache cache;
        if (cached) KaSetModelDataCache(&cache);
        const std::string path = dir / "model.mdl";
        // Written again for each pass, so that both start from the same old file.
        ASSERT_TRUE(WriteFile(path, "old text\n"));
        KtGlobalStatus.clear();
        EXPECT_FALSE(KaWriteGraphicModelV2(m, path.c_str()));
        KaSetModelDataCache(nullptr);
        Texts expected{
            "A TEXTURE of MATERIAL \"glass\" cannot be written: its NAME would not read back as it is.",
            "Unable to write MATERIAL section.", "Unable to write '" + path + "'."};
        // The whole conversion has met the vertices before anything is
        // written; body by body, the materials are written first.
        if (cached)
            expected.insert(expected.begin(),
                            "Body \"left_arm\": 1 flex effects toward the root body are not "
                            "written, as a FLEX section cannot name the root.");
        // The position of the flex warning, or its absence, tells how far each conversion had come
        // when the name was refused.
        EXPECT_EQ(MessagesOldestFirst(), expected);
        EXPECT_EQ(ReadFile(path), "old text\n");
        EXPECT_EQ(kttest::FolderEntries(dir.path()), Texts{"model.mdl"});
        // A save that failed must not put its data in the cache, where a later read could pick it
        // up.
        EXPECT_EQ(cache.stores, 0);
    }
    KtGlobalStatus.clear();
}
