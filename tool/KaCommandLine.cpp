/*
 * Turns the argument vector into a filled KaRequest, or prints one message and gives an exit
 * status. ParseCommandLine looks the first word up in the operation table, then
 * ParseOperationArguments reads what stands between that word and the input motion and leaves the
 * index of the input in the request. ParseCommandLine goes on from that index to take the motion
 * paths and refuses leftover words. The helpers share one convention: -1 means carry on, while 0
 * or more ends the run with that status. No motion file is opened here, so paths and timecodes are
 * passed on as plain text.
 */
#include "tool/KaCommandLine.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "toolkit/core/KtStr.h"

// The header's extern declaration gives this const pointer external linkage; a namespace-scope
// const would otherwise be private to this source. The version number in the text also stands in
// KaVersionBanner and in the top entry of KaChangeHistory, so the three have to be changed
// together.
const char* const KaUsageText =
    "\n"
    "USAGE\n"
    "     kinetool -v\n"
    "       Prints version info.\n"
    "\n"
    "     kinetool -changes\n"
    "       Prints the change history.\n"
    "\n"
    "     kinetool selectframes <first> <last> <imotion> <omotion>\n"
    "\n"
    "       Deletes all frames outside the given range and renumbers\n"
    "       the frames so that the first frame ID is 1.\n"
    "\n"
    "     kinetool deleteoddframes <imotion> <omotion>\n"
    "\n"
    "       Deletes the frames with odd frame numbers.\n"
    "\n"
    "     kinetool deleteevenframes <imotion> <omotion>\n"
    "\n"
    "       Deletes the frames with even frame numbers.\n"
    "\n"
    "     kinetool eraseframes <frame ranges> <imotion> <omotion>\n"
    "\n"
    "       <frame ranges> example: 10-20,31,37,80-85\n"
    "\n"
    "     kinetool eraseotherframes <frame ranges> <imotion> <omotion>\n"
    "\n"
    "       Erases all frames that are not in one of the given ranges.\n"
    "\n"
    "     kinetool pack <imotion> <omotion>\n"
    "\n"
    "       Renumbers the frames so that the first frame number is 1,\n"
    "       and the rest of the frame numbers are consecutive.\n"
    "\n"
    "     kinetool combine <imotion1> <imotion2> <omotion>\n"
    "\n"
    "       Appends the frames of two motions together.\n"
    "\n"
    "     kinetool packstart <imotion> <omotion>\n"
    "\n"
    "       Offsets the motion's frame numbers so that the first existing frame\n"
    "       becomes frame 1.\n"
    "\n"
    "     kinetool checkframes <frame ranges> <imotion>\n"
    "\n"
    "       Reports errors if any frames in the given ranges do not\n"
    "       exist, or if there are existing frames outside the\n"
    "       given ranges.\n"
    "\n"
    "     kinetool timecodeframerange <start timecode> <end timecode> <imotion>\n"
    "\n"
    "       Prints the frame range for the given timecode range.\n"
    "\n"
    "     kinetool timecoderange <imotion>\n"
    "\n"
    "       Prints the timecode range for the entire motion.\n"
    "\n"
    "     kinetool firstframe <imotion>\n"
    "\n"
    "       Prints the id of the first existing frame.\n"
    "\n"
    "     kinetool framerange <imotion>\n"
    "\n"
    "       Print the ids of the first and last existing frames.\n"
    "\n"
    "     kinetool smoothvars <smoothness> <imotion> <omotion>\n"
    "\n"
    "       Smooth the variables by the given amount.\n"
    "\n"
    "     kinetool stripetc [<options>] <imotion> <omotion>\n"
    "       Options:\n"
    "         -start_tc <tc>\n"
    "         -start_tc auto\n"
    "           Determine a good starting timecode which minimizes the\n"
    "           number of changes.\n"
    "         -timecode_fps <fps> (must be specified)\n"
    "         -motion_fps <fps> (default timecode_fps)\n"
    "         -check_close <tc frames>\n"
    "           Generates an error if the existing timecode on the\n"
    "           frame is not within <tc frames> of the newly\n"
    "           generated timecode.\n"
    "\n"
    "       Places timecode on the motion.\n"
    "\n"
    "     kinetool shifttc <nframes> <imotion> <omotion>\n"
    "\n"
    "       Moves timecode from frame i to frame i+n\n"
    "\n"
    "     kinetool adjusttc <nframes> <imotion> <omotion>\n"
    "\n"
    "       Adds <nframes> to each timecode value\n"
    "\n"
    "     kinetool setfirstframe <frame number> <imotion> <omotion>\n"
    "\n"
    "       Shifts the motion so that the first existing frame\n"
    "       starts at <frame number>.\n"
    "\n"
    "     kinetool xfertc <tc motion> <imotion> <omotion>\n"
    "\n"
    "       Copies each frame of timecode from <tc motion> to\n"
    "       <imotion>.\n"
    "\n"
    "     kinetool xferrawtc <tc raw> <imotion> <omotion>\n"
    "\n"
    "       Copies each frame of timecode from <tc raw> to\n"
    "       <imotion>.\n"
    "\n"
    "NOTES:\n"
    "     If <imotion> has a .amc extension, then it will be read as\n"
    "     an AMC file, and <omotion> will be written as an AMC file.\n"
    "\n"
    "VERSION\n"
    "     0.8.0\n"
    "\n"
    "RELEASED\n"
    "     January 23, 2023\n"
    "\n";

const char* const KaVersionBanner =
    "\n"
    "kinetool 0.8.0\n"
    "\n";

// Entries run from newest to oldest, so a new one goes at the top, with its continuation lines
// indented to the text column.
const char* const KaChangeHistory =
    "\n"
    "01/23/2023 0.8.0 Added selectframes operation.\n"
    "12/19/2022 0.7.2 The stripetc operation was not setting the motion's\n"
    "                 TIMECODE_RATE value.\n"
    "12/06/2022 0.7.1 Improved the error message when an invalid option is used\n"
    "                 with the stripetc operation.\n"
    "07/17/2020 0.7.0 Added -check_close option to stripetc operation.\n"
    "06/12/2020 0.6.0 Added \"-start_tc auto\" option to stripetc operation.\n"
    "05/15/2020 0.5.1 Fixed inconsistent timecode with stripetc operation.\n"
    "12/12/2019 0.5.0 Added adjusttc operation.\n"
    "                 Added support for .amc files\n"
    "06/14/2018 0.4.0 Added xferrawtc operation.\n"
    "                 Added -changes option.\n"
    "08/08/2016 0.3.1 Fixed crashes when using pack and packstart with a motion\n"
    "                 that has no frames.\n"
    "\n";

namespace {

// One row of the lookup table. hasOutput decides two things: whether ParseCommandLine demands an
// output path, and whether RunRequest saves a motion or treats what was printed as the result to
// deliver.
struct OperationEntry {
    const char* keyword;
    KaOperation operation;
    bool hasOutput;
};

// Rows are found by comparing whole keywords, so their order is free: "pack" does not match
// "packstart", whichever comes first. The order also differs from that of KaOperation, so an enum
// value must not be used as an index here.
const OperationEntry kOperations[] = {
    {"eraseframes", KaOpEraseFrames, true},
    {"selectframes", KaOpSelectFrames, true},
    {"deleteoddframes", KaOpDeleteOddFrames, true},
    {"deleteevenframes", KaOpDeleteEvenFrames, true},
    {"eraseotherframes", KaOpEraseOtherFrames, true},
    {"packstart", KaOpPackStart, true},
    {"pack", KaOpPack, true},
    {"combine", KaOpCombine, true},
    {"checkframes", KaOpCheckFrames, false},
    {"timecodeframerange", KaOpTimecodeFrameRange, false},
    {"timecoderange", KaOpTimecodeRange, false},
    {"firstframe", KaOpFirstFrame, false},
    {"framerange", KaOpFrameRange, false},
    {"smoothvars", KaOpSmoothVars, true},
    {"stripetc", KaOpStripeTc, true},
    {"shifttc", KaOpShiftTc, true},
    {"adjusttc", KaOpAdjustTc, true},
    {"setfirstframe", KaOpSetFirstFrame, true},
    {"xfertc", KaOpXferTc, true},
    {"xferrawtc", KaOpXferRawTc, true},
};

// strtol in base 10, held in an int; false when the text is not wholly a
// number ("abc", "5x", ""), which strtol would silently read as 0 or 5.
// Numbers beyond the int range stay at its end, as strtol itself does at
// the end of the long range.
bool ToInt(const char* text, int* value) {
    char* end = nullptr;
    long read = std::strtol(text, &end, 10);
    // An end still at the start means no digits were read ("abc", ""); an end short of the
    // terminator means trailing text ("5x"). Leading blanks pass, since strtol skips them. On
    // failure *value keeps what it had.
    if (end == text || *end != '\0') return false;
    // Where long is wider than int, 3000000000 becomes 2147483647 here instead of being cut to
    // some unrelated number by the cast. Where both have the same width, strtol has already
    // stopped at the limit.
    if (read > INT_MAX) read = INT_MAX;
    if (read < INT_MIN) read = INT_MIN;
    *value = static_cast<int>(read);
    return true;
}

// strtod narrowed to float; false when the text is not wholly a number.
bool ToFloat(const char* text, float* value) {
    char* end = nullptr;
    // Words such as "nan" and "inf" count as wholly numeric, so a true result does not promise a
    // finite value; callers test the range themselves.
    double read = std::strtod(text, &end);
    if (end == text || *end != '\0') return false;
    *value = static_cast<float>(read);
    return true;
}

// Prints the message as it stands, line break included, and returns 1 so that a check can print
// and leave in one statement.
int Fail(std::ostream& err, const char* message) {
    err << message;
    return 1;
}

// The stripetc options, read in pairs from argv[2]; sets the index of the
// input motion. Returns -1 to go on, else the exit status.
int ParseStripeOptions(int argc, const char* const* argv, KaRequest& request, std::ostream& err) {
    int i = 2;
    // A pair needs two words, so a single last word is left over as the input motion. For
    // "stripetc -timecode_fps 30 in out", argc is 6: the pair at 2 is consumed, "in" at 4 stops
    // the loop, and inputIndex becomes 4.
    while (i + 1 < argc) {
        const char* word = argv[i];
        const char* value = argv[i + 1];
        if (std::strcmp(word, "-start_tc") == 0) {
            // Kept as text, "auto" included; RunStripeTc receives it unread. When an option is
            // repeated, the later value replaces the earlier one.
            request.startTimecode = value;
        } else if (std::strcmp(word, "-motion_fps") == 0) {
            // Written as "not above 0" so that a NaN rate ("nan") fails too:
            // it would stripe timecodes that no reader accepts.
            if (!ToFloat(value, &request.motionFps) || !(request.motionFps > 0.0f))
                return ExitInvalidValue(err, "-motion_fps");
        } else if (std::strcmp(word, "-timecode_fps") == 0) {
            // Refusing 0 here also keeps 0 free to mean "not given" in the check after the loop. A
            // positive number too small for a float, such as 1e-60, narrows to 0 and is refused
            // too.
            if (!ToFloat(value, &request.timecodeFps) || !(request.timecodeFps > 0.0f))
                return ExitInvalidValue(err, "-timecode_fps");
        } else if (std::strcmp(word, "-check_close") == 0) {
            // Zero is a valid tolerance. Negative values are refused, which leaves the field's
            // initial -1 distinguishable as "not given".
            if (!ToInt(value, &request.checkClose) || request.checkClose < 0)
                return ExitInvalidValue(err, "-check_close");
        } else {
            // The known options have been tried by now, so a word that still looks like an option
            // is an unknown one. Without this test it would be taken for the input motion and lead
            // to a misleading message later.
            if (KtIsOptionArg(KtStr(word))) {
                err << "Invalid option \"" << word << "\".\n";
                return 1;
            }
            break;
        }
        i += 2;
    }
    request.inputIndex = i;
    // Only the timecode rate is mandatory. A missing -motion_fps leaves motionFps at 0, which is
    // handed on as it is; the default named in the usage text is not filled in here.
    if (request.timecodeFps == 0.0f) return Fail(err, "Expecting -timecode_fps\n");
    return -1;
}

// The operation's own arguments; sets the index of the input motion.
// Returns -1 to go on, else the exit status.
int ParseOperationArguments(int argc, const char* const* argv, KaRequest& request, std::ostream& err) {
    // Right for operations without arguments of their own: argv[0] is the program, argv[1] the
    // keyword, so the input motion is argv[2]. The cases below move it past what they consume.
    request.inputIndex = 2;
    switch (request.operation) {
        case KaOpSelectFrames:
            if (argc <= 2) return Fail(err, "No value specified for <first>\n");
            // The first value is checked before the second is looked for, so "selectframes 0"
            // complains about <first>, not about a missing <last>.
            if (!ToInt(argv[2], &request.firstFrame) || request.firstFrame <= 0)
                return Fail(err, "Invalid value specified for <first>\n");
            if (argc <= 3) return Fail(err, "No value specified for <last>\n");
            if (!ToInt(argv[3], &request.lastFrame) || request.lastFrame <= 0)
                return Fail(err, "Invalud value specified for <last>\n");
            // Equal ends are allowed: "5 5" selects the single frame 5.
            if (request.firstFrame > request.lastFrame) return Fail(err, "Invalid frame range\n");
            // SelectFrames is given the range list, not the two fields, so the checked pair has to
            // be put there as its one entry.
            request.ranges.append(FrameRange{request.firstFrame, request.lastFrame});
            request.inputIndex = 4;
            break;
        case KaOpEraseFrames:
        case KaOpEraseOtherFrames:
        case KaOpCheckFrames:
            if (argc <= 2) return Fail(err, "No frame ranges specified.\n");
            // The result is not looked at here: the errors wait in the global
            // status and end the run once the input motion has been read.
            ParseFrameRanges(request.ranges, argv[2]);
            request.inputIndex = 3;
            break;
        case KaOpTimecodeFrameRange:
            if (argc <= 2) return Fail(err, "No start timecode specified.\n");
            if (argc <= 3) return Fail(err, "No end timecode specified.\n");
            // Only the presence of both timecodes is checked; the texts go unparsed to
            // RunTimecodeFrameRange, which can still fail on them.
            request.startTimecodeText = argv[2];
            request.endTimecodeText = argv[3];
            request.inputIndex = 4;
            break;
        case KaOpSmoothVars:
            if (argc <= 2) return ExitNotSpecified(err, "smoothness");
            // strtod also reads "nan" and "inf" (and a number too large for a
            // float becomes infinite); the fit turns either into NaN over every
            // value of the motion, so they are refused like a negative amount.
            if (!ToFloat(argv[2], &request.smoothness) || !std::isfinite(request.smoothness) ||
                request.smoothness < 0.0f)
                return Fail(err, "Invalid smoothness\n");
            request.inputIndex = 3;
            break;
        case KaOpStripeTc:
            return ParseStripeOptions(argc, argv, request, err);
        case KaOpShiftTc:
            if (argc <= 2) return ExitNotSpecified(err, "offset");
            // The offset must be at least 1, so "0" and "-3" are refused along with text that is
            // not a number.
            if (!ToInt(argv[2], &request.shiftCount) || request.shiftCount < 1) {
                err << "Invalid offset: " << argv[2] << "\n";
                return 1;
            }
            request.inputIndex = 3;
            break;
        case KaOpAdjustTc:
            if (argc <= 2) return ExitNotSpecified(err, "nframes");
            // Any int is accepted, zero and negatives included: "-5" is read as a number, since
            // this operation has no options to confuse it with.
            if (!ToInt(argv[2], &request.adjustCount)) return ExitInvalidValue(err, "nframes");
            request.inputIndex = 3;
            break;
        case KaOpSetFirstFrame:
            if (argc <= 2) return ExitNotSpecified(err, "frame number");
            // Zero is refused but a negative number passes this check; SetFirstFrame has its own
            // failure result for what it cannot do.
            if (!ToInt(argv[2], &request.newFirstFrame) || request.newFirstFrame == 0) {
                err << "Invalid first frame: " << argv[2] << "\n";
                return 1;
            }
            request.inputIndex = 3;
            break;
        case KaOpXferTc:
            if (argc <= 2) return Fail(err, "No from motion specified.\n");
            request.timecodeMotion = argv[2];
            request.inputIndex = 3;
            break;
        case KaOpXferRawTc:
            if (argc <= 2) return Fail(err, "No from raw specified.\n");
            request.rawFile = argv[2];
            request.inputIndex = 3;
            break;
        // Operations such as pack, combine and firstframe take nothing before the input motion, so
        // index 2 stands.
        default:
            break;
    }
    return -1;
}

}  // namespace

int ExitNotSpecified(std::ostream& err, const char* what) {
    err << "No " << what << " specified.\n";
    return 1;
}

int ExitInvalidValue(std::ostream& err, const char* option) {
    err << "Invalid value specified for " << option << "\n";
    return 1;
}

int ParseCommandLine(int argc, const char* const* argv, KaRequest& request, std::ostream& err) {
    // argc can be 0 when the program is started with an empty argument vector; argv[1] must not be
    // read then.
    if (argc < 1) return Fail(err, "No operation specified.\n");
    if (argc == 1) return Fail(err, KaUsageText);
    const char* keyword = argv[1];
    // The two informational words are handled before the table lookup and return at once, so
    // further words after them are ignored. Their text goes to the error stream although the
    // status is 0.
    if (std::strcmp(keyword, "-v") == 0) {
        err << KaVersionBanner;
        return 0;
    }
    if (std::strcmp(keyword, "-changes") == 0) {
        err << KaChangeHistory;
        return 0;
    }
    const OperationEntry* entry = nullptr;
    for (const OperationEntry& e : kOperations) {
        if (std::strcmp(keyword, e.keyword) == 0) {
            entry = &e;
            break;
        }
    }
    if (!entry) {
        err << "Unknown operation: " << keyword << "\n";
        return 1;
    }
    // Points at the table's literal, not into argv, so it stays valid for the whole run.
    request.keyword = entry->keyword;
    request.operation = entry->operation;
    request.hasOutput = entry->hasOutput;

    int status = ParseOperationArguments(argc, argv, request, err);
    // A failed check may leave the request partly filled, so it is to be used only after a result
    // of -1.
    if (status >= 0) return status;

    // From here `next` walks the remaining words, and its bound is tested before each read. For
    // "combine a b c", argc is 5 and next goes 2, 3, 4, 5, ending exactly at argc.
    int next = request.inputIndex;
    if (next >= argc) return Fail(err, "No input motion specified.\n");
    request.input = argv[next++];
    if (request.operation == KaOpCombine) {
        if (next >= argc) return Fail(err, "No value specified for <imotion2>.\n");
        request.secondMotion = argv[next++];
    }
    if (request.hasOutput) {
        if (next >= argc) return Fail(err, "No output motion specified.\n");
        request.output = argv[next++];
    }
    // A surplus word is an error, not ignored: "firstframe a b" has argc 4, but next stops at 3
    // because the operation has no output.
    if (next < argc) return Fail(err, "Too many parameters given.\n");
    return -1;
}
