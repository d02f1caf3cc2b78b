// The checks of an AMC motion against its skeleton: units, :asf-scale
// entries and the typing of attribute values.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "skeleton/KaAMCMotion.h"
#include "skeleton/KaASFReader.h"
#include "tests/support/StatusTexts.h"
#include "toolkit/core/KtStatus.h"

using kttest::Messages;

namespace {

const std::string kDataDir = KT_TEST_DATA_DIR;

// A 2.2 skeleton with one attribute of every type on its root.
const char kTyped[] =
    ":version 2.2\n:units\n  mass kg\n  length mm\n  angle deg\n"
    ":root\n  id 1\n  name hips\n  axis XYZ\n  order TX\n  position 0 0 0\n  orientation 0 0 0\n"
    "  attr f d i b s o\n"
    "  const d.type \"double\" i.type \"int\" b.type \"boolean\" s.type \"string\" o.type \"colour\"\n"
    ":hierarchy\n  begin\n  end\n";

// The assertion returns from this helper alone, so a calling test goes on after a failed read,
// with the failure recorded. Messages()[0] is evaluated only when the assertion fails, so an empty
// list does no harm on the good path.
void ReadSkeleton(KaASFSkeleton& skeleton) {
    std::istringstream in(kTyped);
    KaReadASF(skeleton, in, KtStr(kDataDir.c_str()));
    ASSERT_FALSE(KtIsError()) << Messages()[0];
}

// A null base directory is enough because the texts passed in name no :asf path to resolve, and a
// thinning of 0 keeps the whole take.
void ReadAMC(KaAMCMotion& amc, const std::string& text) {
    std::istringstream in(text);
    amc.read(in, nullptr, 0.0f);
    ASSERT_FALSE(KtIsError()) << Messages()[0];
}

// Prints a value as type, a question mark if unknown, number and text, so an int attribute holding
// 2.6 becomes 2=2.600000:<null>. Null text is spelled out to tell it from an empty string, which
// is how the second and third case below differ.
std::string Types(const KaAMCDOFGroup& group) {
    std::string text;
    for (int i = 0; i < group.values.count(); ++i) {
        const KaAMCChannelValue& v = group.values[i];
        if (!text.empty()) text += " ";
        text += std::to_string(v.type) + (v.unknown ? "?" : "") + "=" + std::to_string(v.value) + ":" +
                (v.text.isNull() ? "<null>" : v.text.c_str());
    }
    return text;
}

// The seven values of a line stand for TX and then the attributes f d i b s o. In the first case
// the int attribute keeps the fraction of 2.6 and yes becomes 1. In the second, maybe becomes 0
// for the boolean while 5 and 7 become empty texts, and the three losses are reported separately
// beneath one general message.
TEST(AMCMotionChecks, AttributeValuesTakeTheirDeclaredTypes) {
    struct Case {
        const char* name;
        const char* line;
        std::string types;
        std::vector<std::string> messages;
    } cases[] = {
        {"expected types",
         "hips 1 2.5 2.5 2.6 yes \"t\" word",
         "0=1.000000:<null> 0=2.500000:<null> 1=2.500000:<null> 2=2.600000:<null> 3=1.000000:<null> "
         "4=0.000000:t 5=0.000000:word",
         {}},
        {"a text for a boolean and a number for a string",
         "hips 1 1 1 1 maybe 5 7",
         "0=1.000000:<null> 0=1.000000:<null> 1=1.000000:<null> 2=1.000000:<null> 3=0.000000:<null> "
         "4=0.000000: 5=0.000000:",
         {"Converted amc attr values to expected types.",
          "The following roots/bones do not specify expected user-defined values for one or more attributes: "
          "hips",
          "The following roots/bones do not specify expected string values for one or more attributes: hips",
          "The following roots/bones do not specify expected bool values for one or more attributes: hips"}},
        {"unknown values only change type",
         "hips unknown unknown unknown unknown unknown unknown unknown",
         "0?=0.000000:<null> 0?=0.000000:<null> 1?=0.000000:<null> 2?=0.000000:<null> 3?=0.000000:<null> "
         "4?=0.000000:<null> 5?=0.000000:<null>",
         {}},
    };
    KaASFSkeleton skeleton;
    KtGlobalStatus.clear();
    ReadSkeleton(skeleton);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaAMCMotion amc;
        ReadAMC(amc, std::string(":version 2.2\n:fully-specified\n:samples\n1\n") + c.line + "\n");
        // Validation rewrites the types inside the motion itself, so the groups are inspected
        // after this call and a fresh motion is read for the next case.
        amc.validateAgainstASF(skeleton);
        EXPECT_EQ(Messages(), c.messages);
        ASSERT_EQ(amc.samples.count(), 1);
        EXPECT_EQ(Types(amc.samples[0].groups[0]), c.types);
        // Lengths of the skeleton, angles of the skeleton: no :units given.
        ASSERT_NE(amc.header.effectiveUnits, nullptr);
        EXPECT_EQ(amc.header.effectiveUnits->length.unit, KaASFMillimeter);
    }
    KtGlobalStatus.clear();
}

// The quoted x falls on TX, which has to be a number. The 2s given for the string and the colour
// attribute would bring conversion messages of their own, as 5 and 7 do in the test above, so a
// single message shows that the check ended at the first value.
TEST(AMCMotionChecks, ATextInADofStopsAtOnce) {
    KaASFSkeleton skeleton;
    KtGlobalStatus.clear();
    ReadSkeleton(skeleton);
    KaAMCMotion amc;
    ReadAMC(amc, ":version 2.2\n:fully-specified\n:samples\n1\nhips \"x\" 2 2 2 2 2 2\n");
    amc.validateAgainstASF(skeleton);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Invalid value of \"x\" for hips dof."});
    KtGlobalStatus.clear();
}

// An entry is checked twice, for the root it names and for the names in its begin/end blocks. A
// block may name the root itself as well as a bone, which the last case relies on.
TEST(AMCMotionChecks, ASFScaleEntriesNameNodesOfTheSkeleton) {
    KaASFSkeleton skeleton;
    KtGlobalStatus.clear();
    KaReadASFFile(skeleton, (kDataDir + "/amcsv_stretch22.asf").c_str());
    ASSERT_FALSE(KtIsError());
    struct Case {
        const char* name;
        const char* entry;
        const char* message;
    } cases[] = {
        {"a root it lacks", ":asf-scale 2 feet\n",
         "AMC :asf-scale refers to root \"feet\" which is not in the ASF."},
        {"a bone it lacks", ":asf-scale 2 hips\n  begin\n    name leg\n    factor 2\n  end\n",
         "AMC :asf-scale refers to root/bone \"leg\" which is not in the ASF."},
        {"the root itself and its bone",
         ":asf-scale 2 hips\n  begin\n    name hips\n    factor 2\n  end\n"
         "  begin\n    name arm\n    factor 2\n  end\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaAMCMotion amc;
        // Nothing follows :samples, so the validation has just the header to judge.
        ReadAMC(amc, std::string(":version 2.2\n") + c.entry + ":fully-specified\n:samples\n");
        amc.validateAgainstASF(skeleton);
        // A null message asks for a status that is not set at all, so even a warning would fail
        // the case.
        if (c.message)
            EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        else
            EXPECT_FALSE(KtGlobalStatus.isSet());
    }
    KtGlobalStatus.clear();
}

}  // namespace
