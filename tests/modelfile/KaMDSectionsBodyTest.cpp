// Tests of modelfile/KaMDSectionsBody: the UNITS, BODY, COORDINATE_SYSTEM,
// SLIDER_GROUP and INCLUDE readers and writers, the body error texts and the
// body matrix; the number parsers of modelfile/KaMDSection as those
// sections use them.
#include "modelfile/KaMDSectionsBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "model/KaMDSliderGroup.h"
#include "modelfile/KaModelData.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TempDir.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtDirectoryResolver.h"

namespace {

using kttest::MessagesOldestFirst;
using Texts = std::vector<std::string>;

// Messages pile up in one global chain, so it is emptied before and after each test; otherwise a
// test that expects an exact list would also see what an earlier one left behind. The four aliases
// below name this same class, which lets each section have its own suite name without a fixture of
// its own.
class SectionTest : public ::testing::Test {
protected:
    void SetUp() override { KtGlobalStatus.clear(); }
    void TearDown() override { KtGlobalStatus.clear(); }
};

using KaMDSectionsUnits = SectionTest;
using KaMDSectionsBody = SectionTest;
using KaMDSectionsSliderGroup = SectionTest;
using KaMDSectionsInclude = SectionTest;

// Returning std::string matters: EXPECT_EQ against a C string then compares characters, where two
// char pointers would be compared as addresses.
std::string Str(const KtStr& s) { return kttest::Show(s); }

// Each row starts from fresh model data, so a refused line shows up as the defaults 1 and INCHES.
// "LENGTH: 2" shows that scale and units are stored together or not at all: the 2 parses, but
// without a unit word the scale stays 1. A failure lists the parser's own message first and then
// the one naming what was being read.
TEST_F(KaMDSectionsUnits, ReadsScalesAndWordsAsWritten) {
    struct Case {
        const char* text;
        Texts messages;
        float lengthScale;
        const char* lengthUnits;
    };
    // The second row shows three rules at once: key and unit match in any letter case, words after
    // the unit are ignored, and a later LENGTH replaces an earlier one. The unit keeps its
    // spelling from the file, "Meters", and is not folded to capitals.
    const Case cases[] = {
        {"LENGTH: 2.54 inches\n", {}, 2.54f, "inches"},
        {"length: 1 METERS and more\nLENGTH: 3 Meters\n", {}, 3.0f, "Meters"},
        {"LENGTH: 1 FEET\n", {"Unsupported LENGTH units \"FEET\"."}, 1.0f, "INCHES"},
        {"LENGTH: INCHES\n",
         {"Invalid floating point value.", "Unable to read LENGTH scale factor."},
         1.0f,
         "INCHES"},
        {"LENGTH:\n", {"No value given.", "Unable to read LENGTH scale factor."}, 1.0f, "INCHES"},
        {"LENGTH: 2\n", {"Expecting identifier.", "Unable to read LENGTH units."}, 1.0f, "INCHES"},
        {"ANGLE: 1 GRADS\n", {"Unsupported ANGLE units \"GRADS\"."}, 1.0f, "INCHES"},
        {"MASS: 1 KG\n", {"Unrecognized key word \"MASS\"."}, 1.0f, "INCHES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The fixture clears the chain only once per test, so each row has to clear it again or it
        // would inherit the messages of the rows before.
        KtGlobalStatus.clear();
        KaModelData data;
        KtISStream in(c.text);
        KaReadModelUnits(data, in);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        // Exact comparison works because the parsed text and the literal both round to the same
        // nearest float.
        EXPECT_EQ(data.lengthScale, c.lengthScale);
        EXPECT_EQ(Str(data.lengthUnits), c.lengthUnits);
    }
    KaModelData data;
    // This text ends without a line break, so it also checks that a last line closed by the end of
    // the text is still read.
    KtISStream in("ANGLE: 57.5 degrees");
    KaReadModelUnits(data, in);
    EXPECT_EQ(data.angleScale, 57.5f);
    EXPECT_EQ(Str(data.angleUnits), "degrees");
}

// One row of the reader tables for bodies, slider groups and includes. The text is the inside of
// the section, without its opening line and closing brace, and the messages are listed oldest
// first.
struct BodyCase {
    const char* name;
    const char* text;
    Texts messages;
};

// These rows check the messages alone, not the body left behind. Once NAME has been read, later
// messages add the body's name: a bad ID gives "Unable to read ID." before it and "Unable to read
// ID for body "arm"." after it. Missing entries are not reported on top of a bad one, and with
// both NAME and COORDINATE_SYSTEM absent only the first is named.
TEST_F(KaMDSectionsBody, ReaderMessages) {
    // Two ID rows differ in which step refuses the number. 99999999999 does not fit an int, so the
    // number parser complains first and the section adds its message; 1000001 parses well but lies
    // beyond the section's bound, which gives a single message. In the rotation rows, "X X Z"
    // names the repeated axis, while "X Y W" only counts as not fully specified, because W is no
    // axis and leaves the third place unfilled.
    const BodyCase cases[] = {
        {"name with blank", "NAME: left arm\n", {"Body name \"left arm\" has invalid characters."}},
        {"name block", "NAME {\n}\n", {"Invalid value for NAME in BODY section."}},
        {"id before name", "ID: x\n", {"Invalid integer value.", "Unable to read ID."}},
        {"id of arm",
         "NAME: arm\nID: abc\n",
         {"Invalid integer value.", "Unable to read ID for body \"arm\"."}},
        {"id beyond int",
         "NAME: arm\nID: 99999999999\n",
         {"Invalid integer value.", "Unable to read ID for body \"arm\"."}},
        {"id beyond bound", "NAME: arm\nID: 1000001\n", {"Invalid value for ID for body \"arm\"."}},
        {"no name", "ID: 3\n", {"No NAME specified in BODY section."}},
        {"no coordinate system", "NAME: arm\n", {"No COORDINATE_SYSTEM specified in BODY section."}},
        {"unknown key",
         "NAME: arm\nMASS: 3\n",
         {"Unrecognized key word \"MASS\" in BODY section for body \"arm\"."}},
        {"parent block",
         "NAME: arm\nPARENT_NAME {\n}\n",
         {"Invalid value for PARENT_NAME for body \"arm\"."}},
        {"rotation repeats an axis",
         "NAME: arm\nCOORDINATE_SYSTEM {\n  TRANSLATION: 0 0 0\n  ROTATION: 0 0 0 X X Z\n}\n",
         {"The \"X\" component of the rotation order is specified more than once in the COORDINATE_SYSTEM "
          "section.",
          "Unable to read COORDINATE_SYSTEM section for body \"arm\"."}},
        {"rotation with unknown axis",
         "NAME: arm\nCOORDINATE_SYSTEM {\n  TRANSLATION: 0 0 0\n  ROTATION: 0 0 0 X Y W\n}\n",
         {"The rotation order has not been fully specified.",
          "Unable to read COORDINATE_SYSTEM section for body \"arm\"."}},
        {"rotation without axes",
         "NAME: arm\nCOORDINATE_SYSTEM {\n  TRANSLATION: 0 0 0\n  ROTATION: 0 0 0\n}\n",
         {"Expecting identifier.", "Unable to read COORDINATE_SYSTEM section for body \"arm\"."}},
        {"translation short",
         "NAME: arm\nCOORDINATE_SYSTEM {\n  TRANSLATION: 0 1\n}\n",
         {"No value given.", "Invalid Z component", "Unable to read value for TRANSLATION.",
          "Unable to read COORDINATE_SYSTEM section for body \"arm\"."}},
        {"rotation bad number",
         "NAME: arm\nCOORDINATE_SYSTEM {\n  ROTATION: a 0 0 X Y Z\n}\n",
         {"Invalid floating point value.", "Invalid X component", "Unable to read value for ROTATION.",
          "Unable to read COORDINATE_SYSTEM section for body \"arm\"."}},
        {"no translation",
         "NAME: arm\nCOORDINATE_SYSTEM {\n  ROTATION: 0 0 0 X Y Z\n}\n",
         {"No TRANSLATION specified in COORDINATE_SYSTEM section.",
          "Unable to read COORDINATE_SYSTEM section for body \"arm\"."}},
        {"no rotation",
         "NAME: arm\nCOORDINATE_SYSTEM {\n  TRANSLATION: 0 0 0\n}\n",
         {"No ROTATION specified in COORDINATE_SYSTEM section.",
          "Unable to read COORDINATE_SYSTEM section for body \"arm\"."}},
        {"coordinate system key",
         "NAME: arm\nCOORDINATE_SYSTEM {\n  SCALE: 1\n}\n",
         {"Unrecognized key word \"SCALE\" in COORDINATE_SYSTEM section.",
          "Unable to read COORDINATE_SYSTEM section for body \"arm\"."}},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMDBody body;
        KtISStream in(c.text);
        KaReadMDBody(body, in);
        // The whole list is compared, so an extra message fails a row just as a missing one does.
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
    }
}

// A blank in PARENT_NAME is an error of a milder kind than those in the table above: it is
// recorded, yet the value is kept and the entries after it are still read. Code that looks only at
// the filled body would miss that something was wrong, so the messages have to be checked too.
TEST_F(KaMDSectionsBody, ParentWithBlankRecordsItsErrorsAndReadsOn) {
    KaMDBody body;
    KtISStream in(
        "NAME: arm\nPARENT_NAME: left torso\nID: 4\nCOORDINATE_SYSTEM {\n  TRANSLATION: 1 2 3\n"
        "  ROTATION: 0 1.57 0 z y x\n}");
    KaReadMDBody(body, in);
    // The parentheses around the list are needed because the preprocessor does not treat braces as
    // grouping; without them the comma would split the macro's arguments.
    EXPECT_EQ(MessagesOldestFirst(), (Texts{"Body names cannot contain spaces.",
                                            "Invalid value for PARENT_NAME for body \"arm\"."}));
    EXPECT_EQ(Str(body.parentName), "left torso");
    EXPECT_EQ(body.id.value, 4);
    // The flag, not the number, tells a given ID from a missing one; a body read without an ID
    // line keeps it true.
    EXPECT_FALSE(body.id.unset);
    // The last entry, whose closing brace ends the text, is taken.
    EXPECT_EQ(body.coordinateSystem.translation[2], 3.0f);
    EXPECT_EQ(body.coordinateSystem.rotation[1], 1.57f);
    // An ASSERT, since the three lines below index into the array and must not run when it is
    // shorter.
    ASSERT_EQ(body.coordinateSystem.rotationOrder.count(), 3);
    // Axes are held as numbers, X as 1, Y as 2 and Z as 3, in the order written and in any letter
    // case, so "z y x" becomes 3, 2, 1.
    EXPECT_EQ(body.coordinateSystem.rotationOrder[0], 3);
    EXPECT_EQ(body.coordinateSystem.rotationOrder[1], 2);
    EXPECT_EQ(body.coordinateSystem.rotationOrder[2], 1);
}

// A NAME line with nothing after its colon counts as given. Only a section with no NAME line at
// all gets "No NAME specified", so the reader has to keep an empty name apart from a null one.
TEST_F(KaMDSectionsBody, EmptyNameIsAcceptedAndNotNull) {
    KaMDBody body;
    KtISStream in("NAME:\nCOORDINATE_SYSTEM {\n  TRANSLATION: 0 0 0\n  ROTATION: 0 0 0 X Y Z\n}\n");
    KaReadMDBody(body, in);
    EXPECT_FALSE(KtGlobalStatus.isSet());
    EXPECT_EQ(Str(body.name), "");
    EXPECT_TRUE(body.id.unset);
}

// The helper adds the full stop itself, and the words about the body only when it has a name, so
// callers pass the bare beginning of the sentence. Both calls stay in the chain, which lets one
// comparison cover the two forms.
TEST_F(KaMDSectionsBody, ErrorTextWithAndWithoutName) {
    KaMDBody body;
    KaAddMDBodyError(body, "Unable to read ID");
    body.name = "arm";
    KaAddMDBodyError(body, "Unable to read ID");
    EXPECT_EQ(MessagesOldestFirst(), (Texts{"Unable to read ID.", "Unable to read ID for body \"arm\"."}));
}

// Fields left alone here show the defaults in the output: the middle translation is written as 0
// and the rotation order as Z Y X. PARENT_NAME comes last, after the coordinate system.
TEST_F(KaMDSectionsBody, WriterAndMatrix) {
    KaMDBody body;
    body.name = "arm";
    body.parentName = "GLOBAL";
    body.id.value = 12;
    // The number and its flag are separate fields, so whoever sets an ID by hand must clear the
    // flag as well.
    body.id.unset = false;
    body.coordinateSystem.translation[0] = 1.5f;
    body.coordinateSystem.translation[2] = -2.0f;
    body.coordinateSystem.rotation[0] = 0.5f;
    std::ostringstream out;
    KaWriteMDBody(body, out);
    EXPECT_EQ(out.str(),
              "BODY {\n  NAME: arm\n  ID: 12\n  COORDINATE_SYSTEM {\n    TRANSLATION: 1.5 0 -2\n"
              "    ROTATION: 0.5 0 0 Z Y X\n  }\n  PARENT_NAME: GLOBAL\n}\n");
    EXPECT_FALSE(KtGlobalStatus.isSet());

    // A rotation of 0.5 about X, for row vectors: rows [1 0 0], [0 c s],
    // [0 -s c]; tolerance of float rounding of sine and cosine.
    float m[16];
    KaMDBodyMatrix(body, m);
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    // The translation fills elements 12 to 14, the last row. A transposed matrix would fail twice
    // over: the two sines at elements 6 and 9 would swap signs, and 1.5 and -2 would turn up at 3
    // and 11.
    const float expected[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 1.5f, 0, -2.0f, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6f) << i;
}

// The stream is broken before the first write, so the message must come from testing its state.
// The body writer leaves one message although a body contains a coordinate system; written on its
// own, the coordinate system has a wording of its own.
TEST_F(KaMDSectionsBody, WriterReportsAFailedStream) {
    KaMDBody body;
    body.name = "arm";
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    KaWriteMDBody(body, out);
    EXPECT_EQ(MessagesOldestFirst(), Texts{"Unable to write file."});
    KtGlobalStatus.clear();
    KaWriteMDCoordinateSystem(body.coordinateSystem, out);
    EXPECT_EQ(MessagesOldestFirst(), Texts{"Error writing file."});
}

// Surrounding blanks and empty lines are dropped, the names are sorted and the second "smile"
// vanishes without a message. Three names therefore become two, blink at 0 and smile at 1, and
// lookups return places in this sorted list, or -1 for a name not held.
TEST_F(KaMDSectionsSliderGroup, SlidersAreSortedWithoutRepeats) {
    KaMDSliderGroup group;
    KtISStream in("NAME: face\nSLIDERS {\n  smile\n\n  blink \n  smile\n}\n");
    KaReadMDSliderGroup(group, in);
    EXPECT_FALSE(KtGlobalStatus.isSet());
    EXPECT_EQ(Str(group.name), "face");
    ASSERT_EQ(group.sliderNames.count(), 2);
    EXPECT_EQ(Str(group.sliderNames[0]), "blink");
    EXPECT_EQ(Str(group.sliderNames[1]), "smile");
    EXPECT_EQ(group.findSlider(KtStr("smile")), 1);
    EXPECT_EQ(group.findSlider(KtStr("frown")), -1);
    std::ostringstream out;
    // Writing follows the sorted list, so the order of the file that was read is not restored.
    KaWriteMDSliderGroup(group, out);
    EXPECT_EQ(out.str(), "SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n    blink\n    smile\n  }\n}\n");
}

TEST_F(KaMDSectionsSliderGroup, ReaderMessages) {
    // A tab counts as a space in a name, as "a\tb" shows. SLIDER is not taken as a short form of
    // SLIDERS.
    const BodyCase cases[] = {
        {"name block", "NAME {\n}\n", {"Invalid value for NAME in SLIDER_GROUP section."}},
        {"name blank",
         "NAME: a\tb\n",
         {"Slider group names cannot contain spaces.", "Invalid value for NAME in SLIDER_GROUP section."}},
        {"slider blank",
         "SLIDERS {\n  big smile\n}\n",
         {"Slider names cannot contain spaces.", "Invalid value for slider name in SLIDERS section."}},
        {"unknown", "SLIDER: x\n", {"Unrecognized key word \"SLIDER\" in SLIDER_GROUP section."}},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMDSliderGroup group;
        KtISStream in(c.text);
        KaReadMDSliderGroup(group, in);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
    }
}

// The reader takes the inside of the block, while the writer adds the opening line, the closing
// brace and the indentation of a nested block. A suffix that was not given is still written, as a
// key followed by a single blank.
TEST_F(KaMDSectionsInclude, ReadsAndWritesTheNestedForm) {
    KaMDInclude include;
    KtISStream in("file_name: a.mdl\nBODY_ID_OFFSET: -1000000\n");
    KaReadMDInclude(include, in);
    EXPECT_FALSE(KtGlobalStatus.isSet());
    EXPECT_EQ(include.bodyIdOffset, -1000000);
    EXPECT_EQ(Str(include.bodyNameSuffix), "");
    std::ostringstream out;
    KaWriteMDInclude(include, out);
    EXPECT_EQ(
        out.str(),
        "  INCLUDE {\n    FILE_NAME: a.mdl\n    BODY_ID_OFFSET: -1000000\n    BODY_NAME_SUFFIX: \n  }\n");
}

// A value lives on one line, loses the blanks around it and opens a block if it ends in a brace,
// so each row breaks one of these rules or holds a zero byte. Both values have to be judged before
// the first character goes out, as the output must stay empty even when only the suffix, written
// last, is at fault.
TEST_F(KaMDSectionsInclude, WriterRefusesWhatWouldNotReadBackAndWritesNothing) {
    struct Case {
        const char* name;
        // KtStr and not a C string, because the rows with a zero byte need an explicit length:
        // "ab\0.mdl" is 7 characters, of which a C string would show 2.
        KtStr fileName;
        KtStr suffix;
        const char* message;
    };
    const char* const badName =
        "INCLUDE \"%s\" cannot be written: its FILE_NAME would not read back as it is.";
    const char* const badSuffix =
        "INCLUDE \"%s\" cannot be written: its BODY_NAME_SUFFIX would not read back as it is.";
    const Case cases[] = {
        {"opening a block", KtStr("a.mdl {"), KtStr(""), badName},
        {"line break", KtStr("a\nb.mdl"), KtStr(""), badName},
        {"zero byte", KtStr("ab\0.mdl", 7), KtStr(""), badName},
        {"trailing blank", KtStr("a.mdl "), KtStr(""), badName},
        {"leading tab", KtStr("\ta.mdl"), KtStr(""), badName},
        {"trailing form feed", KtStr("a.mdl\f"), KtStr(""), badName},
        {"suffix with a trailing blank", KtStr("a.mdl"), KtStr("_left "), badSuffix},
        {"suffix with a leading vertical tab", KtStr("a.mdl"), KtStr("\v_left"), badSuffix},
        {"suffix with a line break", KtStr("a.mdl"), KtStr("_a\nb"), badSuffix},
        {"suffix with a zero byte", KtStr("a.mdl"), KtStr("_a\0b", 4), badSuffix},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMDInclude include;
        include.fileName = c.fileName;
        include.bodyNameSuffix = c.suffix;
        std::ostringstream out;
        KaWriteMDInclude(include, out);
        EXPECT_EQ(out.str(), "");
        KtStr expected;
        // Both message forms name the include by its file name, also when the suffix is refused.
        // Passing c_str() stops at a zero byte, so that row expects the name "ab".
        expected.sprintf(c.message, c.fileName.c_str());
        EXPECT_EQ(MessagesOldestFirst(), Texts{expected.c_str()});
    }
}

// Braces inside a file name and blanks or control characters inside a
// suffix come back from the text as they were.
TEST_F(KaMDSectionsInclude, WriterWritesWhatReadsBackAsItIs) {
    struct Case {
        const char* name;
        const char* fileName;
        const char* suffix;
    };
    // Only a brace that opens at the very end of a value starts a block, which is why "{}" and
    // "d{1}/x}.mdl" pass.
    const Case cases[] = {
        {"braces inside the name", "d{1}/x}.mdl", ""},
        {"a name of braces", "{}", ""},
        {"a name that starts with a closing brace", "}x.mdl", ""},
        {"a blank inside the suffix", "a.mdl", "_left side"},
        {"a tab inside the suffix", "a.mdl", "_l\tr"},
        {"a control character inside the suffix", "a.mdl", "_l\x7fr"},
        {"a suffix of punctuation", "a.mdl", "_l.{2}-#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMDInclude include;
        include.fileName = c.fileName;
        include.bodyNameSuffix = c.suffix;
        std::ostringstream out;
        KaWriteMDInclude(include, out);
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
        // The text as the reader expects it, without the block's own lines and indentation. It
        // serves twice: indented for comparison with the output, and as it is for reading back.
        const std::string inner = std::string("FILE_NAME: ") + c.fileName +
                                  "\nBODY_ID_OFFSET: 0\nBODY_NAME_SUFFIX: " + c.suffix + "\n";
        std::string indented;
        // Each pass moves one line, break included, behind four blanks. This relies on the text
        // ending in a line break: without one, find would return npos, the added 1 would wrap to 0
        // and the loop would never end.
        for (size_t at = 0; at < inner.size();) {
            const size_t end = inner.find('\n', at) + 1;
            indented += "    " + inner.substr(at, end - at);
            at = end;
        }
        EXPECT_EQ(out.str(), "  INCLUDE {\n" + indented + "  }\n");
        KaMDInclude back;
        KtISStream in(inner.c_str());
        KaReadMDInclude(back, in);
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
        EXPECT_EQ(Str(back.fileName), c.fileName);
        EXPECT_EQ(Str(back.bodyNameSuffix), c.suffix);
    }
}

TEST_F(KaMDSectionsSliderGroup, WriterRefusesWhatWouldNotReadBackAndWritesNothing) {
    struct Case {
        const char* name;
        // Null picks the name with a zero byte, which this pointer could not carry; it is built
        // with its length inside the loop.
        const char* group;
        std::vector<KtStr> sliders;
        const char* message;
    };
    // No blank is needed before the brace for "face{" to be refused. A blank inside a slider name
    // is refused as well, since the reader would reject it, and the message then quotes both the
    // group and the slider.
    const Case cases[] = {
        {"group name ending in a brace",
         "face{",
         {KtStr("smile")},
         "SLIDER_GROUP \"face{\" cannot be written: its NAME would not read back as it is."},
        {"group name with a zero byte",
         nullptr,
         {KtStr("smile")},
         "SLIDER_GROUP \"fa\" cannot be written: its NAME would not read back as it is."},
        {"slider opening a block",
         "face",
         {KtStr("smile {")},
         "SLIDER_GROUP \"face\" cannot be written: its slider \"smile {\" would not read back as it is."},
        {"slider with a blank",
         "face",
         {KtStr("big smile")},
         "SLIDER_GROUP \"face\" cannot be written: its slider \"big smile\" would not read back as it is."},
        {"slider with a line break",
         "face",
         {KtStr("a\nb")},
         "SLIDER_GROUP \"face\" cannot be written: its slider \"a\nb\" would not read back as it is."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMDSliderGroup group;
        group.name = c.group ? KtStr(c.group) : KtStr("fa\0ce", 5);
        KtDArray<KtStr> names;
        for (const KtStr& n : c.sliders) names.append(n);
        group.setSliders(names);
        std::ostringstream out;
        KaWriteMDSliderGroup(group, out);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(MessagesOldestFirst(), Texts{c.message});
    }
}

// The environment belongs to the whole process, so the variable is put back at the end, or removed
// if it was not set before. The checks in between are EXPECTs on purpose worth keeping: a failing
// ASSERT would return early and leave the temporary folder in place for later tests.
TEST_F(KaMDSectionsInclude, DataFolderIsExpandedOnReadingAndCollapsedOnWriting) {
    kttest::TempDir dir;
    const KtStr variable = KtDataDirVariableName();
    const char* old = std::getenv(variable.c_str());
    // The value is copied at once because setenv may invalidate the pointer from getenv.
    // Afterwards that pointer serves only to tell whether the variable existed.
    const std::string kept = old ? old : "";
    setenv(variable.c_str(), dir.path().c_str(), 1);
    KaMDInclude include;
    const std::string text = "FILE_NAME: $" + std::string(variable.c_str()) + "/model/leg.mdl\n";
    KtISStream in(text.c_str());
    KaReadMDInclude(include, in);
    EXPECT_EQ(Str(include.fileName), dir.path() + "/model/leg.mdl");
    std::ostringstream out;
    KaWriteMDInclude(include, out);
    EXPECT_EQ(out.str(), "  INCLUDE {\n    FILE_NAME: $" + std::string(variable.c_str()) +
                             "/model/leg.mdl\n    BODY_ID_OFFSET: 0\n    BODY_NAME_SUFFIX: \n  }\n");
    if (old)
        setenv(variable.c_str(), kept.c_str(), 1);
    else
        unsetenv(variable.c_str());
}

TEST_F(KaMDSectionsInclude, ReaderMessages) {
    // The bound message repeats the key as the file spelled it, here in lower case. As with body
    // IDs, 1000001 fails the bound alone, while -3000000000 already fails as an int.
    const BodyCase cases[] = {
        {"offset not a number",
         "FILE_NAME: a\nBODY_ID_OFFSET: many\n",
         {"Invalid integer value.", "Invalid value for BODY_ID_OFFSET."}},
        {"offset beyond bound",
         "FILE_NAME: a\nbody_id_offset: 1000001\n",
         {"Invalid value for body_id_offset."}},
        {"offset beyond int",
         "FILE_NAME: a\nBODY_ID_OFFSET: -3000000000\n",
         {"Invalid integer value.", "Invalid value for BODY_ID_OFFSET."}},
        {"unknown", "FILE: a\n", {"Unrecognized key word \"FILE\"."}},
        {"no file", "BODY_NAME_SUFFIX: _l\n", {"No FILE_NAME specified."}},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMDInclude include;
        KtISStream in(c.text);
        KaReadMDInclude(include, in);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
    }
}

// Whatever body names a suffix would make, the INCLUDE section keeps it as
// the file wrote it; resolving the include is what judges those names.
TEST_F(KaMDSectionsInclude, SuffixIsKeptAsWritten) {
    struct Case {
        const char* name;
        const char* text;
        std::string suffix;
    };
    // Trimming touches only the ends: "   _l r \t" becomes "_l r", with the inner blank kept.
    const Case cases[] = {
        {"a blank inside", "FILE_NAME: a\nBODY_NAME_SUFFIX: _left side\n", "_left side"},
        {"a tab inside, key in any case", "FILE_NAME: a\nbody_name_suffix: _l\tr\n", "_l\tr"},
        {"a control character", "FILE_NAME: a\nBODY_NAME_SUFFIX: _l\x7f\n", "_l\x7f"},
        {"punctuation", "FILE_NAME: a\nBODY_NAME_SUFFIX: _l.{2}-#\n", "_l.{2}-#"},
        {"blanks around it trimmed as for every value", "FILE_NAME: a\nBODY_NAME_SUFFIX:   _l r \t\n",
         "_l r"},
        {"none given", "FILE_NAME: a\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMDInclude include;
        KtISStream in(c.text);
        KaReadMDInclude(include, in);
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
        // Checked apart from the text, since without a BODY_NAME_SUFFIX line the suffix must be an
        // empty string and not a null one.
        EXPECT_FALSE(include.bodyNameSuffix.isNull());
        EXPECT_EQ(Str(include.bodyNameSuffix), c.suffix);
    }
}

}  // namespace
