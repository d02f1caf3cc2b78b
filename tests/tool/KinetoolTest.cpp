// kinetool run as a process: the command line, every operation on text and
// binary motions, the reports, and the messages of failed runs, each checked
// by exit status, standard output, standard error and the bytes written.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "motion/KaMotion.h"
#include "motion/KaSysVarFile.h"
#include "motion/rawdata/KhRDData.h"
#include "motion/rawdata/KhRDFrame.h"
#include "motion/rawdata/KhRawDataFile.h"
#include "tests/support/KtRunTool.h"
#include "tests/support/KtTestHelpers.h"
#include "tests/support/TestBytes.h"
#include "tests/tool/KaToolTestMotions.h"
#include "tests/tool/KinetoolTestSupport.h"
#include "tool/KaDriver.h"
#include "toolkit/core/KtStatus.h"

namespace {

using namespace kinetooltest;

// Runs the kinetool executable on small motions built in a fresh temporary folder and compares
// what it leaves behind with what is expected. Two tables carry most of the cases: one of bare
// argument lists that must be refused, one of operations with input frames and expected output
// frames, which RunOperationCase plays through for text, binary and some gzip files. Expected
// motion files are made with the library's own writer, so a difference in content or in form shows
// up as a difference in bytes. Later tests cover unusable inputs, failing or in-place saves, and
// the shipped samples with their README table. Library calls made in the test process share
// KtGlobalStatus, which is cleared before the direct loads and raw-file calls.
std::string DataFile(const char* name) { return ReadFile(std::string(KT_TEST_DATA_DIR) + "/" + name); }

// ---------------------------------------------------------------------------
// The command line alone: nothing is read, so the files need not exist.

struct ArgCase {
    // The words after the program name, passed on unchanged. Names such as "a" and "b" are not
    // created by the tests that use this type, so a row can only match if its complaint comes
    // before the tool tries to open a file.
    std::vector<std::string> args;
    int status;
    // The whole of standard error, final newline included. Standard output has no field because
    // the loops over these rows require it to be empty.
    std::string err;
};

// Usage, version and changes all go to standard error. Only the run without arguments counts as a
// failure: it exits with 1, while -v and -changes exit with 0.
TEST(KinetoolCommandLine, UsageVersionAndChanges) {
    KtToolResult usage = KtRunTool({});
    // An assertion rather than an expectation: if error is set, the test ends here and the status
    // and texts are not judged.
    ASSERT_EQ(usage.error, "");
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.out, "");
    // The expected text lives in the data folder, so a change to the usage text needs the same
    // change in kt_usage.txt, down to the last newline.
    EXPECT_EQ(usage.err, DataFile("kt_usage.txt"));

    KtToolResult version = KtRunTool({"-v"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "");
    EXPECT_EQ(version.err, DataFile("kt_version.txt"));

    KtToolResult changes = KtRunTool({"-changes"});
    EXPECT_EQ(changes.status, 0);
    EXPECT_EQ(changes.out, "");
    EXPECT_EQ(changes.err, DataFile("kt_changes.txt"));
}

// The rows fix the order of the checks as well as their wording. Numbers are judged before the
// file names are counted: "adjusttc -3 a" gets past its number and then lacks an output, while
// "selectframes 0 5 a b" stops at <first> although both names are there.
TEST(KinetoolCommandLine, ArgumentChecks) {
    // Rows of one operation mostly add one word at a time. For selectframes, no word stops at
    // <first>, "3" at <last>, "3 5" at the input, "3 5 a" at the output, and "3 5 a b c" has one
    // word too many. "5 3 a b" holds two valid numbers and fails only when they are compared with
    // each other.
    const ArgCase cases[] = {
        {{"bogus", "a", "b"}, 1, "Unknown operation: bogus\n"},
        {{"Pack", "a", "b"}, 1, "Unknown operation: Pack\n"},
        {{"-V"}, 1, "Unknown operation: -V\n"},

        {{"selectframes"}, 1, "No value specified for <first>\n"},
        {{"selectframes", "0", "5", "a", "b"}, 1, "Invalid value specified for <first>\n"},
        {{"selectframes", "x", "5", "a", "b"}, 1, "Invalid value specified for <first>\n"},
        {{"selectframes", "3"}, 1, "No value specified for <last>\n"},
        {{"selectframes", "3", "0", "a", "b"}, 1, "Invalud value specified for <last>\n"},
        {{"selectframes", "3", "-2", "a", "b"}, 1, "Invalud value specified for <last>\n"},
        {{"selectframes", "5", "3", "a", "b"}, 1, "Invalid frame range\n"},
        {{"selectframes", "3", "5"}, 1, "No input motion specified.\n"},
        {{"selectframes", "3", "5", "a"}, 1, "No output motion specified.\n"},
        {{"selectframes", "3", "5", "a", "b", "c"}, 1, "Too many parameters given.\n"},

        {{"eraseframes"}, 1, "No frame ranges specified.\n"},
        {{"eraseotherframes"}, 1, "No frame ranges specified.\n"},
        {{"checkframes"}, 1, "No frame ranges specified.\n"},
        {{"eraseframes", "1-3"}, 1, "No input motion specified.\n"},
        {{"eraseframes", "1-3", "a"}, 1, "No output motion specified.\n"},
        {{"checkframes", "1-3", "a", "b"}, 1, "Too many parameters given.\n"},

        {{"deleteoddframes", "a"}, 1, "No output motion specified.\n"},
        {{"deleteevenframes"}, 1, "No input motion specified.\n"},
        {{"packstart", "a", "b", "c"}, 1, "Too many parameters given.\n"},
        {{"pack"}, 1, "No input motion specified.\n"},
        {{"pack", "a"}, 1, "No output motion specified.\n"},
        {{"pack", "a", "b", "c"}, 1, "Too many parameters given.\n"},

        {{"combine"}, 1, "No input motion specified.\n"},
        {{"combine", "a"}, 1, "No value specified for <imotion2>.\n"},
        {{"combine", "a", "b"}, 1, "No output motion specified.\n"},
        {{"combine", "a", "b", "c", "d"}, 1, "Too many parameters given.\n"},

        {{"timecodeframerange"}, 1, "No start timecode specified.\n"},
        {{"timecodeframerange", "01:00:00:00"}, 1, "No end timecode specified.\n"},
        {{"timecodeframerange", "01:00:00:00", "01:00:00:05"}, 1, "No input motion specified.\n"},
        {{"timecoderange"}, 1, "No input motion specified.\n"},
        {{"firstframe", "a", "b"}, 1, "Too many parameters given.\n"},
        {{"framerange", "a", "b"}, 1, "Too many parameters given.\n"},

        {{"smoothvars"}, 1, "No smoothness specified.\n"},
        {{"smoothvars", "-0.5", "a", "b"}, 1, "Invalid smoothness\n"},
        // strtod reads these as NaN or infinity (1e40 overflows the float);
        // each would write NaN over every value of the motion.
        {{"smoothvars", "nan", "a", "b"}, 1, "Invalid smoothness\n"},
        {{"smoothvars", "-nan", "a", "b"}, 1, "Invalid smoothness\n"},
        {{"smoothvars", "NAN(7)", "a", "b"}, 1, "Invalid smoothness\n"},
        {{"smoothvars", "inf", "a", "b"}, 1, "Invalid smoothness\n"},
        {{"smoothvars", "1e40", "a", "b"}, 1, "Invalid smoothness\n"},
        {{"smoothvars", "1", "a"}, 1, "No output motion specified.\n"},

        {{"stripetc"}, 1, "Expecting -timecode_fps\n"},
        {{"stripetc", "a", "b"}, 1, "Expecting -timecode_fps\n"},
        {{"stripetc", "-timecode_fps", "30", "-bogus", "1", "a", "b"}, 1, "Invalid option \"-bogus\".\n"},
        {{"stripetc", "-motion_fps", "0", "-timecode_fps", "30", "a", "b"},
         1,
         "Invalid value specified for -motion_fps\n"},
        {{"stripetc", "-timecode_fps", "-30", "a", "b"}, 1, "Invalid value specified for -timecode_fps\n"},
        {{"stripetc", "-timecode_fps", "abc", "a", "b"}, 1, "Invalid value specified for -timecode_fps\n"},
        // A NaN rate is no positive rate; as a motion rate it would stripe
        // timecodes that no reader accepts.
        {{"stripetc", "-timecode_fps", "nan", "a", "b"}, 1, "Invalid value specified for -timecode_fps\n"},
        {{"stripetc", "-timecode_fps", "30", "-motion_fps", "nan", "a", "b"},
         1,
         "Invalid value specified for -motion_fps\n"},
        {{"stripetc", "-timecode_fps", "30", "-check_close", "-1", "a", "b"},
         1,
         "Invalid value specified for -check_close\n"},
        {{"stripetc", "-start_tc", "auto", "a", "b"}, 1, "Expecting -timecode_fps\n"},
        {{"stripetc", "-timecode_fps", "30"}, 1, "No input motion specified.\n"},
        {{"stripetc", "-timecode_fps", "30", "a"}, 1, "No output motion specified.\n"},
        {{"stripetc", "-timecode_fps", "30", "a", "b", "c"}, 1, "Too many parameters given.\n"},

        {{"shifttc"}, 1, "No offset specified.\n"},
        {{"shifttc", "0", "a", "b"}, 1, "Invalid offset: 0\n"},
        {{"shifttc", "-2", "a", "b"}, 1, "Invalid offset: -2\n"},
        {{"shifttc", "abc", "a", "b"}, 1, "Invalid offset: abc\n"},
        {{"adjusttc"}, 1, "No nframes specified.\n"},
        {{"adjusttc", "-3", "a"}, 1, "No output motion specified.\n"},
        {{"setfirstframe"}, 1, "No frame number specified.\n"},
        {{"setfirstframe", "0", "a", "b"}, 1, "Invalid first frame: 0\n"},
        {{"setfirstframe", "x", "a", "b"}, 1, "Invalid first frame: x\n"},
        {{"setfirstframe", "-5", "a"}, 1, "No output motion specified.\n"},
        {{"xfertc"}, 1, "No from motion specified.\n"},
        {{"xfertc", "t", "a"}, 1, "No output motion specified.\n"},
        {{"xferrawtc"}, 1, "No from raw specified.\n"},
        {{"xferrawtc", "r", "a", "b", "c"}, 1, "Too many parameters given.\n"},
    };
    for (const ArgCase& c : cases) {
        // Puts the arguments into a failure message, since the checks below share their line
        // numbers among all rows.
        SCOPED_TRACE(Joined(c.args));
        KtToolResult r = KtRunTool(c.args);
        // This ends the whole test at the first row whose run reports an error of its own, while
        // the expectations below let the remaining rows go on.
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// An argument that is only partly a number (or none at all) is a typo, not
// the number strtol finds at its front: "adjusttc abc" must not add 0 frames
// and report success, nor "selectframes 3x 6y" keep frames 3 to 6.
TEST(KinetoolCommandLine, NumberTyposAreRefused) {
    // When both numbers are bad, as in "3x 6y", the message is about <first>, so the parameters
    // are judged from left to right. A lone "-" is a sign without digits and no number. shifttc
    // and setfirstframe repeat the bad word in their message, whereas the others name the
    // parameter, so the expected texts differ in kind.
    const ArgCase cases[] = {
        {{"selectframes", "3x", "6", "a", "b"}, 1, "Invalid value specified for <first>\n"},
        {{"selectframes", "3", "6y", "a", "b"}, 1, "Invalud value specified for <last>\n"},
        {{"selectframes", "3x", "6y", "a", "b"}, 1, "Invalid value specified for <first>\n"},
        {{"selectframes", "", "6", "a", "b"}, 1, "Invalid value specified for <first>\n"},
        {{"smoothvars", "abc", "a", "b"}, 1, "Invalid smoothness\n"},
        {{"smoothvars", "1.5x", "a", "b"}, 1, "Invalid smoothness\n"},
        {{"smoothvars", "", "a", "b"}, 1, "Invalid smoothness\n"},
        {{"shifttc", "2x", "a", "b"}, 1, "Invalid offset: 2x\n"},
        {{"adjusttc", "abc", "a", "b"}, 1, "Invalid value specified for nframes\n"},
        {{"adjusttc", "5x", "a", "b"}, 1, "Invalid value specified for nframes\n"},
        {{"adjusttc", "-", "a", "b"}, 1, "Invalid value specified for nframes\n"},
        {{"adjusttc", "", "a", "b"}, 1, "Invalid value specified for nframes\n"},
        {{"setfirstframe", "5x", "a", "b"}, 1, "Invalid first frame: 5x\n"},
        {{"stripetc", "-timecode_fps", "30x", "a", "b"}, 1, "Invalid value specified for -timecode_fps\n"},
        {{"stripetc", "-timecode_fps", "30", "-motion_fps", "60fps", "a", "b"},
         1,
         "Invalid value specified for -motion_fps\n"},
        {{"stripetc", "-timecode_fps", "30", "-check_close", "2x", "a", "b"},
         1,
         "Invalid value specified for -check_close\n"},
    };
    for (const ArgCase& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        KtToolResult r = KtRunTool(c.args);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// ---------------------------------------------------------------------------
// Operations on motion files.

struct OpCase {
    // Shown in failure traces, and also used as a key: CompressedInputAndOutput picks its rows by
    // exact name. Renaming "pack", "combine" or "firstframe" would drop that row from the
    // compressed run without any test failing.
    const char* name;
    // Words such as {in}, {in2}, {tc} and {out} stand for paths that exist only once the run has
    // its temporary folder; RunOperationCase has them filled in. The other words reach the tool as
    // written.
    std::vector<std::string> args;
    // The frames of the file behind {in}. An empty list still gives a valid motion file, one
    // without frames, which "pack" must accept and "firstframe" must refuse.
    std::vector<TestFrame> input;
    // The second motion of combine and the timecode motion of xfertc.
    std::vector<TestFrame> second;
    // The status tells whether the run worked, not whether its findings are good: checkframes
    // exits with 0 even when it lists missing or extra frames.
    int status;
    // The output motion, when the run writes one.
    bool writes;
    // In a frame the first figure is its number and the second identifies its content, which
    // travels with it. {1, 3} is thus the former frame 3, now numbered 1. A third entry replaces
    // the usual timecode, and "-" there means that the frame has none.
    std::vector<TestFrame> output;
    // Header tags that the run must add to the expected motion. stripetc records its rate here, so
    // 30 appears as "30.000000"; an operation that leaves the header alone has an empty map.
    std::map<std::string, std::string> outputTags;
    // Exact standard output. For checkframes "1-5" on frames 1, 2, 4 and 7, the gaps 3 and 5 are
    // missing and 7 lies outside the range, which gives "Missing Frames: 3,5" and "Extra Frames:
    // 7". Full coverage prints nothing at all.
    std::string out;
    // Exact standard error. Number limits are inclusive at 10000000: setfirstframe 9999999 on
    // frames 5 and 7 keeps their distance of 2 and would end at 10000001, so the run is refused as
    // a whole instead of writing the one frame that fits.
    std::string err;
};

// Six frames whose number and content agree, so that any renumbering is visible in the output:
// after "selectframes 3 4" the frames are {1, 3} and {2, 4}.
const std::vector<TestFrame> kSix = FramesFromTo(1, 6);

// Rows are filled by position in the order of OpCase's fields, so a new field in the middle would
// shift the entries of every row. The operations treat numbers differently: eraseframes and
// eraseotherframes leave the surviving numbers alone, selectframes and the two delete operations
// count again from 1, packstart only moves the motion (5, 7 become 1, 3), and pack also closes the
// gaps (5, 7, 20 become 1, 2, 3).
std::vector<OpCase> OperationCases() {
    // stripetc turns a motion frame into a timecode offset by the ratio of the rates and drops the
    // fraction: at 30 over 60, frames 1 to 4 lie 0, 0.5, 1 and 1.5 frames after the start and get
    // 0, 0, 1 and 1. With rates 1 and 1e-9, frame 2 lies 1000000000 frames on, which fits an int
    // and is refused for leaving the day. Frame 4 of kSix would lie 3000000000 on, which does not
    // fit, so there the rate itself is refused.
    return {
        {"selectframes 3 4",
         {"selectframes", "3", "4", "{in}", "{out}"},
         kSix,
         {},
         0,
         true,
         {{1, 3}, {2, 4}},
         {},
         "",
         ""},
        // Only first > last is refused: a range of one frame keeps it.
        {"selectframes 3 3",
         {"selectframes", "3", "3", "{in}", "{out}"},
         kSix,
         {},
         0,
         true,
         {{1, 3}},
         {},
         "",
         ""},
        {"selectframes past the motion",
         {"selectframes", "1", "2000000000", "{in}", "{out}"},
         kSix,
         {},
         0,
         true,
         kSix,
         {},
         "",
         ""},
        {"eraseframes 3-4",
         {"eraseframes", "3-4", "{in}", "{out}"},
         kSix,
         {},
         0,
         true,
         FramesNumbered({1, 2, 5, 6}),
         {},
         "",
         ""},
        {"eraseotherframes 2-3,5",
         {"eraseotherframes", "2-3,5", "{in}", "{out}"},
         kSix,
         {},
         0,
         true,
         FramesNumbered({2, 3, 5}),
         {},
         "",
         ""},
        {"deleteoddframes",
         {"deleteoddframes", "{in}", "{out}"},
         kSix,
         {},
         0,
         true,
         {{1, 2}, {2, 4}, {3, 6}},
         {},
         "",
         ""},
        {"deleteevenframes",
         {"deleteevenframes", "{in}", "{out}"},
         kSix,
         {},
         0,
         true,
         {{1, 1}, {2, 3}, {3, 5}},
         {},
         "",
         ""},
        {"packstart",
         {"packstart", "{in}", "{out}"},
         FramesNumbered({5, 7}),
         {},
         0,
         true,
         {{1, 5}, {3, 7}},
         {},
         "",
         ""},
        // The smallest first frame that moves.
        {"packstart from frame 2",
         {"packstart", "{in}", "{out}"},
         FramesNumbered({2, 3, 6}),
         {},
         0,
         true,
         {{1, 2}, {2, 3}, {5, 6}},
         {},
         "",
         ""},
        {"pack",
         {"pack", "{in}", "{out}"},
         FramesNumbered({5, 7, 20}),
         {},
         0,
         true,
         {{1, 5}, {2, 7}, {3, 20}},
         {},
         "",
         ""},
        {"pack without frames", {"pack", "{in}", "{out}"}, {}, {}, 0, true, {}, {}, "", ""},
        {"setfirstframe 10",
         {"setfirstframe", "10", "{in}", "{out}"},
         FramesNumbered({2, 4}),
         {},
         0,
         true,
         {{10, 2}, {12, 4}},
         {},
         "",
         ""},
        {"combine",
         {"combine", "{in}", "{in2}", "{out}"},
         FramesFromTo(1, 10),
         {{3, 103}, {4, 104}, {6, 106}},
         0,
         true,
         [] {
             // combine appends the second motion directly behind the first and keeps its inner
             // gaps. The first ends at 10 and the second starts at 3, so its frames move up by 8:
             // 3, 4 and 6 become 11, 12 and 14. The contents 103, 104 and 106 stay, which shows
             // that the frames came from the second motion.
             std::vector<TestFrame> f = FramesFromTo(1, 10);
             f.push_back({11, 103});
             f.push_back({12, 104});
             f.push_back({14, 106});
             return f;
         }(),
         {},
         "",
         ""},
        {"stripetc with a start and two rates",
         {"stripetc", "-timecode_fps", "30", "-motion_fps", "60", "-start_tc", "01:00:00:00", "{in}",
          "{out}"},
         FramesFromTo(1, 4),
         {},
         0,
         true,
         {{1, 1, "01:00:00:00/30"},
          {2, 2, "01:00:00:00/30"},
          {3, 3, "01:00:00:01/30"},
          {4, 4, "01:00:00:01/30"}},
         {{"TIMECODE_RATE", "30.000000"}},
         "",
         ""},
        {"stripetc -start_tc auto on a straight run",
         {"stripetc", "-timecode_fps", "30", "-start_tc", "auto", "{in}", "{out}"},
         kSix,
         {},
         0,
         true,
         kSix,
         {{"TIMECODE_RATE", "30.000000"}},
         "",
         ""},
        {"shifttc 2",
         {"shifttc", "2", "{in}", "{out}"},
         FramesFromTo(1, 5),
         {},
         0,
         true,
         {{1, 1, "-"},
          {2, 2, "-"},
          {3, 3, "01:00:00:01/30"},
          {4, 4, "01:00:00:02/30"},
          {5, 5, "01:00:00:03/30"}},
         {},
         "",
         ""},
        // Timecodes without a rate in a motion without "TIMECODE_RATE": the
        // rate is guessed from the largest frames field.
        {"adjusttc 5 counts at 24",
         {"adjusttc", "5", "{in}", "{out}"},
         {{1, 1, "01:00:00:01"}, {2, 2, "01:00:00:02"}, {3, 3, "01:00:00:03"}},
         {},
         0,
         true,
         {{1, 1, "01:00:00:06/24"}, {2, 2, "01:00:00:07/24"}, {3, 3, "01:00:00:08/24"}},
         {},
         "",
         ""},
        // A timecode past 23:59:59 cannot be written so that it reads back:
        // the run fails, names the frame and the count, and writes nothing.
        {"adjusttc past the end of the day",
         {"adjusttc", "1", "{in}", "{out}"},
         {{1, 1, "23:59:59:22/24"}, {2, 2, "23:59:59:23/24"}},
         {},
         1,
         false,
         {},
         {},
         "",
         "Frame 2: adding 1 to its timecode 23:59:59:23 leaves the day (00:00:00:00 to 23:59:59:23 at 24 "
         "frames per second).\n"},
        {"adjusttc back over midnight",
         {"adjusttc", "-1", "{in}", "{out}"},
         {{1, 1, "00:00:00:00/24"}, {2, 2, "00:00:00:01/24"}},
         {},
         0,
         true,
         {{1, 1, "23:59:59:23/24"}, {2, 2, "00:00:00:00/24"}},
         {},
         "",
         ""},
        {"stripetc past the end of the day",
         {"stripetc", "-timecode_fps", "30", "-start_tc", "23:59:59:29", "{in}", "{out}"},
         FramesFromTo(1, 3),
         {},
         1,
         false,
         {},
         {},
         "",
         "Frame 2: 1 timecode frame(s) after the start 23:59:59:29 leaves the day (00:00:00:00 to "
         "23:59:59:29 at 30 frames per second).\n"},
        {"stripetc a billion seconds past the start",
         {"stripetc", "-timecode_fps", "1", "-motion_fps", "1e-9", "{in}", "{out}"},
         FramesFromTo(1, 2),
         {},
         1,
         false,
         {},
         {},
         "",
         "Frame 2: 1000000000 timecode frame(s) after the start 00:00:00:00 leaves the day "
         "(00:00:00:00 to 23:59:59:00 at 1 frames per second).\n"},
        // Neither may change a frame: an infinite rate stripes every frame
        // alike, and a tiny one gives offsets beyond an int.
        {"stripetc auto with an infinite motion rate",
         {"stripetc", "-start_tc", "auto", "-timecode_fps", "1", "-motion_fps", "inf", "{in}", "{out}"},
         {{1, 1, "00:00:00:00/1"}, {2, 2, "00:00:01:00/1"}},
         {},
         1,
         false,
         {},
         {},
         "",
         "Invalid value specified for -motion_fps\n"},
        {"stripetc with frame offsets beyond an int",
         {"stripetc", "-timecode_fps", "1", "-motion_fps", "1e-9", "{in}", "{out}"},
         kSix,
         {},
         1,
         false,
         {},
         {},
         "",
         "Invalid value specified for -motion_fps\n"},
        {"xfertc",
         {"xfertc", "{tc}", "{in}", "{out}"},
         FramesFromTo(1, 5),
         {{2, 2, "02:00:00:00/30"}, {4, 4, "-"}, {9, 9}},
         0,
         true,
         {{1, 1}, {2, 2, "02:00:00:00/30"}, {3, 3}, {4, 4, "-"}, {5, 5}},
         {},
         "",
         ""},

        {"checkframes",
         {"checkframes", "1-5", "{in}"},
         FramesNumbered({1, 2, 4, 7}),
         {},
         0,
         false,
         {},
         {},
         "Missing Frames: 3,5\nExtra Frames: 7\n",
         ""},
        {"checkframes covered",
         {"checkframes", "1-3,4", "{in}"},
         FramesFromTo(1, 4),
         {},
         0,
         false,
         {},
         {},
         "",
         ""},
        {"checkframes with a huge range",
         {"checkframes", "2-2000000000", "{in}"},
         FramesFromTo(1, 3),
         {},
         0,
         false,
         {},
         {},
         "Missing Frames: 4-2000000000\nExtra Frames: 1\n",
         ""},
        {"firstframe", {"firstframe", "{in}"}, FramesNumbered({5, 7}), {}, 0, false, {}, {}, "5\n", ""},
        {"framerange",
         {"framerange", "{in}"},
         FramesNumbered({5, 7, 12}),
         {},
         0,
         false,
         {},
         {},
         "5 12\n",
         ""},
        {"timecoderange",
         {"timecoderange", "{in}"},
         FramesFromTo(3, 40),
         {},
         0,
         false,
         {},
         {},
         "01:00:00:03-01:00:01:10\n",
         ""},
        {"timecodeframerange",
         {"timecodeframerange", "01:00:00:02", "01:00:00:05", "{in}"},
         FramesFromTo(1, 10),
         {},
         0,
         false,
         {},
         {},
         "2-5\n",
         ""},

        {"firstframe without frames",
         {"firstframe", "{in}"},
         {},
         {},
         1,
         false,
         {},
         {},
         "",
         "Motion has no frames.\n"},
        {"framerange without frames",
         {"framerange", "{in}"},
         {},
         {},
         1,
         false,
         {},
         {},
         "",
         "Motion has no frames.\n"},
        {"timecoderange without frames",
         {"timecoderange", "{in}"},
         {},
         {},
         1,
         false,
         {},
         {},
         "",
         "Motion has no frames.\n"},
        {"timecoderange without first timecode",
         {"timecoderange", "{in}"},
         {{1, 1, "-"}, {2, 2}},
         {},
         1,
         false,
         {},
         {},
         "",
         "Timecode missing on first frame.\n"},
        {"timecoderange without last timecode",
         {"timecoderange", "{in}"},
         {{1, 1}, {2, 2, "-"}},
         {},
         1,
         false,
         {},
         {},
         "",
         "Timecode missing on last frame.\n"},
        {"timecodeframerange not covered",
         {"timecodeframerange", "01:00:01:00", "01:00:01:05", "{in}"},
         FramesFromTo(1, 10),
         {},
         1,
         false,
         {},
         {},
         "",
         "Motion does not contain timecode range 01:00:01:00-01:00:01:05\n"},
        {"eraseframes past the last frame",
         {"eraseframes", "2-3,5-9", "{in}", "{out}"},
         kSix,
         {},
         1,
         false,
         {},
         {},
         "",
         "Invalid frame id: 9.\n"},
        {"eraseframes without frames",
         {"eraseframes", "1", "{in}", "{out}"},
         {},
         {},
         1,
         false,
         {},
         {},
         "",
         "Invalid frame id: 1.\n"},
        {"eraseotherframes past the last frame",
         {"eraseotherframes", "1-2,7", "{in}", "{out}"},
         kSix,
         {},
         1,
         false,
         {},
         {},
         "",
         "Invalid frame id: 7.\n"},
        {"setfirstframe below 1",
         {"setfirstframe", "-5", "{in}", "{out}"},
         FramesNumbered({5, 7}),
         {},
         1,
         false,
         {},
         {},
         "",
         "Frame numbers would run from -5 to -3, outside 1 to 10000000.\n"},
        {"setfirstframe past the highest number",
         {"setfirstframe", "9999999", "{in}", "{out}"},
         FramesNumbered({5, 7}),
         {},
         1,
         false,
         {},
         {},
         "",
         "Frame numbers would run from 9999999 to 10000001, outside 1 to 10000000.\n"},
        {"combine past the highest number",
         {"combine", "{in}", "{in2}", "{out}"},
         FramesNumbered({9999999}),
         FramesNumbered({1, 2}),
         1,
         false,
         {},
         {},
         "",
         "Frame numbers would run from 10000000 to 10000001, outside 1 to 10000000.\n"},
        {"stripetc with a bad start",
         {"stripetc", "-timecode_fps", "30", "-start_tc", "1:2", "{in}", "{out}"},
         kSix,
         {},
         1,
         false,
         {},
         {},
         "",
         Report("No value given for second.")},
        {"stripetc too far from the old timecode",
         {"stripetc", "-timecode_fps", "30", "-start_tc", "02:00:00:00", "-check_close", "0", "{in}",
          "{out}"},
         kSix,
         {},
         1,
         false,
         {},
         {},
         "",
         Report("The existing timecode for frame 1 is not within 0 timecode frames of\n"
                "       the newly striped value 02:00:00:00.")},
        {"timecodeframerange with a bad start",
         {"timecodeframerange", "1:x", "01:00:00:05", "{in}"},
         kSix,
         {},
         1,
         false,
         {},
         {},
         "",
         "Invalid start timecode.\n"},
        {"eraseframes with a backwards range",
         {"eraseframes", "4-2", "{in}", "{out}"},
         kSix,
         {},
         1,
         false,
         {},
         {},
         "",
         Report("Invalid end frame: 2\n       ")},
        {"smoothvars nan",
         {"smoothvars", "nan", "{in}", "{out}"},
         kSix,
         {},
         1,
         false,
         {},
         {},
         "",
         "Invalid smoothness\n"},
        {"stripetc with a NaN motion rate",
         {"stripetc", "-timecode_fps", "30", "-motion_fps", "nan", "-start_tc", "01:00:00:00", "{in}",
          "{out}"},
         kSix,
         {},
         1,
         false,
         {},
         {},
         "",
         "Invalid value specified for -motion_fps\n"},
        {"checkframes with a missing comma",
         {"checkframes", "1 3", "{in}"},
         kSix,
         {},
         1,
         false,
         {},
         {},
         "",
         Report("Missing ','")},
    };
}

// Plays one row in a folder of its own: writes the inputs, runs the tool, then checks the status,
// both streams, the untouched input and the output file. The fileType applies to the inputs and to
// the expected output alike, because an operation keeps the form it reads. A failed assertion here
// returns only from this function, so the calling loop goes on with the next row.
void RunOperationCase(const OpCase& c, int fileType, const std::string& suffix) {
    SCOPED_TRACE(std::string(c.name) + " on " + FormName(fileType) + suffix);
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The suffix is given to the main input and the output only. The second motion and the
    // timecode motion stay uncompressed, so a compressed "combine" reads one file of each kind.
    std::map<std::string, std::string> files = {{"{in}", dir.file("in.sv" + suffix)},
                                                {"{in2}", dir.file("second.sv")},
                                                {"{tc}", dir.file("tc.sv")},
                                                {"{out}", dir.file("out.sv" + suffix)}};
    Save(MakeMotion(c.input, 3, fileType), files["{in}"]);
    // The same frames are saved under both names, since a row uses either {in2} or {tc}. Rows that
    // use neither still get the files, which the run then ignores.
    Save(MakeMotion(c.second, 3, fileType), files["{in2}"]);
    Save(MakeMotion(c.second, 3, fileType), files["{tc}"]);
    // Read before the run, so that the check below compares the input with its state before the
    // tool touched the folder.
    std::string inputBytes = ReadFile(files["{in}"]);

    KtToolResult r = KtRunTool(Expand(c.args, files));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ReadFile(files["{in}"]), inputBytes) << "the input file changed";

    if (c.writes) {
        KaMotion expected = MakeMotion(c.output, 3, fileType);
        // Tags are added to the motion in memory before it is saved for comparison, so they take
        // the place and form that the writer gives them.
        for (const auto& tag : c.outputTags) expected.setHeaderTag(tag.first.c_str(), tag.second.c_str());
        // Compared after unpacking: a compressed file's bytes depend on the
        // compressor's header.
        std::string written = files["{out}"];
        if (!suffix.empty()) {
            // A gzip stream opens with these two bytes, so they show that the output was really
            // compressed and not just given the name.
            EXPECT_EQ(ReadFile(written).substr(0, 2), "\x1f\x8b") << "not written through gzip";
            KaMotion read;
            // The status is shared by the whole test process and outlives a single row, so what
            // earlier calls left in it is removed before the load.
            KtGlobalStatus.clear();
            ASSERT_TRUE(KaLoadSysVarMotion(read, written.c_str()));
            // Loading and saving again yields the plain form of what the tool wrote, which can
            // then be compared byte for byte like an uncompressed output.
            written = dir.file("unpacked.sv");
            Save(read, written);
        }
        EXPECT_EQ(ReadFile(written), SavedBytes(expected, dir));
    } else {
        // Applies to failed runs and to reports alike. For a failed run it shows that the error
        // came before an output file was created, or that none was left behind.
        EXPECT_FALSE(FileExists(files["{out}"])) << "a failed or report-only run wrote a file";
    }
}

// The tables hold no form-specific texts: the same rows, messages and reports must come out for
// text files here and for binary files in the next test.
TEST(KinetoolOperations, TextInput) {
    for (const OpCase& c : OperationCases()) RunOperationCase(c, KaMotion::TextFile, "");
}

TEST(KinetoolOperations, BinaryInput) {
    for (const OpCase& c : OperationCases()) RunOperationCase(c, KaMotion::BinaryFile, "");
}

// Three rows are enough to cover the ways a file is used: one input with one output, two inputs
// with one output, and an input that is only reported on.
TEST(KinetoolOperations, CompressedInputAndOutput) {
    for (const OpCase& c : OperationCases()) {
        // Selected by exact name, so each name here has to match a row of OperationCases letter
        // for letter.
        if (std::string(c.name) == "pack" || std::string(c.name) == "combine" ||
            std::string(c.name) == "firstframe")
            RunOperationCase(c, KaMotion::TextFile, ".gz");
    }
}

// g++ names the address sanitizer by a macro, clang++ by a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define KT_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Reached only when the first macro is absent, so the name is defined once at most. The feature
// test sits in an inner #if because a preprocessor without __has_feature could not parse the call
// if both stood in one condition.
#define KT_TEST_UNDER_ASAN 1
#endif
#endif

// Shows that the cost of a range depends on the motion and not on the numbers typed. The output
// bytes for such a range are covered by the row "selectframes past the motion"; here it matters
// that the run succeeds under the limit.
TEST(KinetoolOperations, HugeRangesRunInSmallMemory) {
#if defined(KT_TEST_UNDER_ASAN)
    // The skip leaves the test at once, so the limited runs below do not start in such a build.
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit allows";
#endif
    // A frame mask as long as the typed range would need 2 GB; the motion
    // has 6 frames. The limit is set by a fixed shell line, the tool and its
    // arguments follow as positional parameters.
    TempDir dir;
    Save(MakeMotion(kSix), dir.file("in.sv"));
    // ulimit -v counts in units of 1024 bytes, so the tool gets about 205 million bytes, a tenth
    // of what one byte per frame of the range would take. The && keeps the tool from running
    // without the limit if it cannot be set, and exec replaces the shell, so the status seen is
    // that of the tool.
    const char* limit = "ulimit -v 200000 && exec \"$0\" \"$@\"";
    KtToolResult select =
        RunToolUnder(limit, {"selectframes", "2", "2000000000", dir.file("in.sv"), dir.file("out.sv")});
    EXPECT_EQ(select.status, 0);
    EXPECT_EQ(select.err, "");
    KtToolResult check = RunToolUnder(limit, {"checkframes", "1-2000000000", dir.file("in.sv")});
    EXPECT_EQ(check.status, 0);
    // The motion covers 1 to 6, and the rest must come out as one span. A report that listed the
    // missing frames singly would hold almost two billion numbers.
    EXPECT_EQ(check.out, "Missing Frames: 7-2000000000\n");
    EXPECT_EQ(check.err, "");
}

// Smoothing must leave a straight line as it is. The frame numbers have gaps (3 to 5, 6 to 9), so
// the values are straight against the number but not against the position in the list; a smoother
// that took the frames as evenly spaced would bend them and fail here.
TEST(KinetoolOperations, SmoothVarsKeepsALineAndReportsEachVariable) {
    for (int fileType : {KaMotion::TextFile, KaMotion::BinaryFile}) {
        SCOPED_TRACE(FormName(fileType));
        TempDir dir;
        // Values key + 0.125 * id lie on lines in the frame number.
        KaMotion input = MakeMotion(FramesNumbered({1, 2, 3, 5, 6, 9, 10, 11}), 4, fileType);
        Save(input, dir.file("in.sv"));
        std::string inputBytes = ReadFile(dir.file("in.sv"));
        KtToolResult r = KtRunTool({"smoothvars", "2", dir.file("in.sv"), dir.file("out.sv")});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        // One dot for each of the 4 variables, without a newline. This progress goes to standard
        // error, so standard output stays empty although the run succeeds.
        EXPECT_EQ(r.err, "....");
        EXPECT_EQ(ReadFile(dir.file("in.sv")), inputBytes);

        // The input as the tool saw it: the text form keeps no timecode rate.
        KtGlobalStatus.clear();
        // Replaces the motion built above with the one read back from disk, so that the timecodes
        // compared below went through the same file form on both sides.
        ASSERT_TRUE(KaLoadSysVarMotion(input, dir.file("in.sv").c_str()));
        KaMotion output;
        ASSERT_TRUE(KaLoadSysVarMotion(output, dir.file("out.sv").c_str()));
        EXPECT_EQ(output.fileType, fileType);
        // Has to stop the test, because the loop below indexes the output's frames by the input's
        // count.
        ASSERT_EQ(output.frames.count(), input.frames.count());
        for (int i = 0; i < input.frames.count(); ++i) {
            EXPECT_EQ(output.frames[i]->number, input.frames[i]->number);
            EXPECT_EQ(output.frames[i]->masterTimecode, input.frames[i]->masterTimecode);
            // The bound is the number of variables that the motion was built with above; both have
            // to change together.
            for (int v = 0; v < 4; ++v)
                // Values up to 12 through a float fit and 8 printed digits.
                EXPECT_NEAR(output.frames[i]->values[v].value, input.frames[i]->values[v].value, 1e-4f);
        }
    }
}

// Covers two edges of smoothvars: a smoothness of 0, which is accepted although negative values
// are refused, and a motion without any frames. Both must end with status 0.
TEST(KinetoolOperations, SmoothVarsZeroAndEmptyMotions) {
    TempDir dir;
    KaMotion input = MakeMotion(FramesNumbered({1, 2, 4, 5, 9}), 2);
    // Moves variable 2 of the third frame, number 4, far off the line of its neighbours. Without
    // such a point the data would be straight and the zero smoothness would have nothing to work
    // on.
    input.frames[2]->values[1].value = -40.0f;
    Save(input, dir.file("in.sv"));
    KtToolResult r = KtRunTool({"smoothvars", "0", dir.file("in.sv"), dir.file("out.sv")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "..");
    std::string text = ReadFile(dir.file("out.sv"));
    // A division by zero in the smoothing would not stop the run but would show up as these words
    // among the printed values, so the text of the output is searched for them.
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;

    Save(MakeMotion({}, 3), dir.file("empty.sv"));
    KtToolResult empty = KtRunTool({"smoothvars", "1", dir.file("empty.sv"), dir.file("empty-out.sv")});
    EXPECT_EQ(empty.status, 0);
    // The dots count variables and not frames: three appear although there is nothing to smooth,
    // and the file must come out unchanged.
    EXPECT_EQ(empty.err, "...");
    EXPECT_EQ(ReadFile(dir.file("empty-out.sv")), ReadFile(dir.file("empty.sv")));
}

// Timecodes are matched by frame number. Frame 2 gets the raw timecode, frame 3 loses its own
// because the raw frame has none, frames 1, 4 and 5 have no raw partner and keep theirs, and raw
// frame 7 adds no frame to the motion.
TEST(KinetoolOperations, XferRawTcTakesTheRawFramesTimecode) {
    for (int fileType : {KaMotion::TextFile, KaMotion::BinaryFile}) {
        SCOPED_TRACE(FormName(fileType));
        TempDir dir;
        Save(MakeMotion(FramesFromTo(1, 5), 3, fileType), dir.file("in.sv"));
        // Raw frames 2 and 3 (3 without timecode) and 7, beyond the motion.
        KhRDData raw;
        for (int id : {2, 3, 7}) {
            KhRDFrame frame;
            frame.id = id;
            // Frame 3 gets the flag and, on the next line, a timecode as well. The expected "-"
            // for it shows that the flag decides and the stored timecode does not get through.
            frame.noTimecode = id == 3;
            // Hour 2 sets these timecodes apart from the motion's own, which lie in hour 1, and
            // the frames field repeats the id: raw frame 2 carries 02:00:00:02.
            frame.timecode = KtPackTimecode(2, 0, 0, id, 30);
            raw.addFrame(frame);
        }
        KtGlobalStatus.clear();
        ASSERT_TRUE(KhWriteRawDataFile(raw, dir.file("cam.raw").c_str()));
        std::string inputBytes = ReadFile(dir.file("in.sv"));
        std::string rawBytes = ReadFile(dir.file("cam.raw"));

        KtToolResult r = KtRunTool({"xferrawtc", dir.file("cam.raw"), dir.file("in.sv"), dir.file("out.sv")});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ReadFile(dir.file("in.sv")), inputBytes);
        EXPECT_EQ(ReadFile(dir.file("cam.raw")), rawBytes);
        // The raw text form keeps no timecode rate, so none arrives.
        KaMotion expected =
            MakeMotion({{1, 1}, {2, 2, "02:00:00:02"}, {3, 3, "-"}, {4, 4}, {5, 5}}, 3, fileType);
        EXPECT_EQ(ReadFile(dir.file("out.sv")), SavedBytes(expected, dir));

        KtToolOptions inDir;
        // Working inside the folder allows bare file names, so the message expected below contains
        // no temporary path.
        inDir.workDir = dir.path();
        KtToolResult missing = KtRunTool({"xferrawtc", "none.raw", "in.sv", "out2.sv"}, inDir);
        EXPECT_EQ(missing.status, 1);
        EXPECT_EQ(missing.out, "");
        EXPECT_EQ(missing.err, Report("Unable to open \"none.raw\".\n       File does not exist."));
        EXPECT_FALSE(FileExists(dir.file("out2.sv")));
    }
}

// ---------------------------------------------------------------------------
// Input files that cannot be used.

TEST(KinetoolInput, BadFilesEndTheRunBeforeTheOperation) {
    // Run inside the folder with relative names, so that the messages (which
    // wrap at 70 columns) do not depend on where the folder is.
    TempDir dir;
    // The first line differs from the proper one by a single letter, "Files" for "File", so a
    // reader that compared only the beginning of the line would accept it.
    WriteFile(dir.file("magic.sv"), "Kel System Variable Files\nv1.00\n0\n0\n");
    WriteFile(dir.file("version.sv"), "Kel System Variable File\nv2.00\n0\n0\n");
    // Announces 2 frames of 1 variable but ends after the first. The message must name frame 1 as
    // the last one read, and no operation may work on the part that was read.
    WriteFile(dir.file("cut.sv"),
              "Kel System Variable File\nv1.00\n2\n1\n Results for frame    1\n"
              "    Value      #   Description\n    1.125   1\n");
    // Both frames are complete and readable by themselves; only the repeated number 3 makes the
    // file unusable.
    WriteFile(dir.file("twice.sv"),
              "Kel System Variable File\nv1.00\n2\n1\n"
              " Results for frame    3\n    Value      #   Description\n    1.125   1\n"
              " Results for frame    3\n    Value      #   Description\n    2.125   1\n");
    // A few bytes that would have every frame, and a report, cover 400
    // million variables.
    WriteFile(dir.file("vars.sv"), "Kel System Variable File\nv1.00\n0\n400000000\n");
    // The binary counterpart of vars.sv, with the same count of 400000000 in big-endian form. Its
    // message has one level more than that of the text file, so the two cannot share an expected
    // text.
    WriteFile(dir.file("vars.bsv"), kttest::BigEndianBytes()
                                        .text("Kel System Variable File Binary\nv1.00\n")
                                        .u32(8)
                                        .u32(0)
                                        .u32(400000000)
                                        .u32(6)
                                        .u8(0)
                                        .u32(9)
                                        .u8(0)
                                        .str());
    // A proper system-variable file whose name ends in .amc. The name decides which reader is
    // used, so it is read as an AMC file and fails at its header.
    Save(MakeMotion(FramesFromTo(1, 2)), dir.file("walk.amc"));
    struct Case {
        const char* name;
        const char* input;
        std::string err;
    } cases[] = {
        {"missing file", "missing.sv", Report("Unable to open \"missing.sv\".\n       File does not exist.")},
        {"wrong magic line", "magic.sv",
         Report("Unable to read file 'magic.sv'.\n       Not a valid Kel System Variable File.\n"
                "       Unable to validate datafile header.\n       Invalid datafile header id.")},
        {"unsupported version", "version.sv",
         Report("Unable to read file 'version.sv'.\n       Not a valid Kel System Variable File.\n"
                "       Unable to validate datafile header.\n"
                "       Unsupported datafile version 2.00.  Application uses version 1.00.")},
        {"cut short", "cut.sv",
         Report("Unable to read file 'cut.sv'.\n"
                "       Unable to read frame.  Last successfully read frame was 1.\n"
                "       Error reading file.")},
        {"a frame number twice", "twice.sv",
         Report("Unable to read file 'twice.sv'.\n       Duplicate frame #3 in file.")},
        {"a system-variable file under an AMC name", "walk.amc",
         Report("Unable to read \"walk.amc\".\n       Unable to read AMC header.\n"
                "       Expecting :fully-specified.")},
        {"too many variables, text", "vars.sv",
         Report("Unable to read file 'vars.sv'.\n       Unable to read number of variables.")},
        {"too many variables, binary", "vars.bsv",
         Report("Unable to read file 'vars.bsv'.\n       Unable to read stats.\n"
                "       Unable to read number of system variables.")},
    };
    KtToolOptions inDir;
    inDir.workDir = dir.path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string before = ReadFile(dir.file(c.input));
        // Three kinds of run share one expected message: a plain edit, a report, and an edit with
        // a value in front. That the text does not depend on the operation shows that reading
        // failed before the operation began.
        for (const char* op : {"pack", "firstframe", "smoothvars"}) {
            std::vector<std::string> args = {op, c.input};
            // smoothvars takes its smoothness before the input, so the "1" goes in at position 1
            // and gives "smoothvars 1 magic.sv out.sv". The value is a valid one; otherwise the
            // argument check would end the run before the file was read.
            if (std::string(op) == "smoothvars") args.insert(args.begin() + 1, "1");
            if (std::string(op) != "firstframe") args.push_back("out.sv");
            KtToolResult r = KtRunTool(args, inDir);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.err);
            EXPECT_FALSE(FileExists(dir.file("out.sv")));
        }
        EXPECT_EQ(ReadFile(dir.file(c.input)), before);
    }
}

// The suffix is compared with regard to case: walk.amc above goes to the AMC reader and fails,
// while the same kind of file named walk.AMC is read as system variables and reports its frames 4
// and 6.
TEST(KinetoolInput, UpperCaseAmcSuffixIsASystemVariableFile) {
    TempDir dir;
    Save(MakeMotion(FramesNumbered({4, 6})), dir.file("walk.AMC"));
    KtToolResult r = KtRunTool({"framerange", dir.file("walk.AMC")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "4 6\n");
    EXPECT_EQ(r.err, "");
}

TEST(KinetoolInput, SecondMotionsThatCannotBeUsed) {
    TempDir dir;
    Save(MakeMotion(FramesFromTo(1, 3)), dir.file("in.sv"));
    Save(MakeMotion(FramesFromTo(1, 3), 5), dir.file("five.sv"));
    // The first motion has 3 variables and this one 5. Both files are readable, so the refusal
    // comes from combine itself and not from the reader.
    KtToolResult wide = KtRunTool({"combine", dir.file("in.sv"), dir.file("five.sv"), dir.file("out.sv")});
    EXPECT_EQ(wide.status, 1);
    EXPECT_EQ(wide.out, "");
    EXPECT_EQ(wide.err, "The first motion has 3 system variables, but the second motion has 5.\n");
    EXPECT_FALSE(FileExists(dir.file("out.sv")));

    KtToolOptions inDir;
    inDir.workDir = dir.path();
    for (const char* op : {"combine", "xfertc"}) {
        SCOPED_TRACE(op);
        // The second motion stands in different places: combine takes it after the input, xfertc
        // before it. In both lists "gone.sv" is that motion and in.sv exists, so the message must
        // be about the right file.
        std::vector<std::string> args = std::string(op) == "combine"
                                            ? std::vector<std::string>{op, "in.sv", "gone.sv", "out.sv"}
                                            : std::vector<std::string>{op, "gone.sv", "in.sv", "out.sv"};
        KtToolResult r = KtRunTool(args, inDir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, Report("Unable to open \"gone.sv\".\n       File does not exist."));
        EXPECT_FALSE(FileExists(dir.file("out.sv")));
    }
}

TEST(KinetoolOutput, UnwritableOutputFails) {
    TempDir dir;
    Save(MakeMotion(FramesFromTo(1, 3)), dir.file("in.sv"));
    KtToolOptions inDir;
    inDir.workDir = dir.path();
    // The input is fine and only the folder of the output is missing. The tool must not create
    // "no/such" but name it as the reason.
    KtToolResult r = KtRunTool({"pack", "in.sv", "no/such/out.sv"}, inDir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, Report("File \"no/such/out.sv\" is unwritable.\n"
                            "       Parent directory \"no/such\" does not exist."));
}

// An edit whose output is its own input replaces the take whole: the file
// keeps its permissions, a link that names it stays a link, and nothing is
// left beside it. A plain name that the reader took as its ".gz" file is not
// that file: the plain file is written and the compressed one kept.
TEST(KinetoolOutput, InPlaceEditReplacesTheTake) {
    struct Case {
        const char* name;
        const char* stored;  // the file that holds the take
        const char* link;    // a symbolic link to it, or null
        const char* named;   // input and output name of the run
        const char* result;  // the file that must hold the edit
        // The complete listing of the folder after the run, in the order in which FolderNames
        // returns it. An extra name fails the case just as a missing one does.
        std::vector<std::string> files;
    };
    // In the last row no take.sv exists before the run, so the input is found as take.sv.gz while
    // the output goes to the name as given. Afterwards both files are there, and it is the one row
    // where the result is not the stored file.
    const Case cases[] = {
        {"plain", "take.sv", nullptr, "take.sv", "take.sv", {"take.sv"}},
        {"compressed", "take.sv.gz", nullptr, "take.sv.gz", "take.sv.gz", {"take.sv.gz"}},
        {"through a link", "take.sv", "link.sv", "link.sv", "take.sv", {"link.sv", "take.sv"}},
        {"plain name of a compressed file",
         "take.sv.gz",
         nullptr,
         "take.sv",
         "take.sv",
         {"take.sv", "take.sv.gz"}},
    };
    const KaMotion input = MakeMotion(FramesNumbered({5, 7, 20}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The expected content in its plain form for every row, also for the compressed ones,
        // whose result is unpacked before the comparison.
        const std::string packed = SavedBytes(MakeMotion({{1, 5}, {2, 7}, {3, 20}}), dir);
        Save(input, dir.file(c.stored));
        // A mode that a newly created file would not get by chance: under the common umask of 022
        // it would be 0644. A replacement that did not carry the old mode over would therefore be
        // noticed.
        ASSERT_EQ(chmod(dir.file(c.stored).c_str(), 0640), 0);
        const std::string stored = ReadFile(dir.file(c.stored));
        if (c.link) {
            // The target is a bare name, which the system resolves from the folder of the link, so
            // the link works wherever the temporary folder lies.
            ASSERT_EQ(symlink(c.stored, dir.file(c.link).c_str()), 0);
        }
        KtToolOptions inDir;
        inDir.workDir = dir.path();
        KtToolResult r = KtRunTool({"pack", c.named, c.named}, inDir);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(FolderNames(dir.path()), c.files);

        struct stat st;
        if (c.link) {
            // lstat looks at the link itself. stat would follow it to the take and could not tell
            // whether the link had been replaced by a regular file.
            ASSERT_EQ(lstat(dir.file(c.link).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        }
        if (std::string(c.result) == c.stored) {
            ASSERT_EQ(stat(dir.file(c.result).c_str(), &st), 0);
            // The mask keeps the permission bits together with the set-id and sticky bits and
            // drops the file type, so any added special bit would fail the comparison too.
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        } else {
            EXPECT_EQ(ReadFile(dir.file(c.stored)), stored);
        }
        // A compressed result is unpacked by a copy to a plain name.
        const std::string resultName = c.result;
        std::string result = dir.file(resultName);
        // The length is checked first because size() - 3 is unsigned: for a shorter name it would
        // wrap to a huge position, and compare would throw.
        if (resultName.size() > 3 && resultName.compare(resultName.size() - 3, 3, ".gz") == 0) {
            // Packing a second time changes nothing, as the frames are already numbered 1 to 3, so
            // this run only copies to a plain file. It has to come after the folder listing above,
            // since it adds plain.sv.
            KtToolResult copy = KtRunTool({"pack", c.result, "plain.sv"}, inDir);
            ASSERT_EQ(copy.status, 0) << copy.err;
            result = dir.file("plain.sv");
        }
        EXPECT_EQ(ReadFile(result), packed);
    }
}

// A write that fails in place leaves the take and nothing else, and the
// message names the output as the user gave it, not the file that stood in
// for it.
TEST(KinetoolOutput, FailedInPlaceEditLeavesOnlyTheTake) {
    TempDir dir;
    // 300 frames make the take large enough to run into the file size limit while it is being
    // saved.
    Save(MakeMotion(FramesFromTo(1, 300)), dir.file("take.sv"));
    const std::string take = ReadFile(dir.file("take.sv"));
    // Guards the premise of the test: a take that fitted under the limit would be saved without
    // error, and the checks below would say nothing about a failed write.
    ASSERT_GT(take.size(), 8192u);
    KtToolOptions inDir;
    inDir.workDir = dir.path();
    KtToolResult r = RunToolUnder(kFileSizeLimit, {"pack", "take.sv", "take.sv"}, inDir);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The causes under the first line depend on where the limit cuts.
    const std::string first = "\n\nERROR: Unable to save file \"take.sv\".\n";
    // Only the beginning is compared, up to the end of the line that names the file. It must say
    // "take.sv" although the bytes may have gone to another file at first.
    EXPECT_EQ(r.err.substr(0, first.size()), first);
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"take.sv"});
    // Compared inside EXPECT_TRUE so that a failure prints a short note instead of both files with
    // their 300 frames.
    EXPECT_TRUE(ReadFile(dir.file("take.sv")) == take) << "the take changed";
}

// A failed save says why, in the system's words, right under its own
// message.
TEST(KinetoolOutput, FailedSaveNamesTheSystemsReason) {
    if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    Save(MakeMotion(FramesFromTo(1, 3)), dir.file("take.sv"));
    // /dev/full can be opened for writing, but each write to it fails for lack of space. The
    // failure thus comes while the data is saved and not while the name is checked.
    KtToolResult r = KtRunTool({"pack", dir.file("take.sv"), "/dev/full"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, Report("Unable to save file \"/dev/full\".\n       No space left on device"));
}

// A destination that refuses every byte without a system error behind it.
class RefusingBuffer : public std::streambuf {
protected:
    // Together the three overrides refuse single characters, blocks and flushes, so the stream
    // ends up failed whichever way the report is written.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
    int sync() override { return -1; }
};

// Calls KinetoolMain within the test, because a stream with a buffer like this can be handed to a
// function but not to a separate process. framerange is a run that would otherwise succeed, so the
// status 1 comes from the refused report alone.
TEST(KinetoolOutput, ReportRefusedWithoutASystemErrorFailsTheRun) {
    TempDir dir;
    Save(MakeMotion(FramesFromTo(1, 3)), dir.file("take.sv"));
    // Kept in a variable because argv holds a pointer to its characters, which must stay valid
    // through the call.
    const std::string path = dir.file("take.sv");
    const char* const argv[] = {"kinetool", "framerange", path.c_str()};
    RefusingBuffer refusing;
    std::ostream out(&refusing);
    std::ostringstream err;
    KtGlobalStatus.clear();
    EXPECT_EQ(KinetoolMain(3, argv, out, err), 1);
    // There is no system reason to quote, so the message ends after its own sentence.
    EXPECT_EQ(err.str(), "Unable to write the report.\n");
}

// The sample states TIMECODE_RATE 30 while its frames fields stay below 24:
// adjusttc counts at 30, not at the 24 a guess from the fields would give.
TEST(KinetoolExample, AdjustTcCountsAtTheSamplesTimecodeRate) {
    TempDir dir;
    std::string walk = std::string(KT_TEST_DATA_DIR) + "/../../examples/walk.sv";
    KtToolResult r = KtRunTool({"adjusttc", "11", walk, dir.file("o.sv")});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    KtToolResult range = KtRunTool({"timecoderange", dir.file("o.sv")});
    // The walk begins at 10:30:00:12, and 12 + 11 gives 23. Its last frame is at 10:30:00:21, and
    // 21 + 11 = 32 is one second and 2 frames at a rate of 30. Counting at 24 would give
    // 10:30:01:08 instead, so the end of the range tells the two rates apart.
    EXPECT_EQ(range.out, "10:30:00:23-10:30:01:02\n");

    // 3000000 frames at 30 per second are 100000 seconds, more than the 86400 of a whole day, so
    // already the first frame would leave it. The rate named in the message is again the 30 of the
    // sample.
    KtToolResult far = KtRunTool({"adjusttc", "3000000", walk, dir.file("far.sv")});
    EXPECT_EQ(far.status, 1);
    EXPECT_EQ(far.err,
              "Frame 1: adding 3000000 to its timecode 10:30:00:12 leaves the day (00:00:00:00 to "
              "23:59:59:29 at 30 frames per second).\n");
    EXPECT_FALSE(FileExists(dir.file("far.sv")));
}

// The README's table of examples, as a new user runs it: every command of a
// row in order from the root of a clone (a folder with the shipped
// examples), each printing exactly what the row says it prints, and nothing
// where the row says nothing. A row names the built tool as build/kinetool;
// a "prints `X`" after a command is its standard output line, "prints `X`
// on standard error" its standard error.
TEST(KinetoolExample, ReadmeTableRunsAsWritten) {
    const std::string root = std::string(KT_TEST_DATA_DIR) + "/../..";
    std::istringstream readme(ReadFile(root + "/README.md"));
    TempDir clone;
    // The examples are linked into a temporary folder that serves as the working folder, so files
    // that the commands write by plain relative names land there and not in the source tree.
    ASSERT_EQ(symlink((root + "/examples").c_str(), clone.file("examples").c_str()), 0);
    KtToolOptions inClone;
    inClone.workDir = clone.path();

    // Both texts start out empty, so a command for which the row promises nothing must be silent
    // on both streams.
    struct Step {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    };
    std::vector<std::string> operations;
    bool inTable = false;
    std::string line;
    while (std::getline(readme, line)) {
        if (line.rfind("| operation | example |", 0) == 0) {
            inTable = true;
            continue;
        }
        // Passes over everything before the header row, and then over the dashed line that follows
        // it.
        if (!inTable || line.rfind("|---", 0) == 0) continue;
        // The first line that is not a row ends the table, so tables further down in the README
        // are not read.
        if (line.rfind("| ", 0) != 0) break;
        // Takes the first word after "| ". In "| pack | ..." the next blank is at index 6, and 6 -
        // 2 gives the 4 letters of "pack".
        operations.push_back(line.substr(2, line.find(' ', 2) - 2));

        std::vector<Step> steps;
        size_t at = 0;
        // Walks through the pieces of the row that stand between two backquotes. A piece is a
        // command, a promised output or neither, and a piece that is neither is passed over.
        while ((at = line.find('`', at)) != std::string::npos) {
            size_t end = line.find('`', at + 1);
            ASSERT_NE(end, std::string::npos) << line;
            std::string span = line.substr(at + 1, end - at - 1);
            const std::string tool = "build/kinetool ";
            const std::string prints = "prints ";
            // True if the word "prints" with its blank stands directly before the opening
            // backquote. The position is compared first because the subtraction is unsigned and
            // would wrap near the start of the line.
            bool printed =
                at >= prints.size() && line.compare(at - prints.size(), prints.size(), prints) == 0;
            if (span.rfind(tool, 0) == 0) {
                // Words are split at blanks only, without a shell, so a command in the table
                // cannot use quotes, wildcards or redirection.
                std::istringstream words(span.substr(tool.size()));
                Step step;
                for (std::string w; words >> w;) step.args.push_back(w);
                steps.push_back(step);
            } else if (printed && !steps.empty()) {
                const std::string onErr = " on standard error";
                // The phrase must follow the closing backquote directly. Standard output is a line
                // and gets a newline added, while standard error is taken as it stands, which
                // suits the dots of smoothvars that end without one.
                if (line.compare(end + 1, onErr.size(), onErr) == 0)
                    steps.back().err = span;
                else
                    steps.back().out = span + "\n";
            }
            // Moves past the closing backquote; starting at it would take it for the opening one
            // of the next piece.
            at = end + 1;
        }
        ASSERT_FALSE(steps.empty()) << "a row without a command: " << line;
        // Commands run only after the whole row is read, because a promised output follows its
        // command. They share one folder in table order, so a later command can read what an
        // earlier one wrote.
        for (const Step& step : steps) {
            SCOPED_TRACE("build/kinetool " + Joined(step.args));
            KtToolResult r = KtRunTool(step.args, inClone);
            ASSERT_EQ(r.error, "");
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, step.out);
            EXPECT_EQ(r.err, step.err);
        }
    }
    // Sorting lets the README choose its own order of rows. Duplicates are kept, so an operation
    // listed twice fails the comparison as surely as a forgotten one.
    std::sort(operations.begin(), operations.end());
    // Has to stay in alphabetical order to match the sorted names. A new operation needs a row in
    // the README and an entry here.
    const std::vector<std::string> all = {
        "adjusttc",    "checkframes",        "combine",       "deleteevenframes", "deleteoddframes",
        "eraseframes", "eraseotherframes",   "firstframe",    "framerange",       "pack",
        "packstart",   "selectframes",       "setfirstframe", "shifttc",          "smoothvars",
        "stripetc",    "timecodeframerange", "timecoderange", "xferrawtc",        "xfertc"};
    EXPECT_EQ(operations, all) << "the table shows each operation once";
}

// The sample's frames already run from 1 to 10, so pack has nothing to renumber and must give back
// the same bytes. This ties the shipped file to the current writer: if the text form changes, the
// sample has to be saved anew.
TEST(KinetoolExample, WalkSampleIsWhatTheToolWrites) {
    TempDir dir;
    std::string walk = std::string(KT_TEST_DATA_DIR) + "/../../examples/walk.sv";
    KtToolResult r = KtRunTool({"pack", walk, dir.file("walk.sv")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(dir.file("walk.sv")), ReadFile(walk));

    KtToolResult range = KtRunTool({"framerange", walk});
    EXPECT_EQ(range.out, "1 10\n");
}

// The second motion and the raw camera data are what the library writes.
TEST(KinetoolExample, OtherSamplesAreWhatTheLibraryWrites) {
    TempDir dir;
    std::string turn = std::string(KT_TEST_DATA_DIR) + "/../../examples/turn.sv";
    KtToolResult packed = KtRunTool({"pack", turn, dir.file("turn.sv")});
    EXPECT_EQ(packed.status, 0);
    EXPECT_EQ(ReadFile(dir.file("turn.sv")), ReadFile(turn));
    std::string rawPath = std::string(KT_TEST_DATA_DIR) + "/../../examples/walk.raw";
    KhRDData raw;
    KtGlobalStatus.clear();
    ASSERT_TRUE(KhReadRawDataFile(raw, rawPath.c_str()));
    ASSERT_TRUE(KhWriteRawDataFile(raw, dir.file("walk.raw").c_str()));
    EXPECT_EQ(ReadFile(dir.file("walk.raw")), ReadFile(rawPath));
}

// A link that another user planted in a shared folder such as /tmp, named
// as the output, would make root's run overwrite the file it names: the
// run refuses it and writes nothing.
TEST(KinetoolOutput, APlantedLinkIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "two users are needed, which only root can be";
    TempDir dir;
    // The folder has to be open for other users to pass through, or the child that makes the link
    // could not reach "shared" below it.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string shared = dir.file("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
    // mkdir cuts its mode by the umask, so the mode is set again in full: writable for everyone
    // and sticky, as /tmp is.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    // Readable and writable by root alone. The link below names this file, so a run that followed
    // the link would replace its content.
    ASSERT_TRUE(WriteFile(dir.file("secret"), "root's own\n", 0600));
    Save(MakeMotion(FramesFromTo(1, 3)), dir.file("in.sv"));
    const std::string secret = dir.file("secret");
    const std::string link = shared + "/out.sv";
    // The link is made in a child that runs as another user, because the refusal depends on who
    // owns it. Made by root it would be an ordinary link of the user who runs the tool.
    const kttest::ChildResult planted = kttest::RunInChild(
        [&] { return std::string(symlink(secret.c_str(), link.c_str()) == 0 ? "made" : "refused"); }, true);
    // Changing the user can be impossible even for root, for example in a restricted container;
    // the test then has no link to work with and is skipped.
    if (planted.skipped) GTEST_SKIP() << "cannot run as another user here";
    ASSERT_EQ(planted.output, "made");
    KtToolOptions inShared;
    inShared.workDir = shared;
    // The input has its full path and the output a bare name inside the shared folder, so the
    // message must quote "out.sv" as given and the folder by its path.
    KtToolResult r = KtRunTool({"pack", dir.file("in.sv"), "out.sv"}, inShared);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, Report("Unable to save file \"out.sv\".\n"
                            "       Refusing to follow the symbolic link \"out.sv\" that another user made\n"
                            "       in the shared folder \"" +
                            shared + "\"."));
    EXPECT_EQ(ReadFile(secret), "root's own\n");
    // Only the link may remain: the refused run neither removes it nor leaves a half-written file
    // beside it.
    EXPECT_EQ(FolderNames(shared), std::vector<std::string>{"out.sv"});
}

}  // namespace
