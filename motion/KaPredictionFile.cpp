#include "motion/KaPredictionFile.h"

#include <cstring>
#include <istream>
#include <limits>

#include "motion/KaMotion.h"
#include "motion/KaSysVarFile.h"
#include "motion/KaSysVarLoad.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/system/KtCompIFStream.h"

namespace {

const char kErrorReadingFile[] = "Error reading file.";
const char kInvalidHeaderId[] = "Invalid datafile header id.";
const char kCannotValidate[] = "Unable to validate datafile header.";
const char kNotPredictionFile[] = "Not a valid Kel System Variable Prediction File.";
const char kCannotOpen[] = "Unable to open file '%s'.";
const char kCannotReadFrame[] = "Unable to read frame.";
const char kInvalidFrameId[] = "Invalid frame id %d.";
const char kUnexpectedEnd[] = "Unexpected end of file encountered.";
const char kFirstVariableFailed[] = "Unable to read first system variable.";
const char kVariableFailed[] = "Unable to the read system variable after system variable id %d.";

// The version this reader accepts (the integer part must match).
const float kPredictionVersion = 1.0f;
// Width of " Results for frame " at the start of the frame line.
const int kFrameLinePrefixWidth = 19;
const int kSkipWidth = 80;

}  // namespace

bool KaReadPredictionHeader(std::istream& in, float* version) {
    char line[81];
    in.getline(line, sizeof line);
    if (in.fail()) {
        KtAddError(kErrorReadingFile);
        return false;
    }
    if (std::strncmp(line, KaSysVarPredictionMagic, std::strlen(KaSysVarPredictionMagic)) != 0) {
        KtAddError(kInvalidHeaderId);
        return false;
    }
    return KaReadDataFileVersion(in, kPredictionVersion, false, version);
}

void KaFrame::readPrediction(std::istream& in) {
    values.setSize(0);
    clearMasterTimecode();
    in.ignore(kFrameLinePrefixWidth);
    in >> number;
    if (in.fail()) {
        KtAddError(kErrorReadingFile);
        return;
    }
    if (number < KaMinFrameNumber || number > KaMaxFrameNumber) {
        KtAddError(kInvalidFrameId, number);
        return;
    }
    in.ignore(kSkipWidth, '\n');
    if (in.fail()) {
        KtAddError(kUnexpectedEnd);
        return;
    }
    // The second line may be a tag line of any length: skip it whole. A
    // file that ends before it has no second line at all.
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    if (in.fail() || (in.eof() && in.gcount() == 0)) {
        KtAddError(kUnexpectedEnd);
        return;
    }
    // The last row attempt fails at the end of the file and leaves its
    // messages; the status as it was before the rows is put back then.
    const KtStatus before(KtGlobalStatus);
    const KtStatusMark rows;
    for (int i = 0;; ++i) {
        KaVar var;
        const KtStatusMark row;
        var.readText(in, i + 1);
        if (in.fail()) {
            // A row read whole fails the stream only when it skips to the
            // end of a file that lacks its last line end: it is a row all
            // the same.
            if (!row.messageSince()) values.append(var);
            KtGlobalStatus = before;
            return;
        }
        if (rows.errorSince()) {
            if (i == 0)
                KtAddError(kFirstVariableFailed);
            else
                KtAddError(kVariableFailed, i);
            values.setSize(0);
            clearMasterTimecode();
            return;
        }
        values.append(var);
    }
}

bool KaReadPredictionBody(KaMotion& motion, std::istream& in) {
    motion.clear();
    const KtStatusMark mark;
    KaFrame* frame = new KaFrame;
    frame->readPrediction(in);
    if (mark.errorSince()) {
        KtAddError(kCannotReadFrame);
        delete frame;
        return false;
    }
    motion.numSysVars = frame->values.count();
    motion.frames.append(frame);
    return true;
}

bool KaReadPrediction(KaMotion& motion, std::istream& in) {
    if (!KaReadPredictionHeader(in, nullptr)) {
        KtAddError(kCannotValidate);
        KtAddError(kNotPredictionFile);
        return false;
    }
    return KaReadPredictionBody(motion, in);
}

bool KaLoadPredictionFile(KaMotion& motion, const char* path) {
    KtCompIFStream in;
    if (!KtOpenCompressedInput(in, path, kCannotOpen)) return false;
    bool ok = KaReadPrediction(motion, in);
    // A frame read from a corrupt compressed file is not the file's.
    return ok && in.finish();
}

bool KaIsPredictionFile(const char* path) {
    KtCompIFStream in;
    if (!KtOpenCompressedInput(in, path, kCannotOpen)) return false;
    return KaReadPredictionHeader(in, nullptr);
}
