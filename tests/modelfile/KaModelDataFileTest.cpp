// Tests of modelfile/KaModelDataFile: the header, the top-level entries and
// their rules, the checks after the parse (KaMDGeometryCheck and
// KaModelData::checkGeometryBodies included), reading by path, writing and
// the round trip.
#include "modelfile/KaModelDataFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "modelfile/KaMDGeometryCheck.h"
#include "modelfile/KaModelToModelData.h"
#include "tests/modelfile/ModelDataTestSupport.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "toolkit/core/KtStatus.h"

namespace {

using kttest::MessagesOldestFirst;
using Texts = std::vector<std::string>;

// Reads model text from strings and files, writes data back as text, and compares messages,
// records and bytes with what is expected. Parse and Written are the in-memory ends of that path,
// while tests about file names and saving work in a temporary folder. A failing call leaves its
// messages in KtGlobalStatus from the innermost cause to the outermost, and the tests compare the
// chain in that order. Since the status is shared, it is cleared before a call whose messages are
// compared. The tests of names start from kEveryName, change it, and expect a refusal or an exact
// reading back.
const char kHead[] = "Kel Graphic Model File\nv2.00\n";

// A root body with id 1. It ends in a line break, so further sections can be joined on, and a body
// after it may name torso as its parent.
const char kTorso[] =
    "BODY {\n  NAME: torso\n  ID: 1\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n"
    "    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: GLOBAL\n}\n";

// Text of a BODY section, unlike kttest::Body, which gives a record. `more` lands right after NAME
// and must bring whole lines with their own line break, such as "  ID: 7\n"; without it the body
// has no id.
std::string Body(const std::string& name, const std::string& parent, const std::string& more = "") {
    return "BODY {\n  NAME: " + name + "\n" + more +
           "  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: " +
           parent + "\n}\n";
}

std::string FixturePath() { return std::string(KT_TEST_DATA_DIR) + "/model/sectioned_bodies.mdl"; }

// The text has to begin with the header. The data is not cleared first, so parsing twice into one
// object adds to it. Includes stay as records: a row below includes files a and b, which no test
// creates, and still parses.
bool Parse(KaModelData& data, const std::string& text) {
    std::istringstream in(text);
    return KaReadModelDataWithHeader(data, in, KtStr("/models"), false);
}

// EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
// value. After a failed write the test is marked failed and goes on with the text so far.
std::string Written(const KaModelData& data) {
    std::ostringstream out;
    EXPECT_TRUE(KaWriteModelText(data, out));
    return out.str();
}

// The status and the cancel hook outlive a test. TearDown also runs after a fatal assertion, so a
// test that stops halfway leaves neither messages nor a hook to the next one.
class ModelFileTest : public ::testing::Test {
protected:
    void SetUp() override { KtGlobalStatus.clear(); }
    void TearDown() override {
        KtGlobalStatus.clear();
        KtCancelHook = nullptr;
    }
};

using KaModelDataFile = ModelFileTest;

// ------------------------------------------------------------------ header

TEST_F(KaModelDataFile, HeaderVersions) {
    struct Case {
        const char* text;
        const char* message;  // null: accepted
    };
    // The first line may carry more after the file type and blanks may stand around the v, but V
    // is refused. The number is compared as a value, so 2 and 2.0 pass for 2.00, while 2.01 and
    // 1.99 both fail. An empty first line counts as a wrong type; an empty stream, or the overlong
    // first line, counts as a failed read.
    const Case cases[] = {
        {"Kel Graphic Model File\nv2\n", nullptr},
        {"Kel Graphic Model File\nv 2.0\n", nullptr},
        {"Kel Graphic Model File and more\n  v2.00\n", nullptr},
        {"Kel Graphic Model File\nv2.01\n",
         "Unsupported datafile version 2.01. Application supports version 2.00."},
        {"Kel Graphic Model File\nv1.99\n",
         "Unsupported datafile version 1.99. Application supports version 2.00."},
        {"Kel Graphic Model File\nv3.00\n",
         "Unsupported datafile version 3.00. Application supports version 2.00."},
        {"\nv2.00\n", "Invalid datafile type."},
        {"Kel Graphic\nv2.00\n", "Invalid datafile type."},
        {"", "Unable to read from file."},
        {"Kel Graphic Model File                                                             x\nv2\n",
         "Unable to read from file."},
        {"Kel Graphic Model File\n", "Unable to read version identifier."},
        {"Kel Graphic Model File\nV2.00\n", "Version identifier not found."},
        {"Kel Graphic Model File\nv two\n", "Unable to read datafile version number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The messages are read from this local status, which is new for each row, so no clearing
        // is needed.
        KtStatus status;
        std::istringstream in(c.text);
        // The -1 shows that version is written only on success: it is still there after 2.01 was
        // read and refused.
        float version = -1;
        EXPECT_EQ(KaReadModelHeaderV2(in, &version, &status), c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(MessagesOldestFirst(status), Texts{c.message});
            EXPECT_EQ(version, -1);
        } else {
            EXPECT_EQ(version, 2.0f);
            EXPECT_FALSE(status.isSet());
        }
    }
}

TEST_F(KaModelDataFile, HeaderOfAFileAndBadHeaderReadByPath) {
    kttest::TempDir dir;
    const std::string bad = dir / "bad.mdl";
    ASSERT_TRUE(kttest::WriteFile(bad, "Kel Graphic\nv2.00\n"));
    float version = 0;
    EXPECT_TRUE(KaCheckModelFileHeaderV2(FixturePath().c_str(), &version, nullptr));
    EXPECT_EQ(version, 2.0f);
    // Version and status may both be null when just the answer is wanted.
    EXPECT_FALSE(KaCheckModelFileHeaderV2((dir / "missing.mdl").c_str(), nullptr, nullptr));
    KtGlobalStatus.clear();

    KaModelData data;
    EXPECT_FALSE(KaReadModelDataFile(data, bad.c_str(), false));
    // Three levels speak here: the header reader, the check of the file type as a whole, and the
    // read by path, which names the file last.
    EXPECT_EQ(MessagesOldestFirst(),
              (Texts{"Invalid datafile type.", "File is not a valid Kel Graphic Model File.",
                     "Unable to read '" + bad + "'."}));
}

// --------------------------------------------------------------- top level

TEST_F(KaModelDataFile, FixtureReadsWhole) {
    KaModelData data;
    // gtest evaluates the streamed text only when the assertion fails, so Messages()[0] is not
    // touched while there are no messages.
    ASSERT_TRUE(KaReadModelDataFile(data, FixturePath().c_str(), false)) << kttest::Messages()[0];
    EXPECT_FALSE(KtGlobalStatus.isSet());
    // The two body lines are taken from the data itself, so they prove just the order and number
    // of records; two of the names are checked on their own below. Unit names come through as
    // inches and Degrees, not in the upper case of the defaults.
    EXPECT_EQ(kttest::Lines(data),
              (Texts{"settings bodies 0 materials 0 combine 0 length inches 2.54 angle Degrees 57.2958",
                     kttest::Show(*data.bodies[0]), kttest::Show(*data.bodies[1]),
                     "sliders face blink smile index 0 1", "include limbs/leg.mdl offset 100 suffix _left",
                     "include limbs/leg.mdl offset 0 suffix "}));
    EXPECT_EQ(data.bodies.count(), 2);
    EXPECT_EQ(std::string(data.bodies[0]->name.c_str()), "torso");
    EXPECT_EQ(std::string(data.bodies[1]->parentName.c_str()), "torso");
    EXPECT_EQ(data.sliderGroups[0]->findSlider(KtStr("smile")), 1);
}

// The text goes without the header, which the loop adds. `messages` is the full chain, so a lost
// or extra level fails the row.
struct BadText {
    const char* name;
    std::string text;
    Texts messages;
    int bodies;  // bodies left in the data
};

TEST_F(KaModelDataFile, BadTextsGiveTheirWholeChain) {
    const std::string arm = Body("arm", "GLOBAL");
    // How far a section got decides both the chain and the count. An id that is not a number fails
    // inside the BODY, so the section adds its own message and nothing is stored. A second arm is
    // refused as a whole, leaving the first. A BODY after an INCLUDE is already in the data when
    // the order is refused, hence 1. Parents must come earlier in the text, so b before a fails.
    // The message that an include section cannot be read repeats the key as the text spells it.
    const BadText cases[] = {
        {"bodies lower case", "BODIES: external\n", {"Invalid value for BODIES section."}, 0},
        {"bodies block", "BODIES {\n  EXTERNAL\n}\n", {"Invalid value for BODIES section."}, 0},
        {"materials", "MATERIALS: yes\n", {"Invalid value for MATERIALS section."}, 0},
        {"combine",
         "COMBINE_VERTEX_NORMALS: maybe\n",
         {"Invalid boolean value.", "Invalid value for COMBINE_VERTEX_NORMALS."},
         0},
        {"unknown key", "Bones: 3\n", {"Unrecognized key word \"Bones\"."}, 0},
        {"parent later",
         Body("b", "a") + Body("a", "GLOBAL"),
         {"Body \"b\" specifies an undefined parent body \"a\"."},
         0},
        {"no parent",
         "BODY {\n  NAME: b\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n"
         "    ROTATION: 0 0 0 X Y Z\n  }\n}\n",
         {"No parent specified for body b."},
         0},
        {"two names", arm + arm, {"Multiple bodies have name \"arm\"."}, 1},
        {"two ids",
         Body("a", "GLOBAL", "  ID: 7\n") + Body("b", "a", "  ID: 7\n"),
         {"Multiple bodies have id 7."},
         1},
        {"body after include",
         "INCLUDE {\n  FILE_NAME: x.mdl\n}\n" + arm,
         {"BODY cannot occur after an INCLUDE section."},
         1},
        {"flag after include",
         "INCLUDE {\n  FILE_NAME: x.mdl\n}\nbodies: EXTERNAL\n",
         {"bodies cannot occur after an INCLUDE section."},
         0},
        {"id not a number",
         Body("arm", "GLOBAL", "  ID: abc\n"),
         {"Invalid integer value.", "Unable to read ID for body \"arm\".", "Unable to read BODY section."},
         0},
        {"id zero",
         Body("arm", "GLOBAL", "  ID: 0\n"),
         {"Invalid value for ID for body \"arm\".", "Unable to read BODY section."},
         0},
        {"id negative",
         Body("arm", "GLOBAL", "  ID: -1\n"),
         {"Invalid value for ID for body \"arm\".", "Unable to read BODY section."},
         0},
        {"id huge",
         Body("arm", "GLOBAL", "  ID: 2000000000\n"),
         {"Invalid value for ID for body \"arm\".", "Unable to read BODY section."},
         0},
        {"no coordinate system",
         "BODY {\n  NAME: arm\n  PARENT_NAME: GLOBAL\n}\n",
         {"No COORDINATE_SYSTEM specified in BODY section.", "Unable to read BODY section."},
         0},
        {"units",
         "UNITS {\n  LENGTH: 1 FEET\n}\n",
         {"Unsupported LENGTH units \"FEET\".", "Unable to read UNITS section."},
         0},
        {"include offset",
         "INCLUDE {\n  FILE_NAME: x\n  body_id_offset: 1000001\n}\n",
         {"Invalid value for body_id_offset.", "Unable to read INCLUDE section."},
         0},
        {"include key as written",
         "include {\n  BODY_ID_OFFSET: 1\n}\n",
         {"No FILE_NAME specified.", "Unable to read include section."},
         0},
        {"slider group",
         "SLIDER_GROUP {\n  NAME: a b\n}\n",
         {"Slider group names cannot contain spaces.", "Invalid value for NAME in SLIDER_GROUP section.",
          "Unable to read SLIDER_GROUP section."},
         0},
        {"syntax", "BODY {\n  NAME: arm\n", {"Hit end of file without reading '}' for tag BODY"}, 0},
    };
    for (const BadText& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaModelData data;
        EXPECT_FALSE(Parse(data, kHead + c.text));
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_EQ(data.bodies.count(), c.bodies);
    }
}

TEST_F(KaModelDataFile, PathIsNamedLastAndFailingRecordIsNotAppended) {
    kttest::TempDir dir;
    const std::string path = dir / "arm.mdl";
    // torso is complete and stays; arm fails at its ID and is dropped, so the count below is 1,
    // not 2 or 0.
    ASSERT_TRUE(kttest::WriteFile(path, kHead + std::string(kTorso) + Body("arm", "torso", "  ID: abc\n")));
    KaModelData data;
    EXPECT_FALSE(KaReadModelDataFile(data, path.c_str(), false));
    EXPECT_EQ(MessagesOldestFirst(),
              (Texts{"Invalid integer value.", "Unable to read ID for body \"arm\".",
                     "Unable to read BODY section.", "Unable to read '" + path + "'."}));
    ASSERT_EQ(data.bodies.count(), 1);
    EXPECT_EQ(std::string(data.bodies[0]->name.c_str()), "torso");

    KtGlobalStatus.clear();
    const std::string missing = dir / "none.mdl";
    EXPECT_FALSE(KaReadModelDataFile(data, missing.c_str(), false));
    EXPECT_TRUE(KtIsError());
}

TEST_F(KaModelDataFile, AcceptedForms) {
    struct Case {
        const char* name;
        std::string text;
        int bodies;
        bool bodiesExternal;
    };
    // Several rows sit next to one refused above: the key bodies may be lower case, its value may
    // not; COMMENT and INCLUDE may follow an INCLUDE, a BODY may not; bodies without ids do not
    // clash, two with id 7 do. The substr drops the final line break, so the text ends right on
    // the brace. The parent Global needs no body of that name.
    const Case cases[] = {
        {"bodies external, key in any case", "bodies: EXTERNAL\n", 0, true},
        {"text after END never read", std::string(kTorso) + "END {\n}\nnot { tagged\n", 1, false},
        {"last brace without line break",
         std::string(kTorso) + Body("arm", "torso").substr(0, Body("arm", "torso").size() - 1), 2, false},
        {"global in any case", Body("arm", "Global"), 1, false},
        {"two bodies without id", Body("a", "GLOBAL") + Body("b", "GLOBAL"), 2, false},
        {"comment and includes after include",
         "INCLUDE {\n  FILE_NAME: a\n}\nCOMMENT: x\nINCLUDE {\n  FILE_NAME: b\n}\nEND:\n", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaModelData data;
        EXPECT_TRUE(Parse(data, kHead + c.text));
        EXPECT_FALSE(KtGlobalStatus.isSet());
        EXPECT_EQ(data.bodies.count(), c.bodies);
        EXPECT_EQ(data.bodiesExternal, c.bodiesExternal);
    }
}

TEST_F(KaModelDataFile, ParsingIntoFilledDataAppendsAndChecksAgainstIt) {
    KaModelData data;
    // This torso is not in the parsed text. arm finds its parent in the filled data, and leg, with
    // the same id 1, clashes with it, so both checks look beyond the current text.
    data.addBody(kttest::Body("torso", "GLOBAL", 1));
    EXPECT_TRUE(Parse(data, kHead + Body("arm", "torso")));
    EXPECT_EQ(data.bodies.count(), 2);
    EXPECT_FALSE(Parse(data, kHead + Body("leg", "GLOBAL", "  ID: 1\n")));
    EXPECT_EQ(MessagesOldestFirst(), Texts{"Multiple bodies have id 1."});
}

// The 40th entry polls the hook; END does not count.
TEST_F(KaModelDataFile, CancelHookIsPolledEveryFortiethEntry) {
    // Static, so the lambda can count without a capture, and set to 0 again because the value
    // would last into a repeated run of the test.
    static int polls = 0;
    polls = 0;
    // Cancels on the first poll and on no later one.
    KtCancelHook = [](void*) { return ++polls == 1; };
    std::string text = kHead;
    // 39 comments and END give no poll. With one more comment the 40th entry polls, the read stops
    // with Canceled, and kTorso behind it is not stored.
    for (int i = 0; i < 39; ++i) text += "COMMENT: x\n";
    KaModelData data;
    EXPECT_TRUE(Parse(data, text + "END:\n"));
    EXPECT_EQ(polls, 0);
    EXPECT_FALSE(Parse(data, text + "COMMENT: forty\n" + kTorso));
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(MessagesOldestFirst(), Texts{"Canceled."});
    EXPECT_EQ(data.bodies.count(), 0);
}

// ------------------------------------------------------ checks after parse

TEST_F(KaModelDataFile, GeometryAndBlendChecksRunOnTheWholeData) {
    // `build` fills the data before the parse, and the parsed text then adds just the body arm.
    // The checks run after that on old and new records together: a geometry for arm is accepted by
    // name though arm comes last, while one for leg is not.
    struct Case {
        const char* name;
        std::function<void(KaModelData&)> build;
        Texts messages;
    };
    const Case cases[] = {
        {"vertex 9 of 8",
         [](KaModelData& d) {
             // Vertex numbers start at 1, so of 8 vertices 9 is the first that does not exist. It
             // stands between two good numbers, so the check has to look at more than the ends of
             // the polygon.
             d.addVertices(kttest::Vertices("arm_vertices", 8));
             KaMDGeometry g = kttest::Geometry("arm", "arm_vertices");
             g.addMaterialGroup(kttest::Group("skin", {1, 9, 2}));
             d.addGeometry(g);
         },
         {"A POLYGON references a vertex (9) that does not exist.",
          "Invlalid vertex in GEOMETRY for body arm."}},
        {"line beyond",
         [](KaModelData& d) {
             // An unnamed set serves a geometry that names none. With 2 vertices, the line from 2
             // to 3 starts on the last one and ends beyond it.
             d.addVertices(kttest::Vertices(nullptr, 2));
             KaMDGeometry g = kttest::Geometry("arm", nullptr);
             KaMDMaterialGroup group = kttest::Group("skin", {1, 2});
             kttest::AddPrimitive(group.lines, {2, 3});
             g.addMaterialGroup(group);
             d.addGeometry(g);
         },
         {"A LINE references a vertex (3) that does not exist.",
          "Invlalid vertex in GEOMETRY for body arm."}},
        {"undefined body",
         [](KaModelData& d) { d.addGeometry(kttest::Geometry("leg", nullptr, {"skin"})); },
         {"A GEOMETRY section specifies an undefined body name (leg)."}},
        {"missing vertex set",
         [](KaModelData& d) { d.addGeometry(kttest::Geometry("arm", "arm_vertices", {"skin"})); },
         {"GEOMETRY for body \"arm\" specifies a VERTICES set (arm_vertices) that does not exist."}},
        {"blend slider the group lacks",
         [](KaModelData& d) {
             KaMDSliderGroup group;
             group.name = "face";
             KtDArray<KtStr> names;
             names.append(KtStr("smile"));
             group.setSliders(names);
             d.addSliderGroup(group);
             // smile is in the group and frown is not, so the message has to name the second
             // blend, not the first.
             KaMDVertices v = kttest::Vertices("arm_vertices", 2);
             v.effects.addBlend(kttest::Blend("face", "smile"));
             v.effects.addBlend(kttest::Blend("face", "frown"));
             d.addVertices(v);
         },
         {"Invalid slider name 'frown' used in the blend effects."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaModelData data;
        c.build(data);
        EXPECT_FALSE(Parse(data, kHead + Body("arm", "GLOBAL")));
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
    }
}

TEST_F(KaModelDataFile, ExternalBodiesAndAbsentUnnamedSetsPassTheChecks) {
    KaModelData data;
    // With external bodies, a geometry may name a body the data lacks. It also names no vertex set
    // and the data has none, which the vertex check does not count as an error.
    data.bodiesExternal = true;
    data.addGeometry(kttest::Geometry("elsewhere", nullptr, {"skin"}));
    EXPECT_TRUE(data.checkGeometryBodies());
    EXPECT_TRUE(KaCheckGeometryVertices(*data.geometry[0], data.vertices));
    EXPECT_FALSE(KtGlobalStatus.isSet());
}

// ----------------------------------------------------------------- writing

TEST_F(KaModelDataFile, WritesEverySectionOfTheFixture) {
    KaModelData data;
    ASSERT_TRUE(KaReadModelDataFile(data, FixturePath().c_str(), false));
    // Floats go out with up to nine significant digits, enough to restore each float exactly: 2.54
    // becomes 2.53999996, while 1.25 stays short. arm has no id and gets no ID line. The second
    // include still writes its zero offset and empty suffix, so its last line ends in a blank.
    // COMBINE_VERTEX_NORMALS appears because it is false; data left at its defaults does not write
    // it.
    EXPECT_EQ(
        Written(data),
        "Kel Graphic Model File\nv2.00\n"
        "COMBINE_VERTEX_NORMALS: false\n"
        "UNITS {\n  LENGTH: 2.53999996 inches\n  ANGLE: 57.2957802 Degrees\n}\n"
        "BODY {\n  NAME: torso\n  ID: 1\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 1.25 -3\n"
        "    ROTATION: 0 1.57000005 0 Z Y X\n  }\n  PARENT_NAME: global\n}\n"
        "BODY {\n  NAME: arm\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0.100000001 0.200000003 0.300000012\n"
        "    ROTATION: 0.5 -0.25 0.125 X Z Y\n  }\n  PARENT_NAME: torso\n}\n"
        "SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n    blink\n    smile\n  }\n}\n"
        "INCLUDE {\n  FILE_NAME: limbs/leg.mdl\n  BODY_ID_OFFSET: 100\n  BODY_NAME_SUFFIX: _left\n}\n"
        "INCLUDE {\n  FILE_NAME: limbs/leg.mdl\n  BODY_ID_OFFSET: 0\n  BODY_NAME_SUFFIX: \n}\n");
}

TEST_F(KaModelDataFile, RoundTripIsExactAndStable) {
    KaModelData first;
    ASSERT_TRUE(KaReadModelDataFile(first, FixturePath().c_str(), false));
    // Values that six digits would round, and values that are not finite.
    first.bodies[1]->coordinateSystem.translation[0] = 0.123456789f;
    first.bodies[1]->coordinateSystem.rotation[2] = 3.14159274f;
    first.bodies[0]->coordinateSystem.translation[2] = std::numeric_limits<float>::infinity();
    first.bodies[0]->coordinateSystem.translation[1] = -std::numeric_limits<float>::infinity();
    first.bodies[0]->coordinateSystem.rotation[0] = std::numeric_limits<float>::quiet_NaN();
    // Written once, read, and written again: equal text means that a save after a read changes
    // nothing more.
    const std::string text = Written(first);
    KaModelData second;
    ASSERT_TRUE(Parse(second, text)) << kttest::Messages()[0];
    EXPECT_EQ(Written(second), text);
    // Compared number by number, because Lines rounds: it shows 57.2957802 as 57.2958. The
    // infinities and the NaN sit in body 0 and are checked apart, since a NaN is not equal to
    // itself.
    const KaMDCoordinateSystem& a = first.bodies[1]->coordinateSystem;
    const KaMDCoordinateSystem& b = second.bodies[1]->coordinateSystem;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a.translation[i], b.translation[i]);
        EXPECT_EQ(a.rotation[i], b.rotation[i]);
        EXPECT_EQ(a.rotationOrder[i], b.rotationOrder[i]);
    }
    EXPECT_EQ(second.bodies[0]->coordinateSystem.translation[2], std::numeric_limits<float>::infinity());
    EXPECT_EQ(second.bodies[0]->coordinateSystem.translation[1], -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(second.bodies[0]->coordinateSystem.rotation[0]));
    EXPECT_EQ(kttest::Lines(second), kttest::Lines(first));
}

// One record of each kind, each name written as a value or a line of its own.
const char kEveryName[] =
    "BODY {\n  NAME: arm\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n  }\n"
    "  PARENT_NAME: GLOBAL\n}\n"
    "MATERIAL {\n  NAME: skin\n  TEXTURE {\n    NAME: /img/skin.rgb\n  }\n}\n"
    "SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n    smile\n  }\n}\n"
    "VERTICES {\n  NAME: arm_vertices\n  COORDINATES {\n    0 0 0\n    1 0 0\n    0 1 0\n  }\n"
    "  EFFECTS {\n    FLEX {\n      BODY: arm\n      WEIGHTS {\n        0.5 1\n      }\n    }\n"
    "    BLEND {\n      SLIDER_GROUP: face\n      SLIDER_NAME: smile\n      VECTORS {\n        0 0 1 2\n"
    "      }\n    }\n  }\n}\n"
    "GEOMETRY {\n  BODY: arm\n  VERTICES: arm_vertices\n  MATERIAL_GROUP {\n    MATERIAL: skin\n"
    "    POLYGONS {\n      1 2 3\n    }\n  }\n}\n"
    "INCLUDE {\n  FILE_NAME: limbs/leg.mdl\n  BODY_ID_OFFSET: 10\n  BODY_NAME_SUFFIX: _left\n}\n";

TEST_F(KaModelDataFile, ASaveRefusesANameThatWouldNotReadBackAndLeavesTheFile) {
    using Change = std::function<void(KaModelData&)>;
    // Takes the names by value and the inner lambda copies them, since the parameter is gone by
    // the time a row's change runs.
    const auto sliders = [](std::vector<KtStr> names) {
        return [names](KaModelData& d) {
            KtDArray<KtStr> list;
            for (const KtStr& n : names) list.append(n);
            d.sliderGroups[0]->setSliders(list);
        };
    };
    // data() points at the stored pointer, so two dereferences reach the effect that the data
    // holds, and the reference outlives the temporary iterator. The written return type matters:
    // without it the lambda would return a copy and the change would be lost. kEveryName holds one
    // flex, so the first is the one.
    const auto flex = [](KaModelData& d) -> KaMDFlexVEffects& {
        return **KtListIterator<KaMDFlexVEffects*>(d.vertices[0]->effects.flexEffects).data();
    };
    const auto blend = [](KaModelData& d) -> KaMDBlendVEffects& {
        return **KtListIterator<KaMDBlendVEffects*>(d.vertices[0]->effects.blendEffects).data();
    };
    const auto group = [](KaModelData& d) -> KaMDMaterialGroup& {
        return **KtListIterator<KaMDMaterialGroup*>(d.geometry[0]->materialGroups).data();
    };
    // Each record kind but INCLUDE adds such a line after the message about the name; the include
    // rows go straight on to the path.
    const std::string cannotBody = "Unable to write BODY section.";
    const std::string cannotMaterial = "Unable to write MATERIAL section.";
    const std::string cannotGroup = "Unable to write SLIDER_GROUP section.";
    const std::string cannotVertices = "Unable to write VERTICES section.";
    const std::string cannotGeometry = "Unable to write GEOMETRY section.";
    struct Case {
        const char* name;
        Change change;
        Texts messages;  // before "Unable to write '<path>'."
    };
    // A name is refused if its text would not come back the same. That holds for a zero byte, a
    // line break, blanks at either end, and a { that ends the value, even with a comment behind
    // it. Sliders stand alone on a line, so a leading } or # and an empty name are refused too.
    // Names with a zero byte are built with their length, since a plain C string would end there;
    // the message shows them up to that byte, as in BODY "ar".
    const Case cases[] = {
        {"body name with a zero byte",
         [](KaModelData& d) { d.bodies[0]->name = KtStr("ar\0m", 4); },
         {"BODY \"ar\" cannot be written: its NAME would not read back as it is.", cannotBody}},
        {"parent with a line break",
         [](KaModelData& d) { d.bodies[0]->parentName = "GLO\nBAL"; },
         {"BODY \"arm\" cannot be written: its PARENT_NAME would not read back as it is.", cannotBody}},
        {"material name opening a block",
         [](KaModelData& d) { d.materials[0]->name = "skin{"; },
         {"MATERIAL \"skin{\" cannot be written: its NAME would not read back as it is.", cannotMaterial}},
        {"texture name with a zero byte",
         [](KaModelData& d) { d.materials[0]->textures[0].imageName = KtStr("/img/sk\0in.rgb", 14); },
         {"A TEXTURE of MATERIAL \"skin\" cannot be written: its NAME would not read back as it is.",
          cannotMaterial}},
        {"slider group name ending in a brace",
         [](KaModelData& d) { d.sliderGroups[0]->name = "face{"; },
         {"SLIDER_GROUP \"face{\" cannot be written: its NAME would not read back as it is.", cannotGroup}},
        {"slider group name with a brace before a comment",
         [](KaModelData& d) { d.sliderGroups[0]->name = "face{ #x"; },
         {"SLIDER_GROUP \"face{ #x\" cannot be written: its NAME would not read back as it is.",
          cannotGroup}},
        {"slider closing the block",
         sliders({KtStr("}smile")}),
         {"SLIDER_GROUP \"face\" cannot be written: its slider \"}smile\" would not read back as it is.",
          cannotGroup}},
        {"slider read as a comment",
         sliders({KtStr("#smile")}),
         {"SLIDER_GROUP \"face\" cannot be written: its slider \"#smile\" would not read back as it is.",
          cannotGroup}},
        {"slider with an escaped blank",
         sliders({KtStr("\\ ")}),
         {"SLIDER_GROUP \"face\" cannot be written: its slider \"\\ \" would not read back as it is.",
          cannotGroup}},
        {"empty slider",
         sliders({KtStr("")}),
         {"SLIDER_GROUP \"face\" cannot be written: its slider \"\" would not read back as it is.",
          cannotGroup}},
        {"vertex set name with a carriage return",
         [](KaModelData& d) { d.vertices[0]->name = "arm_vertices\r"; },
         {"VERTICES \"arm_vertices\r\" cannot be written: its NAME would not read back as it is.",
          cannotVertices}},
        {"flex body with a zero byte",
         [&](KaModelData& d) { flex(d).bodyName = KtStr("ar\0m", 4); },
         {"A FLEX of VERTICES \"arm_vertices\" cannot be written: its BODY would not read back as it is.",
          cannotVertices}},
        {"blend slider with a zero byte",
         [&](KaModelData& d) { blend(d).sliderName = KtStr("smi\0le", 6); },
         {"A BLEND of VERTICES \"arm_vertices\" cannot be written: its SLIDER_NAME would not read back as it "
          "is.",
          cannotVertices}},
        {"geometry body opening a block",
         [](KaModelData& d) { d.geometry[0]->bodyName = "arm {"; },
         {"GEOMETRY \"arm {\" cannot be written: its BODY would not read back as it is.", cannotGeometry}},
        {"material group material with a zero byte",
         [&](KaModelData& d) { group(d).materialName = KtStr("sk\0in", 5); },
         {"A MATERIAL_GROUP of GEOMETRY \"arm\" cannot be written: its MATERIAL would not read back as it "
          "is.",
          cannotGeometry}},
        {"include name opening a block",
         [](KaModelData& d) { d.includes[0]->fileName = "limbs/leg.mdl {"; },
         {"INCLUDE \"limbs/leg.mdl {\" cannot be written: its FILE_NAME would not read back as it is."}},
        {"include name with a line break",
         [](KaModelData& d) { d.includes[0]->fileName = "limbs/\nleg.mdl"; },
         {"INCLUDE \"limbs/\nleg.mdl\" cannot be written: its FILE_NAME would not read back as it is."}},
        {"include name with a zero byte",
         [](KaModelData& d) { d.includes[0]->fileName = KtStr("limbs/leg.mdl\0x", 15); },
         {"INCLUDE \"limbs/leg.mdl\" cannot be written: its FILE_NAME would not read back as it is."}},
        {"include suffix with a line break",
         [](KaModelData& d) { d.includes[0]->bodyNameSuffix = "_left\nside"; },
         {"INCLUDE \"limbs/leg.mdl\" cannot be written: its BODY_NAME_SUFFIX would not read back as it is."}},
        // The reader trims every value at both ends.
        {"include name with a trailing blank",
         [](KaModelData& d) { d.includes[0]->fileName = "a.mdl "; },
         {"INCLUDE \"a.mdl \" cannot be written: its FILE_NAME would not read back as it is."}},
        {"include name with a leading tab",
         [](KaModelData& d) { d.includes[0]->fileName = "\ta.mdl"; },
         {"INCLUDE \"\ta.mdl\" cannot be written: its FILE_NAME would not read back as it is."}},
        {"include suffix with a trailing blank",
         [](KaModelData& d) { d.includes[0]->bodyNameSuffix = "_left "; },
         {"INCLUDE \"limbs/leg.mdl\" cannot be written: its BODY_NAME_SUFFIX would not read back as it is."}},
        {"body name with a trailing blank",
         [](KaModelData& d) { d.bodies[0]->name = "arm "; },
         {"BODY \"arm \" cannot be written: its NAME would not read back as it is.", cannotBody}},
        {"material name with a leading blank",
         [](KaModelData& d) { d.materials[0]->name = " skin"; },
         {"MATERIAL \" skin\" cannot be written: its NAME would not read back as it is.", cannotMaterial}},
        {"slider ending in a vertical tab",
         sliders({KtStr("smile\v")}),
         {"SLIDER_GROUP \"face\" cannot be written: its slider \"smile\v\" would not read back as it is.",
          cannotGroup}},
        {"blend slider group with a trailing form feed",
         [&](KaModelData& d) { blend(d).sliderGroupName = "face\f"; },
         {"A BLEND of VERTICES \"arm_vertices\" cannot be written: its SLIDER_GROUP would not read back as "
          "it "
          "is.",
          cannotVertices}},
        {"geometry vertex set with a leading blank",
         [](KaModelData& d) { d.geometry[0]->verticesName = " arm_vertices"; },
         {"GEOMETRY \"arm\" cannot be written: its VERTICES would not read back as it is.", cannotGeometry}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kttest::TempDir dir;
        const std::string path = dir / "model.mdl";
        // Old text is in place beforehand, so a save that truncates the file before it checks the
        // names would be seen.
        ASSERT_TRUE(kttest::WriteFile(path, "old text\n"));
        KaModelData data;
        // The text has to pass all checks before the change, so that the refusal can come from the
        // changed name alone.
        ASSERT_TRUE(Parse(data, kHead + std::string(kEveryName))) << kttest::Messages()[0];
        c.change(data);
        KtGlobalStatus.clear();
        EXPECT_FALSE(KaSaveModelDataFile(data, path.c_str()));
        Texts expected = c.messages;
        expected.push_back("Unable to write '" + path + "'.");
        EXPECT_EQ(MessagesOldestFirst(), expected);
        EXPECT_EQ(kttest::ReadFile(path), "old text\n");
        // No temporary or half-written file may stay beside the model.
        EXPECT_EQ(kttest::FolderEntries(dir.path()), Texts{"model.mdl"});
        KtGlobalStatus.clear();
    }
}

TEST_F(KaModelDataFile, NamesWhoseTextReadsBackAreStillWritten) {
    using Change = std::function<void(KaModelData&)>;
    // The blend effect names the first slider, so the data passes the
    // check of its sliders when read back.
    const auto sliders = [](std::vector<const char*> names) {
        return [names](KaModelData& d) {
            KtDArray<KtStr> list;
            for (const char* n : names) list.append(KtStr(n));
            d.sliderGroups[0]->setSliders(list);
            (*KtListIterator<KaMDBlendVEffects*>(d.vertices[0]->effects.blendEffects).data())->sliderName =
                names[0];
        };
    };
    struct Case {
        const char* name;
        Change change;
    };
    // These stand just inside the limits of the test above. A { is accepted with more text after
    // it, as in a{b, and a } is accepted inside a slider but not as its first character; in an
    // include name it follows FILE_NAME on the line, so even a leading one is kept. Blanks inside
    // a value survive, since trimming works on the ends.
    const Case cases[] = {
        {"as read", [](KaModelData&) {}},
        {"body name with a brace inside",
         [](KaModelData& d) {
             d.bodies[0]->name = "a{b";
             // The geometry must follow, or reading back would fail on an undefined body name.
             d.geometry[0]->bodyName = "a{b";
         }},
        {"material name with a brace and more after it",
         [](KaModelData& d) {
             d.materials[0]->name = "sk{in";
             (*KtListIterator<KaMDMaterialGroup*>(d.geometry[0]->materialGroups).data())->materialName =
                 "sk{in";
         }},
        {"sliders ending in a backslash", sliders({"\\", "smile\\"})},
        {"slider with a closing brace inside", sliders({"smi}le"})},
        {"include name with braces inside", [](KaModelData& d) { d.includes[0]->fileName = "d{1}/x}.mdl"; }},
        {"include name starting with a closing brace",
         [](KaModelData& d) { d.includes[0]->fileName = "}limbs/leg.mdl"; }},
        {"include suffix with a blank inside",
         [](KaModelData& d) { d.includes[0]->bodyNameSuffix = "_left side"; }},
        {"include suffix with a control character",
         [](KaModelData& d) { d.includes[0]->bodyNameSuffix = "_left\x01"; }},
        {"include name with a blank inside",
         [](KaModelData& d) { d.includes[0]->fileName = "my limbs/leg.mdl"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kttest::TempDir dir;
        const std::string path = dir / "model.mdl";
        KaModelData data;
        ASSERT_TRUE(Parse(data, kHead + std::string(kEveryName)));
        c.change(data);
        KtGlobalStatus.clear();
        // Saving is half of it: the file is read again, and the Lines of both must agree, so a
        // name that was written but read differently fails the row.
        ASSERT_TRUE(KaSaveModelDataFile(data, path.c_str())) << kttest::Messages()[0];
        KaModelData back;
        ASSERT_TRUE(KaReadModelDataFile(back, path.c_str(), false)) << kttest::Messages()[0];
        EXPECT_EQ(kttest::Lines(back), kttest::Lines(data));
    }
}

// A file whose INCLUDE holds a suffix that no body name could carry, or a
// file name with braces, is read with its includes left unresolved and
// saved byte for byte as it was.
TEST_F(KaModelDataFile, IncludesReadAndSaveAsWritten) {
    struct Case {
        const char* name;
        const char* fileName;
        const char* suffix;
    };
    // In the last row the empty suffix leaves a blank after the colon of BODY_NAME_SUFFIX, which
    // the save must write again.
    const Case cases[] = {
        {"suffix with a blank", "limbs/leg.mdl", "_left side"},
        {"suffix with a tab and a control character", "limbs/leg.mdl", "_l\tr\x01"},
        {"file name with braces", "d{1}/x}.mdl", "_left"},
        {"file name that is a closing brace", "}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kttest::TempDir dir;
        const std::string path = dir / "model.mdl";
        // The text is laid out just as the writer does it, down to the UNITS section that is
        // written even for default units; otherwise the comparison of bytes could not hold.
        const std::string text = std::string(kHead) + "UNITS {\n  LENGTH: 1 INCHES\n  ANGLE: 1 RADIANS\n}\n" +
                                 "INCLUDE {\n  FILE_NAME: " + c.fileName + "\n  BODY_ID_OFFSET: 7\n" +
                                 "  BODY_NAME_SUFFIX: " + c.suffix + "\n}\n";
        ASSERT_TRUE(kttest::WriteFile(path, text));
        KaModelData data;
        ASSERT_TRUE(KaReadModelDataFile(data, path.c_str(), false)) << kttest::Messages()[0];
        ASSERT_EQ(data.includes.count(), 1);
        EXPECT_EQ(kttest::Show(data.includes[0]->fileName), c.fileName);
        EXPECT_EQ(kttest::Show(data.includes[0]->bodyNameSuffix), c.suffix);
        ASSERT_TRUE(KaSaveModelDataFile(data, path.c_str())) << kttest::Messages()[0];
        EXPECT_EQ(kttest::ReadFile(path), text);
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
    }
}

TEST_F(KaModelDataFile, DefaultDataWritesOnlyUnitsAndFlagsWhenSet) {
    KaModelData data;
    EXPECT_EQ(Written(data),
              "Kel Graphic Model File\nv2.00\nUNITS {\n  LENGTH: 1 INCHES\n  ANGLE: 1 RADIANS\n}\n");
    data.bodiesExternal = true;
    data.materialsExternal = true;
    // The body is in the data, yet no BODY section follows: with external bodies the flag line
    // stands in its place.
    data.addBody(kttest::Body("arm", "GLOBAL"));
    EXPECT_EQ(Written(data),
              "Kel Graphic Model File\nv2.00\nBODIES: EXTERNAL\nMATERIALS: EXTERNAL\n"
              "UNITS {\n  LENGTH: 1 INCHES\n  ANGLE: 1 RADIANS\n}\n");
}

TEST_F(KaModelDataFile, WritingToAFullDeviceFails) {
    KaModelData data;
    ASSERT_TRUE(KaReadModelDataFile(data, FixturePath().c_str(), false));
    // On Linux /dev/full opens normally and refuses what is written with no space left. Short text
    // may sit in the stream's buffer until a flush, so the writer has to look at the stream after
    // its last output has gone out.
    std::ofstream full("/dev/full");
    ASSERT_TRUE(full.is_open());
    EXPECT_FALSE(KaWriteModelText(data, full));
    EXPECT_TRUE(KtIsError());
    EXPECT_FALSE(MessagesOldestFirst().empty());
}

// Only the includes are left to write when the stream fails: the failure
// is still seen.
TEST_F(KaModelDataFile, FailureInTheLastSectionsIsReported) {
    KaModelData data;
    data.addInclude(KaMDInclude());
    std::ostringstream out;
    // The buffer has no storage, so each character goes through overflow. The 60th is refused: 59
    // pass, which covers the 48 characters of the default UNITS section and ends 11 into the
    // INCLUDE.
    struct FailingBuf : std::streambuf {
        int left = 60;
        int overflow(int c) override { return --left > 0 ? c : traits_type::eof(); }
    } buf;
    // The ostream turns the refused character into a bad state and does not throw, so the writer
    // learns of it by asking the stream.
    std::ostream failing(&buf);
    EXPECT_FALSE(KaWriteModelSections(data, failing, &KtGlobalStatus));
    EXPECT_EQ(MessagesOldestFirst(), Texts{"Unable to write file."});
}

}  // namespace
