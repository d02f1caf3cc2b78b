// Timecode operations on motions: striping (given start, fitted start,
// differing rates, closeness checks), adjusting, shifting, transferring from
// a second motion and from raw camera data, and the timecode frame range.
#include "tool/KaTimecodeOps.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaSysVarFile.h"
#include "motion/rawdata/KhRDData.h"
#include "motion/rawdata/KhRDFrame.h"
#include "motion/rawdata/KhRawDataFile.h"
#include "tests/support/StatusTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/timecode/KtTimecode.h"

namespace {

// "-" stands for a frame without master timecode in the tables below.
const char* const kNone = "-";

// A text that does not parse fails the test and names itself, but the test goes on with whatever
// is in packed, which starts at 0.
unsigned Tc(const char* text) {
    unsigned packed = 0;
    EXPECT_TRUE(KtParseTimecode(text, packed, false)) << text;
    return packed;
}

// A motion of one-variable frames with the given numbers; timecodes[i]
// (when given and not "-") becomes frame i's master timecode, with the rate
// the text names (none without "/rate", as the text file form reads it).
KaMotion MakeMotion(const std::vector<int>& numbers, const std::vector<const char*>& timecodes = {}) {
    KaMotion motion;
    motion.setNumSysVars(1);
    for (size_t i = 0; i < numbers.size(); ++i) {
        KaFrame frame(numbers[i], 1);
        // The value repeats the frame number, so frames differ in content as well as in number.
        frame.values[0].value = static_cast<float>(numbers[i]);
        // The list may be shorter than the motion; frames past its end get no timecode. The
        // comparison goes through std::string because comparing the pointers would not compare the
        // characters.
        if (i < timecodes.size() && std::string(timecodes[i]) != kNone) {
            frame.setTimecode(KaMasterTrack, Tc(timecodes[i]), 0.0f);
        }
        motion.appendFrame(frame);
    }
    return motion;
}

// Both ends are included, and a last below first gives an empty list.
std::vector<int> Range(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n) numbers.push_back(n);
    return numbers;
}

// Every frame's master timecode with its rate, "-" for none.
std::vector<std::string> MasterTexts(const KaMotion& motion) {
    std::vector<std::string> texts;
    for (int i = 0; i < motion.frames.count(); ++i) {
        const KaFrame& frame = *motion.frames[i];
        // The formatted text is a temporary, but push_back builds its std::string within the same
        // expression, so the pointer is still good when it is copied.
        texts.push_back(HasMasterTimecode(frame)
                            ? KtFormatTimecode(frame.masterTimecode, false, true, -1.0f).c_str()
                            : kNone);
    }
    return texts;
}

// Turns the literals into strings so that EXPECT_EQ compares characters and not addresses.
std::vector<std::string> Texts(const std::vector<const char*>& texts) {
    return std::vector<std::string>(texts.begin(), texts.end());
}

// The message status as the driver prints it.
std::string Report(const std::vector<const char*>& oldestFirst) {
    // The arguments are given oldest first but printed newest first. Lines after the first are
    // indented by seven spaces, the width of "ERROR: ", so that they line up under the first
    // message.
    std::string text = "\n\nERROR: ";
    // The index is unsigned, so it is tested before it is decremented; the loop ends after item 0
    // and does not run at all for an empty list.
    for (size_t i = oldestFirst.size(); i-- > 0;) {
        if (i + 1 != oldestFirst.size()) text += "       ";
        text += oldestFirst[i];
        text += "\n";
    }
    return text + "\n";
}

// The temporary folders' names are short and of one length, so the paths
// in the messages below are never wrapped.
using kttest::TempDir;
using kttest::WriteFile;

class TimecodeOps : public kttest::StatusTest {};

// ---------------------------------------------------------------- stripetc

struct StripeCase {
    const char* name;
    std::vector<int> numbers;
    const char* start;  // null: not given
    // 0 means not given: then the rate carried by the start counts, or 30 when the start has none.
    float timecodeRate;
    // 0 means the motion runs at the timecode rate, one timecode frame per motion frame number.
    float motionRate;
    std::vector<const char*> expected;
    // The header keeps the rate as given and not the rounded count: a rate of 29.97 counts at 30
    // but is stored as the float's six decimals, "29.969999".
    const char* rateTag;
};

// A frame's offset from the start is its number minus the first frame's number, times timecode
// rate over motion rate, rounded down. At 48 over 60 the factor is 0.8, so frames 1 to 6 lie at 0,
// 0.8, 1.6, 2.4, 3.2 and 4 and get 0, 0, 1, 2, 3, 4. Gaps in the numbering count: frame 40 after a
// first frame 5 is 35 frames on, which is 00:00:01:05 at 30.
TEST_F(TimecodeOps, StripeFromGivenStart) {
    const StripeCase cases[] = {
        {"two motion frames per timecode frame",
         Range(1, 4),
         "01:00:00:00",
         30.0f,
         60.0f,
         {"01:00:00:00/30", "01:00:00:00/30", "01:00:00:01/30", "01:00:00:01/30"},
         "30.000000"},
        {"motion rate defaults to the timecode rate; 29.97 counts at 30",
         {5, 6, 8, 40},
         nullptr,
         29.97f,
         0.0f,
         {"00:00:00:00/30", "00:00:00:01/30", "00:00:00:03/30", "00:00:01:05/30"},
         "29.969999"},
        {"counting from the first frame's number, across a second",
         {11, 12, 13},
         "00:00:59:23",
         24.0f,
         24.0f,
         {"00:00:59:23/24", "00:01:00:00/24", "00:01:00:01/24"},
         "24.000000"},
        {"motion slower than timecode",
         {1, 2, 3},
         "10:00:00:00",
         30.0f,
         15.0f,
         {"10:00:00:00/30", "10:00:00:02/30", "10:00:00:04/30"},
         "30.000000"},
        {"motion rate not a multiple: 48 timecode over 60 motion",
         Range(1, 6),
         "00:00:00:00",
         48.0f,
         60.0f,
         {"00:00:00:00/48", "00:00:00:00/48", "00:00:00:01/48", "00:00:00:02/48", "00:00:00:03/48",
          "00:00:00:04/48"},
         "48.000000"},
        {"the start's own rate is replaced by the stripe's",
         {1, 2},
         "01:00:00:00/25",
         30.0f,
         0.0f,
         {"01:00:00:00/30", "01:00:00:01/30"},
         "30.000000"},
        {"without a timecode rate the start's rate counts",
         {1, 2},
         "01:00:00:24/25",
         0.0f,
         0.0f,
         {"01:00:00:24/25", "01:00:01:00/25"},
         "25.000000"},
        {"without any rate the count is 30",
         {1, 2},
         "01:00:00:29",
         0.0f,
         0.0f,
         {"01:00:00:29/30", "01:00:01:00/30"},
         "30.000000"},
        {"the highest rate a packed timecode holds",
         {1, 2},
         "00:00:00:156",
         157.0f,
         0.0f,
         {"00:00:00:156/157", "00:00:01:00/157"},
         "157.000000"},
    };
    for (const StripeCase& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion = MakeMotion(c.numbers);
        std::ostringstream err;
        // A null start stands for no start, and the count then begins at 00:00:00:00. The -1 turns
        // the closeness check off, which these motions need because their frames have no timecode
        // yet.
        EXPECT_TRUE(StripeTimecode(motion, KtStr(c.start), -1, c.timecodeRate, c.motionRate, err));
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(MasterTexts(motion), Texts(c.expected));
        EXPECT_STREQ(motion.headerTag("TIMECODE_RATE").c_str(), c.rateTag);
    }
}

// A given start replaces the timecode but not the fraction beside it. For a motion without frames
// the call succeeds and writes no TIMECODE_RATE tag.
TEST_F(TimecodeOps, StripeKeepsFractionsAndLeavesEmptyMotionAlone) {
    KaMotion motion = MakeMotion({1, 2}, {"05:00:00:00", kNone});
    motion.frames[0]->masterFraction = 0.25f;
    std::ostringstream err;
    ASSERT_TRUE(StripeTimecode(motion, KtStr("01:00:00:00"), -1, 30.0f, 0.0f, err));
    EXPECT_FLOAT_EQ(motion.frames[0]->masterFraction, 0.25f);

    KaMotion empty;
    ASSERT_TRUE(StripeTimecode(empty, KtStr("01:00:00:00"), -1, 30.0f, 0.0f, err));
    EXPECT_TRUE(empty.headerTags.empty());
    EXPECT_EQ(err.str(), "");
}

// One refused call. The expected text is the whole of the error output, so extra messages fail as
// well.
struct StripeFailure {
    const char* name;
    std::vector<const char*> existing;  // master timecodes of frames 1, 2, 3
    const char* start;
    // -1 for no check; from 0 up, the largest allowed distance in timecode frames between the
    // existing and the new value.
    int checkClose;
    float timecodeRate;
    std::string err;
    // Stands last with a default so that rows which do not concern the motion rate can leave it
    // out.
    float motionRate = 0.0f;
};

// The rules here hold for a given start as well as for "auto": a refused call prints its reason
// and changes neither timecodes nor header tags, even when the first frames alone would have been
// acceptable.
TEST_F(TimecodeOps, StripeFailuresLeaveTheMotionUnchanged) {
    const float inf = std::numeric_limits<float>::infinity();
    // The timecode rate is rounded before it is checked: 0.4 becomes 0 and 157.6 becomes 158, one
    // above the 157 that still passes. Offsets have two limits. At 1 over 1e-9, frame 2 lies
    // 1000000000 timecode frames on, which fits an int but not the 86400 frames of a day; at 1
    // over 1e-10 it lies 1e10 on, which does not fit an int either. The /25 row fails because one
    // hour is 90000 frames at 25 but 108000 at 30, far more than 5 apart.
    const StripeFailure cases[] = {
        {"start that does not parse",
         {"01:00:00:00", "01:00:00:01", "01:00:00:02"},
         "01:00",
         -1,
         30.0f,
         Report({"No value given for second."})},
        {"rate that rounds to 0", {kNone, kNone, kNone}, "01:00:00:00", -1, 0.4f, "Invalid timecode rate\n"},
        {"rate above what a packed timecode holds",
         {kNone, kNone, kNone},
         "01:00:00:00",
         -1,
         157.6f,
         "Invalid timecode rate\n"},
        {"huge rate", {kNone, kNone, kNone}, nullptr, -1, 1e30f, "Invalid timecode rate\n"},
        {"huge rate with auto",
         {"01:00:00:00", kNone, kNone},
         "auto",
         -1,
         1000.0f,
         "Invalid timecode rate\n"},
        {"timecode rate not finite",
         {kNone, kNone, kNone},
         nullptr,
         -1,
         inf,
         "Invalid value specified for -timecode_fps\n"},
        {"motion rate not finite",
         {kNone, kNone, kNone},
         "01:00:00:00",
         -1,
         1.0f,
         "Invalid value specified for -motion_fps\n",
         inf},
        {"motion rate not a number, with auto",
         {"00:00:00:00", kNone, kNone},
         "auto",
         -1,
         30.0f,
         "Invalid value specified for -motion_fps\n",
         std::numeric_limits<float>::quiet_NaN()},
        // Frame 3 would lie 2e10 timecode frames after frame 1.
        {"offsets beyond an int",
         {kNone, kNone, kNone},
         "00:00:00:00",
         -1,
         1.0f,
         "Invalid value specified for -motion_fps\n",
         1e-10f},
        {"offsets beyond an int, with auto",
         {"00:00:00:00", kNone, kNone},
         "auto",
         -1,
         1.0f,
         "Invalid value specified for -motion_fps\n",
         1e-10f},
        // Past the day the fields of a timecode would turn negative.
        {"a second frame a billion seconds after the first",
         {kNone, kNone, kNone},
         nullptr,
         -1,
         1.0f,
         "Frame 2: 1000000000 timecode frame(s) after the start 00:00:00:00 leaves the day "
         "(00:00:00:00 to 23:59:59:00 at 1 frames per second).\n",
         1e-9f},
        {"one frame past the end of the day",
         {kNone, kNone, kNone},
         "23:59:59:29",
         -1,
         30.0f,
         "Frame 2: 1 timecode frame(s) after the start 23:59:59:29 leaves the day (00:00:00:00 to "
         "23:59:59:29 at 30 frames per second).\n"},
        {"closeness needs timecode on every frame",
         {"01:00:00:00", kNone, "01:00:00:02"},
         "01:00:00:00",
         0,
         30.0f,
         Report({"Frame 2 does not have timecode.",
                 "When -check_close is used, all frames must already have timecode."})},
        {"a frame too far from its striped value",
         {"01:00:00:00", "01:00:00:01", "01:00:00:05"},
         "01:00:00:00",
         2,
         30.0f,
         "\n\nERROR: The existing timecode for frame 3 is not within 2 timecode frames of\n"
         "       the newly striped value 01:00:00:02.\n\n"},
        {"an existing rate that differs is counted at that rate",
         {"01:00:00:00/25", "01:00:00:01/25", "01:00:00:02/25"},
         "01:00:00:00",
         5,
         30.0f,
         "\n\nERROR: The existing timecode for frame 1 is not within 5 timecode frames of\n"
         "       the newly striped value 01:00:00:00.\n\n"},
    };
    for (const StripeFailure& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion = MakeMotion({1, 2, 3}, c.existing);
        const KaMotion before = motion;
        // Texts taken now do not depend on the motion, and they show which frame changed when the
        // comparison fails; the comparison of whole motions below also covers everything else in
        // them.
        const std::vector<std::string> beforeTexts = MasterTexts(motion);
        std::ostringstream err;
        EXPECT_FALSE(StripeTimecode(motion, KtStr(c.start), c.checkClose, c.timecodeRate, c.motionRate, err));
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(MasterTexts(motion), beforeTexts);
        EXPECT_TRUE(motion == before);
        EXPECT_TRUE(motion.headerTags.empty());
        // The reason has gone to err, so nothing may be left in the global status, where a later
        // caller would take it for its own.
        EXPECT_FALSE(KtGlobalStatus.isSet());
    }
}

TEST_F(TimecodeOps, StripeCloseCheckPasses) {
    struct Case {
        const char* name;
        std::vector<const char*> existing;
        int checkClose;
        float motionRate;
    };
    // Timecode read back from the text form carries no rate; it must count
    // at the stripe's rate, not as a bare frames field.
    const Case cases[] = {
        {"exactly the striped values, read without rate",
         {"01:00:00:00", "01:00:00:01", "01:00:00:02"},
         0,
         0.0f},
        {"exactly the striped values, with rate",
         {"01:00:00:00/30", "01:00:00:01/30", "01:00:00:02/30"},
         0,
         0.0f},
        {"within the limit on either side", {"00:59:59:29", "01:00:00:01", "01:00:00:04"}, 2, 0.0f},
        {"two motion frames per timecode frame", {"01:00:00:00", "01:00:00:01", "01:00:00:01"}, 1, 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion = MakeMotion({1, 2, 3}, c.existing);
        std::ostringstream err;
        EXPECT_TRUE(StripeTimecode(motion, KtStr("01:00:00:00"), c.checkClose, 30.0f, c.motionRate, err));
        EXPECT_EQ(err.str(), "");
        // An exact comparison of floats is fine here, since the value is the unchanged literal
        // from the table.
        if (c.motionRate == 60.0f) {
            EXPECT_EQ(MasterTexts(motion), Texts({"01:00:00:00/30", "01:00:00:00/30", "01:00:00:01/30"}));
        } else {
            EXPECT_EQ(MasterTexts(motion), Texts({"01:00:00:00/30", "01:00:00:01/30", "01:00:00:02/30"}));
        }
    }
}

TEST_F(TimecodeOps, StripeAutoFitsTheStartThatChangesFewestFrames) {
    // Frames 3 and 5 were mislabelled; the line through the other four wins.
    KaMotion motion = MakeMotion(Range(1, 6), {"01:00:00:10", "01:00:00:11", "02:00:00:00", "01:00:00:13",
                                               "01:00:00:20", "01:00:00:15"});
    std::ostringstream err;
    // Counted back to frame 1, frames 1, 2, 4 and 6 agree on 01:00:00:10, while frame 5 points to
    // 01:00:00:16 and frame 3 to nearly 02:00:00:00. Taking the first frame's timecode or an
    // average would not pass in general; the start that most frames share does.
    ASSERT_TRUE(StripeTimecode(motion, KtStr("auto"), -1, 30.0f, 0.0f, err));
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(MasterTexts(motion), Texts({"01:00:00:10/30", "01:00:00:11/30", "01:00:00:12/30",
                                          "01:00:00:13/30", "01:00:00:14/30", "01:00:00:15/30"}));
    EXPECT_STREQ(motion.headerTag("TIMECODE_RATE").c_str(), "30.000000");

    // A frame without timecode gets the line's value too.
    KaMotion gaps = MakeMotion({2, 3, 4, 6}, {kNone, "00:10:00:01", kNone, "00:10:00:04"});
    ASSERT_TRUE(StripeTimecode(gaps, KtStr("auto"), -1, 25.0f, 0.0f, err));
    // Frames 3 and 6 agree on 00:10:00:00 for frame 2. The line runs over frame numbers, so frame
    // 6 stays two timecode frames after frame 4 although they are neighbours in the motion.
    EXPECT_EQ(MasterTexts(gaps),
              Texts({"00:10:00:00/25", "00:10:00:01/25", "00:10:00:02/25", "00:10:00:04/25"}));
    EXPECT_EQ(err.str(), "");
}

// With "auto" the fractions are written anew, whereas a given start leaves them as they were. The
// existing values lie exactly on the fitted line, so even a limit of 0 passes.
TEST_F(TimecodeOps, StripeAutoWithMotionFasterThanTimecodeSpreadsFractions) {
    KaMotion motion = MakeMotion(Range(1, 6), {"01:00:00:00", "01:00:00:00", "01:00:00:01", "01:00:00:01",
                                               "01:00:00:02", "01:00:00:02"});
    std::ostringstream err;
    ASSERT_TRUE(StripeTimecode(motion, KtStr("auto"), 0, 30.0f, 60.0f, err));
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(MasterTexts(motion), Texts({"01:00:00:00/30", "01:00:00:00/30", "01:00:00:01/30",
                                          "01:00:00:01/30", "01:00:00:02/30", "01:00:00:02/30"}));
    // Two frames share each timecode frame: each takes the middle of its
    // half (quarters are exact in binary floats).
    const float expected[] = {0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(motion.frames[i]->masterFraction, expected[i], 1e-6f) << i;
}

TEST_F(TimecodeOps, StripeAutoFailures) {
    struct Case {
        const char* name;
        std::vector<const char*> existing;
        int checkClose;
        std::string err;
    };
    // The outlier row fits 01:00:00:00 through frames 1 and 3, which makes frame 2 01:00:00:01;
    // its existing 01:00:00:04 is 3 away, over the limit of 2. The missing timecode is worded
    // differently from the same failure with a given start, so the two texts cannot be shared.
    const Case cases[] = {
        {"no frame has timecode",
         {kNone, kNone, kNone},
         -1,
         Report({"At least one frame of the motion must have timecode."})},
        {"closeness needs timecode on every frame",
         {"01:00:00:00", kNone, "01:00:00:02"},
         5,
         Report({"Frame 2 must already have timecode.",
                 "Restripe timecode failed closeness requirement of 5 timecode frame(s)."})},
        {"an outlier beyond the limit",
         {"01:00:00:00", "01:00:00:04", "01:00:00:02"},
         2,
         Report({"Restripe timecode failed closeness requirement of 2 timecode frame(s)."})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion = MakeMotion({1, 2, 3}, c.existing);
        const std::vector<std::string> before = MasterTexts(motion);
        std::ostringstream err;
        EXPECT_FALSE(StripeTimecode(motion, KtStr("auto"), c.checkClose, 30.0f, 0.0f, err));
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(MasterTexts(motion), before);
        EXPECT_TRUE(motion.headerTags.empty());
    }
    // A motion without frames is an error for "auto", since there is nothing to fit, while a given
    // start accepts it without change.
    KaMotion empty;
    std::ostringstream err;
    EXPECT_FALSE(StripeTimecode(empty, KtStr("auto"), -1, 30.0f, 0.0f, err));
    EXPECT_EQ(err.str(), Report({"At least one frame of the motion must have timecode."}));
}

// Called directly, restriping with a motion rate of 0 takes the motion's own frame rate and does
// not fall back to the timecode rate. Without one it fails, and the message goes to the status
// passed in and not to the global one.
TEST_F(TimecodeOps, RestripeTakesTheFrameRateTagAndReportsToItsStatus) {
    KaMotion motion = MakeMotion(Range(1, 4), {"01:00:00:00", kNone, "01:00:00:01", kNone});
    KtStatus status;
    EXPECT_FALSE(KaRestripeTimecode(motion, -1, &status, 30.0f, 0.0f));
    ASSERT_TRUE(status.isError());
    EXPECT_STREQ(status.newest()->text().c_str(), "Unable to determine the frame rate of the motion.");
    EXPECT_FALSE(status.newest()->hasOlder());
    EXPECT_FALSE(KtGlobalStatus.isSet());
    EXPECT_EQ(MasterTexts(motion), Texts({"01:00:00:00", kNone, "01:00:00:01", kNone}));

    // Without this the failure above would still be set, and the check after the second call would
    // say nothing about that call.
    status.clear();
    motion.setFrameRate(60.0f);
    EXPECT_TRUE(KaRestripeTimecode(motion, -1, &status, 30.0f, 0.0f));
    EXPECT_FALSE(status.isSet());
    // Frames 1 and 3 carry 0 and 1, which fits 60 motion frames over 30 timecode frames; the two
    // empty frames take the value of the frame before them.
    EXPECT_EQ(MasterTexts(motion),
              Texts({"01:00:00:00/30", "01:00:00:00/30", "01:00:00:01/30", "01:00:00:01/30"}));
}

TEST_F(TimecodeOps, RunStripeTcTakesTheDriverValues) {
    KaMotion motion = MakeMotion({1, 2, 3});
    std::ostringstream err;
    ASSERT_TRUE(RunStripeTc(motion, nullptr, -1, 30.0f, 0.0f, err));
    EXPECT_EQ(MasterTexts(motion), Texts({"00:00:00:00/30", "00:00:00:01/30", "00:00:00:02/30"}));
    // Works on the timecodes the call before has written. They already lie on one line, so fitting
    // them again with a limit of 0 changes nothing.
    ASSERT_TRUE(RunStripeTc(motion, "auto", 0, 30.0f, 0.0f, err));
    EXPECT_EQ(MasterTexts(motion), Texts({"00:00:00:00/30", "00:00:00:01/30", "00:00:00:02/30"}));
    EXPECT_FALSE(RunStripeTc(motion, "00:00:00:00", 0, 200.0f, 0.0f, err));
    // The stream is shared by all three calls, so this also shows that the two successful ones
    // printed nothing.
    EXPECT_EQ(err.str(), "Invalid timecode rate\n");
}

// ---------------------------------------------------------------- adjusttc

TEST_F(TimecodeOps, AddTimecodeFramesCountsAtTheGivenRate) {
    struct Case {
        const char* tc;
        int frames;
        int fps;
        const char* expected;
    };
    const Case cases[] = {
        {"00:00:00:28", 5, 30, "00:00:01:03/30"},     {"00:00:00:00", -1, 24, "23:59:59:23/24"},
        {"01:00:00:00/25", -1, 30, "00:59:59:29/30"}, {"00:59:59:59", 1, 60, "01:00:00:00/60"},
        {"10:20:30:10", 0, 25, "10:20:30:10/25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tc);
        EXPECT_STREQ(KtFormatTimecode(AddTimecodeFrames(Tc(c.tc), c.frames, c.fps), true).c_str(),
                     c.expected);
    }
}

// Applies when neither the timecodes nor the header name a rate. One rate is guessed for the whole
// motion: a 29 on any frame makes it 30, so a frame at 01:00:00:02 is counted at 30 too. With no
// field of 24 or more it is 24, where 20 plus 5 gives one second and 1 frame.
TEST_F(TimecodeOps, AdjustTimecodeGuessesTheRateFromTheLargestFramesField) {
    struct Case {
        const char* name;
        std::vector<const char*> timecodes;
        int frames;
        std::vector<const char*> expected;
    };
    const Case cases[] = {
        {"frames fields reach 29: 30 fps",
         {"00:00:00:28", "00:00:00:29", kNone},
         5,
         {"00:00:01:03/30", "00:00:01:04/30", kNone}},
        {"frames fields below 24: 24 fps",
         {"00:00:00:10", "00:00:00:20"},
         5,
         {"00:00:00:15/24", "00:00:01:01/24"}},
        {"back across midnight", {"00:00:00:00"}, -1, {"23:59:59:23/24"}},
        {"negative count across seconds",
         {"01:00:00:02", "00:00:10:29"},
         -3,
         {"00:59:59:29/30", "00:00:10:26/30"}},
        {"a frame without timecode does not count", {"00:00:00:05", kNone}, 20, {"00:00:01:01/24", kNone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> numbers = Range(1, static_cast<int>(c.timecodes.size()));
        KaMotion motion = MakeMotion(numbers, c.timecodes);
        // A stale value behind a cleared flag must not sway the rate.
        for (int i = 0; i < motion.frames.count(); ++i) {
            // Were this 59 counted, the largest field would no longer be below 24 and the last
            // case would not come out at 24.
            if (!HasMasterTimecode(*motion.frames[i])) motion.frames[i]->masterTimecode = Tc("00:00:00:59");
        }
        // A frame without timecode stays without, even though a value has just been stored behind
        // its cleared flag.
        AdjustTimecode(motion, c.frames);
        EXPECT_EQ(MasterTexts(motion), Texts(c.expected));
    }
}

// A take whose frames fields stay below 24 is no 24 fps take when it says
// otherwise: the rate a timecode carries, else the motion's TIMECODE_RATE,
// is the one to count in.
TEST_F(TimecodeOps, AdjustTimecodeCountsAtTheStatedRate) {
    struct Case {
        const char* name;
        const char* rateTag;  // null: none
        std::vector<const char*> timecodes;
        int frames;
        std::vector<const char*> expected;
    };
    // The rate is settled frame by frame: the timecode's own, then the header's, then the guess.
    // With a header of 30, 00:00:00:24/25 plus 1 turns over to 00:00:01:00/25, while the bare
    // 00:00:00:24 next to it becomes 00:00:00:25/30. A header text that is no number is passed
    // over and the guess applies.
    const Case cases[] = {
        {"TIMECODE_RATE 30, frames fields below 24",
         "30.000000",
         {"10:30:00:21", "10:30:00:23"},
         5,
         {"10:30:00:26/30", "10:30:00:28/30"}},
        {"TIMECODE_RATE 29.97 counts at 30", "29.970000", {"00:00:00:29"}, 1, {"00:00:01:00/30"}},
        {"TIMECODE_RATE 25 back over midnight", "25.000000", {"00:00:00:00"}, -1, {"23:59:59:24/25"}},
        {"the timecode's own rate before TIMECODE_RATE",
         "30.000000",
         {"00:00:00:24/25", "00:00:00:24"},
         1,
         {"00:00:01:00/25", "00:00:00:25/30"}},
        {"the timecode's own rate without TIMECODE_RATE",
         nullptr,
         {"00:00:00:20/60"},
         45,
         {"00:00:01:05/60"}},
        {"a TIMECODE_RATE that is no rate: the guess", "fast", {"00:00:00:20"}, 5, {"00:00:01:01/24"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion = MakeMotion(Range(1, static_cast<int>(c.timecodes.size())), c.timecodes);
        // Without a tag in the row the header stays absent, which is a different case from a tag
        // that cannot be read.
        if (c.rateTag) motion.setHeaderTag("TIMECODE_RATE", c.rateTag);
        AdjustTimecode(motion, c.frames);
        EXPECT_EQ(MasterTexts(motion), Texts(c.expected));
    }

    // The source timecode tag counts the same way.
    KaMotion tagged = MakeMotion({1}, {"10:00:00:10"});
    tagged.setHeaderTag("TIMECODE_RATE", "30.000000");
    tagged.frames[0]->tags = new KaTagValueList;
    tagged.frames[0]->tags->setTag("SRCTC", "20:00:00:20");
    // At 30 the tag's 20 plus 5 stays within the second as 25; at the guessed 24 it would have
    // become 20:00:01:01.
    AdjustTimecode(tagged, 5);
    EXPECT_STREQ(tagged.frames[0]->tags->value("SRCTC").c_str(), "20:00:00:25");
}

// A count that leaves the day names the frame and the count; the motion is
// left as it was.
TEST_F(TimecodeOps, RunAdjustTcRefusesACountThatLeavesTheDay) {
    struct Case {
        const char* name;
        std::vector<const char*> timecodes;
        const char* source;  // the SRCTC tag of the last frame, or null
        int frames;
        const char* err;
    };
    // At 30 frames per second a day holds 2592000 frames, so adding 3000000 leaves it from any
    // start. In the second row frame 1 would still fit as 23:59:59:29 but frame 2 would not, and
    // frame 1 must stay unchanged as well. At 25 a day is 2160000 frames and 00:00:01:00 is frame
    // 25, so going back 2160026 ends one frame beyond the day before. In the last row the master
    // timecode fits and only the tag does not.
    const Case cases[] = {
        {"a huge count",
         {"10:30:00:12/30", "10:30:00:13/30"},
         nullptr,
         3000000,
         "Frame 1: adding 3000000 to its timecode 10:30:00:12 leaves the day (00:00:00:00 to 23:59:59:29 "
         "at 30 frames per second).\n"},
        {"one frame past midnight on the second frame",
         {"23:59:59:28/30", "23:59:59:29/30"},
         nullptr,
         1,
         "Frame 2: adding 1 to its timecode 23:59:59:29 leaves the day (00:00:00:00 to 23:59:59:29 at 30 "
         "frames per second).\n"},
        {"back beyond the day before",
         {"00:00:01:00/25"},
         nullptr,
         -2160026,
         "Frame 1: adding -2160026 to its timecode 00:00:01:00 leaves the day (00:00:00:00 to 23:59:59:24 "
         "at 25 frames per second).\n"},
        {"the source timecode",
         {"01:00:00:00/30"},
         "23:59:59:00/30",
         30,
         "Frame 1: adding 30 to its SRCTC timecode 23:59:59:00 leaves the day (00:00:00:00 to 23:59:59:29 "
         "at 30 frames per second).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion = MakeMotion(Range(1, static_cast<int>(c.timecodes.size())), c.timecodes);
        if (c.source) {
            // The frames made here start without a tag list, so one has to be created before a tag
            // can be set.
            motion.frames[motion.frames.count() - 1]->tags = new KaTagValueList;
            motion.frames[motion.frames.count() - 1]->tags->setTag("SRCTC", c.source);
        }
        const std::vector<std::string> before = MasterTexts(motion);
        std::ostringstream err;
        EXPECT_FALSE(RunAdjustTc(motion, c.frames, err));
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(MasterTexts(motion), before);
    }

    // Exactly one day back is the day before's first frame.
    KaMotion motion = MakeMotion({1}, {"00:00:00:00/25"});
    std::ostringstream err;
    // 86400 seconds at 25 make 2160000 frames, so the result wraps round to the same timecode; one
    // frame more would be refused.
    EXPECT_TRUE(RunAdjustTc(motion, -2160000, err));
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(MasterTexts(motion), Texts({"00:00:00:00/25"}));
}

// The SRCTC tag moves by the same count as the master timecode, and it does so on its own: it is
// written back without a rate, even when it carried one. Other tags are kept.
TEST_F(TimecodeOps, AdjustTimecodeMovesTheSourceTimecodeTag) {
    KaMotion motion = MakeMotion({1, 2, 3}, {"10:00:00:29", kNone, "10:00:01:00"});
    motion.frames[0]->tags = new KaTagValueList;
    motion.frames[0]->tags->setTag("SRCTC", "20:00:00:05/30");
    motion.frames[0]->tags->setTag("NOTE", "kept");
    motion.frames[1]->tags = new KaTagValueList;
    motion.frames[1]->tags->setTag("SRCTC", "not a timecode");
    motion.frames[0]->masterFraction = 0.5f;
    std::ostringstream err;
    // The 29 on frame 1 makes the rate 30, so frame 3 goes from 10:00:01:00 back to 10:00:00:20.
    EXPECT_TRUE(RunAdjustTc(motion, -10, err));
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(MasterTexts(motion), Texts({"10:00:00:19/30", kNone, "10:00:00:20/30"}));
    EXPECT_STREQ(motion.frames[0]->tags->value("SRCTC").c_str(), "19:59:59:25");
    EXPECT_STREQ(motion.frames[0]->tags->value("NOTE").c_str(), "kept");
    // An SRCTC text that is no timecode is left as it is and is not an error; the call above still
    // succeeded without output.
    EXPECT_STREQ(motion.frames[1]->tags->value("SRCTC").c_str(), "not a timecode");
    // Adjusting does not add a tag list to a frame that had none.
    EXPECT_EQ(motion.frames[2]->tags, nullptr);
    EXPECT_FLOAT_EQ(motion.frames[0]->masterFraction, 0.5f);

    KaMotion empty;
    // With no frames there is nothing to guess a rate from; the call must simply do nothing.
    AdjustTimecode(empty, 5);
    EXPECT_TRUE(empty.isEmpty());
}

TEST_F(TimecodeOps, InvalidTimecodesAreNamed) {
    // Fields of each frame's master timecode (hours, minutes, seconds,
    // frames); the parser refuses texts outside the day, so they are packed
    // directly. A frame whose hours are -1 has no timecode.
    struct Case {
        const char* name;
        std::vector<std::vector<int>> fields;
        bool inDay;
        const char* err;
    };
    // Checking stops at the first bad frame: in the hour 24 row frame 3 is invalid too, but only
    // frame 2 is named. Frames without timecode are passed over, so a motion that has none at all
    // is valid.
    const Case cases[] = {
        {"all within the day", {{0, 0, 0, 0}, {-1, 0, 0, 0}, {23, 59, 59, 29}}, true, ""},
        {"no timecode at all", {{-1, 0, 0, 0}, {-1, 0, 0, 0}}, true, ""},
        {"hour 24 on frame 2",
         {{23, 59, 59, 29}, {24, 0, 0, 0}, {24, 0, 0, 1}},
         false,
         "Frame 2 would get the timecode 24:00:00:00, which is not a valid timecode (00:00:00:00 to "
         "23:59:59, frames below the rate).\n"},
        {"negative fields on frame 1",
         {{-20, -56, -10, -62}, {0, 0, 0, 0}},
         false,
         "Frame 1 would get the timecode -20:-56:-10:-62, which is not a valid timecode (00:00:00:00 "
         "to 23:59:59, frames below the rate).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion;
        motion.setNumSysVars(1);
        for (size_t i = 0; i < c.fields.size(); ++i) {
            KaFrame frame(int(i) + 1, 1);
            const std::vector<int>& f = c.fields[i];
            // Only hours of -1 together with minutes of 0 mark a missing timecode, so the row with
            // truly negative fields still gets its value.
            if (!(f[0] == -1 && f[1] == 0)) {
                // The expected message prints the negative fields just as they are given in the
                // table, so they must come through packing and unpacking with their signs.
                frame.setTimecode(KaMasterTrack, KtPackTimecode(f[0], f[1], f[2], f[3], 0), 0.0f);
            }
            motion.appendFrame(frame);
        }
        std::ostringstream err;
        EXPECT_EQ(KaCheckMasterTimecodesValid(motion, err), c.inDay);
        EXPECT_EQ(err.str(), c.err);
    }
}

// ---------------------------------------------------------------- shifttc

TEST_F(TimecodeOps, ShiftMovesTimecodeToLaterFrames) {
    struct Case {
        const char* name;
        std::vector<int> numbers;
        std::vector<const char*> timecodes;
        int n;
        std::vector<const char*> expected;
    };
    // Frame f takes the timecode that frame f - n had, or none if there is no such frame. With n =
    // 3, frame 4 takes that of 1 and frame 7 that of 4, while 8 finds no frame 5 and ends up
    // without. Frame 7 must get frame 4's old value and not the one just moved there, so values
    // have to be read before they are overwritten.
    const Case cases[] = {
        {"consecutive frames",
         Range(1, 5),
         {"01:00:00:01", "01:00:00:02", "01:00:00:03", "01:00:00:04", "01:00:00:05"},
         2,
         {kNone, kNone, "01:00:00:01", "01:00:00:02", "01:00:00:03"}},
        {"by frame number, not by position",
         {1, 2, 4, 7, 8},
         {"01:00:00:01", "01:00:00:02", "01:00:00:04", "01:00:00:07", kNone},
         3,
         {kNone, kNone, "01:00:00:01", "01:00:00:04", kNone}},
        {"beyond the motion", {1, 2}, {"01:00:00:01", "01:00:00:02"}, 5, {kNone, kNone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion = MakeMotion(c.numbers, c.timecodes);
        // There is no result and no error text: a shift past the end of the motion is not a
        // failure, it leaves all frames without timecode.
        RunShiftTc(motion, c.n);
        EXPECT_EQ(MasterTexts(motion), Texts(c.expected));
    }
}

// ---------------------------------------------------------------- xfertc

TEST_F(TimecodeOps, TransferTakesTimecodeOfFramesWithTheSameNumber) {
    // Each side has frames the other lacks: 1 and 4 only here, 3 and 7 only
    // in the source; 5 is in both but has no timecode in the source.
    KaMotion motion =
        MakeMotion({1, 2, 4, 5, 6}, {"00:00:00:01", "00:00:00:02", "00:00:00:04", "00:00:00:05", kNone});
    KaMotion source =
        MakeMotion({2, 3, 5, 6, 7}, {"05:00:00:02", "05:00:00:03", kNone, "05:00:00:06", "05:00:00:07"});
    // A frame present on both sides takes over the source's state, including the lack of a
    // timecode, so frame 5 loses the one it had. Frames without a partner keep theirs, and frames
    // found only in the source are not added.
    TransferTimecode(motion, source);
    EXPECT_EQ(MasterTexts(motion),
              Texts({"00:00:00:01", "05:00:00:02", "00:00:00:04", kNone, "05:00:00:06"}));

    KaMotion none;
    // No frame has a partner in an empty source, so nothing is cleared.
    TransferTimecode(motion, none);
    EXPECT_EQ(MasterTexts(motion),
              Texts({"00:00:00:01", "05:00:00:02", "00:00:00:04", kNone, "05:00:00:06"}));
}

TEST_F(TimecodeOps, RunXferTcReadsTheTimecodeMotionFile) {
    TempDir dir;
    const std::string path = dir.file("timecode.sv");
    KaMotion source = MakeMotion({2, 4, 9}, {"01:02:03:04", kNone, "01:02:03:09"});
    // Selects the text form for the file that is read back below.
    source.fileType = KaMotion::TextFile;
    ASSERT_TRUE(KaSaveSysVarMotion(source, path.c_str(), nullptr));
    // A message left by the save would be mixed up with those of the transfer.
    ASSERT_FALSE(KtGlobalStatus.isSet());

    KaMotion motion =
        MakeMotion(Range(1, 5), {"00:00:00:01", "00:00:00:02", "00:00:00:03", "00:00:00:04", "00:00:00:05"});
    std::ostringstream err;
    ASSERT_TRUE(RunXferTc(motion, path.c_str(), err));
    EXPECT_EQ(err.str(), "");
    // Frame 4 has no timecode in the file, which must survive saving and reading and then clear
    // frame 4 here. Frame 9 of the file has no partner and is dropped.
    EXPECT_EQ(MasterTexts(motion),
              Texts({"00:00:00:01", "01:02:03:04", "00:00:00:03", kNone, "00:00:00:05"}));
}

TEST_F(TimecodeOps, RunXferTcFailsOnAnUnreadableFile) {
    TempDir dir;
    const std::string path = dir.file("notes.sv");
    ASSERT_TRUE(WriteFile(path, "not a motion\n"));
    KaMotion motion = MakeMotion({1}, {"00:00:00:01"});
    std::ostringstream err;
    EXPECT_FALSE(RunXferTc(motion, path.c_str(), err));
    // The messages run from the innermost cause to the file name, and Report turns them round. The
    // joined path text is a temporary that lives until the whole comparison is done, so its
    // pointer stays valid while Report copies it.
    EXPECT_EQ(err.str(), Report({"Invalid datafile header id.", "Unable to validate datafile header.",
                                 "Not a valid Kel System Variable File.",
                                 ("Unable to read file '" + path + "'.").c_str()}));
    EXPECT_EQ(MasterTexts(motion), Texts({"00:00:00:01"}));
    // Everything has been printed to err and taken off the global status.
    EXPECT_FALSE(KtGlobalStatus.isSet());
}

// ---------------------------------------------------------------- xferrawtc

KhRDFrame RawFrame(int id, const char* timecode) {
    // Without a timecode argument the frame keeps its initial state, which the tests below rely on
    // to mean no timecode; with one, the flag has to be cleared as well as the value set.
    KhRDFrame frame;
    frame.id = id;
    if (timecode) {
        frame.timecode = Tc(timecode);
        frame.noTimecode = false;
    }
    // The camera count comes first, because it makes the slot that the next line fills.
    frame.setNumCameras(1);
    frame.cameras[0] = new KhRDCamera;
    frame.cameras[0]->id = 1;
    return frame;
}

TEST_F(TimecodeOps, RunXferRawTcReadsTheRawFile) {
    TempDir dir;
    const std::string path = dir.file("capture.rd");
    KhRDData raw;
    raw.addFrame(RawFrame(2, "02:00:00:02"));
    raw.addFrame(RawFrame(3, nullptr));
    raw.addFrame(RawFrame(6, "02:00:00:06"));
    raw.addFrame(RawFrame(8, "02:00:00:08"));
    ASSERT_TRUE(KhWriteRawDataFile(raw, path.c_str()));
    // Makes sure that writing the file left no message that could be taken for one from reading
    // it.
    ASSERT_FALSE(KtGlobalStatus.isSet());

    // Frame 1 and 5 have no raw partner; raw frames 6 and 8 have none here.
    KaMotion motion =
        MakeMotion({1, 2, 3, 5, 7}, {"00:00:00:01", "00:00:00:02", "00:00:00:03", "00:00:00:05", kNone});
    std::ostringstream err;
    ASSERT_TRUE(RunXferRawTc(motion, path.c_str(), err));
    EXPECT_EQ(err.str(), "");
    // Raw frame 3 exists but has no timecode, so frame 3 loses its own. Frames 1 and 5 have no raw
    // partner and keep theirs, and frame 7 had none to begin with.
    EXPECT_EQ(MasterTexts(motion), Texts({"00:00:00:01", "02:00:00:02", kNone, "00:00:00:05", kNone}));
}

// The same matching without a file in between. The raw frame's id is compared with the motion's
// frame number and not with its position: id 4 reaches the second frame here, which had no
// timecode before, and id 1 matches nothing.
TEST_F(TimecodeOps, TransferRawTimecodeMatchesIdsToFrameNumbers) {
    KhRDData raw;
    raw.addFrame(RawFrame(1, "03:00:00:01"));
    raw.addFrame(RawFrame(4, "03:00:00:04"));
    raw.addFrame(RawFrame(5, nullptr));
    KaMotion motion = MakeMotion({3, 4, 5, 6}, {"00:00:00:03", kNone, "00:00:00:05", "00:00:00:06"});
    TransferRawTimecode(motion, raw);
    EXPECT_EQ(MasterTexts(motion), Texts({"00:00:00:03", "03:00:00:04", kNone, "00:00:00:06"}));
}

TEST_F(TimecodeOps, RunXferRawTcFailsOnAnUnreadableFile) {
    TempDir dir;
    const std::string path = dir.file("broken.rd");
    ASSERT_TRUE(WriteFile(path, "1\nmany\n"));
    KaMotion motion = MakeMotion({1}, {"00:00:00:01"});
    std::ostringstream err;
    EXPECT_FALSE(RunXferRawTc(motion, path.c_str(), err));
    // The failure to read the number of frames is the older message, so the one naming the file is
    // printed first.
    EXPECT_EQ(err.str(), Report({"Unable to read number of frames.",
                                 ("Unable to read raw data file \"" + path + "\".").c_str()}));
    // The motion is untouched when the file cannot be read.
    EXPECT_EQ(MasterTexts(motion), Texts({"00:00:00:01"}));
}

// ---------------------------------------------------------------- timecodeframerange

TEST_F(TimecodeOps, TimecodeFrameRange) {
    struct Case {
        const char* start;
        const char* end;
        bool ok;
        const char* out;
        const char* err;
    };
    // Frames 1 to 10 count up from 01:00:00:00; frame 7 has no timecode.
    const Case cases[] = {
        {"01:00:00:02", "01:00:00:05", true, "3-6\n", ""},
        {"00:00:00:00", "23:00:00:00", true, "1-10\n", ""},
        {"01:00:00:03", "01:00:00:03", true, "4-4\n", ""},
        // 01:00:00:06 would be frame 7's, which has none: between frames 6 and 8.
        {"01:00:00:06", "01:00:00:06", false, "",
         "Motion does not contain timecode range 01:00:00:06-01:00:00:06\n"},
        {"01:00:00:05", "01:00:00:02", false, "",
         "Motion does not contain timecode range 01:00:00:05-01:00:00:02\n"},
        {"01:00:00:05/25", "01:00:00:09/60", true, "6-10\n", ""},
        {"01:00:00:08", "02:00:00:00", true, "9-10\n", ""},
        {"01:00:00:10", "01:00:00:20", false, "",
         "Motion does not contain timecode range 01:00:00:10-01:00:00:20\n"},
        {"00:00:00:00", "00:59:59:29", false, "",
         "Motion does not contain timecode range 00:00:00:00-00:59:59:29\n"},
        {"1:00", "01:00:00:05", false, "", "Invalid start timecode.\n"},
        {"01:00:00:00", "01:00:00:99/30", false, "", "Invalid end timecode.\n"},
    };
    std::vector<const char*> timecodes = {"01:00:00:00", "01:00:00:01", "01:00:00:02", "01:00:00:03",
                                          "01:00:00:04", "01:00:00:05", kNone,         "01:00:00:07",
                                          "01:00:00:08", "01:00:00:09"};
    KaMotion motion = MakeMotion(Range(1, 10), timecodes);
    for (const Case& c : cases) {
        // Built as a std::string because two plain character pointers cannot be joined with +.
        SCOPED_TRACE(std::string(c.start) + " " + c.end);
        std::ostringstream out, err;
        EXPECT_EQ(RunTimecodeFrameRange(motion, c.start, c.end, out, err), c.ok);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
        // Also covers the limits that do not parse: the parser's own message must not be left
        // behind.
        EXPECT_FALSE(KtGlobalStatus.isSet());
    }
}

TEST_F(TimecodeOps, TimecodeRangeFramesResult) {
    // The frame numbers differ from the positions 0 to 2, so a result giving positions would be
    // noticed.
    KaMotion motion = MakeMotion({4, 8, 12}, {"00:00:01:00", kNone, "00:00:03:00"});
    struct Case {
        const char* name;
        const char* start;
        const char* end;
        bool notFound;
        int first;
        int last;
    };
    // Whenever the range is not found both numbers stay 0.
    const Case cases[] = {
        {"one frame inside", "00:00:00:00", "00:00:02:00", false, 4, 4},
        {"both frames inside", "00:00:01:00", "00:00:03:00", false, 4, 12},
        {"only the start is found", "00:00:02:00", "00:00:00:10", true, 0, 0},
        {"between the two timecodes", "00:00:01:10", "00:00:02:20", true, 0, 0},
        {"backwards over both frames", "00:00:03:00", "00:00:01:00", true, 0, 0},
        {"after the last timecode", "00:00:03:01", "00:00:09:00", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaFrameRangeResult result = motion.timecodeRangeFrames(Tc(c.start), Tc(c.end));
        EXPECT_EQ(result.notFound, c.notFound);
        EXPECT_EQ(result.first, c.first);
        EXPECT_EQ(result.last, c.last);
    }

    KaMotion empty;
    EXPECT_TRUE(empty.timecodeRangeFrames(Tc("00:00:00:00"), Tc("23:00:00:00")).notFound);

    std::ostringstream out, err;
    // Here 1 means that the range was not found, the reverse of RunTimecodeFrameRange, which
    // returns false for it. The error stream is passed by pointer, and nothing goes to the normal
    // output.
    EXPECT_EQ(PrintTimecodeFrameRange(out, Tc("00:00:04:00"), Tc("00:00:05:00"), motion, &err), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "Motion does not contain timecode range 00:00:04:00-00:00:05:00\n");
}

}  // namespace
