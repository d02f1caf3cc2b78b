/*
 * Feeds word lists to ParseCommandLine and checks the request it fills, its status and its error
 * text. The Parse helper puts the program name in front and keeps the words alive beside the
 * request that points into them. An accepted command line gives -1 here, and an empty argument
 * vector gives 1. A reversed frame range is a case apart: the parse still gives -1, and the error
 * waits in the global status.
 */
#include "tool/KaCommandLine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "toolkit/core/KtStatus.h"

namespace {

// Not for copying: a copy's request would still point into the first object's words. Parse
// therefore fills an object that the test owns.
struct Parsed {
    // The request points into the argument texts, so they live here.
    std::vector<std::string> words;
    int status;
    std::string err;
    KaRequest request;
};

// Runs the parser on "kinetool" followed by `words`.
void Parse(const std::vector<std::string>& words, Parsed& parsed) {
    parsed.words = words;
    // No null pointer closes this array, unlike the one main receives, so the parser has to go by
    // the count.
    std::vector<const char*> argv = {"kinetool"};
    // The pointers come from parsed.words, not from `words`: a braced list at the call is gone
    // once that statement ends, but the tests read the request later.
    for (const std::string& w : parsed.words) argv.push_back(w.c_str());
    std::ostringstream err;
    parsed.status = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), parsed.request, err);
    parsed.err = err.str();
}

// Lets an absent file be compared as text; comparing the pointers themselves would compare
// addresses, not characters.
std::string Str(const char* text) { return text ? text : "(null)"; }

TEST(ParseCommandLine, FilesTakeTheirPlaces) {
    struct Case {
        std::vector<std::string> words;
        KaOperation operation;
        const char* input;
        const char* second;
        const char* output;
    } cases[] = {
        {{"pack", "a", "b"}, KaOpPack, "a", nullptr, "b"},
        {{"combine", "a", "b", "c"}, KaOpCombine, "a", "b", "c"},
        {{"firstframe", "a"}, KaOpFirstFrame, "a", nullptr, nullptr},
        {{"checkframes", "1-3", "a"}, KaOpCheckFrames, "a", nullptr, nullptr},
        {{"selectframes", "2", "3", "a", "b"}, KaOpSelectFrames, "a", nullptr, "b"},
        {{"timecodeframerange", "01:00:00:00", "01:00:00:09", "a"},
         KaOpTimecodeFrameRange,
         "a",
         nullptr,
         nullptr},
        {{"xfertc", "t", "a", "b"}, KaOpXferTc, "a", nullptr, "b"},
        {{"stripetc", "-timecode_fps", "30", "a", "b"}, KaOpStripeTc, "a", nullptr, "b"},
        // A word that is a number ends the options as the input motion.
        {{"stripetc", "-timecode_fps", "30", "-5", "b"}, KaOpStripeTc, "-5", nullptr, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0]);
        Parsed p;
        Parse(c.words, p);
        EXPECT_EQ(p.status, -1);
        EXPECT_EQ(p.err, "");
        EXPECT_EQ(p.request.operation, c.operation);
        EXPECT_EQ(Str(p.request.input), Str(c.input));
        EXPECT_EQ(Str(p.request.secondMotion), Str(c.second));
        EXPECT_EQ(Str(p.request.output), Str(c.output));
    }
}

TEST(ParseCommandLine, NumbersAreReadAsTheTableSays) {
    Parsed select;
    // A leading blank and a plus sign are accepted, and the two words make one range, 2 to 7.
    Parse({"selectframes", " 2", "+7", "a", "b"}, select);
    EXPECT_EQ(select.status, -1);
    ASSERT_EQ(select.request.ranges.count(), 1);
    EXPECT_EQ(select.request.ranges[0].first, 2);
    EXPECT_EQ(select.request.ranges[0].last, 7);

    Parsed smooth;
    Parse({"smoothvars", "2.5e0", "a", "b"}, smooth);
    EXPECT_EQ(smooth.status, -1);
    EXPECT_EQ(smooth.request.smoothness, 2.5f);

    Parsed adjust;
    Parse({"adjusttc", "-12", "a", "b"}, adjust);
    EXPECT_EQ(adjust.status, -1);
    EXPECT_EQ(adjust.request.adjustCount, -12);

    Parsed shift;
    Parse({"shifttc", "3", "a", "b"}, shift);
    EXPECT_EQ(shift.request.shiftCount, 3);

    Parsed first;
    Parse({"setfirstframe", "-5", "a", "b"}, first);
    EXPECT_EQ(first.status, -1);
    EXPECT_EQ(first.request.newFirstFrame, -5);

    // Beyond the int range a number stays at its end instead of wrapping
    // into a different, valid-looking value.
    Parsed huge;
    // 4294967297 is 2^32 + 1, so cut to 32 bits it would pass as frame 1; the 4294967296 below
    // would become 0.
    Parse({"setfirstframe", "4294967297", "a", "b"}, huge);
    EXPECT_EQ(huge.status, -1);
    EXPECT_EQ(huge.request.newFirstFrame, 2147483647);
    Parsed hugeLast;
    Parse({"selectframes", "1", "4294967296", "a", "b"}, hugeLast);
    EXPECT_EQ(hugeLast.status, -1);
    EXPECT_EQ(hugeLast.request.ranges[0].last, 2147483647);
}

TEST(ParseCommandLine, StripeOptions) {
    Parsed p;
    Parse({"stripetc", "-timecode_fps", "24", "-start_tc", "01:00:00:00", "-motion_fps", "30",
           "-timecode_fps", "29.97", "-check_close", "2", "in", "out"},
          p);
    EXPECT_EQ(p.status, -1);
    EXPECT_EQ(Str(p.request.startTimecode), "01:00:00:00");
    EXPECT_EQ(p.request.timecodeFps, 29.97f);  // the later one counts
    EXPECT_EQ(p.request.motionFps, 30.0f);
    EXPECT_EQ(p.request.checkClose, 2);

    Parsed defaults;
    Parse({"stripetc", "-timecode_fps", "30", "in", "out"}, defaults);
    EXPECT_EQ(defaults.status, -1);
    EXPECT_EQ(defaults.request.startTimecode, nullptr);
    EXPECT_EQ(defaults.request.motionFps, 0.0f);
    EXPECT_EQ(defaults.request.checkClose, -1);
}

TEST(ParseCommandLine, FrameRangeErrorsWaitInTheStatus) {
    // The global status outlives a test, so leftovers are cleared first. It is cleared again
    // before the second parse, so that isSet() there speaks of that parse alone.
    KtGlobalStatus.clear();
    Parsed p;
    Parse({"eraseframes", "4-2", "in", "out"}, p);
    EXPECT_EQ(p.status, -1);
    EXPECT_EQ(p.err, "");
    ASSERT_TRUE(KtGlobalStatus.isError());
    EXPECT_EQ(std::string(KtGlobalStatus.newest()->text().c_str()), "Invalid end frame: 2\n");
    KtGlobalStatus.clear();

    Parsed ok;
    Parse({"checkframes", "1-3,7", "in"}, ok);
    EXPECT_FALSE(KtGlobalStatus.isSet());
    // "1-3,7" splits at the comma, and the lone 7 becomes a range whose first and last are equal.
    ASSERT_EQ(ok.request.ranges.count(), 2);
    EXPECT_EQ(ok.request.ranges[1].first, 7);
    EXPECT_EQ(ok.request.ranges[1].last, 7);
}

TEST(ParseCommandLine, EmptyArgumentVector) {
    KaRequest request;
    std::ostringstream err;
    EXPECT_EQ(ParseCommandLine(0, nullptr, request, err), 1);
    EXPECT_EQ(err.str(), "No operation specified.\n");
}

}  // namespace
