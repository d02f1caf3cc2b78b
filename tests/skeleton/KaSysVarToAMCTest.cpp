/*
 * Checks that motion held as system variables is turned back into AMC samples and timecode tracks.
 * Several tests go through RoundTrip, which reads an AMC text, converts it to a KaMotion, lets the
 * test change that and converts it back; the outcome is judged by the written text or the reported
 * errors. The source AMC serves both ways, since its header also supplies the skeleton from which
 * the body maps are rebuilt. The remaining tests call single steps directly.
 */
#include "skeleton/KaSysVarToAMC.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bodymap/KaMapping.h"
#include "motion/KaMotion.h"
#include "skeleton/KaAMCMotion.h"
#include "skeleton/KaAMCToSysVar.h"
#include "skeleton/KaSkeletonBodyMaps.h"
#include "tests/support/StatusTexts.h"
#include "toolkit/core/KtStatus.h"

using kttest::Messages;

namespace {

const std::string kDataDir = KT_TEST_DATA_DIR;

void ReadAMC(KaAMCMotion& amc, const std::string& text) {
    KtGlobalStatus.clear();
    std::istringstream in(text);
    KtStr base(kDataDir.c_str());
    amc.read(in, &base, 0.0f);
    ASSERT_FALSE(KtIsError()) << Messages()[0];
}

// The samples part of the written AMC.
std::string Samples(const KaAMCMotion& amc) {
    std::ostringstream out;
    KtStatus status;
    amc.write(out, &status);
    std::string text = out.str();
    size_t at = text.find(":samples\n");
    // 9 is the length of ":samples\n". Without that marker the whole text comes back, so a failed
    // comparison shows what was written.
    return at == std::string::npos ? text : text.substr(at + 9);
}

// Reads the source, converts it, lets `edit` change the motion, and
// converts back as the tool does.
struct RoundTrip {
    KaAMCMotion source;
    KaMotion motion;
    KaAMCMotion out;
    // Holds what the conversion back reports; the steps before it report to KtGlobalStatus.
    KtStatus status;

    template <class Edit>
    void run(const std::string& text, Edit edit) {
        ReadAMC(source, text);
        KaAMCToSysVarMotion(motion, nullptr, source, true);
        ASSERT_FALSE(KtIsError()) << Messages()[0];
        KtGlobalStatus.clear();
        edit(motion);
        const KaASFSkeleton* skeleton = source.header.asf;
        KtDArray<KtTimecodeStream> tracks;
        KaCollectAMCTimecodeTracks(tracks, source);
        KaMapping mapping;
        // Built from the same skeleton and with attributes, so that the variable ids agree with
        // the order of the values in the motion.
        KaBuildExtBodyMapsFromASF(mapping, *skeleton, true);
        KaSysVarMotionToAMC(out, skeleton, source, tracks, mapping, motion, &status);
    }
};

const char kStretch[] = ":version 2.2\n:asf amcsv_stretch22.asf\n";

// Variable n is values[n - 1]. hips has 1 to 7 with its sx last, arm has rz 8, sy 9, sx 10 and
// stiffness 11; the string mood takes no number. Angles are radians in the motion and degrees in
// the text.
TEST(SysVarToAMC, ValuesInTheOrderTheReaderTakesThem) {
    RoundTrip r;
    r.run(std::string(kStretch) +
              ":fully-specified\n:samples\n1\nhips 2 1 2 3 90 45 0 \"happy\"\narm 1.5 90 0.5 2\n",
          [](KaMotion& m) {
              // arm's rz (variable 8) a quarter turn back, its sx (10)
              // doubled to the scale 3.
              m.frames[0]->values[7].value = -1.5707964f;
              // The stored 2 is written as 3, one above the variable.
              m.frames[0]->values[9].value = 2.0f;
          });
    EXPECT_FALSE(r.status.isSet());
    // Scale dofs stand where the dof list puts them: hips sx first, arm
    // sy rz sx.
    EXPECT_EQ(Samples(r.out), "1\nhips 2 1 2 3 90 45 0 \"happy\" \narm 1.5 -90 3 2 \n");
}

TEST(SysVarToAMC, AttributeTagsAndNames) {
    RoundTrip r;
    r.run(std::string(kStretch) +
              ":fully-specified-by-channel\n:samples\n1\nhips tx=1 mood=\"calm\"\narm rz=45\n"
              "2\nhips tx=2 mood=\"x\"\narm rz=0\n",
          [](KaMotion& m) {
              // The text of a string attribute travels as a frame tag, $$a_mood for mood. With a
              // null text set in the second frame the attribute is written as unknown, while the
              // first keeps "calm".
              m.frames[1]->tags->setTag(KtStr("$$a_mood"), KtStr());
              if (m.frames[1]->tags->count() == 0) {
                  delete m.frames[1]->tags;
                  m.frames[1]->tags = nullptr;
              }
          });
    EXPECT_EQ(Samples(r.out),
              "1\nhips sx=1 tx=1 ty=0 tz=0 rx=0 ry=0 rz=0 mood=\"calm\"\narm sy=1 rz=45 sx=1 stiffness=0\n"
              "2\nhips sx=1 tx=2 ty=0 tz=0 rx=0 ry=0 rz=0 mood=unknown\narm sy=1 rz=0 sx=1 stiffness=0\n");
}

// The frames are cut after the first conversion while the maps keep the full numbering, so a node
// asks for an id past the end. The first one in writing order is named: with 3 values left that is
// rx with 6, although rz 4 and ry 5 are gone as well.
TEST(SysVarToAMC, VariablesBeyondTheFrameAreRefused) {
    struct Case {
        const char* name;
        std::string text;
        int keep;  // values each frame keeps
        const char* node;
        int id;
    } cases[] = {
        // root tx ty tz stand before rx, which is variable 6.
        {"a transform",
         ":version 2.1\n:asf amcsv_T.asf\n:fully-specified\n:samples\n1\nroot 0 0 0 0 0 0\nfemur 0 0 0\n", 3,
         "root", 6},
        {"a scale",
         std::string(kStretch) + ":fully-specified\n:samples\n1\nhips 1 0 0 0 0 0 0 \"a\"\narm 1 0 1 0\n", 6,
         "hips", 7},
        {"an attribute",
         std::string(kStretch) + ":fully-specified\n:samples\n1\nhips 1 0 0 0 0 0 0 \"a\"\narm 1 0 1 0\n", 10,
         "arm", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundTrip r;
        int keep = c.keep;
        r.run(c.text, [keep](KaMotion& m) { m.setNumSysVars(keep); });
        ASSERT_TRUE(r.status.isError());
        char text[300];
        std::snprintf(
            text, sizeof text,
            "The dofs for skeleton node \"%s\" specifies a system variable id (%d) that is not in the "
            "motion.  The last system variable id of the motion is %d.",
            c.node, c.id, c.keep);
        EXPECT_EQ(Messages(r.status), std::vector<std::string>{text});
        // No sample is left behind, even where only arm's last value is out of reach.
        EXPECT_EQ(r.out.samples.count(), 0);
    }
}

TEST(SysVarToAMC, ANodeWithoutBodyMapIsAnError) {
    KaAMCMotion source;
    ReadAMC(source,
            std::string(kStretch) + ":fully-specified\n:samples\n1\nhips 1 0 0 0 0 0 0 \"a\"\narm 1 0 1 0\n");
    KaMapping mapping;  // empty
    KaMotion motion;
    KaAMCMotion out;
    KtStatus status;
    KtDArray<KtTimecodeStream> tracks;
    KaSysVarMotionToAMC(out, source.header.asf, source, tracks, mapping, motion, &status);
    // Only hips, the first node, is reported, and arm is not: the conversion stops at the first
    // failure. The general message stands before its cause.
    EXPECT_EQ(Messages(status),
              (std::vector<std::string>{"The number of channels in the AMC does not match the number of "
                                        "channels in the ASF for root 'hips'.",
                                        "No mapping for body id 1."}));
}

TEST(SysVarToAMC, TimecodeTracks) {
    KaAMCMotion source;
    ReadAMC(
        source,
        std::string(kStretch) +
            ":timecode-specification\n  master 30\n  aux 24.5 hips\n  gone 24\n:fully-specified\n:samples\n"
            "1 10:00:00:00 01:00:00:00 02:00:00:00\nhips 1 0 0 0 0 0 0 \"a\"\narm 1 0 1 0\n");
    // Collecting replaces an unsupported rate, here 24.5 by 25 for aux, and says so; the track
    // itself is kept.
    KtDArray<KtTimecodeStream> tracks;
    KaCollectAMCTimecodeTracks(tracks, source);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"An unsupported timecode rate of 24.500 was specified for \"aux\", "
                                       "using a timecode rate of 25.000 instead."});
    ASSERT_EQ(tracks.count(), 3);
    EXPECT_EQ(tracks[1].rate, 25.0f);
    EXPECT_EQ(tracks[1].names.count(), 1);
    KtGlobalStatus.clear();
    KaMotion motion;
    KaAMCToSysVarMotion(motion, nullptr, source, true);
    ASSERT_EQ(motion.frames.count(), 1);
    // The operation dropped the track "gone".
    motion.frames[0]->clearTimecode(KtStr("gone"));
    KaAMCMotion out;
    // The copied header still carries the source's tracks. Writing has to replace them by those
    // the motion has, so gone disappears and aux shows the adjusted 25.
    out.header = source.header;
    KaWriteAMCTimecodeTracks(out, tracks, motion);
    ASSERT_EQ(out.header.timecodeSpecs.size(), 2u);
    EXPECT_EQ(std::string(out.header.timecodeSpecs[0].name.c_str()), "master");
    EXPECT_EQ(std::string(out.header.timecodeSpecs[1].name.c_str()), "aux");
    EXPECT_EQ(out.header.timecodeSpecs[1].rate, 25.0f);
    KtGlobalStatus.clear();
}

// Slots 0 to 5 are rx, ry, rz, tx, ty, tz. The round trip starts from the slot because codes are
// not one to one with slots: 1 and 9 both give slot 3.
TEST(SysVarToAMC, AxisSlots) {
    const char* const upper[] = {"RX", "RY", "RZ", "TX", "TY", "TZ"};
    for (int slot = 0; slot < 6; ++slot) {
        EXPECT_EQ(KaDofCodeToAxisSlot(KaAxisSlotToDofCode(slot)), slot);
        std::ostringstream out;
        out << KaAxisSlot{slot};
        EXPECT_EQ(out.str(), upper[slot]);
    }
    EXPECT_EQ(KaAxisSlotToDofCode(6), -1);
    EXPECT_EQ(KaDofCodeToAxisSlot(1), 3);
    EXPECT_EQ(KaDofCodeToAxisSlot(9), 3);
    EXPECT_TRUE(KaAxisSlotName(-1, true).isNull());
    std::ostringstream bad;
    // A slot out of range is signalled through the stream's badbit.
    bad << KaAxisSlot{7};
    EXPECT_TRUE(bad.bad());
}

}  // namespace
