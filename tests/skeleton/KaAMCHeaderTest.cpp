/*
 * Checks AMC headers in both directions, from text to object and back, and the operations that
 * edit, merge and compare what they hold. Text goes in through ReadHeader, which returns the
 * messages left behind, and comes out through WrittenHeader, so most expectations are whole
 * message lists or whole files. Reading reports through the global status, which ReadHeader clears
 * before and after use; writing gets a status of its own. Small builders make the constants, bones
 * and offsets for tests that fill a header directly. The version held by the header matters
 * throughout, since it decides which keywords are written and which setters work.
 */
#include "skeleton/KaAMCHeader.h"
#include "skeleton/KaAMCHeaderReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "skeleton/KaAMCMotion.h"
#include "skeleton/KaASFSkeleton.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UnitFactorTexts.h"
#include "toolkit/core/KtStatus.h"

using kttest::Messages;
using kttest::Show;

namespace {

const std::string kDataDir = KT_TEST_DATA_DIR;

// Reads a header without loading skeletons; the messages it left.
std::vector<std::string> ReadHeader(KaAMCHeader& h, const std::string& text) {
    // Messages left by an earlier test would otherwise be returned as if this text had caused
    // them.
    KtGlobalStatus.clear();
    std::istringstream in(text);
    // Relative :asf paths in the text are taken against this folder.
    KtStr base(kDataDir.c_str());
    KaReadAMCHeader(in, &h, &base, true);
    // Copied out before the status is cleared, since clearing it loses the messages. The read's
    // own answer is dropped: callers judge success by an empty list.
    std::vector<std::string> out = Messages();
    KtGlobalStatus.clear();
    return out;
}

std::string WrittenHeader(const KaAMCHeader& h) {
    std::ostringstream out;
    KtStatus status;
    // EXPECT and not ASSERT, because a function that returns a string cannot use ASSERT; the text
    // is returned even when the write reports an error.
    h.write(out, &status);
    EXPECT_FALSE(status.isSet());
    return out.str();
}

const KaAMCConstant* ConstantAt(const KaAMCHeader& h, size_t i) {
    return i < h.constants.size() ? h.constants[i] : nullptr;
}

// Gives name@node=value, with strings in single quotes so that the number 3 and the text '3' look
// different. A constant without a node shows "<null>" in its place, as in n@<null>='x'. The casts
// rely on isString telling the two kinds apart.
std::string ShowConstant(const KaAMCConstant* c) {
    if (!c) return "<none>";
    std::ostringstream out;
    out << Show(c->name) << "@" << Show(c->node) << "=";
    if (c->isString())
        out << "'" << Show(static_cast<const KaAMCStrConstant*>(c)->value) << "'";
    else
        out << static_cast<const KaAMCFloatConstant*>(c)->value;
    return out.str();
}

// One section to read. The messages are expected in this exact order, the general one about the
// section before the detail, and an empty list means a successful read. Rows that expect a failure
// leave check null, because they test the messages and not the fields.
struct SectionCase {
    const char* name;
    std::string text;  // after ":version 2.1"; ":samples" is appended
    std::vector<std::string> messages;
    std::function<void(const KaAMCHeader&)> check;
};

TEST(KaAMCHeader, ReadsSections) {
    const SectionCase cases[] = {
        {"timecode specifications",
         ":timecode-specification\n  main 29.97df left right\n  b 30--\n  c unknown\n  d 24\n",
         {},
         [](const KaAMCHeader& h) {
             ASSERT_EQ(h.timecodeSpecs.size(), 4u);
             const KaAMCTimecodeSpec& a = h.timecodeSpecs[0];
             // The text right after the rate decides about drop frame: "29.97df" turns it on,
             // "30--" leaves it unknown, and a bare "24" makes it known and off. Words after the
             // rate are node names.
             EXPECT_EQ(a.rate, 29.97f);
             EXPECT_EQ(a.dropFrame, 1);
             EXPECT_EQ(a.dropFrameUnknown, 0);
             ASSERT_EQ(a.nodes.size(), 2u);
             EXPECT_EQ(Show(a.nodes[1]), "right");
             EXPECT_EQ(h.timecodeSpecs[1].rate, 30.0f);
             EXPECT_EQ(h.timecodeSpecs[1].dropFrameUnknown, 1);
             EXPECT_EQ(h.timecodeSpecs[2].rateUnknown, 1);
             EXPECT_EQ(h.timecodeSpecs[3].dropFrameUnknown, 0);
             EXPECT_EQ(h.timecodeSpecs[3].dropFrame, 0);
         }},
        {"rate 0",
         ":timecode-specification\n  a 0\n",
         {"Unable to read :timecode-specification section.",
          "Invalid value specified for base rate of timecode (0)."},
         nullptr},
        {"no rate",
         ":timecode-specification\n  a\n",
         {"Unable to read :timecode-specification section.", "Expected timecode base rate."},
         nullptr},
        {"frame range with unknown start",
         ":frame-range unknown 100 30\n",
         {},
         [](const KaAMCHeader& h) {
             // An unknown start does not make the rest unknown: the end and the rate are still
             // read from their own places.
             EXPECT_EQ(h.startUnknown, 1);
             EXPECT_EQ(h.end, 100.0f);
             EXPECT_EQ(h.endUnknown, 0);
             EXPECT_EQ(h.fps, 30.0f);
         }},
        {"frame range backwards",
         ":frame-range 10 5 30\n",
         {"The end frame cannot be before the start frame for :frame-range."},
         nullptr},
        {"frame range fps 0", ":FRAME-RANGE 1 5 0\n", {"Invalid value for fps of :FRAME-RANGE."}, nullptr},
        {"frame range fps word",
         ":frame-range 1 5 x\n",
         {"Invalid value for the fps of :frame-range."},
         nullptr},
        {"frame range without end", ":frame-range 1\n", {"Expecting end frame for :frame-range."}, nullptr},
        {"two global scales",
         ":scale 2\n:scale 2\n",
         {"A global scale factor can only be specified once."},
         nullptr},
        {"two scales of a node",
         ":scale 2 a\n:scale 3 a\n",
         {"A scale factor for a has been specified more than once."},
         nullptr},
        {"scale with extra text", ":scale 2 a b c\n", {"Unexpected \"b c\" encountered."}, nullptr},
        {"scale without factor", ":scale\n", {"Expecting factor for :scale."}, nullptr},
        {"rotate offset",
         ":rotate-offset 1 2 3 zyx hip\n:rotate-offset 0 0 1 xyz\n",
         {},
         [](const KaAMCHeader& h) {
             ASSERT_EQ(h.rotateOffsets.count(), 2);
             // The finder is not a const method while the check receives a const header, hence the
             // cast; nothing is changed through it.
             KaAMCRotateOffset* r = const_cast<KaAMCHeader&>(h).findRotateOffset(KtStr("hip"));
             ASSERT_NE(r, nullptr);
             // Axes are numbered x 1, y 2, z 3, so "zyx" begins with 3. The three angles stay in
             // x, y, z order whatever the rotation order: z is 3, the last number, although z is
             // turned first.
             EXPECT_EQ(r->axisOrder[0], 3);
             EXPECT_EQ(r->z, 3.0f);
         }},
        {"rotate offset without order",
         ":rotate-offset 1 2 3\n",
         {"Expecting the rotation order for :rotate-offset."},
         nullptr},
        {"rotate offset bad order",
         ":rotate-offset 1 2 3 xxy\n",
         {"Unable to read the rotation order for :rotate-offset.",
          "Duplicate x axis specified in value for rotation order."},
         nullptr},
        {"translate offset bad y",
         ":translate-offset 1 a 3\n",
         {"Unable to read the offset vector for :translate-offset.", "Invalid value for y."},
         nullptr},
        {"translate offset extra",
         ":translate-offset 1 2 3 a b\n",
         {"Unexpected \"b\" encountered for :translate-offset."},
         nullptr},
        {"two default offsets",
         ":translate-offset 1 2 3\n:translate-offset 1 2 3\n",
         {"More than one default :translate-offset is specified."},
         nullptr},
        {"two node offsets",
         ":rotate-offset 1 2 3 xyz a\n:rotate-offset 1 2 3 xyz a\n",
         {"More than one :rotate-offset specified for a."},
         nullptr},
        {"asf-scale blocks",
         ":asf-scale 2 root\n  begin\n    name a\n    factor 1 2 3\n    direction 0 1 0\n    "
         "scale-compensate BOTH\n"
         "  end\n  begin\n    name b\n    factor 3\n  end\n",
         {},
         [](const KaAMCHeader& h) {
             ASSERT_EQ(h.asfScales.count(), 1);
             const KaAMCASFScale* s = static_cast<const KaAMCASFScale*>(h.asfScales.head()->item);
             EXPECT_EQ(s->factor, 2.0f);
             EXPECT_EQ(Show(s->root), "root");
             ASSERT_EQ(s->bones.size(), 2u);
             // The keyword's value is read without regard to case, and BOTH gives 3. Compensation
             // is kept in a field of its own, so this block has two operations, factor and
             // direction, in the order of the text.
             EXPECT_EQ(s->bones[0].compensate, 3u);
             ASSERT_EQ(s->bones[0].operations.size(), 2u);
             // The number of values picks the type: "factor 1 2 3" becomes a non-uniform factor
             // and "factor 3" a uniform one.
             EXPECT_TRUE(s->bones[0].operations[0]->isNonUniformFactor());
             EXPECT_TRUE(s->bones[0].operations[1]->isDirection());
             EXPECT_TRUE(s->bones[1].operations[0]->isUniformFactor());
         }},
        {"asf-scale factor 0",
         ":asf-scale 1\n  begin\n    name a\n    factor 0\n  end\n",
         {"Unable to read :asf-scale section.", "Invalid value '0' for factor in :asf-scale section."},
         nullptr},
        {"asf-scale two values",
         ":asf-scale 1\n  begin\n    name a\n    factor 1 2\n  end\n",
         {"Unable to read :asf-scale section.",
          "Expecting one value or three values for factor in :asf-scale section."},
         nullptr},
        {"asf-scale no name",
         ":asf-scale 1\n  begin\n    factor 2\n  end\n",
         {"Unable to read :asf-scale section.", "Expecting name in begin/end pair of :asf-scale section."},
         nullptr},
        {"asf-scale bad number",
         ":asf-scale 1\n  begin\n    name a\n    direction 1 q 2\n  end\n",
         {"Unable to read :asf-scale section.", "Invalid value 'q' for direction in :asf-scale section.",
          "Invalid number."},
         nullptr},
        {"asf-scale bad compensation",
         ":asf-scale 1\n  begin\n    name a\n    scale-compensate up\n  end\n",
         {"Unable to read :asf-scale section.",
          "Invalid value 'up' for scale-compensate in :asf-scale section."},
         nullptr},
        {"asf-scale outside a block",
         ":asf-scale 1\n  name a\n",
         {"Unable to read :asf-scale section.",
          "Data specified outside of begin/end pair in :asf-scale section."},
         nullptr},
        {"asf-scale block not closed",
         ":asf-scale 1\n  begin\n    name a\n    factor 2\n",
         {"Unable to read :asf-scale section.", "Expected 'end' keyword in :asf-scale section."},
         nullptr},
        {"bone in two asf-scales",
         ":asf-scale 1\n  begin\n    name a\n    factor 2\n  end\n:asf-scale 1 r\n"
         "  begin\n    name a\n    factor 2\n  end\n",
         {"Bone \"a\" is specified in more than one :asf-scale sections."},
         nullptr},
        {"constants",
         ":const\n  label \"say \\\"hi\\\" \\\\ there\" hip\n  n 2.5\n  n 3 knee\n  n \"x\" # comment\n",
         {},
         [](const KaAMCHeader& h) {
             // Four lines give three constants. Name and node together form the key, so the last
             // line, n "x" without a node, takes the place of n 2.5 and turns it from a number
             // into a string, while n of knee stays separate.
             ASSERT_EQ(h.constants.size(), 3u);
             EXPECT_EQ(ShowConstant(ConstantAt(h, 0)), "label@hip='say \"hi\" \\ there'");
             EXPECT_EQ(ShowConstant(ConstantAt(h, 1)), "n@<null>='x'");
             EXPECT_EQ(ShowConstant(ConstantAt(h, 2)), "n@knee=3");
         }},
        {"unquoted word constant",
         ":const\n  label word\n",
         {"Unable to read :const section.", "Unquoted value for :const \"label\" must be numeric."},
         nullptr},
        {"override without node",
         ":const-override\n  n 2\n",
         {"Unable to read :const-override section.",
          "No bone name is specified for constant override \"n\"."},
         nullptr},
        {"override of an attribute",
         ":const-override\n  n.type \"int\" a\n",
         {"Unable to read :const-override section.",
          "Override \"n.type\" is an attribute of a constant. Constant attribute values cannot be "
          "overridden."},
         nullptr},
        {"type declaration not a string",
         ":const\n  n.type 2\n",
         {"Value for \"n.type\" must be a double quoted string."},
         nullptr},
        {"string for an int",
         ":const\n  n.type \"int\" a\n  n \"x\" a\n",
         {"Expecting numeric value for \"a\" constant \"n\"."},
         nullptr},
        {"bad boolean",
         ":const\n  n.type \"boolean\"\n  n \"maybe\"\n",
         {"Invalid boolean value \"maybe\" for constant \"n\"."},
         nullptr},
        {"two references",
         ":asf-reference-begin\n:version 2.10\n:asf-reference-end\n:asf-reference-begin\n",
         {"Unable to read :asf-reference-begin section.",
          "The :asf-reference-begin section is specified more than once."},
         nullptr},
        {"units",
         ":units\n  length mm\n",
         {},
         [](const KaAMCHeader& h) {
             // Only the length is named in the section, so mass and angle keep the value 0.
             EXPECT_EQ(h.lengthUnit.unit, 1);
             EXPECT_EQ(h.massUnit.unit, 0);
             EXPECT_EQ(h.angleUnit.unit, 0);
         }},
        {"bad units",
         ":units\n  length parsec\n",
         {"Unable to read :units section.", "Invalid length unit type \"parsec\" in :units section."},
         nullptr},
        {"custom format",
         ":custom-specified\n",
         {"The AMC data format mode, custom-specified is not supported."},
         nullptr},
        {"sample offset", ":sample-offset 1.5\n", {"Invalid value for \"samples-offset\"."}, nullptr},
        {"sample rate", ":samples-per-second -1\n", {"Invalid value for \"samples-per-second\"."}, nullptr},
        {"no keyword", ":\n", {"Expected key word after \":\".\n"}, nullptr},
        {"name",
         ":name  take 1  # note\n",
         {},
         [](const KaAMCHeader& h) { EXPECT_EQ(h.name.value, "take 1"); }},
        {"frame range of one frame",
         ":frame-range 5 5 30\n",
         {},
         [](const KaAMCHeader& h) {
             // Equal start and end frames make a valid range; the error for a backwards range
             // needs an end below the start, such as 10 to 5.
             EXPECT_EQ(h.start, 5.0f);
             EXPECT_EQ(h.end, 5.0f);
             EXPECT_EQ(h.startUnknown, 0);
             EXPECT_EQ(h.endUnknown, 0);
             EXPECT_EQ(h.fps, 30.0f);
         }},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        KaAMCHeader h;
        // The rows hold just the section under test. The version line goes in front because
        // version 1.1 lacks several of these keywords, and :samples closes the header.
        EXPECT_EQ(ReadHeader(h, ":version 2.1\n" + c.text + ":samples\n"), c.messages);
        // Runs even if the messages were wrong. An ASSERT inside a check leaves that check alone,
        // and the loop goes on to the next row.
        if (c.check) c.check(h);
    }
}

TEST(KaAMCHeader, PreambleKeepsCommentsBeforeAndFirstAfterKeywords) {
    KaAMCHeader h;
    EXPECT_EQ(ReadHeader(h, ":fully-specified\n# kept, the first comment\n:degrees\n# skipped\n1\n"),
              std::vector<std::string>{});
    // The comment is kept with its # and its line break. The one after :degrees is dropped, since
    // a comment has already been taken after a keyword.
    EXPECT_EQ(h.preamble.value, "# kept, the first comment\n");
    KaAMCHeader none;
    EXPECT_EQ(ReadHeader(none, ":fully-specified\n:degrees\n1\n"), std::vector<std::string>{});
    // Without a comment the preamble is unset, which is a different state from an empty text.
    EXPECT_TRUE(none.preamble.unset);
}

TEST(KaAMCHeader, AsfPathsResolveAgainstTheFolderAndVariables) {
    setenv("KT_AMC_TEST_SKELETONS", kDataDir.c_str(), 1);
    KaAMCHeader relative;
    // The stored path is the joined and tidied one: "sub/.." cancels out, leaving the file
    // directly in the data folder.
    EXPECT_EQ(ReadHeader(relative, ":version 2.1\n:asf sub/../amc_skeleton.asf\n:samples\n"),
              std::vector<std::string>{});
    EXPECT_EQ(relative.asfPath.value, kDataDir + "/amc_skeleton.asf");
    KaAMCHeader variable;
    EXPECT_EQ(ReadHeader(variable, ":version 2.1\n:asf $KT_AMC_TEST_SKELETONS/amc_skeleton.asf\n:samples\n"),
              std::vector<std::string>{});
    EXPECT_EQ(variable.asfPath.value, kDataDir + "/amc_skeleton.asf");
    // The writer puts the data-directory variable back in front.
    setenv("ORVIK_DATA_DIR", kDataDir.c_str(), 1);
    // The header keeps the expanded path, not the variable it was read with, so the text shows the
    // variable the writer knows and not the one from the input.
    EXPECT_EQ(WrittenHeader(variable),
              ":version 2.10\n:asf $ORVIK_DATA_DIR/amc_skeleton.asf\n:fully-specified\n:samples\n");
    // The environment belongs to the whole process, so variables left set would reach the tests
    // that run after this one.
    unsetenv("ORVIK_DATA_DIR");
    unsetenv("KT_AMC_TEST_SKELETONS");
}

TEST(KaAMCHeader, WritesVersionOneOneWithoutTheLaterKeywords) {
    KaAMCHeader h;
    std::vector<std::string> messages =
        ReadHeader(h,
                   ":version 2.2\n:name n\n:samples-per-second 120\n:sample-offset 2\n:frame-range 1 2 30\n"
                   ":units\n  angle rad\n:timecode-specification\n  t 30\n:scale 2\n:translate-offset 1 2 3\n"
                   ":asf-scale 1\n  begin\n    name a\n    scale-compensate parent\n    factor 1\n  end\n"
                   ":asf-scale 1 r\n  begin\n    name b\n    scale-compensate child\n    factor 1\n  end\n"
                   ":const\n  c 1\n:samples\n");
    EXPECT_EQ(messages, std::vector<std::string>{});
    // The second :asf-scale, for r, is gone from the output: its one bone has factor 1 and
    // compensates the child, which counts as having no effect. The first also has factor 1, but
    // compensation of the parent is an effect by itself and keeps the block.
    EXPECT_EQ(
        WrittenHeader(h),
        ":version 2.20\n:name n\n:samples-per-second 120\n:sample-offset 2\n:frame-range 1.0000 2.0000 "
        "30.0000\n"
        ":units\n  angle rad\n:timecode-specification\n  t 30.000\n:scale 2.0000\n:translate-offset 1 2 3\n"
        ":asf-scale 1.0000\n  begin\n    name a\n    scale-compensate parent\n    factor 1\n  end\n"
        ":fully-specified\n:const\n  c 1\n:samples\n");
    // Changing the version is enough to change the form; the data stays in the header. What is
    // left is the sample rate, the :asf-scale block and the format. The :units section, which held
    // "angle rad", is replaced by the single keyword :radians, and no :samples line follows.
    h.version = 1.1f;
    EXPECT_EQ(WrittenHeader(h),
              ":samples-per-second 120\n:asf-scale 1.0000\n  begin\n    name a\n    scale-compensate "
              "parent\n    factor 1\n"
              "  end\n"
              ":fully-specified\n:radians\n");
}

// The header's own units and the effective units both write each factor
// as the table gives it, and the text reads back as the same float.
TEST(KaAMCHeader, WritesUnitFactors) {
    for (const kttest::UnitFactorText& c : kttest::kUnitFactorTexts) {
        SCOPED_TRACE(c.name);
        // The operator in the text matches the second argument of KaASFUnit below: 0 for a factor
        // that divides, as in "g/", and 1 for one that multiplies, as in "in*" and "deg*".
        const std::string units = std::string(":units\n  mass g/") + c.text + "\n  length in*" + c.text +
                                  "\n  angle deg*" + c.text + "\n";
        KaAMCHeader h;
        // Units sections belong to the 2.x form, so the version has to be set before writing.
        h.version = 2.1f;
        h.massUnit = KaASFUnit(c.factor, 0, KaASFGram);
        h.lengthUnit = KaASFUnit(c.factor, 1, KaASFInch);
        h.angleUnit = KaASFUnit(c.factor, 1, KaASFDegree);
        EXPECT_EQ(WrittenHeader(h), ":version 2.10\n" + units + ":fully-specified\n:samples\n");

        KaAMCHeader again;
        EXPECT_EQ(ReadHeader(again, ":version 2.1\n" + units + ":samples\n"), std::vector<std::string>{});
        // Compared exactly, with no tolerance: a text with too few digits would read back as a
        // neighbouring float and fail here.
        EXPECT_EQ(again.massUnit, h.massUnit);
        EXPECT_EQ(again.lengthUnit, h.lengthUnit);
        EXPECT_EQ(again.angleUnit, h.angleUnit);

        // The header owns the units it is given.
        KaAMCHeader effective;
        // This header's own three units are left alone, so the same text can only come from the
        // effective units.
        effective.version = 2.1f;
        effective.effectiveUnits = new KaAMCEffectiveUnits;
        effective.effectiveUnits->mass = h.massUnit;
        effective.effectiveUnits->length = h.lengthUnit;
        effective.effectiveUnits->angle = h.angleUnit;
        EXPECT_EQ(WrittenHeader(effective), ":version 2.10\n" + units + ":fully-specified\n:samples\n");
    }
}

// Makes a numeric constant on the heap. A null node leaves the field unset, which makes the
// constant one for no particular node. The caller decides who frees it: those put into a header's
// list are left to the header, the others need a delete.
KaAMCConstant* Float(const char* name, const char* node, float v) {
    KaAMCFloatConstant* c = new KaAMCFloatConstant;
    c->name = name;
    if (node) c->node = node;
    c->value = v;
    return c;
}

// The string counterpart, under the same rules for node and ownership. The value is the plain
// text; quotes and backslashes are escaped when it is written.
KaAMCConstant* Str(const char* name, const char* node, const char* v) {
    KaAMCStrConstant* c = new KaAMCStrConstant;
    c->name = name;
    if (node) c->node = node;
    c->value = v;
    return c;
}

TEST(KaAMCHeader, WritesCompensationWithoutOperations) {
    KaAMCHeader h;
    KaAMCASFScale entry;
    KaAMCASFScale::BoneEntry bone;
    bone.name = "femur";
    // Both bones go through the same object, which works because push_back copies it; name and
    // compensation must both be set again before the second push.
    bone.compensate = KaAMCASFScale::CompensateParent;
    entry.bones.push_back(bone);
    bone.name = "tibia";
    bone.compensate = KaAMCASFScale::CompensateChild;
    entry.bones.push_back(bone);
    h.asfScales.append(entry);
    h.angleUnit.unit = KaASFDegree;
    // Femur is written without any operation because parent compensation matters alone. Tibia
    // compensates the child and has nothing else, so its block is left out. The header still has
    // its starting version, hence :degrees and no :units or :version line.
    EXPECT_EQ(WrittenHeader(h),
              ":asf-scale 1.0000\n  begin\n    name femur\n    scale-compensate parent\n  end\n"
              ":fully-specified\n:degrees\n");
}

TEST(KaAMCHeader, GroupsConstantLines) {
    KaAMCHeader h;
    h.version = 2.1f;
    // 0 and -0 are one value; a NaN equals nothing, not even itself.
    h.constants = {Float("w", "A", 3.0f),     Float("w", "B", 3.0f),    Float("w", nullptr, 3.0f),
                   Float("f", nullptr, 2.5f), Str("s", "A", "a\\b\"c"), Float("w", "C", 4.0f),
                   Float("z", "A", 0.0f),     Float("z", "B", -0.0f),   Float("n", "A", NAN),
                   Float("n", "B", NAN),      Str("s", "D", "a\\b\"c")};
    // Constants with the same name and value share one line, placed where the first of them stood:
    // s of D is last in the list but joins s of A. The w without a node needs its own line,
    // because after "w 3 A B" there would be no way to show it. For z the first value, 0, is the
    // one written.
    EXPECT_EQ(WrittenHeader(h),
              ":version 2.10\n:fully-specified\n:const\n  w 3 A B\n  w 3\n  f 2.5\n"
              "  s \"a\\\\b\\\"c\" A D\n  w 4 C\n  z 0 A B\n  n nan A\n  n nan B\n:samples\n");
}

TEST(KaAMCHeader, ConstantLookupsAndMerges) {
    KaAMCHeader h;
    h.constants = {Str("s", "A", "one"), Str("d.type", "A", "double"), Str("d", "A", "x"),
                   Float("f", nullptr, 1.0f)};
    // A declared type outranks the kind of the stored value: d holds the string "x", but d.type
    // says "double", so its type is float. Without a declaration, as for s and f, the value's own
    // kind decides.
    EXPECT_EQ(Show(h.effectiveConstantType(KtStr("d"), KtStr("A"))), "float");
    EXPECT_EQ(Show(h.effectiveConstantType(KtStr("d.type"), KtStr("A"))), "string");
    EXPECT_EQ(Show(h.effectiveConstantType(KtStr("s"), KtStr("A"))), "string");
    EXPECT_EQ(Show(h.effectiveConstantType(KtStr("f"), KtStr())), "float");
    // This lookup answers with the declaration alone, so s gives null here although its effective
    // type is string.
    EXPECT_EQ(Show(h.constantTypeText(KtStr("s"), KtStr("A"))), "<null>");
    std::vector<KaAMCConstant*> more = {Str("s", "A", "two"), Str("d", "A", "y"), Float("g", "B", 2.0f)};
    // Without overriding, strings are joined with a bar, giving "one|two". The constant d counts
    // as a float by its declaration, so it keeps "x", and g is new and gets added.
    h.mergeConstants(more, false);
    EXPECT_EQ(ShowConstant(h.findConstant(KtStr("s"), KtStr("A"))), "s@A='one|two'");
    EXPECT_EQ(ShowConstant(h.findConstant(KtStr("d"), KtStr("A"))), "d@A='x'");
    EXPECT_EQ(ShowConstant(h.findConstant(KtStr("g"), KtStr("B"))), "g@B=2");
    // With overriding, the incoming value replaces the joined one outright.
    h.mergeConstants(more, true);
    EXPECT_EQ(ShowConstant(h.findConstant(KtStr("s"), KtStr("A"))), "s@A='two'");
    std::vector<KtStr> nodes;
    h.collectConstantNodes(nodes);
    // A and B are listed once each, however many constants they have; f has no node and adds
    // nothing.
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(Show(nodes[0]), "A");
    // Takes the attribute d.type away together with d, so that no declaration is left for a
    // constant that is gone.
    h.removeConstantWithAttributes(KtStr("d"), KtStr("A"));
    EXPECT_EQ(h.findConstant(KtStr("d.type"), KtStr("A")), nullptr);
    EXPECT_EQ(h.findConstant(KtStr("d"), KtStr("A")), nullptr);
    h.removeConstantsOfNode(KtStr("A"));
    // What remains is f, which has no node, and g of B.
    EXPECT_EQ(h.constants.size(), 2u);
    // Merging leaves these objects with the test, which is why the same list could be merged twice
    // and still has to be freed here.
    for (KaAMCConstant* c : more) delete c;
}

TEST(KaAMCHeader, UnitConvertingSetters) {
    KaAMCHeader h;
    // The setters answer whether they changed the header, so false covers both a refusal and a
    // value that is already there.
    EXPECT_FALSE(h.setGlobalScale(2.0f));  // 1.1 has no :scale
    h.version = 2.1f;
    EXPECT_TRUE(h.setGlobalScale(2.0f));
    // A factor this close to 1 takes the existing 2 away instead of replacing it. Set again below,
    // with no entry present, the same factor is stored as given.
    EXPECT_TRUE(h.setGlobalScale(1.00005f));
    EXPECT_EQ(h.findScale(KtStr()), nullptr);
    EXPECT_TRUE(h.setGlobalScale(1.00005f));
    EXPECT_EQ(h.findScale(KtStr())->factor, 1.00005f);
    // 1.00009 lies 4e-5 from the stored 1.00005, which counts as the same factor, so the entry is
    // left as it is.
    EXPECT_FALSE(h.setGlobalScale(1.00009f));

    h.effectiveUnits = new KaAMCEffectiveUnits;
    h.effectiveUnits->length = KaASFUnit(1.0f, 1, KaASFCentimeter);
    h.effectiveUnits->angle = KaASFUnit(1.0f, 1, KaASFDegree);
    const float inch[3] = {1.0f, 0.0f, 0.0f};
    // The setter takes inches and stores the header's effective length unit: 1 inch becomes 2.54
    // centimetres. Repeating the call compares after conversion, so it finds nothing to change.
    EXPECT_TRUE(h.setDefaultTranslateOffset(inch));
    KaAMCTranslateOffset* t = h.findTranslateOffset(KtStr());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->x, 2.54f);
    EXPECT_FALSE(h.setDefaultTranslateOffset(inch));
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    // A zero offset is expressed by having no entry, so setting it removes the one that is there
    // and counts as a change.
    EXPECT_TRUE(h.setDefaultTranslateOffset(zero));
    EXPECT_EQ(h.findTranslateOffset(KtStr()), nullptr);

    KtDArray<int> xyz, zyx;
    for (int a : {1, 2, 3}) xyz.append(a);
    for (int a : {3, 2, 1}) zyx.append(a);
    const float quarter[3] = {0.0f, 0.0f, 1.5707964f};
    // Angles come in as radians and are stored in the effective angle unit, so 1.5707964 becomes
    // 90 degrees.
    EXPECT_TRUE(h.setDefaultRotateOffset(quarter, xyz));
    KaAMCRotateOffset* r = h.findRotateOffset(KtStr());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->z, 90.0f);
    EXPECT_FALSE(h.setDefaultRotateOffset(quarter, xyz));
    // A single turn about z is the same angle in either order.
    EXPECT_FALSE(h.setDefaultRotateOffset(quarter, zyx));
    // The call that changed nothing also left the old axis order in place: it still starts with x,
    // not z.
    EXPECT_EQ(r->axisOrder[0], 1);
    EXPECT_TRUE(h.setDefaultRotateOffset(zero, xyz));
    EXPECT_EQ(h.findRotateOffset(KtStr()), nullptr);
}

// Builds an entry with exactly one operation, a uniform factor. A factor of 1 therefore tests an
// operation that is present but neutral, unlike an entry with no operations.
KaAMCASFScale::BoneEntry Bone(const char* name, uint32_t compensate, float factor) {
    KaAMCASFScale::BoneEntry b;
    b.name = name;
    b.compensate = compensate;
    b.operations.push_back(new KaAMCASFScale::UniformFactor(factor));
    return b;
}

TEST(KaAMCASFScale, EffectsAndComparisons) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    KaAMCASFScale::UniformFactor two(2.0f);
    KaAMCASFScale::NonUniformFactor twos(2.0f, 2.0f, 2.0f);
    KaAMCASFScale::Direction d(0.0f, nan, 1.0f);
    // The kind of operation is part of the comparison: a uniform 2 and the factors 2, 2, 2 scale
    // alike but still differ.
    EXPECT_TRUE(two.differsFrom(twos));
    EXPECT_FALSE(twos.differsFrom(KaAMCASFScale::NonUniformFactor(2.0f, 2.0f, 2.0f)));
    // A NaN is unequal to itself, so a direction containing one differs even from the very same
    // object.
    EXPECT_TRUE(d.differsFrom(d));
    // With a neutral factor the compensation decides: the child's does nothing, the parent's is an
    // effect. Without compensation, a factor only 0.001 away from 1 is enough.
    EXPECT_FALSE(Bone("a", KaAMCASFScale::CompensateChild, 1.0f).hasEffect());
    EXPECT_TRUE(Bone("a", KaAMCASFScale::CompensateParent, 1.0f).hasEffect());
    EXPECT_TRUE(Bone("a", KaAMCASFScale::CompensateNone, 1.001f).hasEffect());
    KaAMCASFScale s;
    EXPECT_FALSE(s.hasEffect());
    s.bones.push_back(Bone("a", 0, 1.0f));
    EXPECT_FALSE(s.hasEffect());
    // The bone is still neutral, so the effect now comes from the factor of the whole entry.
    s.factor = 1.5f;
    EXPECT_TRUE(s.hasEffect());
    KaAMCASFScale copy(s);
    EXPECT_TRUE(copy == s);
    // Editing the copy makes it unequal to s, which shows that the two do not share one list of
    // operations.
    copy.bones[0].removeOperation(copy.bones[0].operations[0]);
    EXPECT_FALSE(copy == s);
    EXPECT_TRUE(s.removeBoneEntry(KtStr("a")));
    EXPECT_FALSE(s.removeBoneEntry(KtStr("a")));
}

TEST(KaAMCHeader, RemovingAnASFScaleHandsItsBonesOn) {
    KaAMCHeader h;
    KaAMCASFScale root;
    root.root = "r";
    root.bones.push_back(Bone("a", 0, 2.0f));
    root.bones.push_back(Bone("b", 0, 3.0f));
    h.asfScales.append(root);
    // Removing the entry of r must not lose its bones. There is no entry without a root yet, so
    // one is made to take both, and the count stays at 1.
    EXPECT_TRUE(h.removeASFScale(KtStr("r")));
    ASSERT_EQ(h.asfScales.count(), 1);
    KaAMCASFScale* global = h.findASFScale(KtStr());
    ASSERT_NE(global, nullptr);
    ASSERT_EQ(global->bones.size(), 2u);
    EXPECT_EQ(h.findASFScaleOfBone(KtStr("b")), global);
    global->factor = 2.0f;
    // The entry without a root is not taken out but reset to factor 1, so the pointer can still be
    // read on the next line.
    EXPECT_TRUE(h.removeASFScale(KtStr()));
    EXPECT_EQ(global->factor, 1.0f);
    EXPECT_FALSE(h.removeASFScale(KtStr("r")));
}

// Sets x alone; y and z keep their neutral defaults, so an x of 0 makes the whole offset neutral.
// A null node makes it the default offset.
KaAMCTranslateOffset Offset(const char* node, float x) {
    KaAMCTranslateOffset o;
    if (node) o.node = node;
    o.x = x;
    return o;
}

// Entries are matched by node and not by position or value. In the last row both offsets are 1,
// but one is the default and the other belongs to a, so each lacks a partner. An unmatched entry
// counts as a difference unless it is neutral, which sets the second flag instead.
TEST(KaAMCHeader, ComparesOffsetAndScaleLists) {
    struct Case {
        const char* name;
        std::vector<KaAMCTranslateOffset> a, b;
        bool differ, neutralOnly;
    } cases[] = {
        {"same", {Offset("a", 1.0f)}, {Offset("a", 1.0f)}, false, false},
        {"other value", {Offset("a", 1.0f)}, {Offset("a", 2.0f)}, true, false},
        {"missing neutral", {Offset("a", 0.0f)}, {}, false, true},
        {"missing", {Offset(nullptr, 1.0f)}, {Offset("a", 1.0f)}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtList<KaAMCTranslateOffset> a, b;
        for (const KaAMCTranslateOffset& o : c.a) a.append(o);
        for (const KaAMCTranslateOffset& o : c.b) b.append(o);
        // Declared inside the loop so that an answer from one row cannot carry over into the next.
        bool differ = false, neutralOnly = false;
        KaCompareAMCTranslateOffsets(differ, neutralOnly, a, b);
        EXPECT_EQ(differ, c.differ);
        EXPECT_EQ(neutralOnly, c.neutralOnly);
    }
    KtList<KaAMCScale> a, b;
    // Its factor is left at the default, which is neutral, so an entry that is missing on the
    // other side makes no real difference.
    KaAMCScale one;
    one.node = "a";
    a.append(one);
    bool differ = false, neutralOnly = false;
    KaCompareAMCScales(differ, neutralOnly, a, b);
    EXPECT_FALSE(differ);
    EXPECT_TRUE(neutralOnly);
}

TEST(KaAMCHeader, Description) {
    KaAMCHeader h;
    KaAMCDescription d;
    d.documentation = "notes";
    d.startUnknown = 0;
    d.start = 5.0f;
    d.endUnknown = 1;
    d.end = 9.0f;
    d.fps = 30.0f;
    h.setDescription(d);
    EXPECT_EQ(h.documentation.value, "notes");
    EXPECT_EQ(h.start, 5.0f);
    // The end was given as 9 but marked unknown, and then the number is not taken over: the header
    // holds 0.
    EXPECT_EQ(h.end, 0.0f);
    KaAMCDescription back;
    h.getDescription(back);
    EXPECT_EQ(Show(back.documentation), "notes");
    EXPECT_EQ(back.start, 5.0f);
    EXPECT_EQ(back.endUnknown, 1);
    EXPECT_EQ(back.fps, 30.0f);
    KaAMCDescription none;
    // Setting an empty description clears what the first one put in; it does not merge. The
    // documentation becomes unset and the rate goes back to 0.
    h.setDescription(none);
    EXPECT_TRUE(h.documentation.unset);
    EXPECT_EQ(h.fps, 0.0f);
}

}  // namespace
