/*
 * Runs the frame and smoothing operations on small motions built in memory, then compares the
 * frames left over, the result and the text on the streams. A key kept in a frame's first value
 * marks where the frame came from, so one string such as "1:3 2:4" states both new numbers and old
 * frames. Refused edits are expected to leave the motion as it was. The line tests for smoothing
 * use values worked out from a formula, so the right answer is known beforehand.
 */
#include "tool/KaFrameOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tool/KaToolTestMotions.h"

namespace {

// Frames of `motion` as "number:key" items; the key is read back from the
// first value, which MakeMotion set to key + 0.125.
std::string Layout(const KaMotion& motion) {
    std::ostringstream out;
    for (int i = 0; i < motion.frames.count(); ++i) {
        const KaFrame& f = *motion.frames[i];
        // Key 103 is stored as 103.125 and floors back to 103. A frame without values shows as -1,
        // which no table expects.
        int key = f.values.count() ? static_cast<int>(std::floor(f.values[0].value)) : -1;
        out << (i ? " " : "") << f.number << ":" << key;
    }
    return out.str();
}

struct EditCase {
    const char* name;
    std::vector<TestFrame> frames;
    // Lambdas around operations that take no error stream return true themselves, so `ok` tells
    // something only about the edits that can refuse.
    std::function<bool(KaMotion&, std::ostream&)> run;
    bool ok;
    const char* layout;   // the motion afterwards
    const char* message;  // on the error stream
};

// The setfirstframe cases at the end of the table pin the limit from both sides. Frames 5 and 7
// lie two apart, so a first number of 9999998 puts the last exactly on 10000000 and passes, while
// 9999999 would put it on 10000001 and is refused. The check thus has to look at the last new
// number as well as the first. Without frames there is no number to be out of range, so even -5
// succeeds.
TEST(FrameOps, EditsRenumberAndRefuse) {
    const EditCase cases[] = {
        {"selectframes 3 4 closes the gaps", FramesFromTo(1, 6),
         [](KaMotion& m, std::ostream&) {
             // Old frames 3 and 4 become 1 and 2, while their keys stay 3 and 4.
             SelectFrames(m, Ranges({{3, 4}}));
             return true;
         },
         true, "1:3 2:4", ""},
        {"selectframes with a range beyond the motion keeps all", FramesFromTo(1, 6),
         [](KaMotion& m, std::ostream&) {
             // An end past the last frame is accepted here, whereas EraseFrames refuses it.
             SelectFrames(m, Ranges({{1, 2000000000}}));
             return true;
         },
         true, "1:1 2:2 3:3 4:4 5:5 6:6", ""},
        {"selectframes on a motion without frames",
         {},
         [](KaMotion& m, std::ostream&) {
             SelectFrames(m, Ranges({{1, 5}}));
             return true;
         },
         true,
         "",
         ""},
        {"eraseframes 3-4 keeps the numbers", FramesFromTo(1, 6),
         [](KaMotion& m, std::ostream& e) {
             return EraseFrames(m, Ranges({{3, 4}}), e);
         },
         true, "1:1 2:2 5:5 6:6", ""},
        {"eraseframes over a gap", FramesNumbered({1, 2, 4, 7}),
         [](KaMotion& m, std::ostream& e) {
             // Numbers 3 and 5 have no frame but lie before the last frame, 7, so the range is
             // valid; 2 and 4 go and 7 keeps its number.
             return EraseFrames(m, Ranges({{2, 5}}), e);
         },
         true, "1:1 7:7", ""},
        {"eraseframes beyond the last frame", FramesFromTo(1, 6),
         [](KaMotion& m, std::ostream& e) {
             // The range 2 to 3 is valid, yet frames 2 and 3 survive: the ranges must be checked
             // before the first frame is removed. The message names 9, the end of the range, not
             // 7, the first number without a frame.
             return EraseFrames(m, Ranges({{2, 3}, {5, 9}}), e);
         },
         false, "1:1 2:2 3:3 4:4 5:5 6:6", "Invalid frame id: 9.\n"},
        {"eraseframes on a motion without frames",
         {},
         [](KaMotion& m, std::ostream& e) {
             return EraseFrames(m, Ranges({{1, 1}}), e);
         },
         false,
         "",
         "Invalid frame id: 1.\n"},
        {"eraseotherframes keeps the numbers", FramesFromTo(1, 6),
         [](KaMotion& m, std::ostream& e) {
             return EraseOtherFrames(m, Ranges({{2, 3}, {5, 5}}), e);
         },
         true, "2:2 3:3 5:5", ""},
        {"eraseotherframes with frame 0", FramesFromTo(1, 6),
         [](KaMotion& m, std::ostream& e) {
             // Frame 0 lies before the first frame, and frames 4 to 6 stay although they are
             // outside the range: a refusal comes before the erasing.
             return EraseOtherFrames(m, Ranges({{0, 3}}), e);
         },
         false, "1:1 2:2 3:3 4:4 5:5 6:6", "Invalid frame id: 0.\n"},
        {"deleteoddframes", FramesFromTo(1, 6),
         [](KaMotion& m, std::ostream&) {
             // Frames 1, 3 and 5 go and the rest are numbered from 1 again, unlike after the erase
             // operations, which leave gaps.
             DeleteOddFrames(m);
             return true;
         },
         true, "1:2 2:4 3:6", ""},
        {"deleteevenframes", FramesFromTo(1, 6),
         [](KaMotion& m, std::ostream&) {
             DeleteEvenFrames(m);
             return true;
         },
         true, "1:1 2:3 3:5", ""},
        {"deleteoddframes without frames",
         {},
         [](KaMotion& m, std::ostream&) {
             DeleteOddFrames(m);
             return true;
         },
         true,
         "",
         ""},
        {"packstart on frames 5, 7", FramesNumbered({5, 7}),
         [](KaMotion& m, std::ostream&) {
             // Both numbers move down by 4, so the gap between 5 and 7 survives as 1 and 3. Pack,
             // further down, closes the gaps instead: 5, 7, 20 become 1, 2, 3.
             PackStart(m);
             return true;
         },
         true, "1:5 3:7", ""},
        {"packstart from frame 1 changes nothing", FramesNumbered({1, 4}),
         [](KaMotion& m, std::ostream&) {
             PackStart(m);
             return true;
         },
         true, "1:1 4:4", ""},
        {"packstart without frames",
         {},
         [](KaMotion& m, std::ostream&) {
             PackStart(m);
             return true;
         },
         true,
         "",
         ""},
        {"pack on frames 5, 7, 20", FramesNumbered({5, 7, 20}),
         [](KaMotion& m, std::ostream&) {
             Pack(m);
             return true;
         },
         true, "1:5 2:7 3:20", ""},
        {"pack without frames",
         {},
         [](KaMotion& m, std::ostream&) {
             Pack(m);
             return true;
         },
         true,
         "",
         ""},
        {"setfirstframe 100", FramesNumbered({5, 7}),
         [](KaMotion& m, std::ostream& e) { return SetFirstFrame(m, 100, e); }, true, "100:5 102:7", ""},
        {"setfirstframe down to 1", FramesNumbered({5, 7}),
         [](KaMotion& m, std::ostream& e) { return SetFirstFrame(m, 1, e); }, true, "1:5 3:7", ""},
        {"setfirstframe to the highest number that fits", FramesNumbered({5, 7}),
         [](KaMotion& m, std::ostream& e) { return SetFirstFrame(m, 9999998, e); }, true,
         "9999998:5 10000000:7", ""},
        {"setfirstframe past the highest frame number", FramesNumbered({5, 7}),
         [](KaMotion& m, std::ostream& e) { return SetFirstFrame(m, 9999999, e); }, false, "5:5 7:7",
         "Frame numbers would run from 9999999 to 10000001, outside 1 to 10000000.\n"},
        {"setfirstframe to a negative number", FramesNumbered({5, 7}),
         [](KaMotion& m, std::ostream& e) { return SetFirstFrame(m, -5, e); }, false, "5:5 7:7",
         "Frame numbers would run from -5 to -3, outside 1 to 10000000.\n"},
        {"setfirstframe without frames",
         {},
         [](KaMotion& m, std::ostream& e) { return SetFirstFrame(m, -5, e); },
         true,
         "",
         ""},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion = MakeMotion(c.frames);
        std::ostringstream err;
        EXPECT_EQ(c.run(motion, err), c.ok);
        // After a refusal this is the check that matters most: an edit that stopped halfway would
        // show here as a missing or renumbered frame.
        EXPECT_EQ(Layout(motion), c.layout);
        EXPECT_EQ(err.str(), c.message);
    }
}

struct AppendCase {
    const char* name;
    std::vector<TestFrame> first;
    std::vector<TestFrame> second;
    // Differs from the first motion's count of 3 in the one case that must be refused for it.
    int secondVars;
    bool ok;
    const char* layout;
    const char* message;
};

TEST(FrameOps, AppendMotionFrames) {
    std::vector<TestFrame> late = {{9999999, 1}};
    // The second motion is shifted as a block so that its first frame follows the last one of the
    // first motion. After frame 10, the numbers 3, 4, 6 move up by 8 to 11, 12, 14; in a motion
    // without frames, 3 and 5 move down by 2 to 1 and 3. After 9999999, the numbers 1 and 3 would
    // become 10000000 and 10000002, so the append is refused.
    const AppendCase cases[] = {
        {"after frame 10, keeping the spacing",
         FramesFromTo(1, 10),
         {{3, 103}, {4, 104}, {6, 106}},
         3,
         true,
         "1:1 2:2 3:3 4:4 5:5 6:6 7:7 8:8 9:9 10:10 11:103 12:104 14:106",
         ""},
        {"to a motion without frames", {}, {{3, 103}, {5, 105}}, 3, true, "1:103 3:105", ""},
        {"a motion without frames", FramesNumbered({2, 3}), {}, 3, true, "2:2 3:3", ""},
        {"different variable counts",
         FramesNumbered({1}),
         {{1, 101}},
         4,
         false,
         "1:1",
         "The first motion has 3 system variables, but the second motion has 4.\n"},
        {"past the highest frame number",
         late,
         {{1, 101}, {3, 103}},
         3,
         false,
         "9999999:1",
         "Frame numbers would run from 10000000 to 10000002, outside 1 to 10000000.\n"},
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion = MakeMotion(c.first);
        KaMotion second = MakeMotion(c.second, c.secondVars);
        std::ostringstream err;
        EXPECT_EQ(AppendMotionFrames(motion, second, err), c.ok);
        EXPECT_EQ(Layout(motion), c.layout);
        EXPECT_EQ(err.str(), c.message);
        // Frames that moved over are no longer the second motion's.
        if (c.ok) {
            EXPECT_EQ(second.frames.count(), 0);
        }
    }
}

// The report compares in both directions: frames 1, 2, 4, 7 against 1-5 lack 3 and 5, and 7 is
// extra. Neighbouring numbers are joined as in "4-6", and a line with nothing to list is left out,
// so an exact match prints nothing. The range up to 2000000000 has to come out as one item;
// listing its numbers singly would be hopeless.
TEST(FrameOps, CheckFramesReport) {
    struct Case {
        const char* name;
        std::vector<TestFrame> frames;
        KtDArray<FrameRange> ranges;
        const char* out;
    } cases[] = {
        {"frames 1, 2, 4, 7 against 1-5", FramesNumbered({1, 2, 4, 7}), Ranges({{1, 5}}),
         "Missing Frames: 3,5\nExtra Frames: 7\n"},
        {"covered exactly", FramesFromTo(1, 4), Ranges({{1, 2}, {3, 4}}), ""},
        {"only missing", FramesFromTo(1, 4), Ranges({{1, 6}, {9, 2000000000}}),
         "Missing Frames: 5-6,9-2000000000\n"},
        {"only extra", FramesFromTo(1, 6), Ranges({{2, 3}}), "Extra Frames: 1,4-6\n"},
        {"motion without frames", {}, Ranges({{2, 4}}), "Missing Frames: 2-4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        CheckFrames(MakeMotion(c.frames), c.ranges, out);
        EXPECT_EQ(out.str(), c.out);
    }
}

struct ReportCase {
    const char* name;
    std::vector<TestFrame> frames;
    // Holds for the two frame reports only; the timecode report can fail on a motion that has
    // frames.
    bool ok;
    const char* first;
    const char* range;
    const char* timecodes;
    const char* timecodeError;
};

TEST(FrameOps, FrameAndTimecodeReports) {
    // The expected timecodes count 30 frames to the second from 01:00:00:00, so frame 40 is one
    // second and ten frames: 01:00:01:10. A "-" as a frame's third item leaves it without a
    // timecode.
    const ReportCase cases[] = {
        {"frames 3 to 8", FramesFromTo(3, 8), true, "3\n", "3 8\n", "01:00:00:03-01:00:00:08\n", ""},
        {"one frame", FramesNumbered({40}), true, "40\n", "40 40\n", "01:00:01:10-01:00:01:10\n", ""},
        {"no timecode on the first frame",
         {{2, 2, "-"}, {3, 3}},
         true,
         "2\n",
         "2 3\n",
         "",
         "Timecode missing on first frame.\n"},
        {"no timecode on the last frame",
         {{2, 2}, {3, 3, "-"}},
         true,
         "2\n",
         "2 3\n",
         "",
         "Timecode missing on last frame.\n"},
        {"without frames", {}, false, "", "", "", "Motion has no frames.\n"},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion = MakeMotion(c.frames);
        std::ostringstream out1, err1, out2, err2, out3, err3;
        EXPECT_EQ(PrintFirstFrame(motion, out1, err1), c.ok);
        EXPECT_EQ(out1.str(), c.first);
        EXPECT_EQ(err1.str(), c.ok ? "" : "Motion has no frames.\n");
        EXPECT_EQ(PrintFrameRange(motion, out2, err2), c.ok);
        EXPECT_EQ(out2.str(), c.range);
        EXPECT_EQ(err2.str(), c.ok ? "" : "Motion has no frames.\n");
        // Success is expected exactly where no error text is, so a table row needs no second flag.
        EXPECT_EQ(PrintTimecodeRange(motion, out3, err3), std::string(c.timecodeError).empty());
        EXPECT_EQ(out3.str(), c.timecodes);
        EXPECT_EQ(err3.str(), c.timecodeError);
    }
}

// A motion whose variable v runs along the line (v + 1) * number - 3 v.
KaMotion LinearMotion(const std::vector<int>& numbers, int numVars) {
    KaMotion motion;
    motion.numSysVars = numVars;
    for (int n : numbers) {
        KaFrame frame(n, numVars);
        // For v = 2 and n = 5 this is 3 * 5 - 6 = 9. The lines meet at frame 3, where each gives
        // 3, and differ at other numbers, so a value written to another variable's slot is
        // noticed.
        for (int v = 0; v < numVars; ++v) frame.values[v].value = static_cast<float>((v + 1) * n - 3 * v);
        motion.appendFrame(frame);
    }
    return motion;
}

TEST(SmoothVars, StraightLinesOverFrameNumbersSurvive) {
    // More variables than are gathered per pass, and frame numbers with
    // gaps: a line in the frame number is only kept when every variable is
    // fitted over the frame numbers and written back to its own slot.
    std::vector<int> numbers = {1, 2, 3, 5, 8, 9, 10, 14, 15, 16, 20, 21, 22, 23};
    const int numVars = 21;
    // A straight line has no bend to smooth away, so the same values must come back at each
    // strength.
    for (float smoothness : {0.0f, 1.0f, 50.0f}) {
        SCOPED_TRACE(smoothness);
        KaMotion motion = LinearMotion(numbers, numVars);
        std::ostringstream err;
        EXPECT_TRUE(SmoothVars(motion, smoothness, err));
        // The error stream also carries progress, one dot for each variable, so text there does
        // not mean failure.
        EXPECT_EQ(err.str(), std::string(numVars, '.'));
        for (int i = 0; i < motion.frames.count(); ++i) {
            const KaFrame& f = *motion.frames[i];
            EXPECT_EQ(f.number, numbers[i]);
            for (int v = 0; v < numVars; ++v) {
                // Values up to about 500; the fit works in floats, so a few
                // units in the last place of 500 are allowed.
                float expected = static_cast<float>((v + 1) * numbers[i] - 3 * v);
                ASSERT_FALSE(std::isnan(f.values[v].value));
                // The allowance grows with the value: 0.001 near zero, and about 0.42 for the
                // largest value here, 21 * 23 - 60 = 423.
                EXPECT_NEAR(f.values[v].value, expected, 1e-3f * (1.0f + std::fabs(expected)))
                    << "variable " << v << " frame " << f.number;
            }
        }
    }
}

TEST(SmoothVars, FlattensASpikeAndKeepsTheRest) {
    KaMotion motion = LinearMotion({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 2);
    // Index 5 is frame 6, where variable 1 rises from 9 to 19. Variable 0 is left alone, to show
    // that one variable's spike does not leak into another.
    motion.frames[5]->values[1].value += 10.0f;
    std::ostringstream err;
    EXPECT_TRUE(SmoothVars(motion, 10.0f, err));
    EXPECT_EQ(err.str(), "..");
    // Variable 0 is an untouched line; variable 1's spike is pulled towards
    // its neighbours' line (2 * 6 - 3 = 9) while staying above it.
    EXPECT_NEAR(motion.frames[5]->values[0].value, 6.0f, 1e-3f);
    float spike = motion.frames[5]->values[1].value;
    // The bounds are strict: 19 would mean that nothing was smoothed, and 9 that the spike had
    // vanished altogether.
    EXPECT_LT(spike, 9.0f + 10.0f);
    EXPECT_GT(spike, 9.0f);
}

TEST(SmoothVars, ZeroSmoothnessGivesNumbers) {
    KaMotion motion = MakeMotion(FramesNumbered({1, 2, 4, 5, 9}), 4);
    motion.frames[2]->values[3].value = -7.5f;
    std::ostringstream err;
    EXPECT_TRUE(SmoothVars(motion, 0.0f, err));
    EXPECT_EQ(err.str(), "....");
    // No particular value is asked for at zero smoothness; isfinite rejects NaN and both
    // infinities, which a division by zero in the fit could leave behind.
    for (int i = 0; i < motion.frames.count(); ++i)
        for (int v = 0; v < 4; ++v) EXPECT_TRUE(std::isfinite(motion.frames[i]->values[v].value));
}

TEST(SmoothVars, MotionWithoutFramesReportsEachVariable) {
    KaMotion motion;
    // Set by hand, as there is no frame to take a count from; the five dots must follow from this
    // number.
    motion.numSysVars = 5;
    std::ostringstream err;
    EXPECT_TRUE(SmoothVars(motion, 3.0f, err));
    EXPECT_EQ(err.str(), ".....");
    EXPECT_EQ(motion.frames.count(), 0);
}

TEST(SmoothVars, OneFrameKeepsItsValues) {
    KaMotion motion = MakeMotion(FramesNumbered({4}), 2);
    std::ostringstream err;
    EXPECT_TRUE(SmoothVars(motion, 3.0f, err));
    // One point gives the fit no neighbours to pull towards. Both values are exact in binary, so
    // plain equality is right here.
    EXPECT_EQ(motion.frames[0]->values[0].value, 4.125f);
    EXPECT_EQ(motion.frames[0]->values[1].value, 4.25f);
}

}  // namespace
