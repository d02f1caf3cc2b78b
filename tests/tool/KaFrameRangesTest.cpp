/*
 * Checks how frame lists such as "10-20,31" become ranges, how ranges are checked against a
 * motion, and how they are turned into masks and compared with the frames a motion holds. Results
 * are flattened to short texts by the helpers below, so one string comparison covers order, count
 * and content. In a mask text the character at index i stands for frame i + 1. Parsing reports
 * through KtGlobalStatus, which is shared, so the parse test clears it around its cases; the other
 * checks write their messages to a stream.
 */
#include "tool/KaFrameRanges.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/tool/KaToolTestMotions.h"
#include "toolkit/core/KtStatus.h"

namespace {

// A single frame is written with both ends, as "7-7", so a range whose end was left unset shows up
// in the comparison.
std::string RangesText(const KtArray<FrameRange>& ranges) {
    std::ostringstream out;
    for (int i = 0; i < ranges.count(); ++i)
        out << (i ? "," : "") << ranges[i].first << "-" << ranges[i].last;
    return out.str();
}

std::string MaskText(const KtDArray<bool>& mask) {
    std::string text;
    for (int i = 0; i < mask.count(); ++i) text += mask[i] ? '1' : '0';
    return text;
}

// Copies the ids into a std::vector so that they compare by value with the expected list.
std::vector<int> Ids(const KtDArray<int>& ids) {
    return std::vector<int>(ids.data(), ids.data() + ids.count());
}

struct ParseCase {
    const char* text;
    int result;
    const char* ranges;   // what was appended, as "first-last" items
    const char* message;  // newest status message, null for none
};

// Items read before the bad one stay in the output: "3,8-6" returns 0 but leaves 3-3 appended, so
// a caller must look at the result and not at whether ranges arrived.
TEST(ParseFrameRanges, ItemsAndMessages) {
    const ParseCase cases[] = {
        {"10-20,31,37,80-85", 1, "10-20,31-31,37-37,80-85", nullptr},
        {"10-20,31", 1, "10-20,31-31", nullptr},
        {"7", 1, "7-7", nullptr},
        {"4-4", 1, "4-4", nullptr},
        {"1-2000000000", 1, "1-2000000000", nullptr},
        {"5-3", 0, "", "Invalid end frame: 3\n"},
        {"0", 0, "", "Invalid start frame: 0\n"},
        {"-5", 0, "", "Invalid start frame: -5\n"},
        {"10 20", 0, "10-10", "Missing ','"},
        {"10;20", 0, "10-10", "Missing ','"},
        {"10-", 0, "", "Invalid integer value."},
        {"", 0, "", "Invalid integer value."},
        {"abc", 0, "", "Invalid integer value."},
        {"3,8-6", 0, "3-3", "Invalid end frame: 6\n"},
        {"3,,4", 0, "3-3", "Invalid integer value."},
        {"3,", 0, "3-3", "Invalid integer value."},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        // A message left by the previous case would make isSet() true here, or count as an older
        // message below.
        KtGlobalStatus.clear();
        KtDArray<FrameRange> ranges;
        EXPECT_EQ(ParseFrameRanges(ranges, c.text), c.result);
        EXPECT_EQ(RangesText(ranges), c.ranges);
        if (c.message) {
            ASSERT_TRUE(KtGlobalStatus.isError());
            EXPECT_EQ(std::string(KtGlobalStatus.newest()->text().c_str()), c.message);
            // A failure leaves exactly one message, not a chain.
            EXPECT_FALSE(KtGlobalStatus.newest()->hasOlder());
        } else {
            EXPECT_FALSE(KtGlobalStatus.isSet());
        }
    }
    KtGlobalStatus.clear();
}

struct IdCase {
    const char* name;
    std::vector<int> frames;
    int id;
    const char* message;  // "" when accepted
};

// Only the last frame's number and 1 bound an id. In a motion with frames 1, 2, 4, 7 the absent
// frame 5 is accepted, and so is 2 where the first frame is 5; without frames there is no upper
// end, so even 1 is refused.
TEST(CheckFrameId, AcceptsOnlyIdsUpToTheLastFrame) {
    const IdCase cases[] = {
        {"first", {1, 2, 4, 7}, 1, ""},
        {"gap inside the motion", {1, 2, 4, 7}, 5, ""},
        {"last", {1, 2, 4, 7}, 7, ""},
        {"after the last", {1, 2, 4, 7}, 8, "Invalid frame id: 8.\n"},
        {"zero", {1, 2, 4, 7}, 0, "Invalid frame id: 0.\n"},
        {"negative", {1, 2, 4, 7}, -3, "Invalid frame id: -3.\n"},
        {"before a late first frame", {5, 6}, 2, ""},
        {"motion without frames", {}, 1, "Invalid frame id: 1.\n"},
        {"motion without frames, zero", {}, 0, "Invalid frame id: 0.\n"},
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TestFrame> frames;
        for (int n : c.frames) frames.push_back(TestFrame{n, n});
        KaMotion motion = MakeMotion(frames);
        std::ostringstream err;
        EXPECT_EQ(CheckFrameId(motion, c.id, err), std::string(c.message).empty());
        EXPECT_EQ(err.str(), c.message);
    }
}

// Checking ends with the first bad number: with 5-11 before 0-2 in a motion of ten frames, only 11
// is reported. For 6-4 both numbers are valid ids, so the order of the two is what fails.
TEST(ValidateFrameRanges, StopsAtTheFirstBadEnd) {
    KaMotion motion = MakeMotion(FramesFromTo(1, 10));
    struct Case {
        KtDArray<FrameRange> ranges;
        const char* message;
    } cases[] = {
        {Ranges({{1, 3}, {5, 10}}), ""},
        {Ranges({{1, 3}, {5, 11}, {0, 2}}), "Invalid frame id: 11.\n"},
        {Ranges({{0, 3}}), "Invalid frame id: 0.\n"},
        {Ranges({{6, 4}}), "Invalid frame range: 6-4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::ostringstream err;
        EXPECT_EQ(ValidateFrameRanges(motion, c.ranges, err), std::string(c.message).empty());
        EXPECT_EQ(err.str(), c.message);
    }
}

TEST(FrameMasks, SetsIdsAndRuns) {
    KaMotion motion = MakeMotion(FramesNumbered({1, 2, 4, 7}));
    KtDArray<FrameRange> ranges = Ranges({{2, 3}, {6, 9}, {3, 4}});

    EXPECT_EQ(MaskText(FrameRangesToSet(ranges)), "011101111");
    // The second argument is an upper limit on the length, not a size to pad to: 5 cuts the mask
    // after frame 5, while 20 leaves it at 9, the highest frame in the ranges.
    EXPECT_EQ(MaskText(FrameRangesToSet(ranges, 5)), "01110");
    EXPECT_EQ(MaskText(FrameRangesToSet(ranges, 20)), "011101111");
    EXPECT_EQ(FrameRangesToSet(KtDArray<FrameRange>()).count(), 0);
    EXPECT_EQ(MaskText(ExistingFrameSet(motion)), "1101001");
    EXPECT_EQ(ExistingFrameSet(MakeMotion({})).count(), 0);

    // Over the shorter length only; the rest of `a` is kept.
    EXPECT_EQ(MaskText(FrameSetDifference(ExistingFrameSet(motion), FrameRangesToSet(ranges, 5))), "1000001");
    // Frames 3, 6, 8 and 9 remain: they are in the ranges but not in the motion. The last two lie
    // past the motion's mask of 7 and are kept.
    EXPECT_EQ(MaskText(FrameSetDifference(FrameRangesToSet(ranges), ExistingFrameSet(motion))), "001001011");

    EXPECT_EQ(Ids(FrameSetToIds(FrameRangesToSet(ranges))), (std::vector<int>{2, 3, 4, 6, 7, 8, 9}));
    EXPECT_EQ(RangesText(FrameSetToRanges(FrameRangesToSet(ranges))), "2-4,6-9");
    EXPECT_EQ(RangesText(FrameSetToRanges(ExistingFrameSet(motion))), "1-2,4-4,7-7");
    EXPECT_EQ(Ids(FramesOutsideRanges(motion, ranges)), (std::vector<int>{1}));
}

// The range ends at two billion, so a mask over all of it would be enormous. Limiting the mask to
// the motion's 7 frames keeps the work small, and the part past frame 7 is reported as one run.
TEST(FrameMasks, HugeRangesCostOnlyWhatTheMotionHolds) {
    KaMotion motion = MakeMotion(FramesNumbered({1, 2, 4, 7}));
    KtDArray<FrameRange> huge = Ranges({{2, 2000000000}});

    EXPECT_EQ(FrameRangesToSet(huge, ExistingFrameSet(motion).count()).count(), 7);
    EXPECT_EQ(Ids(FramesOutsideRanges(motion, huge)), (std::vector<int>{1}));
    EXPECT_EQ(RangesText(MissingFrameRanges(motion, huge)), "3-3,5-6,8-2000000000");
    EXPECT_EQ(RangesText(ExtraFrameRanges(motion, huge)), "1-1");
    // The range ends at the largest int, where stepping to last + 1 would overflow.
    EXPECT_EQ(RangesText(MissingFrameRanges(motion, Ranges({{2147483646, 2147483647}}))),
              "2147483646-2147483647");
}

struct CheckCase {
    const char* name;
    std::vector<int> frames;
    KtDArray<FrameRange> ranges;
    const char* missing;
    const char* extra;
};

TEST(FrameMasks, MissingAndExtraRuns) {
    // Missing runs come out sorted and merged whatever the input order. 20-30 and 25-40 overlap
    // and 41-50 follows directly, giving 20-50, while 60 stays apart. For 4-8 against frames 1 and
    // 5, frame 5 splits the missing part into 4 and 6-8.
    const CheckCase cases[] = {
        {"frames 1, 2, 4, 7 against 1-5", {1, 2, 4, 7}, Ranges({{1, 5}}), "3-3,5-5", "7-7"},
        {"exactly covered", {1, 2, 3}, Ranges({{1, 3}}), "", ""},
        {"motion without frames", {}, Ranges({{2, 4}, {3, 6}}), "2-6", ""},
        {"parts beyond the last frame merge",
         {1, 2, 3},
         Ranges({{20, 30}, {25, 40}, {41, 50}, {60, 60}}),
         "20-50,60-60",
         "1-3"},
        {"a range across the last frame", {1, 5}, Ranges({{4, 8}}), "4-4,6-8", "1-1"},
        {"ranges in any order", {1, 2, 3, 4}, Ranges({{9, 9}, {2, 2}, {6, 7}}), "6-7,9-9", "1-1,3-4"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TestFrame> frames;
        for (int n : c.frames) frames.push_back(TestFrame{n, n});
        KaMotion motion = MakeMotion(frames);
        EXPECT_EQ(RangesText(MissingFrameRanges(motion, c.ranges)), c.missing);
        EXPECT_EQ(RangesText(ExtraFrameRanges(motion, c.ranges)), c.extra);
    }
}

TEST(PrintFrameRanges, LabelAndItems) {
    std::ostringstream out;
    PrintFrameRanges(out, "Missing Frames", Ranges({{3, 3}, {5, 9}, {12, 13}}));
    EXPECT_EQ(out.str(), "Missing Frames: 3,5-9,12-13\n");

    // Without ranges nothing is printed, not even the label or a line end.
    std::ostringstream none;
    PrintFrameRanges(none, "Extra Frames", KtDArray<FrameRange>());
    EXPECT_EQ(none.str(), "");
}

}  // namespace
