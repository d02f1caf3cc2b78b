// tool/KaCommandLine.h
//
// The command line of kinetool: the table of operations, the checks of
// their arguments with the messages they print, and the usage text, version
// banner and change history.
//
// Failure: ParseCommandLine prints the message of the first failed check to
// the error stream and returns the exit status (1) for the caller to end the
// run with; nothing here exits the process. A numeric argument that is not
// wholly a number ("abc", "5x", "") gets the message its operation has for
// an invalid value of it (adjusttc, which has none: "Invalid value
// specified for nframes\n"). Frame-range texts that do not
// parse are the exception: their errors stay in KtGlobalStatus and end the
// run once the input motion has been read.
#pragma once

#include <iosfwd>

#include "tool/KaFrameRanges.h"
#include "toolkit/core/KtArray.h"

enum KaOperation {
    KaOpNone = 0,
    KaOpSelectFrames = 1,
    KaOpEraseFrames = 2,
    KaOpEraseOtherFrames = 3,
    KaOpDeleteOddFrames = 4,
    KaOpDeleteEvenFrames = 5,
    KaOpPackStart = 6,
    KaOpPack = 7,
    KaOpCombine = 8,
    KaOpCheckFrames = 9,
    KaOpTimecodeFrameRange = 10,
    KaOpTimecodeRange = 11,
    KaOpFirstFrame = 12,
    KaOpSmoothVars = 13,
    KaOpStripeTc = 14,
    KaOpShiftTc = 15,
    KaOpAdjustTc = 16,
    KaOpSetFirstFrame = 17,
    KaOpFrameRange = 18,
    KaOpXferTc = 19,
    KaOpXferRawTc = 20
};

// Everything one run takes from its command line. The texts point into the
// argument vector.
struct KaRequest {
    KaOperation operation = KaOpNone;
    const char* keyword = nullptr;
    int inputIndex = 0;
    bool hasOutput = false;
    const char* input = nullptr;
    const char* secondMotion = nullptr;  // combine
    const char* output = nullptr;
    const char* timecodeMotion = nullptr;  // xfertc
    const char* rawFile = nullptr;         // xferrawtc
    KtDArray<FrameRange> ranges;
    int firstFrame = 0;  // selectframes
    int lastFrame = 0;
    float smoothness = 0.0f;
    const char* startTimecode = nullptr;  // stripetc; null when not given
    float motionFps = 0.0f;
    float timecodeFps = 0.0f;
    int checkClose = -1;
    int shiftCount = 0;                       // shifttc
    int adjustCount = 0;                      // adjusttc
    int newFirstFrame = 0;                    // setfirstframe
    const char* startTimecodeText = nullptr;  // timecodeframerange
    const char* endTimecodeText = nullptr;
};

// Checks argv as the operation table says and fills `request`. Returns -1
// when the request is to be run; otherwise the run is over and the result
// is its exit status: 0 after "-v" or "-changes", 1 after usage or a
// message.
int ParseCommandLine(int argc, const char* const* argv, KaRequest& request, std::ostream& err);

// Print "No " + what + " specified.\n" and "Invalid value specified for " +
// option + "\n"; both give the exit status 1 to return.
int ExitNotSpecified(std::ostream& err, const char* what);
int ExitInvalidValue(std::ostream& err, const char* option);

// The usage text, version banner and change history, as printed.
extern const char* const KaUsageText;
extern const char* const KaVersionBanner;
extern const char* const KaChangeHistory;
