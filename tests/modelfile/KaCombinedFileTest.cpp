// The combined file of model, mapping, motion and scaling: its exact bytes
// with and without a scaling part, reading the parts back from one stream,
// and failures that must leave no partial file and an earlier file intact.
#include "modelfile/KaCombinedFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "bodymap/KaMappingFile.h"
#include "modelfile/KaModelDataFile.h"
#include "motion/KaSysVarFile.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "toolkit/core/KtStatus.h"

namespace {

using kttest::ReadFile;
using kttest::TempDir;

// Two bodies, torso below GLOBAL and arm below torso. Their ids 1 and 2 are the ones the mapping
// in Parts refers to.
const char kModelText[] =
    "Kel Graphic Model File\nv2.00\n"
    "BODY {\n  NAME: torso\n  ID: 1\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 1 0\n"
    "    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: GLOBAL\n}\n"
    "BODY {\n  NAME: arm\n  ID: 2\n  COORDINATE_SYSTEM {\n    TRANSLATION: 1 0 0\n"
    "    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: torso\n}\n";

// A small set of parts that fit together: two bodies, a mapping of three of their dofs to
// variables 1 to 3, and two frames of three values. The scaling set stays empty until a test adds
// to it.
struct Parts {
    Parts() {
        std::istringstream in(kModelText);
        EXPECT_TRUE(KaReadModelDataWithHeader(model, in, KtStr("."), false));
        // Body records name all six dofs, in the order the reader places
        // unmapped ones.
        const int order[6] = {1, 2, 3, 6, 5, 4};
        KaUnlockedBodyMap bodyMap;
        bodyMap.bodyId = 1;
        // A code that maps to no variable gets 0. For the torso code 1 takes variable 1 and code 6
        // variable 2; for the arm code 4 takes variable 3.
        for (int code : order) bodyMap.append(code, code == 1 ? 1 : code == 6 ? 2 : 0);
        mapping.addBodyMapAndUpdate(bodyMap);
        // The same object is filled again for the arm, so the torso's six entries must go first or
        // the arm would hold twelve.
        bodyMap.deleteTransforms();
        bodyMap.bodyId = 2;
        for (int code : order) bodyMap.append(code, code == 4 ? 3 : 0);
        mapping.addBodyMapAndUpdate(bodyMap);
        motion.fileType = 1;
        for (int n = 1; n <= 2; ++n) {
            KaFrame frame(n, 3);
            // Frame 1 holds 0.25 0.5 0.75 and frame 2 holds 0.5 0.75 1. Quarters are exact in
            // binary, so they survive being written as text and can be compared for equality.
            for (int v = 0; v < 3; ++v) frame.values[v].value = 0.25f * static_cast<float>(n + v);
            motion.appendFrame(frame);
        }
    }
    KaModelData model;
    KaMapping mapping;
    KaMotion motion;
    KaScalingSet scaling;
};

// This and the three helpers below run a part's own writer alone. The combined file is then
// compared with these texts, so the tests fix how parts are joined and not how each one looks.
std::string ModelText(const KaModelData& model) {
    std::ostringstream out;
    EXPECT_TRUE(KaWriteModelText(model, out));
    return out.str();
}

std::string MappingText(const KaMapping& mapping) {
    std::ostringstream out;
    KaWriteGraphicMappingFile(mapping, out);
    return out.str();
}

std::string MotionText(const KaMotion& motion) {
    std::ostringstream out;
    // The form follows motion.fileType, so the same call gives text or binary bytes.
    EXPECT_TRUE(KaWriteSysVarMotion(motion, out, nullptr));
    return out.str();
}

std::string ScalingText(const KaScalingSet& scaling) {
    std::ostringstream out;
    scaling.write(out);
    return out.str();
}

TEST(KaCombinedFile, PartsOneAfterTheOther) {
    struct Case {
        const char* name;
        int fileType;
        bool include;
    };
    const Case cases[] = {
        {"text motion, empty scaling set", 1, false},
        {"binary motion, empty scaling set", 2, false},
        {"text motion, one include", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Parts parts;
        // Set before both the write and the expected text are made, as both depend on it.
        parts.motion.fileType = c.fileType;
        if (c.include) parts.scaling.addInclude(KtStr("other.scl"), 10);
        KtGlobalStatus.clear();
        KaWriteCombinedFile(KtStr(dir.file("take.cmb").c_str()), parts.model, parts.mapping, parts.motion,
                            parts.scaling);
        // The streamed part is evaluated on failure alone, so front() is not called while there
        // are no messages.
        EXPECT_FALSE(KtGlobalStatus.isSet()) << kttest::Messages().front();
        // "END:" closes the model and the mapping. The motion has no such line when it comes last.
        std::string expected = ModelText(parts.model) + "END:\n" + MappingText(parts.mapping) + "END:\n" +
                               MotionText(parts.motion);
        // With a scaling part the motion is no longer last and gets its "END:" too.
        if (c.include) expected += "END:\n" + ScalingText(parts.scaling);
        EXPECT_EQ(ReadFile(dir / "take.cmb"), expected);
        // The folder must hold nothing else, so a file used while writing has to be gone.
        EXPECT_EQ(kttest::FolderEntries(dir.path()), std::vector<std::string>{"take.cmb"});
        KtGlobalStatus.clear();
    }
}

TEST(KaCombinedFile, ModelAndMappingReadBackFromOneStream) {
    TempDir dir;
    Parts parts;
    KaWriteCombinedFile(KtStr(dir.file("take.cmb").c_str()), parts.model, parts.mapping, parts.motion,
                        parts.scaling);
    std::istringstream in(ReadFile(dir / "take.cmb"));
    KaModelData model;
    // All three readers take the one stream in file order, so each must stop right behind its own
    // "END:" line. A reader that took too much would break the next one, hence the ASSERT.
    ASSERT_TRUE(KaReadModelDataWithHeader(model, in, KtStr("."), false));
    EXPECT_EQ(ModelText(model), ModelText(parts.model));
    KaMapping mapping;
    ASSERT_TRUE(KaReadMappingBody(mapping, in, false));
    EXPECT_TRUE(mapping == parts.mapping);
    // What is left is the motion, whole.
    KaMotion motion;
    KaReadSysVarMotion(motion, in);
    EXPECT_FALSE(KtGlobalStatus.isError());
    EXPECT_TRUE(motion == parts.motion);
    KtGlobalStatus.clear();
}

TEST(KaCombinedFile, UnwritablePathGivesOnlyTheCheckAndNoFile) {
    TempDir dir;
    Parts parts;
    const std::string path = dir / "missing/take.cmb";
    KtGlobalStatus.clear();
    KaWriteCombinedFile(KtStr(path.c_str()), parts.model, parts.mapping, parts.motion, parts.scaling);
    const std::vector<std::string> expected = {
        "File \"" + path + "\" is unwritable.",
        "Parent directory \"" + dir.path() + "/missing\" does not exist."};
    EXPECT_EQ(kttest::Messages(), expected);
    EXPECT_TRUE(kttest::FolderEntries(dir.path()).empty());
    KtGlobalStatus.clear();
}

// A binary frame cannot hold 300 tag pairs. The write stops at the motion,
// leaves no stand-in behind and the earlier file as it was.
TEST(KaCombinedFile, FailedMotionLeavesTheEarlierFile) {
    TempDir dir;
    Parts parts;
    parts.motion.fileType = 2;
    // The second frame gets the tags, so the write fails after the model, the mapping and a first
    // good frame have gone out.
    parts.motion.frames[1]->tags = new KaTagValueList;
    // The names t0 to t299 all differ, so no pair replaces another and the count reaches 300.
    for (int i = 0; i < 300; ++i)
        parts.motion.frames[1]->tags->setTag(KtStr(("t" + std::to_string(i)).c_str()), KtStr("v"));
    // Gives the write a scaling part to come to, without which the check for the scaling message
    // below would prove nothing.
    parts.scaling.addInclude(KtStr("other.scl"), 10);
    ASSERT_TRUE(kttest::WriteFile(dir / "take.cmb", "earlier content\n"));
    KtGlobalStatus.clear();
    KaWriteCombinedFile(KtStr(dir.file("take.cmb").c_str()), parts.model, parts.mapping, parts.motion,
                        parts.scaling);
    ASSERT_TRUE(KtGlobalStatus.isError());
    EXPECT_EQ(kttest::Messages().front(), "Unable to write motion.");
    // After the motion fails, the scaling must not be tried.
    for (const std::string& m : kttest::Messages()) EXPECT_NE(m, "Unable to write scaling.");
    EXPECT_EQ(ReadFile(dir / "take.cmb"), "earlier content\n");
    EXPECT_EQ(kttest::FolderEntries(dir.path()), std::vector<std::string>{"take.cmb"});
    KtGlobalStatus.clear();

    // Without an earlier file none is made.
    KaWriteCombinedFile(KtStr(dir.file("new.cmb").c_str()), parts.model, parts.mapping, parts.motion,
                        parts.scaling);
    EXPECT_EQ(kttest::Messages().front(), "Unable to write motion.");
    // The folder still holds the earlier file and no "new.cmb", not even an empty one.
    EXPECT_EQ(kttest::FolderEntries(dir.path()), std::vector<std::string>{"take.cmb"});
    KtGlobalStatus.clear();
}

// A device that is not replaced but written directly, and that takes no
// byte: the first part fails and says so.
TEST(KaCombinedFile, DeviceThatRefusesTheBytes) {
    // The device exists on Linux but not everywhere, so the test is skipped where it cannot be
    // opened for writing.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    Parts parts;
    KtGlobalStatus.clear();
    KaWriteCombinedFile(KtStr("/dev/full"), parts.model, parts.mapping, parts.motion, parts.scaling);
    ASSERT_TRUE(KtGlobalStatus.isError());
    EXPECT_EQ(kttest::Messages(),
              (std::vector<std::string>{"Unable to write model.", "Unable to write file."}));
    KtGlobalStatus.clear();
}

}  // namespace
