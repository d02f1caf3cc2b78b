#include "skeleton/KaASFReader.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TestFiles.h"

namespace {

typedef std::vector<std::string> Strings;
using kttest::MessagesOldestFirst;

std::string Fixture(const char* name) { return std::string(KT_TEST_DATA_DIR) + "/" + name; }

class KaASFReader : public kttest::StatusTest {
protected:
    // Reads the text into skel; true when the status holds no error.
    bool Read(const std::string& text, const char* baseDir = "/data") {
        std::istringstream in(text);
        KaReadASF(skel, in, baseDir);
        return !KtIsError();
    }

    void ExpectEmpty() {
        EXPECT_EQ(skel.roots.count(), 0);
        EXPECT_EQ(skel.bones.count(), 0);
        EXPECT_EQ(skel.skinFiles.count(), 0);
        EXPECT_EQ(skel.skinEntries.count(), 0);
        EXPECT_TRUE(skel.header.name.isNull());
        EXPECT_TRUE(skel.header.documentation.isNull());
    }

    KaASFSkeleton skel;
};

// The pieces the bad texts are made of.
const std::string V11 = ":version 1.10\n";
const std::string V21 = ":version 2.1\n:units\n  mass kg\n  length in\n  angle deg\n";  // 5 lines
const std::string V22 = ":version 2.2\n:units\n  mass kg\n  length in\n  angle deg\n";
const std::string Root11 =
    ":root\n  order TX TY TZ RX RY RZ\n  axis XYZ\n  position 0 0 0\n  orientation 0 0 0\n";
const std::string Root21 =
    ":root\n  name r\n  axis XYZ\n  order TX TY TZ\n  position 0 0 0\n  orientation 0 0 0\n";

std::string Bone(const std::string& name, const std::string& extra = "") {
    return "  begin\n    name " + name + "\n    direction 0 1 0\n    length 1\n    axis 0 0 0 XYZ\n" + extra +
           "  end\n";
}

// ---------------------------------------------------------------------------
// The small 1.1 skeleton

TEST_F(KaASFReader, SmallSkeleton) {
    ASSERT_TRUE(Read(kttest::ReadFile(Fixture("asf_small11.asf"))));
    EXPECT_EQ(skel.header.version, KaASFVersion11);
    EXPECT_STREQ(skel.header.name.c_str(), "test");
    EXPECT_STREQ(skel.header.documentation.c_str(), "two bones");
    EXPECT_EQ(skel.header.mass, KaASFUnit(1.0f, 1, KaASFKilogram));
    EXPECT_EQ(skel.header.length, KaASFUnit(2.2222223f, 1, KaASFInch));
    EXPECT_EQ(skel.header.angle, KaASFUnit(1.0f, 1, KaASFDegree));
    ASSERT_EQ(skel.roots.count(), 1);
    KaASFRoot* root = skel.roots[0];
    EXPECT_EQ(root->name.value, "root");
    EXPECT_EQ(root->id, 3);  // the smallest id the bones left free
    EXPECT_EQ(root->dofs.count(), 6);
    ASSERT_EQ(skel.bones.count(), 2);
    KaASFBone* hip = skel.findBone("hip");
    KaASFBone* femur = skel.findBone("femur");
    ASSERT_TRUE(hip && femur);
    EXPECT_EQ(hip->id, 1);
    EXPECT_EQ(hip->root, root);
    EXPECT_EQ(hip->parent, nullptr);
    EXPECT_EQ(hip->firstChild, femur);
    EXPECT_EQ(hip->axis[2], 1.5707964f);
    EXPECT_EQ(hip->dofs.count(), 0);
    EXPECT_EQ(femur->parent, hip);
    EXPECT_EQ(femur->root, root);
    EXPECT_EQ(femur->length, 10.0f);
    EXPECT_EQ(femur->direction[1], -1.0f);
    ASSERT_EQ(femur->dofs.count(), 3);
    EXPECT_EQ(femur->dofs.entries[0]->lower, -2.7925267f);
    EXPECT_EQ(femur->dofs.entries[0]->upper, 0.34906584f);
    EXPECT_EQ(femur->dofs.entries[2]->lower, -60.0f * 0.017453292f);
    EXPECT_FALSE(KtGlobalStatus.isSet());
}

TEST_F(KaASFReader, SmallSkeletonFaults) {
    std::string text = kttest::ReadFile(Fixture("asf_small11.asf"));
    struct Case {
        const char* name;
        std::string from, to;
        Strings messages;
    };
    const Case cases[] = {
        {"version 2.0", ":version 1.10", ":version 2.0", {"ASF version 2.00 is not supported."}},
        {"femur left out of the hierarchy",
         "hip femur\n",
         "",
         {"The following bones are not specified in the :hierarchy section: femur"}},
        {"no hierarchy at all",
         ":hierarchy\nbegin\nroot hip\nhip femur\nend\n",
         ":skin\n",
         {"The following bones are not specified in the :hierarchy section: hip, femur"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        std::string changed = text;
        size_t at = changed.find(c.from);
        ASSERT_NE(at, std::string::npos);
        changed.replace(at, c.from.size(), c.to);
        EXPECT_FALSE(Read(changed));
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        ExpectEmpty();
    }
}

// ---------------------------------------------------------------------------
// Bad texts: the whole message chain, and nothing left in the skeleton

struct BadText {
    const char* name;
    std::string text;
    Strings messages;  // oldest first
};

TEST_F(KaASFReader, BadTexts) {
    const BadText cases[] = {
        {"no version keyword",
         ":name x\n",
         {"Does not contain the ':version' keyword.", "Does not contain ASF data."}},
        {"unknown keyword", V11 + ":bones\n", {"Line 2:  Unknown keyword ':bones' encountered."}},
        {"reference end in 1.1",
         V11 + ":asf-reference-end\n",
         {"Line 2:  Unknown keyword ':asf-reference-end' encountered."}},
        {"last :name section",
         V11 + ":name x\n",
         {"Line 3:  Unexpected data '' encountered for :name section.", "Unable to read :name section."}},
        {"two words of name",
         V11 + ":name x y\n:units\n",
         {"Line 2:  Unexpected data 'y' encountered for :name section.", "Unable to read :name section."}},
        {"last :units section",
         V11 + ":units\n  mass 1\n",
         {"Line 4:  Unexpected '' in :units section.", "Unable to read :units section."}},
        {"1.1 units without a number",
         V11 + ":units\n  mass heavy\n:root\n",
         {"Invalid number.", "Line 3:  Unable to read mass data in :units section.",
          "Unable to read :units section."}},
        {"1.1 illegal angle",
         V11 + ":units\n  angle grad\n:root\n",
         {"Line 3:  Illegal value for angle.", "Unable to read :units section."}},
        {"1.1 duplicate length",
         V11 + ":units\n  length 1\n  length 2\n:root\n",
         {"Line 4:  Duplicate length specification in :units section.", "Unable to read :units section."}},
        {"2.1 units without angle",
         ":version 2.1\n:units\n  mass kg\n  length in\n:root\n",
         {"Line 5:  No angle units specified.", "Unable to read :units section."}},
        {"text after :documentation",
         V11 + ":documentation two\n  words\n",
         {"Line 2:  Unexpected \"two\" encountered."}},
        {"2.1 documentation at the first column",
         V21 + ":documentation\n  fine\nnot fine\n",
         {"Line 8:  Expecting white-space at the beginning of document line.",
          "Unable to read :documentation section."}},
        {"second root in 1.1", V11 + Root11 + Root11, {"Multiple roots are specified."}},
        {"root without order",
         V11 + ":root\n  axis XYZ\n:bonedata\n",
         {"No 'order' specified in :root section.", "Unable to read :root section."}},
        {"root without axis",
         V11 + ":root\n  order TX\n:bonedata\n",
         {"No 'axis' specified in :root section.", "Unable to read :root section."}},
        {"last :root section",
         V11 + Root11,
         {"Line 7:  Unexpected end of input.", "Unable to read :root section."}},
        {"bodymass in a 1.1 root",
         V11 + ":root\n  bodymass 2\n",
         {"Line 3:  Bodymass defined before name in :root section.", "Unable to read :root section."}},
        {"rotorder against order",
         V21 + ":root\n  axis XYZ\n  rotorder XYZ\n  order TX TY TZ RZ RY RX\n",
         {"Line 10:  The \"order\" conflicts with \"rotorder\" in :root section.",
          "Unable to read :root section."}},
        {"order with a repeated dof",
         V11 + ":root\n  order RX TX RX\n",
         {"Line 3:  Dof 'rx' specified more than once.", "Unable to read order in :root section.",
          "Unable to read :root section."}},
        {"root id after data",
         V21 + ":root\n  axis XYZ\n  id 3\n",
         {"Line 8:  The id must come before all other data except name in :root section.",
          "Unable to read :root section."}},
        {"root id zero",
         V21 + ":root\n  id 0\n",
         {"Line 7:  Invalid value for \"id\" in :root section.", "Unable to read :root section."}},
        {"root scale in 2.1",
         V21 + ":root\n  scale 1 1 1\n",
         {"Line 7:  Unexpected 'scale' encountered in :root section.", "Unable to read :root section."}},
        {"bad orientation",
         V11 + ":root\n  orientation 0 x 0\n",
         {"Invalid number.", "Line 3:  Invalid value for orientation in :root section.",
          "Unable to read :root section."}},
        {"bad root axis",
         V11 + ":root\n  axis XXY\n",
         {"Line 3:  Duplicate x axis specified in value for axis.", "Unable to read :root section."}},
        {"duplicate root name", V21 + Root21 + Root21 + ":bonedata\n", {"Duplicate root name \"r\"."}},
        {"duplicate root id",
         V21 + ":root\n  id 4\n  name a\n  axis XYZ\n  order TX\n" +
             ":root\n  id 4\n  name b\n  axis XYZ\n  order TX\n:bonedata\n",
         {"Duplicate root id \"4\"."}},
        {"last :bonedata section",
         V11 + Root11 + ":bonedata\n" + Bone("a"),
         {"Line 14:  Data specified outside of begin/end pair in :bonedata section.",
          "Unable to read :bonedata section."}},
        {"bone id after length",
         V11 + Root11 + ":bonedata\n  begin\n    name a\n    length 1\n    id 3\n",
         {"Line 11:  The id must come before all other data except name in :bonedata section.",
          "Unable to read :bonedata section."}},
        {"bone name after axis",
         V11 + Root11 + ":bonedata\n  begin\n    id 1\n    axis 0 0 0 XYZ\n    name a\n",
         {"Line 10:  Axis defined before name in :bonedata section.", "Unable to read :bonedata section."}},
        {"bone name after data",
         V11 + Root11 + ":bonedata\n  begin\n    name a\n    axis 0 0 0 XYZ\n    name b\n",
         {"Line 11:  Name must come before all other attributes except id in the :bonedata section.",
          "Unable to read :bonedata section."}},
        {"too many limits",
         V11 + Root11 + ":bonedata\n" + Bone("a", "    dof rx ry rz\n    limits (0 1) (0 1) (0 1) (0 1)\n"),
         {"Line 14:  Too many limits specified in :bonedata section.", "Unable to read :bonedata section."}},
        {"lower above upper",
         V11 + Root11 + ":bonedata\n" + Bone("a", "    dof rx\n    limits (1 0)\n"),
         {"Line 14:  Lower limit greater than upper limit in :bonedata section.",
          "Unable to read :bonedata section."}},
        {"bad upper limit",
         V11 + Root11 + ":bonedata\n" + Bone("a", "    dof rx\n    limits (1 x)\n"),
         {"Invalid number.", "Line 14:  Invalid value for upper limit in :bonedata section.",
          "Unable to read :bonedata section."}},
        {"limits before dof",
         V11 + Root11 + ":bonedata\n" + Bone("a", "    limits (1 2)\n"),
         {"Line 13:  Limits defined without the definition of dof in :bonedata section.",
          "Unable to read :bonedata section."}},
        {"a scale dof in 2.1",
         V21 + Root21 + ":bonedata\n" + Bone("a", "    dof rx sx\n"),
         {"Line 18:  Unexpected 'sx' encountered in :bonedata section.",
          "Unable to read :bonedata section."}},
        {"dof named twice",
         V11 + Root11 + ":bonedata\n" + Bone("a", "    dof rx ry rx\n"),
         {"Line 13:  Dof 'rx' specified more than once.",
          "Line 13:  Unable to read dof in :bonedata section.", "Unable to read :bonedata section."}},
        {"bone named like the root",
         V21 + Root21 + ":bonedata\n" + Bone("r"),
         {"Line 14:  A bone cannot have the same name, \"r\", as a root.",
          "Unable to read :bonedata section."}},
        {"two bones of one name",
         V11 + Root11 + ":bonedata\n" + Bone("a") + Bone("a"),
         {"Line 15:  More than one bone is named \"a\".", "Unable to read :bonedata section."}},
        {"a bone name of an earlier section",
         V11 + Root11 + ":bonedata\n" + Bone("a") + ":bonedata\n" + Bone("a"),
         {"Line 16:  More than one bone is named \"a\".", "Unable to read :bonedata section."}},
        {"two bones of one id",
         V11 + Root11 + ":bonedata\n  begin\n    id 2\n" + Bone("a").substr(8) + "  begin\n    id 2\n",
         {"Line 16:  Multiple bones have id 2.", "Unable to read :bonedata section."}},
        {"a bone with the root's id",
         V21 + ":root\n  id 5\n  axis XYZ\n  order TX\n:bonedata\n  begin\n    id 5\n",
         {"Line 12:  A root uses id 5.", "Unable to read :bonedata section."}},
        {"bone without axis",
         V11 + Root11 + ":bonedata\n  begin\n    name a\n    direction 0 1 0\n    length 1\n  end\n",
         {"Line 12:  Axis undefined in :bonedata section.", "Unable to read :bonedata section."}},
        {"bone without name",
         V11 + Root11 + ":bonedata\n  begin\n  end\n",
         {"Line 9:  Name undefined in :bonedata section.", "Unable to read :bonedata section."}},
        {"end outside a block",
         V11 + Root11 + ":bonedata\n  end\n",
         {"Line 8:  Unexpected 'end' encountered in :bonedata section.",
          "Unable to read :bonedata section."}},
        {"begin inside a block",
         V11 + Root11 + ":bonedata\n  begin\n  begin\n",
         {"Line 9:  Expected 'end' keyword in :bonedata section.", "Unable to read :bonedata section."}},
        {"constant types mixed",
         V21 + Root21 + ":bonedata\n" + Bone("a", "    const n 1\n    const n \"x\"\n"),
         {"Line 19:  Constant \"n\" is given two different types of values.",
          "Unable to read :bonedata section."}},
        {"type constant unquoted",
         V21 + Root21 + ":bonedata\n" + Bone("a", "    const n.type 1\n"),
         {"Line 18:  Expected double quoted string value for constant \"n.type\".",
          "Unable to read :bonedata section."}},
        {"constant without value",
         V21 + Root21 + ":bonedata\n" + Bone("a", "    const n\n"),
         {"Line 19:  No value given for constant \"n\".", "Unable to read :bonedata section."}},
        {"constant quote not closed",
         V21 + Root21 + ":bonedata\n" + Bone("a", "    const n \"x\n"),
         {"Line 18:  Expected closing '\"'.", "Unable to read :bonedata section."}},
        {"bad boolean constant",
         V21 + Root21 + ":bonedata\n" + Bone("a", "    const n.overridable \"maybe\"\n"),
         {"Line 18:  Invalid boolean value \"maybe\" for \"n.overridable\".",
          "Unable to read :bonedata section."}},
        {"bad float constant",
         V21 + Root21 + ":bonedata\n" + Bone("a", "    const n 1x\n"),
         {"Line 18:  Invalid floating point value given for constant \"n\".",
          "Unable to read :bonedata section."}},
        {"attribute twice",
         V21 + Root21 + ":bonedata\n" + Bone("a", "    attr w w\n"),
         {"Line 18:  Duplicate attribute name \"w\".", "Unable to read :bonedata section."}},
        {"parent-scale-compensate in 2.1",
         V21 + Root21 + ":bonedata\n" + Bone("a", "    parent-scale-compensate 1\n"),
         {"Line 18:  Unexpected 'parent-scale-compensate' encountered in :bonedata section.",
          "Unable to read :bonedata section."}},
        {"parent-scale-compensate without value",
         V22 + Root21 + ":bonedata\n" + Bone("a", "    parent-scale-compensate\n"),
         {"Line 19:  No value given for parent-scale-compensate.", "Unable to read :bonedata section."}},
        {"parent-scale-compensate of two words",
         V22 + Root21 + ":bonedata\n" + Bone("a", "    parent-scale-compensate yes no\n"),
         {"Line 18:  Unexpected 'no' after value for parent-scale-compensate.",
          "Unable to read :bonedata section."}},
        {"parent-scale-compensate not boolean",
         V22 + Root21 + ":bonedata\n" + Bone("a", "    parent-scale-compensate maybe\n"),
         {"Line 18:  Invalid value 'maybe' for parent-scale-compensate.",
          "Unable to read :bonedata section."}},
        {"hierarchy without begin",
         V11 + Root11 + ":hierarchy\n  root\n",
         {"Line 8:  Expected 'begin' keyword in :hierarchy section, got 'root'.",
          "Unable to read :hierarchy section."}},
        {"hierarchy of an unknown node in 1.1",
         V11 + Root11 + ":hierarchy\n  begin\n  hips a\n  end\n",
         {"Line 9:  Unable to find bone named \"hips\".", "Unable to read :hierarchy section."}},
        {"hierarchy of an unknown node in 2.1",
         V21 + Root21 + ":hierarchy\n  begin\n  hips a\n  end\n",
         {"Line 14:  Unable to find bone or root named \"hips\".", "Unable to read :hierarchy section."}},
        {"hierarchy child unknown",
         V11 + Root11 + ":hierarchy\n  begin\n  root a\n  end\n",
         {"Line 9:  Unable to find bone named \"a\".", "Unable to read :hierarchy section."}},
        {"a bone with two parents",
         V11 + Root11 + ":bonedata\n" + Bone("a") + ":hierarchy\n  begin\n  root a\n  root a\n  end\n",
         {"Line 17:  Bone \"a\" has been assigned multiple parents.", "Unable to read :hierarchy section."}},
        {"hierarchy without end",
         V11 + Root11 + ":hierarchy\n  begin\n  root\n",
         {"Line 10:  Unexpected end of input.", "Unable to read :hierarchy section."}},
        {"text after the hierarchy end",
         V11 + Root11 + ":hierarchy\n  begin\n  end\n  more\n",
         {"Line 10:  Unexpected 'more' encountered after :hierarchy section.",
          "Unable to read :hierarchy section."}},
        {"skin entry without path",
         V21 + ":skin\n  begin\n    name a\n  end\n",
         {"Line 9:  No 'path' specified for entry in :skin section.", "Unable to read :skin section."}},
        {"skin entry without name",
         V21 + ":skin\n  begin\n    path p\n  end\n",
         {"Line 9:  No 'name' specified for entry in :skin section.", "Unable to read :skin section."}},
        {"two prefixes",
         V21 + ":skin\n  begin\n    prefix \"a\" \"b\"\n    prefix \"c\" \"d\"\n",
         {"Line 9:  Multiple prefixes specified in :skin section.", "Unable to read :skin section."}},
        {"two prefixes after a path",
         V21 + ":skin\n  begin\n    path p\n    prefix \"a\" \"b\"\n    prefix \"c\" \"d\"\n",
         {"Line 10:  Multiple prefixes specified in :skin section.", "Unable to read :skin section."}},
        {"prefix unquoted",
         V21 + ":skin\n  begin\n    prefix a \"b\"\n",
         {"'\"' expected.", "Line 8:  Expecting double quoted value for prefix.",
          "Unable to read :skin section."}},
        {"suffix without target",
         V21 + ":skin\n  begin\n    suffix \"a\"\n",
         {"Line 9:  No value specified for target suffix in :skin section.",
          "Unable to read :skin section."}},
        {"skin name without value",
         V21 + ":skin\n  begin\n    name\n",
         {"Line 9:  No value specified for name in :skin section.", "Unable to read :skin section."}},
        {"skin path quote not closed",
         V21 + ":skin\n  begin\n    path \"a b\n",
         {"Line 8:  Expected closing '\"'.", "Unable to read :skin section."}},
        {"skin entry not ended",
         V21 + ":skin\n  begin\n    name a\n",
         {"Missing \"end\" of skin definition.", "Unable to read :skin section."}},
        {"skin data outside an entry",
         V21 + ":skin\n  name a\n",
         {"Line 7:  Unexpected 'name' in :skin section.", "Unable to read :skin section."}},
        {"skin units of no length",
         V21 + ":skin\n  begin\n    units kg\n",
         {"Line 9:  Invalid length unit type \"kg\".", "Unable to read units from :skin section.",
          "Unable to read :skin section."}},
    };
    for (const BadText& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        EXPECT_FALSE(Read(c.text));
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        ExpectEmpty();
    }
}

// A failed read clears what it had read, but keeps what the header says.
TEST_F(KaASFReader, FailureKeepsVersionAndUnits) {
    EXPECT_FALSE(Read(":version 2.2\n:units\n  mass g\n  length cm\n  angle rad\n:name x\n:bones\n"));
    EXPECT_EQ(skel.header.version, KaASFVersion22);
    EXPECT_EQ(skel.header.length, KaASFUnit(1.0f, 1, KaASFCentimeter));
    ExpectEmpty();

    // An unsupported version leaves the code of the skeleton as it was.
    KtGlobalStatus.clear();
    EXPECT_FALSE(Read(":version 3.0\n:name y\n"));
    EXPECT_EQ(skel.header.version, KaASFVersion22);
    EXPECT_EQ(MessagesOldestFirst(), (Strings{"ASF version 3.00 is not supported."}));
}

TEST_F(KaASFReader, VersionsCompareAsFloats) {
    const char* accepted[] = {":version 1.10", ":version 1.1", ":version 2.10", ":version 2.20",
                              ":VERSION 2.2"};
    const int codes[] = {KaASFVersion11, KaASFVersion11, KaASFVersion21, KaASFVersion22, KaASFVersion22};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(accepted[i]);
        KtGlobalStatus.clear();
        EXPECT_TRUE(Read(std::string(accepted[i]) + "\n:name n\n:documentation\n"));
        EXPECT_EQ(skel.header.version, codes[i]);
    }
}

// ---------------------------------------------------------------------------
// Bones that do not hang from a root

TEST_F(KaASFReader, EveryBoneNeedsARoot) {
    const std::string bones = ":bonedata\n" + Bone("a") + Bone("b") + Bone("c");
    const std::string notSpecified = "The following bones are not specified in the :hierarchy section: ";
    struct Case {
        const char* name;
        std::string hierarchy;
        std::string listed;
    };
    const Case cases[] = {
        {"no hierarchy", ":skin\n", "a, b, c"},
        {"children before any root line", ":hierarchy\n  begin\n  a b c\n  end\n", "a, b, c"},
        {"bones naming each other", ":hierarchy\n  begin\n  a b\n  b a\n  root c\n  end\n", "a, b"},
        {"a circle below the root's line", ":hierarchy\n  begin\n  root c\n  a b\n  b a\n  end\n", "a, b"},
        {"a bone its own parent", ":hierarchy\n  begin\n  root b c\n  a a\n  end\n", "a"},
        {"hierarchy before the bones", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        std::string text = V11 + Root11 + bones + c.hierarchy;
        std::string listed = c.listed;
        if (listed.empty()) {
            text = V11 + Root11 + ":hierarchy\n  begin\n  root\n  end\n" + bones + ":skin\n";
            listed = "a, b, c";
        }
        EXPECT_FALSE(Read(text));
        EXPECT_EQ(MessagesOldestFirst(), (Strings{notSpecified + listed}));
        ExpectEmpty();
    }

    // A root without bones needs no hierarchy.
    KtGlobalStatus.clear();
    EXPECT_TRUE(Read(V11 + Root11 + ":skin\n"));
    EXPECT_EQ(skel.roots.count(), 1);
}

TEST_F(KaASFReader, LongListOfUnattachedBonesIsCut) {
    std::string text = V11 + Root11 + ":bonedata\n";
    std::string names;
    for (int i = 0; i < 40; ++i) {
        std::string name = "a_rather_long_bone_name_number_" + std::to_string(100 + i);
        text += Bone(name);
        if (!names.empty()) names += ", ";
        names += name;
    }
    EXPECT_FALSE(Read(text + ":hierarchy\n  begin\n  end\n"));
    EXPECT_EQ(MessagesOldestFirst(),
              (Strings{"The following bones are not specified in the :hierarchy section: " +
                       names.substr(0, 900) + "[...]"}));
}

// ---------------------------------------------------------------------------
// Real shapes

TEST_F(KaASFReader, PublicLibraryShape) {
    ASSERT_TRUE(Read(kttest::ReadFile(Fixture("asf_public11.asf"))));
    EXPECT_STREQ(skel.header.name.c_str(), "walker");
    EXPECT_STREQ(
        skel.header.documentation.c_str(),
        "Thirty bones in the usual layout of a captured actor,\nwith hips, spine, neck, arms and hands.");
    ASSERT_EQ(skel.bones.count(), 30);
    EXPECT_EQ(skel.roots[0]->id, 31);
    KaASFBone* hip = skel.findBone("lhipjoint");
    ASSERT_NE(hip, nullptr);
    EXPECT_EQ(hip->dofs.count(), 0);
    EXPECT_EQ(hip->root, skel.roots[0]);
    KaASFBone* humerus = skel.findBone("lhumerus");
    ASSERT_NE(humerus, nullptr);
    EXPECT_EQ(humerus->parent, skel.findBone("lclavicle"));
    ASSERT_EQ(humerus->dofs.count(), 3);
    EXPECT_EQ(humerus->dofs.entries[0]->lower, -FLT_MAX);
    EXPECT_EQ(humerus->dofs.entries[0]->upper, FLT_MAX);
    EXPECT_EQ(humerus->dofs.entries[2]->upper, 70.0f * 0.017453292f);
    EXPECT_EQ(humerus->axis[2], -90.0f * 0.017453292f);
    EXPECT_EQ(skel.findBone("thorax")->firstChild, skel.findBone("lowerneck"));
    KtList<KaASFBone*> top;
    skel.getRootChildren("root", top);
    EXPECT_EQ(top.count(), 3);
    EXPECT_TRUE(skel.isBoneBelow("rthumb", "thorax"));
    EXPECT_FALSE(skel.isBoneBelow("rthumb", "lclavicle"));
}

TEST_F(KaASFReader, Version21WithEverySection) {
    ASSERT_TRUE(Read(kttest::ReadFile(Fixture("asf_full21.asf"))));
    EXPECT_EQ(skel.header.version, KaASFVersion21);
    EXPECT_STREQ(skel.header.name.c_str(), "\"two actors\"");
    EXPECT_EQ(skel.header.length, KaASFUnit(2.5f, 1, KaASFMillimeter));
    EXPECT_STREQ(skel.header.documentation.c_str(),
                 "Two actors on one stage.\n  The second one carries a prop.");
    ASSERT_EQ(skel.roots.count(), 2);
    KaASFRoot* hips = skel.findRoot("hips");
    KaASFRoot* prop = skel.findRoot("prop");
    ASSERT_TRUE(hips && prop);
    EXPECT_EQ(hips->id, 7);
    EXPECT_EQ(prop->id, 2);
    EXPECT_EQ(hips->bodyMass, 12.5f);
    EXPECT_EQ(hips->cofMass, 0.5f);
    EXPECT_EQ(hips->rotationOrder.count(), 3);
    EXPECT_EQ(hips->rotationOrder[0], 3);
    EXPECT_EQ(hips->position[0], 10.0f * 2.5f / 10.0f / 2.54f);
    EXPECT_EQ(hips->orientation[1], 90.0f * 0.017453292f);
    EXPECT_EQ(hips->axisOrder[0], 1);
    EXPECT_EQ(prop->axisOrder[0], 3);
    EXPECT_TRUE(hips->isBooleanAttribute("visible"));
    EXPECT_TRUE(hips->isFloatAttribute("weight"));
    ASSERT_NE(hips->findConstant("label"), nullptr);
    EXPECT_TRUE(hips->findConstant("label")->isString());
    EXPECT_TRUE(hips->isConstantOverridable("label"));
    ASSERT_NE(hips->findConstant("height"), nullptr);
    EXPECT_EQ(static_cast<KaASFFloatConst*>(hips->findConstant("height"))->value, 1.75f);

    KaASFBone* spine = skel.findBone("spine");
    KaASFBone* head = skel.findBone("head");
    KaASFBone* stick = skel.findBone("stick");
    ASSERT_TRUE(spine && head && stick);
    EXPECT_EQ(head->id, 3);
    EXPECT_EQ(stick->id, 4);
    EXPECT_EQ(spine->root, hips);
    EXPECT_EQ(stick->root, prop);
    EXPECT_EQ(head->parent, spine);
    EXPECT_EQ(spine->dofs.entries[0]->lower, -45.0f * 0.017453292f);
    EXPECT_EQ(spine->dofs.entries[2]->lower, -FLT_MAX);
    // Limits of a translation and a length stay in the file's unit.
    ASSERT_EQ(stick->dofs.count(), 2);
    EXPECT_EQ(stick->dofs.entries[0]->code, KaASFDofTx);
    EXPECT_EQ(stick->dofs.entries[0]->upper, 10.0f);
    EXPECT_EQ(stick->dofs.entries[1]->code, KaASFDofLength);
    EXPECT_EQ(stick->dofs.entries[1]->upper, 50.0f);
    EXPECT_EQ(head->dofs.count(), 2);  // a dof list over two lines

    ASSERT_EQ(skel.skinEntries.count(), 2);
    KaASFSkinEntry* body = skel.findSkinEntry("body");
    ASSERT_NE(body, nullptr);
    EXPECT_STREQ(body->link.c_str(), "spine");
    EXPECT_EQ(body->units, KaASFUnit(2.5f, 1, KaASFMillimeter));
    EXPECT_STREQ(body->prefixFrom.c_str(), "l_");
    EXPECT_STREQ(body->prefixTo.c_str(), "left_");
    EXPECT_STREQ(body->suffixTo.c_str(), "_right");
    EXPECT_STREQ(body->path.path.c_str(), "/data/skins/body.obj");
    KaASFSkinEntry* stickSkin = skel.findSkinEntry("prop");
    ASSERT_NE(stickSkin, nullptr);
    EXPECT_EQ(stickSkin->units, KaASFUnit(1.0f, 1, KaASFCentimeter));
    EXPECT_TRUE(stickSkin->link.isNull());
}

TEST_F(KaASFReader, Version22ScalesAndCompensation) {
    setenv("ASF_TEST_SKINS", "/skins/", 1);
    bool read = Read(kttest::ReadFile(Fixture("asf_full22.asf")));
    unsetenv("ASF_TEST_SKINS");
    ASSERT_TRUE(read);
    EXPECT_EQ(skel.header.mass, KaASFUnit(1000.0f, 0, KaASFGram));
    EXPECT_EQ(skel.header.angle, KaASFUnit(1.0f, 1, KaASFRadian));
    KaASFRoot* base = skel.findRoot("base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->dofs.numScaleDofs(), 1);
    EXPECT_EQ(base->scale[0], 2.0f);
    EXPECT_EQ(base->orientation[2], 0.5f);
    KaASFBone* arm = skel.findBone("arm");
    KaASFBone* hand = skel.findBone("hand");
    ASSERT_TRUE(arm && hand);
    EXPECT_EQ(arm->dofs.numScaleDofs(), 3);
    EXPECT_EQ(arm->dofs.entries[1]->lower, 0.5f);
    EXPECT_EQ(arm->dofs.entries[3]->upper, 1.0f);
    EXPECT_EQ(arm->parentScaleCompensate, 1);
    EXPECT_EQ(arm->parentScaleCompensateUnset, 0);
    EXPECT_EQ(hand->parentScaleCompensate, 0);
    EXPECT_EQ(hand->parentScaleCompensateUnset, 0);
    EXPECT_EQ(hand->dofs.entries[0]->lower, -FLT_MAX);
    EXPECT_TRUE(hand->isIntAttribute("grip"));
    EXPECT_FALSE(hand->isConstantOverridable("grip"));  // no constant "grip" itself
    ASSERT_EQ(skel.skinEntries.count(), 1);
    const KaASFSkinEntry* shell = skel.findSkinEntry("shell");
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->units, KaASFUnit(2.0f, 0, KaASFInch));
    EXPECT_STREQ(shell->suffixFrom.c_str(), "_L");
    EXPECT_TRUE(shell->prefixFrom.isNull());
    EXPECT_STREQ(shell->path.path.c_str(), "/skins/shell.obj");
}

// Every tenth bone, and every tenth child of the hierarchy, asks whether to
// stop.
TEST_F(KaASFReader, LongSectionsCanBeCanceled) {
    std::string bones = ":bonedata\n";
    std::string children = ":hierarchy\n  begin\n  root";
    for (int i = 0; i < 12; ++i) {
        bones += Bone("b" + std::to_string(i));
        children += " b" + std::to_string(i);
    }
    struct Hook {
        // Stops at the `stopAt`-th question.
        int asked = 0;
        int stopAt = 0;
        static bool Ask(void* self) {
            Hook* h = static_cast<Hook*>(self);
            return ++h->asked == h->stopAt;
        }
    };
    struct Case {
        const char* name;
        int stopAt;
        Strings messages;
    };
    const Case cases[] = {
        {"in the bones", 1, {"Canceled.", "Unable to read :bonedata section."}},
        {"in the hierarchy", 2, {"Canceled.", "Unable to read :hierarchy section."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        Hook hook;
        hook.stopAt = c.stopAt;
        KtCancelHook = Hook::Ask;
        KtCancelContext = &hook;
        bool read = Read(V11 + Root11 + bones + children + "\n  end\n");
        KtCancelHook = nullptr;
        KtCancelContext = nullptr;
        EXPECT_FALSE(read);
        EXPECT_EQ(hook.asked, c.stopAt);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        ExpectEmpty();
    }
}

TEST_F(KaASFReader, IdsFillTheGaps) {
    std::string text = V21 + ":root\n  id 2\n  name a\n  axis XYZ\n  order TX\n" +
                       ":root\n  name b\n  axis XYZ\n  order TX\n:bonedata\n" + Bone("x") + Bone("y") +
                       ":hierarchy\n  begin\n  a x y\n  end\n";
    ASSERT_TRUE(Read(text));
    EXPECT_EQ(skel.findRoot("a")->id, 2);
    EXPECT_EQ(skel.findRoot("b")->id, 1);
    EXPECT_EQ(skel.findBone("x")->id, 3);
    EXPECT_EQ(skel.findBone("y")->id, 4);
}

TEST_F(KaASFReader, LimitsRunOverLinesAndEndAtTheNextKeyword) {
    std::string text = V11 + Root11 + ":bonedata\n" +
                       Bone("a", "    dof rx ry rz\n    limits (-inf inf)\n    (-10 10)\n    bodymass 3\n") +
                       ":hierarchy\n  begin\n  root a\n  end\n";
    ASSERT_TRUE(Read(text));
    const KaASFBone* a = skel.findBone("a");
    EXPECT_EQ(a->dofs.entries[0]->lower, -FLT_MAX);
    EXPECT_EQ(a->dofs.entries[1]->upper, 10.0f * 0.017453292f);
    EXPECT_EQ(a->dofs.entries[2]->lower, -FLT_MAX);  // fewer pairs than dofs
    EXPECT_EQ(a->bodyMass, 3.0f);
}

TEST_F(KaASFReader, ConstantsKeepTheirKinds) {
    std::string text =
        V21 + Root21 + ":bonedata\n" +
        Bone("a",
             "    const n 2 s \"text\" n.overridable \"yes\"\n    const n 3 s \"\" flag.overridable 0\n") +
        ":hierarchy\n  begin\n  r a\n  end\n";
    ASSERT_TRUE(Read(text));
    const KaASFBone* a = skel.findBone("a");
    ASSERT_EQ(a->constants.count(), 4);
    EXPECT_TRUE(a->findConstant("n")->isFloat());
    EXPECT_EQ(static_cast<KaASFFloatConst*>(a->findConstant("n"))->value, 3.0f);
    EXPECT_TRUE(a->findConstant("s")->isString());
    EXPECT_STREQ(static_cast<KaASFStrConst*>(a->findConstant("s"))->value.c_str(), "");
    EXPECT_TRUE(a->findConstant("n.overridable")->isBoolean());
    EXPECT_TRUE(a->isConstantOverridable("n"));
    EXPECT_TRUE(a->findConstant("flag.overridable")->isBoolean());
    EXPECT_EQ(static_cast<KaASFBooleanConst*>(a->findConstant("flag.overridable"))->value, 0);
}

// Names of constants and attributes are checked against every earlier one
// of the node, on the same line or an earlier one, for roots and bones
// alike, however many there are.
TEST_F(KaASFReader, ManyConstantsAndAttributesOfOneNode) {
    const int n = 20000;
    std::string attrs = "    attr", consts = "    const";
    for (int i = 0; i < n; ++i) {
        attrs += " a" + std::to_string(i);
        consts += " c" + std::to_string(i) + " " + std::to_string(i);
    }
    const std::string many = attrs + "\n" + consts + "\n";
    const std::string root = ":root\n  name r\n  axis XYZ\n  order TX\n";
    const std::string hierarchy = ":hierarchy\n  begin\n  r a\n  end\n";
    ASSERT_TRUE(Read(V21 + root + ":bonedata\n" + Bone("a", many + "    const c9 1.5\n") + hierarchy));
    const KaASFBone* a = skel.findBone("a");
    EXPECT_EQ(a->attributes.count(), n);
    EXPECT_EQ(a->constants.count(), n);
    EXPECT_EQ(static_cast<KaASFFloatConst*>(a->findConstant("c9"))->value, 1.5f);
    EXPECT_EQ(static_cast<KaASFFloatConst*>(a->findConstant("c7"))->value, 7.0f);

    struct Case {
        const char* name;
        std::string text;
        Strings messages;  // oldest first
    };
    const std::string rootWith = ":root\n  name r\n  axis XYZ\n  order TX\n" + many;
    const Case cases[] = {
        {"an attribute of the bone again on a later line",
         V21 + root + ":bonedata\n" + Bone("a", many + "    attr a19999\n"),
         {"Line 18:  Duplicate attribute name \"a19999\".", "Unable to read :bonedata section."}},
        {"a number constant of the bone given a text on a later line",
         V21 + root + ":bonedata\n" + Bone("a", many + "    const c0 \"x\"\n"),
         {"Line 18:  Constant \"c0\" is given two different types of values.",
          "Unable to read :bonedata section."}},
        {"an attribute of the root again",
         V21 + rootWith + "  attr a0\n",
         {"Line 12:  Duplicate attribute name \"a0\".", "Unable to read :root section."}},
        {"a constant of the root given a text",
         V21 + rootWith + "  const c5 \"x\"\n",
         {"Line 12:  Constant \"c5\" is given two different types of values.",
          "Unable to read :root section."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        EXPECT_FALSE(Read(c.text));
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
    }
}

TEST_F(KaASFReader, NameOver50CharactersWarnsIn11) {
    std::string name(51, 'n');
    ASSERT_TRUE(Read(V11 + ":name " + name + "\n:documentation\n"));
    EXPECT_EQ(MessagesOldestFirst(), (Strings{"Line 2:  :name data exceeds limit of 50 characters."}));
    EXPECT_TRUE(KtGlobalStatus.isWarning());
    EXPECT_EQ(skel.header.name.c_str(), name);
    KtGlobalStatus.clear();
    ASSERT_TRUE(Read(V21 + ":name " + name + "\n:documentation\n"));
    EXPECT_FALSE(KtGlobalStatus.isSet());
    // Fifty characters are within the limit.
    KtGlobalStatus.clear();
    name.pop_back();
    ASSERT_TRUE(Read(V11 + ":name " + name + "\n:documentation\n"));
    EXPECT_FALSE(KtGlobalStatus.isSet());
    EXPECT_EQ(skel.header.name.c_str(), name);
}

// A 1.1 unit is a number of the file's units per internal unit: mass 2.0
// means two file units to the kilogram, the factor 0.5 per file unit.
TEST_F(KaASFReader, Units11AreFactors) {
    struct Case {
        const char* name;
        std::string text;
        KaASFUnit mass, length;
    };
    const Case cases[] = {
        {"mass 2.0", V11 + ":units\n  mass 2.0\n:documentation\n", KaASFUnit(0.5f, 1, KaASFKilogram),
         KaASFUnit(1.0f, 1, KaASFInch)},
        {"length 0.45", V11 + ":units\n  length 0.45\n:documentation\n", KaASFUnit(1.0f, 1, KaASFKilogram),
         KaASFUnit(2.2222223f, 1, KaASFInch)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        // A skeleton of its own: a read keeps the units a text leaves out.
        KaASFSkeleton fresh;
        std::istringstream in(c.text);
        KaReadASF(fresh, in, "/data");
        EXPECT_FALSE(KtGlobalStatus.isSet());
        EXPECT_EQ(fresh.header.mass, c.mass);
        EXPECT_EQ(fresh.header.length, c.length);
    }
}

TEST_F(KaASFReader, EmbeddedTextEndsAtTheReferenceEnd) {
    std::string text = V21 + Root21 + ":asf-reference-end\n:samples 3\nrest\n";
    std::istringstream in(text);
    KaReadASF(skel, in, "/data");
    ASSERT_FALSE(KtIsError());
    EXPECT_EQ(skel.roots.count(), 1);
    EXPECT_EQ(skel.roots[0]->id, 1);
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rest, "\n:samples 3\nrest\n");
}

TEST_F(KaASFReader, SkinFilesOf11AreMadeAbsolute) {
    ASSERT_TRUE(Read(V11 + ":skin body.obj\n  ../props/stick.obj\n:skin /abs/x.obj\n"));
    ASSERT_EQ(skel.skinFiles.count(), 3);
    EXPECT_STREQ(skel.skinFiles[0].path.c_str(), "/data/body.obj");
    EXPECT_STREQ(skel.skinFiles[1].path.c_str(), "/props/stick.obj");
    EXPECT_STREQ(skel.skinFiles[2].path.c_str(), "/abs/x.obj");
    EXPECT_EQ(skel.skinFiles[0].modTime, 0);
}

// ---------------------------------------------------------------------------
// Files

class KaASFReaderFile : public kttest::DirTest {};

TEST_F(KaASFReaderFile, ReadsWithTheFilesFolderAsBase) {
    std::string path = dir / "walk.asf";
    ASSERT_TRUE(kttest::WriteFile(path, V21 + ":skin\n  begin\n    name s\n    path s.obj\n  end\n"));
    KaASFSkeleton skel;
    KaReadASFFile(skel, path.c_str());
    ASSERT_FALSE(KtIsError());
    ASSERT_EQ(skel.skinEntries.count(), 1);
    EXPECT_EQ(std::string(skel.findSkinEntry("s")->path.path.c_str()), dir / "s.obj");

    float version = 0.0f;
    EXPECT_TRUE(KaReadASFVersionFile(path.c_str(), &version));
    EXPECT_EQ(version, 2.1f);
}

TEST_F(KaASFReaderFile, Failures) {
    std::string bad = dir / "bad.asf";
    ASSERT_TRUE(kttest::WriteFile(bad, V11 + ":bones\n"));
    KaASFSkeleton skel;
    KaReadASFFile(skel, bad.c_str());
    EXPECT_EQ(MessagesOldestFirst(),
              (Strings{"Line 2:  Unknown keyword ':bones' encountered.", "Unable to read '" + bad + "'."}));

    KtGlobalStatus.clear();
    std::string missing = dir / "missing.asf";
    KaReadASFFile(skel, missing.c_str());
    EXPECT_TRUE(KtIsError());
    EXPECT_EQ(skel.roots.count(), 0);

    KtGlobalStatus.clear();
    float version = 0.0f;
    EXPECT_TRUE(KaReadASFVersionFile(bad.c_str(), &version));
    EXPECT_EQ(version, 1.1f);
    version = 5.0f;
    std::string notASF = dir / "notasf.asf";
    ASSERT_TRUE(kttest::WriteFile(notASF, "hello\nworld\n"));
    KtGlobalStatus.clear();
    EXPECT_FALSE(KaReadASFVersionFile(notASF.c_str(), &version));
    EXPECT_EQ(version, 5.0f);
    EXPECT_EQ(MessagesOldestFirst(),
              (Strings{"Does not contain the ':version' keyword.", "Does not contain ASF data.",
                       "Unable to read \"" + notASF + "\"."}));
}

TEST_F(KaASFReaderFile, CompressedFiles) {
    if (system("command -v gzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "gzip is not installed";
    std::string text = kttest::ReadFile(Fixture("asf_small11.asf"));
    std::string plain = dir / "small.asf";
    ASSERT_TRUE(kttest::WriteFile(plain, text));
    ASSERT_EQ(system(("gzip -9 '" + plain + "'").c_str()), 0);
    KaASFSkeleton skel;
    KaReadASFFile(skel, (plain + ".gz").c_str());
    ASSERT_FALSE(KtIsError()) << kttest::Messages()[0];
    EXPECT_EQ(skel.bones.count(), 2);

    // A cut compressed file fails even where its text would parse.
    std::string gz = kttest::ReadFile(plain + ".gz");
    std::string cut = dir / "cut.asf.gz";
    ASSERT_TRUE(kttest::WriteFile(cut, gz.substr(0, gz.size() - 6)));
    KaReadASFFile(skel, cut.c_str());
    EXPECT_TRUE(KtIsError());
    EXPECT_EQ(kttest::Messages()[0], "Unable to read '" + cut + "'.");
    EXPECT_EQ(skel.bones.count(), 0);
}

// An error already in the status (left by earlier work) is not the
// reader's: every form of the text reads, and that error stays the only
// message.
TEST_F(KaASFReaderFile, AnEarlierErrorIsNotTheReaders) {
    const std::string earlier = "Invalid frame range \"5x\".";
    const char* const fixtures[] = {"asf_full21.asf", "asf_full22.asf", "asf_public11.asf"};
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        KtGlobalStatus.clear();
        KtAddError("%s", earlier.c_str());
        KaASFSkeleton fromFile;
        KaReadASFFile(fromFile, Fixture(name).c_str());
        EXPECT_GT(fromFile.roots.count(), 0);
        KaASFSkeleton fromText;
        std::istringstream in(kttest::ReadFile(Fixture(name)));
        KaReadASF(fromText, in, KtStr(KT_TEST_DATA_DIR));
        EXPECT_EQ(fromText.bones.count(), fromFile.bones.count());
        float version = 0.0f;
        EXPECT_TRUE(KaReadASFVersionFile(Fixture(name).c_str(), &version));
        EXPECT_EQ(MessagesOldestFirst(), Strings{earlier});
    }
    KtGlobalStatus.clear();
}

}  // namespace
