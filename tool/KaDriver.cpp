#include "tool/KaDriver.h"

#include <ostream>

#include "motion/KaMotion.h"
#include "motion/KaSysVarFile.h"
#include "tool/KaCommandLine.h"
#include "tool/KaFrameOps.h"
#include "tool/KaTimecodeOps.h"
#include "toolkit/KtStatus.h"
#include "toolkit/KtStr.h"

namespace {

bool IsAmcName(const char* path) { return KtStr(path).endsWith(KtStr(".amc")); }

// The operation's body on the loaded motion; false when it failed (its
// messages are printed).
bool RunOperation(const KaRequest& request, KaMotion& motion, std::ostream& out,
                  std::ostream& err) {
    switch (request.operation) {
    case KaOpSelectFrames:
        SelectFrames(motion, request.ranges);
        return true;
    case KaOpEraseFrames:
        return EraseFrames(motion, request.ranges, err);
    case KaOpEraseOtherFrames:
        return EraseOtherFrames(motion, request.ranges, err);
    case KaOpDeleteOddFrames:
        DeleteOddFrames(motion);
        return true;
    case KaOpDeleteEvenFrames:
        DeleteEvenFrames(motion);
        return true;
    case KaOpPackStart:
        PackStart(motion);
        return true;
    case KaOpPack:
        Pack(motion);
        return true;
    case KaOpCombine:
        return CombineMotions(motion, request.secondMotion, err);
    case KaOpCheckFrames:
        CheckFrames(motion, request.ranges, out);
        return true;
    case KaOpTimecodeFrameRange:
        return RunTimecodeFrameRange(motion, request.startTimecodeText, request.endTimecodeText,
                                     out, err);
    case KaOpTimecodeRange:
        return PrintTimecodeRange(motion, out, err);
    case KaOpFirstFrame:
        return PrintFirstFrame(motion, out, err);
    case KaOpFrameRange:
        return PrintFrameRange(motion, out, err);
    case KaOpSmoothVars:
        return SmoothVars(motion, request.smoothness, err);
    case KaOpStripeTc:
        return RunStripeTc(motion, request.startTimecode, request.checkClose, request.timecodeFps,
                           request.motionFps, err);
    case KaOpShiftTc:
        RunShiftTc(motion, request.shiftCount);
        return true;
    case KaOpAdjustTc:
        RunAdjustTc(motion, request.adjustCount);
        return true;
    case KaOpSetFirstFrame:
        return SetFirstFrame(motion, request.newFirstFrame, err);
    case KaOpXferTc:
        return RunXferTc(motion, request.timecodeMotion, err);
    case KaOpXferRawTc:
        return RunXferRawTc(motion, request.rawFile, err);
    case KaOpNone:
        break;
    }
    return false;
}

}  // namespace

// AMC motions go through their skeleton; until that conversion exists such
// a name is refused here, the one place where it will plug in.
bool LoadRequestMotion(KaMotion& motion, const char* path) {
    if (IsAmcName(path)) {
        KtAddError("Unable to read '%s': AMC motions are not supported yet.", path);
        return false;
    }
    return KaLoadSysVarMotion(motion, path);
}

bool SaveRequestMotion(const KaMotion& motion, const char* inputPath, const char* outputPath) {
    if (IsAmcName(inputPath)) {
        KtAddError("Unable to write '%s': AMC motions are not supported yet.", outputPath);
        return false;
    }
    return KaSaveSysVarMotion(motion, outputPath, &KtGlobalStatus);
}

int RunRequest(const KaRequest& request, std::ostream& out, std::ostream& err) {
    KaMotion motion;
    bool loaded = LoadRequestMotion(motion, request.input);
    // Also reports the errors of frame-range texts, which waited for this.
    if (KtReportStatus(nullptr, err) || !loaded) return 1;

    if (!RunOperation(request, motion, out, err)) return 1;
    if (!request.hasOutput) return 0;

    bool saved = SaveRequestMotion(motion, request.input, request.output);
    int reported = KtReportStatus(nullptr, err);
    return saved && reported == 0 ? 0 : 1;
}

int KinetoolMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    KaRequest request;
    int status = ParseCommandLine(argc, argv, request, err);
    if (status >= 0) return status;
    return RunRequest(request, out, err);
}
