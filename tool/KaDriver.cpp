#include "tool/KaDriver.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <vector>

#include "bodymap/KaMapping.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaSysVarFile.h"
#include "skeleton/KaAMCMotion.h"
#include "skeleton/KaAMCTimecodeRates.h"
#include "skeleton/KaAMCToSysVar.h"
#include "skeleton/KaSkeletonBodyMaps.h"
#include "skeleton/KaSysVarToAMC.h"
#include "tool/KaCommandLine.h"
#include "tool/KaFrameOps.h"
#include "tool/KaTimecodeOps.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/system/KtFileCheck.h"
#include "toolkit/system/KtFileReplacement.h"
#include "toolkit/system/KtSystem.h"
#include "toolkit/timecode/KtTimecodeStream.h"

namespace {

const char kCannotSave[] = "Unable to save file \"%s\".";
const char kReportNotWritten[] = "Unable to write the report.\n";
const char kReportNotWrittenBecause[] = "Unable to write the report: %s.\n";

const char kNoASF[] = "Animation contains an amc but no asf.";

bool IsAmcName(const char* path) { return KtStr(path).endsWith(KtStr(".amc")); }

// The system's text for an error number, as a string of ours.
KtStr SystemErrorText(int errorNumber) {
    char* text = KtSystemErrorText(errorNumber);
    KtStr copy(text ? text : "");
    std::free(text);
    return copy;
}

typedef std::function<bool(const char* path, KtStatus* status)> SaveFn;

// Saves through `save` to `outputPath`. Every output, new or existing, the
// input or any other file, is written whole to a new file beside it that
// then takes its place, so a failed write (full disk, file-size limit,
// failing compressor, a signal) leaves whatever stood there as it was and
// no partial file behind. Where no such file can be made the run is
// refused: writing over the output in place could destroy it.
bool SaveOutput(const char* outputPath, const SaveFn& save) {
    // A write-protected output stays refused, as a direct write refuses it,
    // and with the same words.
    if (!KtCheckWritable(outputPath, &KtGlobalStatus)) return false;
    KtFileReplacement replacement;
    if (!replacement.begin(outputPath, &KtGlobalStatus)) {
        KtAddError(kCannotSave, outputPath);
        return false;
    }
    if (replacement.isDirect()) return save(outputPath, &KtGlobalStatus);

    KtStatus status;
    bool saved = save(replacement.writePath().c_str(), &status);
    replacement.takeMessages(status, &KtGlobalStatus);
    if (!saved) return false;
    if (!replacement.commit(&KtGlobalStatus)) {
        KtAddError(kCannotSave, outputPath);
        return false;
    }
    return true;
}

// Moves every message of `from` on top of `to`, oldest first, so that
// they keep their order and become the newest of `to`.
void MoveMessagesOnTop(KtStatus& from, KtStatus& to) {
    std::vector<const KtMessage*> newestFirst;
    for (const KtMessage* m = from.newest(); m; m = m->older()) newestFirst.push_back(m);
    for (size_t i = newestFirst.size(); i-- > 0;) {
        if (newestFirst[i]->isWarning())
            to.addWarning(newestFirst[i]->text());
        else
            to.addError(newestFirst[i]->text());
    }
    from.clear();
}

// Whether the AMC output keeps the rate of each of its timecode tracks,
// and for master the rate its timecode was striped at, which the motion
// states; the first one it would not keep is refused on `status`.
// The next read would replace such a rate while the samples keep the
// numbering of this one.
bool AMCKeepsTimecodeRates(const KaAMCMotion& output, const KaMotion& motion, KtStatus* status) {
    for (const KaAMCTimecodeSpec& spec : output.header.timecodeSpecs) {
        if (spec.rateUnknown) continue;
        bool dropFrame = spec.dropFrame != 0;
        if (!KaCheckAMCTimecodeRate(spec.name, dropFrame, spec.rate, status)) return false;
        float striped = 0.0f;
        if (spec.name == KaMasterTrack && motion.getTimecodeRate(striped) && striped != spec.rate &&
            !KaCheckAMCTimecodeRate(spec.name, dropFrame, striped, status))
            return false;
    }
    return true;
}

// Flushes the report; false when any of it did not reach its destination,
// with the reason printed to `err`. errno was cleared before the report, so
// a stream that already failed during it left the cause of its failed
// write there.
bool ReportDelivered(std::ostream& out, std::ostream& err) {
    int cause = errno;
    if (!out.fail()) {
        errno = 0;
        out.flush();
        if (!out.fail()) return true;
        cause = errno;
    }
    if (cause == 0) {
        err << kReportNotWritten;
    } else {
        char line[1100];
        std::snprintf(line, sizeof line, kReportNotWrittenBecause, SystemErrorText(cause).c_str());
        err << line;
    }
    err.flush();
    return false;
}

// The operation's body on the loaded motion; false when it failed (its
// messages are printed).
bool RunOperation(const KaRequest& request, KaMotion& motion, std::ostream& out, std::ostream& err) {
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
            return RunTimecodeFrameRange(motion, request.startTimecodeText, request.endTimecodeText, out,
                                         err);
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
            return RunAdjustTc(motion, request.adjustCount, err);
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

bool LoadRequestMotion(KaMotion& motion, KaAMCRequestInput& input, const char* path) {
    if (!IsAmcName(path)) return KaLoadSysVarMotion(motion, path);
    KaAMCMotion& amc = input.amc;
    const KtStatusMark mark;
    amc.readFile(path, 0.0f);
    if (mark.errorSince()) return false;
    KaAMCToSysVarMotion(motion, amc.header.asf, amc, true);
    if (mark.errorSince()) return false;
    // The tracks know which ones had sub-frame fractions; after that the
    // output needs only the header.
    KaCollectAMCTimecodeTracks(input.tracks, amc);
    amc.samples.setSize(0);
    return true;
}

namespace {

// The AMC output made whole and then saved, for an output that is written
// directly (a device, a named pipe): samples streamed there as they are made
// would reach it even when a later frame fails to convert. `saving` holds
// what the checks before the save said.
bool SaveWholeAMC(const KaMotion& motion, const KaAMCRequestInput& input, const KaASFSkeleton* skeleton,
                  const KaMapping& mapping, KtStatus& saving, const char* outputPath) {
    const KtStatusMark mark;
    KaAMCMotion output;
    KaSysVarMotionToAMC(output, skeleton, input.amc, input.tracks, mapping, motion, &KtGlobalStatus);
    if (mark.errorSince()) return false;
    MoveMessagesOnTop(saving, KtGlobalStatus);
    return output.save(outputPath, &KtGlobalStatus);
}

}  // namespace

bool SaveRequestMotion(const KaMotion& motion, const KaAMCRequestInput& input, const char* inputPath,
                       const char* outputPath) {
    if (!IsAmcName(inputPath))
        return SaveOutput(outputPath, [&motion](const char* path, KtStatus* status) {
            return KaSaveSysVarMotion(motion, path, status);
        });
    const KaAMCMotion& amc = input.amc;
    const KaASFSkeleton* skeleton = amc.header.asf ? amc.header.asf : amc.header.referenceASF;
    if (!skeleton) {
        KtAddError(kNoASF);
        return false;
    }
    const KtStatusMark mark;
    KaMapping mapping;
    KaBuildExtBodyMapsFromASF(mapping, *skeleton, true);
    if (mark.errorSince()) return false;
    KaSysVarToAMCWriter writer;
    if (!writer.begin(skeleton, amc, input.tracks, mapping, motion, &KtGlobalStatus) || mark.errorSince())
        return false;

    // The samples go to the file as they are made, so the output never
    // stands whole in memory. Its checks run first, but what they say
    // waits until the conversion has said everything, as it would if the
    // whole output had been made before its save.
    KtStatus saving;
    KtFileReplacement replacement;
    bool ready = AMCKeepsTimecodeRates(writer.output(), motion, &saving);
    if (!ready) KtAddError(&saving, kCannotSave, outputPath);
    ready = ready && KtCheckWritable(outputPath, &saving);
    if (ready && !replacement.begin(outputPath, &saving)) {
        KtAddError(&saving, kCannotSave, outputPath);
        ready = false;
    }
    if (ready && replacement.isDirect())
        return SaveWholeAMC(motion, input, skeleton, mapping, saving, outputPath);

    // Without a place to write to, the conversion still runs for what it
    // has to say. A conversion that fails leaves the output as it was: the
    // stand-in written so far is dropped.
    KtStatus checks;
    if (!writer.convert(ready ? replacement.writePath().c_str() : nullptr, &KtGlobalStatus, &checks))
        return false;
    MoveMessagesOnTop(checks, KtGlobalStatus);
    if (mark.errorSince()) return false;
    MoveMessagesOnTop(saving, KtGlobalStatus);
    if (!ready) return false;
    KtStatus file;
    bool written = writer.finish(&file);
    replacement.takeMessages(file, &KtGlobalStatus);
    if (!written) return false;
    if (!replacement.commit(&KtGlobalStatus)) {
        KtAddError(kCannotSave, outputPath);
        return false;
    }
    return true;
}

int RunRequest(const KaRequest& request, std::ostream& out, std::ostream& err) {
    KaMotion motion;
    KaAMCRequestInput amc;
    // The errors of frame-range texts wait for the read. Held aside, they
    // cannot pass for a reader's own failure; put back on top, they head
    // the report and fail the run, whatever warnings the read added.
    KtStatus commandLine = KtGlobalStatus;
    KtGlobalStatus.clear();
    bool loaded = LoadRequestMotion(motion, amc, request.input);
    MoveMessagesOnTop(commandLine, KtGlobalStatus);
    if (KtReportStatus(nullptr, err) || !loaded) return 1;

    // A report's failed write leaves its cause in errno.
    if (!request.hasOutput) errno = 0;
    if (!RunOperation(request, motion, out, err)) return 1;
    // A script reads the report; one that did not all arrive is a failure.
    if (!request.hasOutput) return ReportDelivered(out, err) ? 0 : 1;

    bool saved = SaveRequestMotion(motion, amc, request.input, request.output);
    int reported = KtReportStatus(nullptr, err);
    return saved && reported == 0 ? 0 : 1;
}

int KinetoolMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    KaRequest request;
    int status = ParseCommandLine(argc, argv, request, err);
    if (status >= 0) return status;
    return RunRequest(request, out, err);
}
