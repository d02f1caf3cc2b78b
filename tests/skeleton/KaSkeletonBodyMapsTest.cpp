/*
 * Checks how the dofs and attributes of an ASF skeleton become body maps with numbered system
 * variables. Each test fills a KaASFSkeleton, from a file, a text or by hand, builds a KaMapping
 * from it and passes that to ExpectMaps, which renders the maps as short texts and compares them
 * with rows. Errors collect in the shared KtGlobalStatus, so the tests clear it before they build.
 */
#include "skeleton/KaSkeletonBodyMaps.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bodymap/KaMapping.h"
#include "skeleton/KaASFReader.h"
#include "tests/support/StatusTexts.h"
#include "toolkit/core/KtStatus.h"

using kttest::Messages;

namespace {

const std::string kDataDir = KT_TEST_DATA_DIR;

// "kind axis id" of every transform, e.g. "T0:1" for a translation on x
// bound to variable 1, "R2:4" for a rotation about z bound to 4.
std::string Transforms(const KaUnlockedBodyMap& map) {
    std::string text;
    for (int i = 0; i < map.count(); ++i) {
        const KaUnlockedTransform* t = map[i];
        if (!text.empty()) text += " ";
        // Id 0 marks a transform that no variable drives: with tx alone bound to variable 1 the
        // text starts "T0:1 T1:0 T2:0".
        text += (t->isTranslation() ? "T" : "R") + std::to_string(t->axis) + ":" +
                std::to_string(KaSimpleSysVarId(*t));
    }
    return text;
}

// "name=type:id" of every attribute, e.g. "count=3:6" for type 3 bound to variable 6; id 0 means
// that it takes no variable.
std::string Attributes(const KaUnlockedBodyMap& map) {
    std::string text;
    for (int i = 0; i < map.attributes.count(); ++i) {
        const KaBodyMapAttribute& a = map.attributes[i];
        if (!text.empty()) text += " ";
        text += std::string(a.name.c_str()) + "=" + std::to_string(a.type) + ":" + std::to_string(a.sysVarId);
    }
    return text;
}

// Variables of the x, y and z scale, 0 where there is none: "3 0 4" is sx on 3 and sz on 4.
std::string Scales(const KaUnlockedBodyMap& map) {
    return std::to_string(map.scaleSysVarIds[0]) + " " + std::to_string(map.scaleSysVarIds[1]) + " " +
           std::to_string(map.scaleSysVarIds[2]);
}

void ReadSkeleton(KaASFSkeleton& skeleton, const std::string& text) {
    std::istringstream in(text);
    KaReadASF(skeleton, in, KtStr(kDataDir.c_str()));
    ASSERT_FALSE(KtIsError()) << (KtGlobalStatus.isSet() ? Messages()[0] : "");
}

struct MapRow {
    int bodyId;
    std::string transforms;
    std::string scales;
    std::string attributes;
};

// Rows match body maps by position, so their order is tested too. The count is asserted first,
// because a mismatch has to end the function before rows is indexed past its end.
void ExpectMaps(const KaMapping& mapping, const std::vector<MapRow>& rows, int numSysVars) {
    EXPECT_EQ(mapping.numSysVars, numSysVars);
    ASSERT_EQ(mapping.bodyMaps.count(), int(rows.size()));
    int i = 0;
    for (KtListIterator<KaUnlockedBodyMap*> it(mapping.bodyMaps); !it.atEnd(); it.next(), ++i) {
        const KaUnlockedBodyMap& map = **it.data();
        SCOPED_TRACE("body map " + std::to_string(i));
        EXPECT_EQ(map.bodyId, rows[size_t(i)].bodyId);
        EXPECT_EQ(Transforms(map), rows[size_t(i)].transforms);
        EXPECT_EQ(Scales(map), rows[size_t(i)].scales);
        EXPECT_EQ(Attributes(map), rows[size_t(i)].attributes);
    }
}

// Numbers run on through the skeleton: the root takes 1 to 6 and bone 2 goes on with 7 to 9.
// Within a body they follow the chain, hence rz 4 before rx 6, and the bone's unbound translations
// stay in it with id 0.
TEST(SkeletonBodyMaps, RootThenItsBonesNumberTheVariables) {
    KaASFSkeleton skeleton;
    KtGlobalStatus.clear();
    KaReadASFFile(skeleton, (kDataDir + "/amcsv_T.asf").c_str());
    ASSERT_FALSE(KtIsError());
    KaMapping mapping;
    KaBuildExtBodyMapsFromASF(mapping, skeleton, true);
    EXPECT_FALSE(KtGlobalStatus.isSet());
    // hip has neither dofs nor attributes: no body map.
    ExpectMaps(mapping,
               {{3, "T0:1 T1:2 T2:3 R2:4 R1:5 R0:6", "0 0 0", ""},
                {2, "T0:0 T1:0 T2:0 R2:7 R1:8 R0:9", "0 0 0", ""}},
               9);
}

// An attribute without a type constant, such as weight or label, comes out as type 1 and takes a
// variable; the unknown type "colour" comes out as 0 and takes none.
TEST(SkeletonBodyMaps, ScalesAfterTheOtherDofsAttributesLast) {
    KaASFSkeleton skeleton;
    KtGlobalStatus.clear();
    ReadSkeleton(
        skeleton,
        ":version 2.2\n:units\n  mass kg\n  length in\n  angle deg\n"
        ":root\n  id 1\n  name hips\n  axis XYZ\n  order SX TX RZ SZ\n  position 0 0 0\n  orientation 0 0 0\n"
        "  attr weight mood count flag when other\n"
        "  const mood.type \"STRING\" count.type \"int\" flag.type \"Boolean\" when.type \"timecode\""
        " other.type \"colour\"\n"
        ":bonedata\n  begin\n    id 2\n    name quiet\n    direction 1 0 0\n    length 1\n"
        "    axis 0 0 0 XYZ\n    attr label\n  end\n"
        "  begin\n    id 3\n    name still\n    direction 1 0 0\n    length 1\n    axis 0 0 0 XYZ\n"
        "  end\n"
        ":hierarchy\n  begin\n    hips quiet\n    quiet still\n  end\n");
    KaMapping with;
    KaBuildExtBodyMapsFromASF(with, skeleton, true);
    EXPECT_FALSE(KtGlobalStatus.isSet());
    // tx 1, rz 2, then sx 3 and sz 4; weight 5, count 6, flag 7; a string,
    // timecode or unknown type takes no variable. "still" has nothing.
    ExpectMaps(with,
               {{1, "T0:1 T1:0 T2:0 R2:2 R1:0 R0:0", "3 0 4",
                 "weight=1:5 mood=5:0 count=3:6 flag=4:7 when=6:0 other=0:0"},
                {2, "T0:0 T1:0 T2:0 R2:0 R1:0 R0:0", "0 0 0", "label=1:8"}},
               8);
    // Without attributes the numbering ends at the last scale, 4 instead of 8. Body 2 still gets a
    // map, though all its ids are 0: declaring label is enough for that.
    KaMapping without;
    KaBuildExtBodyMapsFromASF(without, skeleton, false);
    ExpectMaps(without,
               {{1, "T0:1 T1:0 T2:0 R2:2 R1:0 R0:0", "3 0 4", ""},
                {2, "T0:0 T1:0 T2:0 R2:0 R1:0 R0:0", "0 0 0", ""}},
               4);
}

TEST(SkeletonBodyMaps, DofGroupsShareOneVariablePerCode) {
    KaASFDofList group;
    // The bones' dof entries are given the address of this list, so it is declared before the
    // skeleton and destroyed after it.
    group.name = "spine";
    group.append(new KaASFDofEntry(nullptr, KaASFDofRx, -1.0f, 1.0f));
    group.append(new KaASFDofEntry(nullptr, KaASFDofRy, -1.0f, 1.0f));
    KaASFSkeleton skeleton;
    skeleton.header.version = KaASFVersion22;
    KaASFRoot* root = new KaASFRoot;
    root->id = 1;
    root->name.set(KtStr("root"));
    skeleton.roots.append(root);
    for (int i = 0; i < 2; ++i) {
        KaASFBone bone;
        bone.id = 2 + i;
        bone.name.set(KtStr(i == 0 ? "upper" : "lower"));
        bone.root = root;
        bone.dofs.append(new KaASFDofEntry(&group, i == 0 ? KaASFDofRy : KaASFDofRx, 0.0f, 0.0f));
        // With a null group the dof is the bone's own, so rz gets 2 in upper and 3 in lower, while
        // the group's ry is 1 in both.
        bone.dofs.append(new KaASFDofEntry(nullptr, KaASFDofRz, 0.0f, 0.0f));
        bone.dofs.append(new KaASFDofEntry(&group, KaASFDofRy, 0.0f, 0.0f));
        skeleton.addBone(bone);
    }
    skeleton.bones[0]->root = root;
    skeleton.bones[1]->root = root;
    KtGlobalStatus.clear();
    KaMapping mapping;
    KaBuildExtBodyMapsFromASF(mapping, skeleton, true);
    // upper: the reverse pass meets the group's ry first (1), then rz (2),
    // then the group's ry again (1); lower: ry 1 again, rz 3, the group's
    // rx 4. The unmapped dofs go where the chain tx ty tz rz ry rx puts them.
    ExpectMaps(mapping,
               {{1, "T0:0 T1:0 T2:0 R2:0 R1:0 R0:0", "0 0 0", ""},
                {2, "T0:0 T1:0 T2:0 R1:1 R0:0 R2:2 R1:1", "0 0 0", ""},
                {3, "T0:0 T1:0 T2:0 R1:1 R2:3 R0:4", "0 0 0", ""}},
               4);
}

// The length dof is reported without ending the build, and it uses up no number: rx follows tx as
// 2.
TEST(SkeletonBodyMaps, LengthDofIsAnErrorAndLeftOut) {
    KaASFSkeleton skeleton;
    skeleton.header.version = KaASFVersion21;
    KaASFRoot* root = new KaASFRoot;
    root->id = 1;
    root->dofs.append(new KaASFDofEntry(nullptr, KaASFDofTx, 0.0f, 0.0f));
    root->dofs.append(new KaASFDofEntry(nullptr, KaASFDofLength, 0.0f, 0.0f));
    root->dofs.append(new KaASFDofEntry(nullptr, KaASFDofRx, 0.0f, 0.0f));
    skeleton.roots.append(root);
    KtGlobalStatus.clear();
    KaMapping mapping;
    KaBuildExtBodyMapsFromASF(mapping, skeleton, true);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"A bone in the asf file contains the 'l' degree\nof freedom which "
                                       "is currently not supported."});
    ExpectMaps(mapping, {{1, "T0:1 T1:0 T2:0 R2:0 R1:0 R0:2", "0 0 0", ""}}, 2);
    // Takes the expected error out of the shared status, so that later tests do not find it.
    KtGlobalStatus.clear();
}

}  // namespace
