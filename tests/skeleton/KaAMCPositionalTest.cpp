#include "skeleton/KaAMCPositional.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "motion/KaMotion.h"
#include "skeleton/KaAMCMotion.h"
#include "skeleton/KaAMCToSysVar.h"
#include "skeleton/KaASFReader.h"
#include "tests/support/StatusTexts.h"
#include "toolkit/core/KtStatus.h"

using kttest::Messages;

namespace {

const std::string kDataDir = KT_TEST_DATA_DIR;

// The 2.1 header over the small 1.1 skeleton of the fixtures.
const char kHeader21[] = ":version 2.1\n:asf amcsv_T.asf\n:fully-specified\n:samples\n";

void ReadAMC(KaAMCMotion& amc, const std::string& text) {
    std::istringstream in(text);
    KtStr base(kDataDir.c_str());
    amc.read(in, &base, 0.0f);
    ASSERT_FALSE(KtIsError()) << Messages()[0];
}

std::vector<float> Values(const KaMotion& motion, int index) {
    std::vector<float> v;
    const KaFrame& f = *motion.frames[index];
    for (int i = 0; i < f.values.count(); ++i) v.push_back(f.values[i].value);
    return v;
}

// Converts the text as the tool does; the messages are left in the status.
// A 1.1 file names no skeleton: it is read on its own and given.
void Convert(KaMotion& motion, const std::string& text, const KaASFSkeleton* skeleton = nullptr) {
    KtGlobalStatus.clear();
    KaAMCMotion amc;
    ReadAMC(amc, text);
    KtGlobalStatus.clear();
    KaAMCToSysVarMotion(motion, skeleton, amc, true);
}

TEST(AMCPositional, ValuesInInchesAndRadians) {
    KaMotion motion;
    Convert(motion, std::string(kHeader21) +
                        "1\nroot 0.45 0.9 0 90 0 0\nfemur 10 20 30\n2\nroot 0.9 0 0 0 0 45\nfemur -10 0 5\n");
    EXPECT_FALSE(KtGlobalStatus.isSet());
    ASSERT_EQ(motion.frames.count(), 2);
    EXPECT_EQ(motion.frames[0]->number, 1);
    EXPECT_EQ(motion.frames[1]->number, 2);
    // length 0.45 in the skeleton: 0.45 units are one inch. Variables are
    // root tx ty tz rz ry rx, then femur rz ry rx.
    const float tolerance = 1e-6f;  // one float step near 1.6
    std::vector<float> want1 = {1, 2, 0, 0, 0, 1.5707964f, 0.5235988f, 0.3490658f, 0.1745329f};
    std::vector<float> want2 = {2, 0, 0, 0.7853982f, 0, 0, 0.0872665f, 0, -0.1745329f};
    std::vector<float> got1 = Values(motion, 0), got2 = Values(motion, 1);
    ASSERT_EQ(got1.size(), want1.size());
    for (size_t i = 0; i < want1.size(); ++i) {
        EXPECT_NEAR(got1[i], want1[i], tolerance) << "frame 1 variable " << i + 1;
        EXPECT_NEAR(got2[i], want2[i], tolerance) << "frame 2 variable " << i + 1;
    }
}

TEST(AMCPositional, NodeNamesMatchIgnoringCase) {
    KaMotion motion;
    Convert(motion, std::string(kHeader21) + "1\nROOT 0.45 0 0 0 0 0\nFemur 10 20 30\n");
    EXPECT_FALSE(KtGlobalStatus.isSet()) << Messages()[0];
    ASSERT_EQ(motion.frames.count(), 1);
    std::vector<float> got = Values(motion, 0);
    EXPECT_NEAR(got[0], 1.0f, 1e-6f);
    EXPECT_NEAR(got[8], 0.1745329f, 1e-6f);
}

TEST(AMCPositional, ShortAndLongLinesAndUnknownNodes) {
    struct Case {
        const char* name;
        std::string samples;
        std::vector<std::string> messages;  // newest first
        std::vector<float> last;            // values of the last frame
    } cases[] = {
        {"a short line keeps the previous values",
         "1\nroot 0.45 0.9 0 0 0 0\nfemur 10 20 30\n2\nroot 0.9\nfemur 0 0 0\n",
         {"Generated missing AMC values for: root"},
         {2, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"a long line drops the values beyond the dofs",
         "1\nroot 0 0 0 0 0 0 7 8\nfemur 0 0 0 9\n",
         {"Ignoring extra AMC values specified for: femur root"},
         {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a node the skeleton lacks",
         "1\nroot 0 0 0 0 0 0\ntail 1 2\nfemur 0 0 0\nfin 3\n",
         {"The following skeleton nodes are specified in the amc but not in the asf.  The motion for these "
          "skeleton nodes will be ignored: tail, fin."},
         {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a bone without a line",
         "1\nroot 0.45 0 0 0 0 0\n",
         {"Adding zero values for dofs of bone \"femur\". The AMC does not contain motion for this bone."},
         {1, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion;
        Convert(motion, kHeader21 + c.samples);
        EXPECT_EQ(Messages(), c.messages);
        ASSERT_GT(motion.frames.count(), 0);
        std::vector<float> got = Values(motion, motion.frames.count() - 1);
        ASSERT_EQ(got.size(), c.last.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.last[i], 1e-6f) << "variable " << i + 1;
    }
}

// A take of the stretch skeleton whose embedded reference lists arm's dofs
// rz sx sy and names arm's attribute `attribute`; one sample, hips's line
// and then `armLines`.
std::string StretchTake(const char* attribute, const char* armLines) {
    return std::string(
               ":version 2.2\n:asf amcsv_stretch22.asf\n:fully-specified\n:asf-reference-begin\n:version "
               "2.2\n"
               ":units\n  mass kg\n  length in\n  angle deg\n"
               ":root\n  id 1\n  name hips\n  axis XYZ\n  order SX TX TY TZ RX RY RZ\n  position 0 0 0\n"
               "  orientation 0 0 0\n  attr mood\n  const mood.type \"string\"\n"
               ":bonedata\n  begin\n    id 2\n    name arm\n    direction 1 0 0\n    length 10\n"
               "    axis 0 0 0 XYZ\n    dof rz sx sy\n    attr ") +
           attribute +
           "\n  end\n:hierarchy\n  begin\n    hips arm\n  end\n:asf-reference-end\n:samples\n"
           "1\nhips 2 1 2 3 0 0 0 \"happy\"\n" +
           armLines;
}

TEST(AMCPositional, ReferenceOrderDecidesThePositions) {
    // The own skeleton lists arm's dofs sy rz sx; the embedded reference
    // rz sx sy, and the values stand in the reference's order.
    KaMotion motion;
    Convert(motion, StretchTake("stiffness", "arm 90 0.5 1.5 2\n"));
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"The ASF dof order for \"arm\" does not match the Reference ASF."});
    ASSERT_EQ(motion.frames.count(), 1);
    // hips: tx 1 ty 2 tz 3 rz 4 ry 5 rx 6, sx 7; arm: rz 8, sy 9, sx 10,
    // stiffness 11; mood has no variable and travels as a tag.
    std::vector<float> want = {1, 2, 3, 0, 0, 0, 1, 1.5707964f, 0.5f, -0.5f, 2};
    std::vector<float> got = Values(motion, 0);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << "variable " << i + 1;
    ASSERT_NE(motion.frames[0]->tags, nullptr);
    EXPECT_EQ(std::string(motion.frames[0]->tags->value(KtStr("$$a_mood")).c_str()), "happy");
}

TEST(AMCPositional, AReferenceAttributeTheNodeLacksTakesANumberTheTypingPassMadeAFloat) {
    // The reference names arm's attribute "stiffnews": its place in the
    // line has nothing of the node behind it. The typing pass makes the
    // number of arm's line there a float (the reference declares no type),
    // and that value goes nowhere. A second line of arm in the same sample,
    // which the typing pass does not reach, keeps its number a double: a
    // value no variable may take, reported on arm (the node of the line).
    const std::string take =
        ":version 2.2\n:asf amcsv_stretch22.asf\n:fully-specified\n:asf-reference-begin\n:version 2.2\n"
        ":units\n  mass kg\n  length in\n  angle deg\n"
        ":root\n  id 1\n  name hips\n  axis XYZ\n  order SX TX TY TZ RX RY RZ\n  position 0 0 0\n"
        "  orientation 0 0 0\n  attr mood\n  const mood.type \"string\"\n"
        ":bonedata\n  begin\n    id 2\n    name arm\n    direction 1 0 0\n    length 10\n"
        "    axis 0 0 0 XYZ\n    dof rz sx sy\n    attr stiffnews\n  end\n"
        ":hierarchy\n  begin\n    hips arm\n  end\n:asf-reference-end\n:samples\n"
        "1\nhips 2 1 2 3 0 0 0 \"happy\"\narm 90 0.5 1.5 2\n";
    const std::string attrCount =
        "The number of attributes (0) for \"arm\" in the Reference ASF does not match the original ASF (1).";
    const std::string dofOrder = "The ASF dof order for \"arm\" does not match the Reference ASF.";
    {
        SCOPED_TRACE("one line of arm");
        KaMotion motion;
        Convert(motion, take);
        EXPECT_EQ(Messages(), (std::vector<std::string>{attrCount, dofOrder}));
        ASSERT_EQ(motion.frames.count(), 1);
        // hips tx ty tz rx ry rz sx, arm rz sy sx (the line gives them in
        // the reference's order rz sx sy), and stiffness (11) given no value.
        std::vector<float> want = {1, 2, 3, 0, 0, 0, 1, 1.5707964f, 0.5f, -0.5f, 0};
        std::vector<float> got = Values(motion, 0);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << "variable " << i + 1;
    }
    {
        SCOPED_TRACE("a second line of arm");
        KaMotion motion;
        Convert(motion, take + "arm -45 2 1 0.25\n");
        EXPECT_EQ(
            Messages(),
            (std::vector<std::string>{
                "The AMC is incompatible with the ASF.",
                "Invalid value \"0.250000\" for arm. Expecting a floating point value, not a double value.",
                attrCount, dofOrder, attrCount, dofOrder}));
        EXPECT_EQ(motion.frames.count(), 0);
    }
    KtGlobalStatus.clear();
}

TEST(AMCPositional, OldDataOnANewSkeletonGoesToItsFirstRoot) {
    KaASFSkeleton skeleton;
    KtGlobalStatus.clear();
    KaReadASFFile(skeleton, (kDataDir + "/amcsv_stretch22.asf").c_str());
    KaMotion motion;
    Convert(motion, ":fully-specified\n:degrees\n1\nroot 1 0 0 0 0 0 0 \"x\"\narm 1 0 1 0\n", &skeleton);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{
                  "An AMC 1.x motion was loaded onto an ASF 2.x which does not contain a root named "
                  "\"root\".  The AMC root's data will instead be placed on the ASF root named \"hips\"."});
    ASSERT_EQ(motion.frames.count(), 1);
    EXPECT_NEAR(Values(motion, 0)[6], 0.0f, 0.0f);  // sx 1 is the scale variable 0
}

TEST(AMCPositional, ATextInADofStopsTheConversion) {
    KaMotion motion;
    Convert(motion, std::string(kHeader21) +
                        "1\nroot 0 0 0 0 0 0\nfemur 1 2 3\n2\nroot 0 0 0 0 0 0\nfemur \"a\" 2 3\n");
    EXPECT_EQ(Messages(), std::vector<std::string>{"Invalid value of \"a\" for femur dof."});
    EXPECT_EQ(motion.frames.count(), 0);
    KtGlobalStatus.clear();
}

}  // namespace
