#include "skeleton/KaAMCToSysVar.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "motion/KaMotion.h"
#include "skeleton/KaAMCMotion.h"
#include "skeleton/KaASFReader.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "toolkit/core/KtStatus.h"

using kttest::Messages;

namespace {

const std::string kDataDir = KT_TEST_DATA_DIR;

// Reads and converts as the tool does; the messages stay in the status.
void Convert(KaMotion& motion, const std::string& text) {
    KtGlobalStatus.clear();
    KaAMCMotion amc;
    std::istringstream in(text);
    KtStr base(kDataDir.c_str());
    amc.read(in, &base, 0.0f);
    ASSERT_FALSE(KtIsError()) << Messages()[0];
    KtGlobalStatus.clear();
    KaAMCToSysVarMotion(motion, nullptr, amc, true);
}

std::string Tag(const KaFrame& frame, const char* tag) {
    if (!frame.tags) return "<no tags>";
    KtStr v = frame.tags->value(KtStr(tag));
    return v.isNull() ? "<none>" : v.c_str();
}

const char kStretch22[] = ":version 2.2\n:asf amcsv_stretch22.asf\n";

TEST(AMCToSysVar, ByChannelValuesGoToTheirDofs) {
    KaMotion motion;
    Convert(motion, std::string(kStretch22) +
                        ":samples-per-second 30\n:fully-specified-by-channel\n:samples\n"
                        "1\n:meta take \"7\"\nhips rz=90 tx=1 sx=2 mood=\"calm\"\n"
                        "arm stiffness=3 sy=1 rz=45 sx=0.5\n");
    EXPECT_FALSE(KtGlobalStatus.isSet()) << Messages()[0];
    ASSERT_EQ(motion.frames.count(), 1);
    const KaFrame& f = *motion.frames[0];
    // hips tx ty tz rz ry rx = 1-6, sx 7; arm rz 8, sy 9, sx 10, stiffness 11.
    std::vector<float> want = {1, 0, 0, 1.5707964f, 0, 0, 1, 0.7853982f, 0, -0.5f, 3};
    ASSERT_EQ(f.values.count(), int(want.size()));
    for (int i = 0; i < f.values.count(); ++i)
        EXPECT_NEAR(f.values[i].value, want[size_t(i)], 1e-6f) << i + 1;
    EXPECT_EQ(Tag(f, "$$a_mood"), "calm");
    EXPECT_EQ(Tag(f, "take"), "7");
    float rate = 0.0f;
    EXPECT_TRUE(motion.getFrameRate(rate));
    EXPECT_EQ(rate, 30.0f);
}

TEST(AMCToSysVar, ByChannelSummaries) {
    struct Case {
        const char* name;
        std::string lines;
        std::vector<std::string> messages;
    } cases[] = {
        {"a capital S is no scale",
         "hips SX=2 mood=\"a\"\narm stiffness=1\n",
         {"Ignoring unexpected AMC attribute names: SX"}},
        // The check against the skeleton types the value first (its number
        // is 0), so the conversion finds a float.
        {"a text in a numeric attribute",
         "hips mood=\"a\"\narm stiffness=\"soft\"\n",
         {"Converted amc attr values to expected types.",
          "The following roots/bones do not specify expected float values for one or more attributes: arm"}},
        {"an attribute left out",
         "hips tx=1\narm stiffness=1\n",
         {"Generated missing AMC attribute values for: hips"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion;
        Convert(motion, std::string(kStretch22) + ":fully-specified-by-channel\n:samples\n1\n" + c.lines);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(motion.frames.count(), 1);
    }
    KtGlobalStatus.clear();
}

TEST(AMCToSysVar, AnOmittedAttributeWithoutVariableIsUnknown) {
    KaMotion motion;
    Convert(motion,
            std::string(kStretch22) + ":fully-specified-by-channel\n:samples\n1\nhips tx=1\narm rz=0\n");
    ASSERT_EQ(motion.frames.count(), 1);
    EXPECT_EQ(Tag(*motion.frames[0], "$$a_body1.mood"), "unknown");
    KtGlobalStatus.clear();
}

TEST(AMCToSysVar, UnitsOfTheAMC) {
    struct Case {
        const char* name;
        const char* units;
        float rz;
    } cases[] = {
        {"degrees", "", 1.5707964f},
        {"radians", ":units\n  angle rad\n", 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion;
        Convert(motion, std::string(kStretch22) + c.units +
                            ":fully-specified\n:samples\n1\nhips 1 0 0 0 0 0 90 \"x\"\n"
                            "arm 1 0 1 0\n");
        ASSERT_EQ(motion.frames.count(), 1);
        EXPECT_EQ(motion.frames[0]->values[3].value, c.rz);
        // A scale of 1 is the scale variable 0.
        EXPECT_EQ(motion.frames[0]->values[6].value, 0.0f);
    }
    KtGlobalStatus.clear();
}

TEST(AMCToSysVar, RefusedSkeletons) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"no skeleton at all", ":fully-specified\n:degrees\n1\nroot 0 0 0 0 0 0\n",
         "Animation contains an amc but no asf."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion;
        Convert(motion, c.text);
        ASSERT_TRUE(KtIsError());
        EXPECT_EQ(Messages()[0], c.message);
        EXPECT_EQ(motion.frames.count(), 0);
    }
    KtGlobalStatus.clear();
}

TEST(AMCToSysVar, DofGroupsAreRefused) {
    // Nodes that share a group's variable could not each get their own
    // value back: such a skeleton is refused before any frame is made.
    KaASFDofList group;
    group.name = "spine";
    group.append(new KaASFDofEntry(nullptr, KaASFDofRx, 0.0f, 0.0f));
    KaASFSkeleton skeleton;
    skeleton.header.version = KaASFVersion21;
    skeleton.header.angle = KaASFUnit(1.0f, 1, KaASFDegree);
    skeleton.header.length = KaASFUnit(1.0f, 1, KaASFInch);
    KaASFRoot* root = new KaASFRoot;
    root->id = 1;
    skeleton.roots.append(root);
    KaASFBone bone;
    bone.id = 2;
    bone.name.set(KtStr("back"));
    bone.root = root;
    bone.dofs.append(new KaASFDofEntry(&group, KaASFDofRx, 0.0f, 0.0f));
    skeleton.addBone(bone);
    skeleton.bones[0]->root = root;

    KtGlobalStatus.clear();
    KaAMCMotion amc;
    std::istringstream in(":fully-specified\n:degrees\n1\nroot\nback 10\n");
    amc.read(in, nullptr, 0.0f);
    ASSERT_FALSE(KtIsError()) << Messages()[0];
    KaMotion motion;
    KaAMCToSysVarMotion(motion, &skeleton, amc, true);
    EXPECT_EQ(
        Messages(),
        std::vector<std::string>{
            "The bone 'back' uses the named dof group 'spine', which AMC conversion does not support."});
    EXPECT_EQ(motion.frames.count(), 0);
    KtGlobalStatus.clear();
}

// Each track keeps its own timecode in its own tag, and tracks without
// fractions get them spread alike: the tracks a and b carry the master's
// timecodes and so get the master's fractions. A sample numbered above the
// largest frame number makes no frame at all.
TEST(AMCToSysVar, TimecodeTracksAndTheirFractions) {
    KaMotion motion;
    Convert(motion,
            ":version 2.1\n:asf amcsv_T.asf\n:timecode-specification\n  master 30\n  a 30\n  b 30\n"
            ":fully-specified\n:samples\n"
            "1 10:00:00:00 10:00:00:00 11:00:00:00\nroot 0 0 0 0 0 0\n"
            "2 10:00:00:01 10:00:00:01 11:00:00:01\nroot 0 0 0 0 0 0\n"
            "3 10:00:00:01 10:00:00:01 11:00:00:01\nroot 0 0 0 0 0 0\n"
            "4 10:00:00:02 10:00:00:02 11:00:00:02\nroot 0 0 0 0 0 0\n");
    ASSERT_EQ(motion.frames.count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const KaFrame& frame = *motion.frames[i];
        ASSERT_NE(frame.tags, nullptr);
        EXPECT_EQ(frame.tags->count(), 2);
        uint32_t a = 0, b = 0;
        float fa = -1.0f, fb = -1.0f;
        ASSERT_TRUE(frame.getTimecode(KtStr("a"), a, fa));
        ASSERT_TRUE(frame.getTimecode(KtStr("b"), b, fb));
        EXPECT_NE(b, a);
        EXPECT_EQ(fa, frame.masterFraction);
        EXPECT_EQ(fb, frame.masterFraction);
    }
    // The run of two frames on 10:00:00:01 is spread over that frame.
    EXPECT_LT(motion.frames[1]->masterFraction, motion.frames[2]->masterFraction);

    KaMotion none;
    Convert(none,
            ":version 2.1\n:asf amcsv_T.asf\n:fully-specified\n:samples\n1\nroot 0 0 0 0 0 0\n"
            "10000000\nroot 0 0 0 0 0 0\n10000001\nroot 0 0 0 0 0 0\n");
    EXPECT_EQ(Messages(), std::vector<std::string>{"Invalid frame id 10000001."});
    EXPECT_EQ(none.frames.count(), 0);
    KtGlobalStatus.clear();
}

// A one-sample take in the folder, beside the skeleton it names.
void WriteTakeOfOneSample(const kttest::TempDir& dir) {
    kttest::WriteFile(dir.file("amcsv_T.asf"), kttest::ReadFile(kDataDir + "/amcsv_T.asf"));
    kttest::WriteFile(dir.file("take.amc"),
                      ":version 2.1\n:asf amcsv_T.asf\n:samples-per-second 60\n:timecode-specification\n"
                      "  master 30 root\n:fully-specified\n:samples\n1 10:00:00:00.5\nroot 0 0 0 0 0 0\n"
                      "femur 1 2 3\n");
}

TEST(AMCToSysVar, LoadingAFileGivesItsHeaderAndTracks) {
    kttest::TempDir dir;
    WriteTakeOfOneSample(dir);
    KtGlobalStatus.clear();
    KaMotion motion;
    KaAMCHeader header;
    KtDArray<KtTimecodeStream> tracks;
    KaLoadAMCAsSysVarMotion(motion, dir.file("take.amc").c_str(), nullptr, &header, &tracks, 0.0f);
    EXPECT_FALSE(KtGlobalStatus.isSet()) << Messages()[0];
    EXPECT_EQ(motion.frames.count(), 1);
    EXPECT_EQ(header.samplesPerSecond, 60.0f);
    ASSERT_EQ(tracks.count(), 1);
    EXPECT_EQ(std::string(tracks[0].name.c_str()), "master");
    EXPECT_EQ(tracks[0].rate, 30.0f);
    EXPECT_EQ(tracks[0].hasFractions, 1);
    ASSERT_EQ(tracks[0].names.count(), 1);
    EXPECT_EQ(std::string(tracks[0].names[0].c_str()), "root");
    // A file that cannot be read leaves both as they were.
    KaMotion none;
    KaAMCHeader untouched;
    KtDArray<KtTimecodeStream> noTracks;
    KaLoadAMCAsSysVarMotion(none, dir.file("missing.amc").c_str(), nullptr, &untouched, &noTracks, 0.0f);
    EXPECT_TRUE(KtIsError());
    EXPECT_EQ(noTracks.count(), 0);
    EXPECT_EQ(untouched.samplesPerSecond, KaAMCHeader().samplesPerSecond);
    KtGlobalStatus.clear();
}

// An error already in the status (an operation's bad argument, reported
// only after the read) is not the conversion's: the take loads and that
// error stays the only message.
TEST(AMCToSysVar, AnEarlierErrorIsNotTheLoadersOwn) {
    kttest::TempDir dir;
    WriteTakeOfOneSample(dir);
    KtGlobalStatus.clear();
    KtAddError("Invalid frame range \"5x\".");
    KaMotion motion;
    KaAMCHeader header;
    KtDArray<KtTimecodeStream> tracks;
    KaLoadAMCAsSysVarMotion(motion, dir.file("take.amc").c_str(), nullptr, &header, &tracks, 0.0f);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Invalid frame range \"5x\"."});
    EXPECT_EQ(motion.frames.count(), 1);
    EXPECT_EQ(header.samplesPerSecond, 60.0f);
    EXPECT_EQ(tracks.count(), 1);
    KtGlobalStatus.clear();
}

// Reads the take; the caller converts it, so that it may change the read
// samples first.
void Read(KaAMCMotion& amc, const std::string& text) {
    KtGlobalStatus.clear();
    std::istringstream in(text);
    KtStr base(kDataDir.c_str());
    amc.read(in, &base, 0.0f);
    ASSERT_FALSE(KtIsError()) << Messages()[0];
    KtGlobalStatus.clear();
}

void ExpectFrames(const KaMotion& motion, const std::vector<std::vector<float>>& want) {
    ASSERT_EQ(motion.frames.count(), int(want.size()));
    for (size_t f = 0; f < want.size(); ++f) {
        const KaFrame& frame = *motion.frames[int(f)];
        ASSERT_EQ(frame.values.count(), int(want[f].size())) << "frame " << f + 1;
        for (size_t i = 0; i < want[f].size(); ++i)
            EXPECT_NEAR(frame.values[int(i)].value, want[f][i], 1e-6f)
                << "frame " << f + 1 << " variable " << i + 1;
    }
}

const float kDeg = 0.017453292f;

// Lines of one node that name their channels in other orders, leave some
// out, or are left out whole: each value still lands in the variable of its
// name, and what a line does not give keeps the previous sample's value.
TEST(AMCToSysVar, ByChannelLinesInAnyOrderAndLeftOut) {
    KaMotion motion;
    Convert(motion,
            std::string(kStretch22) +
                ":fully-specified-by-channel\n:samples\n"
                "1\nhips tx=1 ty=2 tz=3 rx=0 ry=0 rz=90 sx=1 mood=\"a\"\narm rz=45 sy=1 sx=1 stiffness=3\n"
                "2\nhips rz=0 ty=5 tx=4 tz=6 sx=2 mood=\"b\"\narm sx=2 stiffness=4\n"
                "3\nhips tx=7\n"
                "4\narm stiffness=5 sx=1 sy=3 rz=90\n"
                "5\nhips mood=\"c\" ty=8 tx=9\narm rz=45 sy=1 sx=1 stiffness=3\n");
    EXPECT_EQ(kttest::MessagesOldestFirst(),
              std::vector<std::string>{"Generated missing AMC attribute values for: arm hips"});
    // hips tx ty tz rz ry rx = 1-6, sx 7; arm rz 8, sy 9, sx 10, stiffness 11.
    ExpectFrames(motion, {
                             {1, 2, 3, 90 * kDeg, 0, 0, 0, 45 * kDeg, 0, 0, 3},
                             {4, 5, 6, 0, 0, 0, 1, 45 * kDeg, 0, 1, 4},
                             {7, 5, 6, 0, 0, 0, 1, 45 * kDeg, 0, 1, 4},
                             {7, 5, 6, 0, 0, 0, 1, 90 * kDeg, 2, 0, 5},
                             {9, 8, 6, 0, 0, 0, 1, 45 * kDeg, 0, 0, 3},
                         });
    const char* const moods[] = {"a", "b", "<none>", "<none>", "c"};
    const char* const unknown[] = {"<none>", "<none>", "unknown", "unknown", "<none>"};
    for (int f = 0; f < 5; ++f) {
        SCOPED_TRACE(f + 1);
        EXPECT_EQ(Tag(*motion.frames[f], "$$a_mood"), moods[f]);
        EXPECT_EQ(Tag(*motion.frames[f], "$$a_body1.mood"), unknown[f]);
    }
    KtGlobalStatus.clear();
}

// A line that names other channels at the same places as the line before
// (here one name twice) is read by its own names, not the earlier line's.
TEST(AMCToSysVar, ByChannelSameCountOtherNames) {
    KaMotion motion;
    KaAMCMotion amc;
    Read(amc, std::string(kStretch22) +
                  ":fully-specified-by-channel\n:samples\n"
                  "1\nhips tx=1 mood=\"a\"\narm rz=10 sy=2 stiffness=3\n"
                  "2\nhips tx=1 mood=\"a\"\narm rz=20 sy=4 stiffness=6\n"
                  "3\nhips tx=1 mood=\"a\"\narm rz=30 sy=5 stiffness=7\n");
    ASSERT_EQ(amc.samples.count(), 3);
    // Sample 2 gives rz twice (the later value wins), sample 3 names an
    // attribute the node does not have where stiffness stood.
    amc.samples[1].groups[1].values[1].channel = "rz";
    amc.samples[2].groups[1].values[2].channel = "softness";
    KaAMCToSysVarMotion(motion, nullptr, amc, true);
    EXPECT_EQ(kttest::MessagesOldestFirst(),
              (std::vector<std::string>{"Generated missing AMC attribute values for: arm",
                                        "Ignoring unexpected AMC attribute names: softness"}));
    ExpectFrames(motion, {
                             {1, 0, 0, 0, 0, 0, 0, 10 * kDeg, 1, 0, 3},
                             {1, 0, 0, 0, 0, 0, 0, 4 * kDeg, 1, 0, 6},
                             {1, 0, 0, 0, 0, 0, 0, 30 * kDeg, 4, 0, 6},
                         });
    KtGlobalStatus.clear();
}

// The typing against the skeleton goes by the names too: a text where the
// line before had the attribute is now a dof's, and refused.
TEST(AMCToSysVar, ByChannelTypingFollowsEachLinesNames) {
    struct Case {
        const char* name;
        const char* samples;
        std::vector<std::string> messages;
    } cases[] = {
        {"a text moves from the attribute to a dof",
         "1\nhips tx=0 mood=\"a\"\narm stiffness=\"soft\" rz=1\n2\nhips tx=0 mood=\"a\"\narm rz=\"x\" "
         "stiffness=1\n",
         {"Invalid value of \"x\" for arm dof."}},
        {"a text moves from a dof to the attribute",
         "1\nhips tx=0 mood=\"a\"\narm rz=1 stiffness=2\n2\narm stiffness=\"soft\" rz=3\n",
         {"The following roots/bones do not specify expected float values for one or more attributes: arm",
          "Converted amc attr values to expected types.",
          "Generated missing AMC attribute values for: hips"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion;
        Convert(motion, std::string(kStretch22) + ":fully-specified-by-channel\n:samples\n" + c.samples);
        EXPECT_EQ(kttest::MessagesOldestFirst(), c.messages);
    }
    KtGlobalStatus.clear();
}

}  // namespace
